// The name prompt of the project pane: a small modal dialog with a message, a
// one-line text field, OK and Cancel. It grows with its texts, so a longer
// translation is never cut. The caller reads the text field once the dialog
// ended with OK; Cancel, Escape and the close box end it with wxID_CANCEL.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace ondaris {

class MyDialog : public wxDialog {
public:
    /// The text field starts with "RadioProject".
    MyDialog(wxWindow* parent, const wxString& title, const wxString& message);

    wxStaticText* messageLabel = nullptr;
    wxTextCtrl* nameField = nullptr;   ///< at least 200 pixels wide, text centred
    wxButton* okButton = nullptr;      ///< "OK"; ends the dialog with wxID_OK
    wxButton* cancelButton = nullptr;  ///< "Cancel"; ends it with wxID_CANCEL
};

}  // namespace ondaris
