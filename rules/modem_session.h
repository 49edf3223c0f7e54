// One connection to a modem, as the window and ondaris-cli both make it: the
// search in the order the user chose, with a configuration break for every
// model but the RTU ones (those are put into configuration mode by hand, and
// the user is reminded to), the record of what the modem reported, the check
// of the modem against the chosen model's frequency family, and the disconnect
// that resets an RTU modem with new firmware before the port is closed.
// The callers word the outcome in their own way (a message box, a line on
// stderr); the steps and their order are kept here.
#pragma once

#include <functional>
#include <string>

#include "comunication/commands.h"
#include "files/config_document.h"

namespace ondaris {

/// What a search needs: the serial settings and the model chosen.
struct SearchRequest {
    std::string port;
    int baudRate = 0;
    int serialType = 1;  ///< 1 RS-232, 0 RS-485
    int model = 0;
    /// The new-firmware protocol is tried first (OpenConnectionNewOld); otherwise
    /// the old one is (OpenConnectionOldNew).
    bool newFirmwareFirst = true;
};

/// What a caller adds around the search.
struct ConnectSteps {
    /// Called before the search for an RTU model, which gets no configuration break.
    std::function<void()> rtuReminder;
    /// Runs the search it is handed; a window shows its busy state around it and
    /// refuses input meanwhile. Empty: the search simply runs.
    std::function<void(const std::function<void()>& search)> aroundSearch;
};

/// A configuration break is sent to every model but the RTU ones.
bool searchSendsBreak(int model);

class ModemSession {
public:
    /// Searches for the modem over `link`. A failed search leaves the record
    /// empty and the session not connected; the link is left as the search left it.
    SearchOutcome connect(commands& link, const SearchRequest& request, const ConnectSteps& steps = {});

    /// The last connect found a modem and no disconnect has followed.
    bool connected() const { return connected_; }
    /// The last search's outcome (kept after a disconnect).
    const SearchOutcome& outcome() const { return outcome_; }
    /// A version record came with the last connection: new firmware.
    bool newFirmware() const { return outcome_.version() != nullptr; }
    /// What the last connected modem reported: the version record's values for
    /// new firmware, all empty for old firmware or a failed search. A disconnect
    /// leaves it as it is.
    RadioInformationRecord radioInformation() const;

    /// The modem reported the radio type of the other frequency family than
    /// `model`'s. Old firmware cannot tell, so it never mismatches.
    bool familyMismatch(int model) const;

    /// Resets an RTU modem with new firmware (`model` is the one chosen now,
    /// which may differ from the one connected with) unless the port went away,
    /// then closes the link. The link is closed even when the session holds no
    /// connection, so a port a failed search left open is put back too.
    void disconnect(commands& link, int model);

    /// How every program leaves a modem the link is connected to: an RTU model
    /// with new firmware is reset (it would stay in configuration mode) unless
    /// the port went away, then the link is closed. For a caller that keeps no
    /// session of its own (the production station's removal checks).
    static void leave(commands& link, int model);

private:
    SearchOutcome outcome_;
    bool connected_ = false;
};

}  // namespace ondaris
