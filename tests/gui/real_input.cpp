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

struct Releases {
    bool keys = false;  ///< key releases, else button releases
    int seen = 0;
};

/// Counts the releases in the connection's queue and leaves every event there.
Bool countRelease(Display* /*display*/, XEvent* event, XPointer data) {
    auto* releases = reinterpret_cast<Releases*>(data);
    // GTK 3 asks for XInput 2 events: a release comes as a generic event.
    const bool core = event->type == (releases->keys ? KeyRelease : ButtonRelease);
    const bool generic = event->type == GenericEvent &&
                         event->xcookie.evtype == (releases->keys ? XI_KeyRelease : XI_ButtonRelease);
    if (core || generic) ++releases->seen;
    return False;
}

/// Waits until `count` releases have come from the server.
bool releasesDelivered(Display* display, bool keys, int count) {
    // The server delivers them when it gets to it; the limit only ends a wait
    // for input that never comes.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < limit) {
        XPending(display);  // takes in what the server has sent
        Releases releases{keys, 0};
        XEvent event;
        XCheckIfEvent(display, &event, countRelease, reinterpret_cast<XPointer>(&releases));
        if (releases.seen >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

bool pointTo(wxUIActionSimulator& simulator, const wxWindow* window) {
    const wxRect area = window->GetScreenRect();
    return simulator.MouseMove(area.GetX() + area.GetWidth() / 2, area.GetY() + area.GetHeight() / 2);
}

}  // namespace

bool realClickDelivered(wxWindow* window) {
    auto* display = static_cast<Display*>(wxGetDisplay());
    if (display == nullptr || window == nullptr) return false;
    wxUIActionSimulator simulator;
    if (!pointTo(simulator, window) || !simulator.MouseClick()) return false;
    return releasesDelivered(display, false, 1);
}

bool realKeyDelivered(int keyCode, int modifiers) {
    auto* display = static_cast<Display*>(wxGetDisplay());
    const wxWindow* focus = wxWindow::FindFocus();
    if (display == nullptr || focus == nullptr) return false;
    wxUIActionSimulator simulator;
    // Without a window manager the keyboard follows the pointer.
    if (!pointTo(simulator, focus) || !simulator.Char(keyCode, modifiers)) return false;
    int modifierKeys = 0;
    for (const int modifier : {wxMOD_CONTROL, wxMOD_SHIFT, wxMOD_ALT})
        if (modifiers & modifier) ++modifierKeys;
    return releasesDelivered(display, true, 1 + modifierKeys);
}

}  // namespace ondaris::testing
