// A Yes/No question that shows its icon on every platform (GTK's own message
// box draws none), with a short question and a longer explanation; No is the
// default, so Enter alone changes nothing.
#pragma once

#include <wx/artprov.h>
#include <wx/dialog.h>

namespace ondaris {

class ConfirmationDialog : public wxDialog {
public:
    ConfirmationDialog(wxWindow* parent, const wxString& caption, const wxString& question, const wxString& details,
                       const wxArtID& icon = wxART_INFORMATION);

    const wxString& question() const { return question_; }
    const wxString& details() const { return details_; }

private:
    wxString question_;
    wxString details_;
};

}  // namespace ondaris
