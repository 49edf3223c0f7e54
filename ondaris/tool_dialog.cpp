#include "ondaris/tool_dialog.h"

#include <wx/intl.h>

namespace ondaris {

wxButton* addCloseButton(wxDialog* dialog) {
    // The verb: "Close" alone is the relays' state, which Italian words differently.
    auto* close = new wxButton(dialog, wxID_CLOSE, wxGETTEXT_IN_CONTEXT("button", "Close"));
    // Escape and wxDialog's own close handling click this button; its click asks
    // the dialog to close, and closing ends here. Left to wxDialog, a close would
    // click the button again, which its guard against recursion swallows, and
    // the dialog would stay open.
    dialog->SetEscapeId(wxID_CLOSE);
    close->Bind(wxEVT_BUTTON, [dialog](wxCommandEvent&) { dialog->Close(); });
    dialog->Bind(wxEVT_CLOSE_WINDOW, [dialog](wxCloseEvent&) { dialog->Destroy(); });
    return close;
}

}  // namespace ondaris
