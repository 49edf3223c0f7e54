// A connection to a modem for one subcommand: the window's connect workflow on
// the way in, its disconnect workflow on the way out.
#pragma once

#include <optional>
#include <string>

#include "cli/cli.h"
#include "comunication/commands.h"
#include "files/config_document.h"
#include "rules/modem_session.h"

namespace ondaris::cli {

class DeviceSession {
public:
    explicit DeviceSession(const CommonOptions& options);
    /// Disconnects when still connected.
    ~DeviceSession();
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    /// Runs the search (ModemSession). False, with the error printed, when the
    /// port was refused or no modem answered.
    bool connect();
    /// ModemSession's disconnect: an RTU model with new firmware is reset, then
    /// the port goes back to its rate and is closed.
    void disconnect();

    /// After connect(): a new-firmware modem of the other frequency family than
    /// --model gives the message; old firmware cannot tell and gives nothing.
    std::optional<std::string> familyMismatch() const;
    /// connect() and the family check together; false with the error printed.
    bool connectChecked();

    /// readConfigurationWithRetry and configurationFitsModel. Nothing
    /// (error printed) when both fail or the block does not fit the model.
    std::optional<ParameterSet> readConfiguration();

    /// An exchange failed: `message` on stderr, or, when the port went away
    /// (an adapter pulled out), only "the connection to PORT was lost", once.
    void reportFailure(std::string_view message);
    /// The port went away during this session (also after disconnect()).
    bool portLost() const { return portLost_ || link_.PortGone(); }

    commands& link() { return link_; }
    int model() const { return model_; }
    bool newFirmware() const { return modem_.newFirmware(); }
    const SearchOutcome& outcome() const { return modem_.outcome(); }
    /// `radioInformation` as the window holds it after this connection.
    RadioInformationRecord radioInformation() const { return modem_.radioInformation(); }
    /// "Radio: RM/RD-UHF" and the like, as the status bar shows it.
    std::string radioKindText() const;

private:
    const CommonOptions& options_;
    int model_;
    commands link_;
    ModemSession modem_;
    bool portLost_ = false;
    bool lostReported_ = false;
};

/// "K85-A [ RM - 169 MHz ]" for a model number.
std::string modelText(int model);

}  // namespace ondaris::cli
