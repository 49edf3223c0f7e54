#include "ondaris/tool_dialog.h"

#include <wx/display.h>
#include <wx/intl.h>
#include <wx/settings.h>

#include <algorithm>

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

wxRect screenArea(const wxWindow* window) {
    const int display = wxDisplay::GetFromWindow(window);
    return wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
}

void keepTitleWhole(wxDialog* dialog) {
    // The title bar's font is the window manager's; the system font with room
    // for the bar's buttons and an icon is a fair measure of it.
    constexpr int kTitleBarButtons = 160;
    wxFont titleFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    titleFont.MakeBold();
    int titleWidth = 0;
    dialog->GetTextExtent(dialog->GetTitle(), &titleWidth, nullptr, nullptr, nullptr, &titleFont);
    const int needed = titleWidth + kTitleBarButtons;
    const int width = std::min(needed, screenArea(dialog).width * 9 / 10);
    if (dialog->GetSize().x < width) dialog->SetSize(width, dialog->GetSize().y);
}

}  // namespace ondaris
