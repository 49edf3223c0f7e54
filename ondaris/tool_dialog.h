// What the dialogs that stay open beside the main window (Check Project,
// Network View) share.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>

namespace ondaris {

/// Gives `dialog` its "Close" button (not yet placed in a sizer): the button,
/// Escape and the title bar's close box all close the dialog, which is then
/// destroyed (the window builds a new one each time).
wxButton* addCloseButton(wxDialog* dialog);

/// The work area of the screen that shows `window`.
wxRect screenArea(const wxWindow* window);

/// Widens `dialog` so that its title bar shows the whole title (the window
/// manager cuts a title that does not fit, and a short dialog would).
void keepTitleWhole(wxDialog* dialog);

}  // namespace ondaris
