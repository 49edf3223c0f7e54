#include "ondaris/confirmation_dialog.h"
#include "ondaris/keyboard_access.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace ondaris {

ConfirmationDialog::ConfirmationDialog(wxWindow* parent, const wxString& caption, const wxString& question,
                                       const wxString& details, const wxArtID& icon)
    : wxDialog(parent, wxID_ANY, caption), question_(question), details_(details) {
    auto* text = new wxBoxSizer(wxVERTICAL);
    auto* asked = new wxStaticText(this, wxID_ANY, question);
    asked->SetFont(asked->GetFont().Bold());
    text->Add(asked, 0, wxBOTTOM, 8);
    auto* explained = new wxStaticText(this, wxID_ANY, details);
    explained->Wrap(FromDIP(380));
    text->Add(explained);

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(icon, wxART_MESSAGE_BOX)), 0,
              wxALIGN_TOP | wxRIGHT, 16);
    body->Add(text, 1);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(body, 1, wxEXPAND | wxALL, 16);
    column->Add(CreateStdDialogButtonSizer(wxYES | wxNO | wxNO_DEFAULT), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    // Each button gives its own answer (Escape and the close box give No).
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_YES); }, wxID_YES);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_NO); }, wxID_NO);
    SetEscapeId(wxID_NO);
    SetSizerAndFit(column);
    addButtonMnemonics(*this);
    if (wxWindow* no = FindWindow(wxID_NO)) no->SetFocus();
    CentreOnParent();
}

}  // namespace ondaris
