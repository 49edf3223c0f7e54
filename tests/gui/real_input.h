// Input as a user gives it: through the X server, so that the toolkit queues it
// and routes it (menu accelerators included) as it does a user's clicks and
// keys; events sent inside the program skip all that.
#pragma once

#include <wx/window.h>

namespace ondaris::testing {

/// A left click at the middle of `window` through the X server (XTest), waited
/// for until the server has delivered its release to this program, where it
/// waits for the toolkit to take it. False when the display cannot do that.
bool realClickDelivered(wxWindow* window);

/// A key with modifiers (wxMOD_CONTROL...) typed through the X server into the
/// window that has the keyboard focus, waited for in the same way.
bool realKeyDelivered(int keyCode, int modifiers);

}  // namespace ondaris::testing
