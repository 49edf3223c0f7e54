// Input as a user gives it: through the X server, so that the toolkit queues it
// as it queues a user's clicks (events sent inside the program skip that).
#pragma once

#include <wx/window.h>

namespace ondaris::testing {

/// A left click at the middle of `window` through the X server (XTest), waited
/// for until the server has delivered its release to this program, where it
/// waits for the toolkit to take it. False when the display cannot do that.
bool realClickDelivered(wxWindow* window);

}  // namespace ondaris::testing
