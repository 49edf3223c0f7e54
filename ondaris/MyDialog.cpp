#include "ondaris/MyDialog.h"

#include <wx/sizer.h>

#include "ondaris/keyboard_access.h"
#include "ondaris/tool_dialog.h"

namespace ondaris {

MyDialog::MyDialog(wxWindow* parent, const wxString& title, const wxString& message)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    messageLabel = new wxStaticText(this, wxID_ANY, message);
    sizer->Add(messageLabel, 0, wxALIGN_CENTRE_HORIZONTAL | wxLEFT | wxRIGHT | wxTOP, 10);
    nameField = new wxTextCtrl(this, wxID_ANY, "RadioProject", wxDefaultPosition, wxSize(200, -1), wxTE_CENTRE);
    sizer->Add(nameField, 0, wxEXPAND | wxALL, 10);
    // wxID_OK and wxID_CANCEL: the dialog's own handlers end it, Escape included.
    auto* buttons = new wxStdDialogButtonSizer();
    okButton = new wxButton(this, wxID_OK, _("OK"));
    cancelButton = new wxButton(this, wxID_CANCEL, _("Cancel"));
    buttons->AddButton(okButton);
    buttons->AddButton(cancelButton);
    buttons->Realize();
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    keepTitleWhole(this);
    addButtonMnemonics(*this);
    okButton->SetDefault();
    nameField->SetFocus();
    nameField->SelectAll();
    CentreOnParent();
}

}  // namespace ondaris
