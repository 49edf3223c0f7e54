// The name prompt of the project pane: a small modal dialog with a message, a
// one-line text field and an OK button, laid out at fixed positions. The
// caller reads the text field after the dialog ends, however it was ended.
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

    wxStaticText* messageLabel = nullptr;  ///< at (90, 10)
    wxTextCtrl* nameField = nullptr;       ///< at (25, 40), 200 pixels wide, text centred
    wxButton* okButton = nullptr;          ///< "OK", 50 x 30 at (100, 70); ends the dialog
};

}  // namespace ondaris
