/*
 * Builds the prompt's controls as children of the dialog, which destroys them along with itself.
 */
#include "ondaris/MyDialog.h"

namespace ondaris {

MyDialog::MyDialog(wxWindow* parent, const wxString& title, const wxString& message)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxSize(255, 150), wxDEFAULT_DIALOG_STYLE) {
    messageLabel = new wxStaticText(this, wxID_ANY, message, wxPoint(90, 10));
    nameField = new wxTextCtrl(this, wxID_ANY, "RadioProject", wxPoint(25, 40), wxSize(200, -1), wxTE_CENTRE);
    // wxID_OK: the dialog's own handler ends it.
    okButton = new wxButton(this, wxID_OK, "OK", wxPoint(100, 70), wxSize(50, 30));
    // Enter in the text field then presses OK.
    okButton->SetDefault();
    nameField->SetFocus();
    // With the preset text selected, the first typed character replaces it.
    nameField->SelectAll();
}

}  // namespace ondaris
