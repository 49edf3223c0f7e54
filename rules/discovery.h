// Finding a modem whose serial settings nobody remembers: every port, every
// rate the serial dialog offers, both firmware generations, with progress and a
// way to stop. The tries are the steps of the ordinary search, run in an order
// that finds the common cases first and never repeats a try whose answer cannot
// depend on what changed (the old-firmware probe runs at its own fixed rate, so
// it runs once per port and access sequence, not once per rate).
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comunication/commands.h"

namespace ondaris {

/// The rates of the serial dialog's list.
inline constexpr std::array<int, 5> kLinkRates = {9600, 19200, 38400, 57600, 115200};

struct DiscoveryRequest {
    std::vector<std::string> ports;  ///< empty: every port `SerialList` gives
    std::vector<int> models;         ///< the models to try; empty: every offered model
    int serialType = 1;              ///< 1 RS-232 (1 s break), 0 RS-485 (5 s break)
    int preferredRate = 115200;      ///< tried first (the stored rate)
};

struct FoundModem {
    int rate = 0;            ///< the rate it answered at (19200 for old firmware)
    int searchSequence = 1;  ///< 1 new-firmware first, 0 old-firmware first: the order that finds it at once
    std::optional<VersionRecord> version;  ///< new firmware
    std::optional<int> model;  ///< the model that answered, or the one model asked for
    /// The modem is of the other frequency family than `model`: new firmware by
    /// its radio type, old firmware by the length of its configuration.
    bool familyMismatch = false;

    bool newFirmware() const { return version.has_value(); }
};

/// One try: a framed version query at one rate (without the configuration
/// break for the RTU models, then with it for the others), or the old-firmware
/// probe of one access sequence (`model` names it) and the configuration read
/// that confirms it, or that read alone for the models put into configuration
/// mode by hand.
struct DiscoveryTry {
    enum class Kind { newFirmware, accessSequence, configurationRead };
    std::string port;
    Kind kind = Kind::newFirmware;
    int rate = 0;
    std::optional<int> model;
    std::chrono::milliseconds elapsed{0};
    bool found = false;
    std::optional<FoundModem> modem;  ///< what answered, when found
    int number = 0;  ///< 1-based, over the whole discovery
    int planned = 0; ///< tries the whole discovery makes when nothing is found
    bool configurationBreak = false;  ///< a framed query made after the configuration break
};


struct PortDiscovery {
    std::string port;
    std::optional<FoundModem> modem;
    std::optional<std::string> error;  ///< the port could not be opened: the backends' own words
    PortRefusal refusal = PortRefusal::other;  ///< with error: its kind (portRefusalText)
    std::chrono::milliseconds elapsed{0};
};

struct DiscoveryResult {
    std::vector<PortDiscovery> ports;  ///< in the request's order; a port a stop kept from its first try is left out
    bool stopped = false;
};

/// The rates in the order tried: the preferred one, then the others most
/// common first.
std::vector<int> discoveryRates(int preferredRate);

/// Called after every try.
using DiscoveryProgress = std::function<void(const DiscoveryTry&)>;

/// Makes the device link a port is tried over.
using DiscoveryLink = std::function<std::unique_ptr<commands>(const std::string& port)>;

/// Runs the discovery: every port at once, each on a device link of its own
/// (the first on `link`, the others on links of its kind), each port's tries
/// in the order above until one finds a modem. `progress` hears the tries in
/// port order, as if the ports had been tried one after another; the result
/// lists the ports in their order. `stop` is asked between tries; it stops
/// every port. `link` ends disconnected, the port closed.
DiscoveryResult discoverModems(commands& link, const DiscoveryRequest& request, const DiscoveryProgress& progress = {},
                               const StopCheck& stop = {});
/// The same, each port on the link `linkFor` makes for it (called before any
/// port is tried, on the caller's thread).
DiscoveryResult discoverModems(const DiscoveryLink& linkFor, const DiscoveryRequest& request,
                               const DiscoveryProgress& progress = {}, const StopCheck& stop = {});

/// "new firmware 2.5.7 (bootloader 1.3)" or "old firmware".
std::string firmwareText(const FoundModem& modem);
/// "RM/RD-UHF" (the status bar's radio kind without "Radio: ") for new
/// firmware; the model's code for old firmware, which reports no kind.
std::string radioKindShortText(const FoundModem& modem);
/// "PORT  RATE  new firmware 2.5.7 (bootloader 1.3)  RM/RD-UHF": a modem found,
/// one line, as the window's list and ondaris-cli show it.
std::string foundModemLine(const std::string& port, const FoundModem& modem);

}  // namespace ondaris
