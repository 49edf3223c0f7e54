#include "tests/gui/real_input.h"

#include <wx/uiaction.h>
#include <wx/utils.h>

#include <chrono>
#include <thread>

// After the toolkit's headers: Xlib defines macros (None, Status...) that clash with C++ names.
#include <X11/Xlib.h>
#include <X11/extensions/XI2.h>

namespace ondaris::testing {

namespace {

/// Notes a button release in the connection's queue and leaves every event there.
Bool noteButtonRelease(Display* /*display*/, XEvent* event, XPointer found) {
    // GTK 3 asks for XInput 2 events: a release comes as a generic event.
    if (event->type == ButtonRelease || (event->type == GenericEvent && event->xcookie.evtype == XI_ButtonRelease))
        *reinterpret_cast<bool*>(found) = true;
    return False;
}

}  // namespace

bool realClickDelivered(wxWindow* window) {
    auto* display = static_cast<Display*>(wxGetDisplay());
    if (display == nullptr || window == nullptr) return false;
    const wxRect area = window->GetScreenRect();
    wxUIActionSimulator simulator;
    if (!simulator.MouseMove(area.GetX() + area.GetWidth() / 2, area.GetY() + area.GetHeight() / 2)) return false;
    if (!simulator.MouseClick()) return false;
    // The server delivers it when it gets to it; the limit only ends a wait for a
    // click that never comes.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < limit) {
        XPending(display);  // takes in what the server has sent
        bool found = false;
        XEvent event;
        XCheckIfEvent(display, &event, noteButtonRelease, reinterpret_cast<XPointer>(&found));
        if (found) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace ondaris::testing
