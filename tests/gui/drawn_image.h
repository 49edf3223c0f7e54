// A window's pixels as the toolkit draws them, for tests that must see what a
// user sees (a fill, a height) rather than what the control reports.
#pragma once

#include <wx/image.h>
#include <wx/window.h>

namespace ondaris::testing {

/// The window as GTK draws it now (what it would put on the screen), whatever
/// the X server kept. An invalid image when the drawing calls are not there.
wxImage drawnImage(wxWindow* window);

}  // namespace ondaris::testing
