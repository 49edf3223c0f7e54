#include "rules/discovery.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>

#include "rules/connected_modem.h"
#include "comunication/protocol.h"
#include "listaModelli/listaModelli.h"

namespace ondaris {

namespace {

using WallClock = std::chrono::steady_clock;

std::chrono::milliseconds since(WallClock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(WallClock::now() - start);
}

/// What one port is asked, in order.
struct PlannedTry {
    DiscoveryTry::Kind kind;
    int rate;
    std::optional<int> model;  ///< the access sequence's or the read's model; the framed query's model
    bool configurationBreak = false;
};

/// The framed queries at one rate. The RTU models get no configuration break
/// (their user puts them into configuration mode by hand, and a break is not
/// theirs to take), so they are asked first, without one; then, with the
/// break, the other models.
void addFramedQueries(std::vector<PlannedTry>& plan, int rate, const std::vector<int>& models) {
    const auto rtu = std::find_if(models.begin(), models.end(), [](int m) { return isRtuModel(m); });
    const auto other = std::find_if(models.begin(), models.end(), [](int m) { return !isRtuModel(m); });
    if (rtu != models.end()) plan.push_back({DiscoveryTry::Kind::newFirmware, rate, *rtu, false});
    if (other != models.end()) plan.push_back({DiscoveryTry::Kind::newFirmware, rate, *other, true});
}

/// The framed queries at the first rate (a modem at the stored rate answers at
/// once), then the old-firmware tries, which run at their own rate, once each;
/// then the framed queries at the other rates.
std::vector<PlannedTry> planForPort(const DiscoveryRequest& request, const std::vector<int>& models) {
    const std::vector<int> rates = discoveryRates(request.preferredRate);
    std::vector<PlannedTry> plan;
    addFramedQueries(plan, rates.front(), models);
    // One probe per distinct access sequence; the models without one share a
    // single configuration read (the modem was put into configuration mode by hand).
    std::vector<std::vector<std::uint8_t>> sequencesTried;
    std::optional<int> handModel;
    for (const int model : models) {
        const auto sequence = wire::stringaConfiguratoreVecchioFirmware(model);
        if (sequence.empty()) {
            if (!handModel) handModel = model;
            continue;
        }
        std::vector<std::uint8_t> bytes(sequence.begin(), sequence.end());
        if (std::find(sequencesTried.begin(), sequencesTried.end(), bytes) != sequencesTried.end()) continue;
        sequencesTried.push_back(std::move(bytes));
        plan.push_back({DiscoveryTry::Kind::accessSequence, wire::kOldProtocolBaud, model});
    }
    if (handModel) plan.push_back({DiscoveryTry::Kind::configurationRead, wire::kOldProtocolBaud, handModel});
    for (std::size_t i = 1; i < rates.size(); ++i) addFramedQueries(plan, rates[i], models);
    return plan;
}

/// The model an old-firmware modem is found as: of the models asked for that
/// share the try's access sequence (none, for a configuration read), the first
/// of the frequency family its configuration's length showed; the try's own
/// model when none is of that family.
int oldFirmwareModelFound(const std::vector<int>& models, int triedModel, std::optional<int> radioType) {
    if (!radioType) return triedModel;
    const auto sequence = wire::stringaConfiguratoreVecchioFirmware(triedModel);
    for (const int model : models) {
        const auto own = wire::stringaConfiguratoreVecchioFirmware(model);
        if (std::equal(own.begin(), own.end(), sequence.begin(), sequence.end()) &&
            !modelFamilyMismatch(model, *radioType))
            return model;
    }
    return triedModel;
}

}  // namespace

std::vector<int> discoveryRates(int preferredRate) {
    // The dialog's default first, then the modems' factory rates.
    constexpr std::array<int, 5> kMostCommonFirst = {115200, 19200, 9600, 57600, 38400};
    std::vector<int> rates;
    if (std::find(kLinkRates.begin(), kLinkRates.end(), preferredRate) != kLinkRates.end())
        rates.push_back(preferredRate);
    for (const int rate : kMostCommonFirst)
        if (rate != preferredRate) rates.push_back(rate);
    return rates;
}

namespace {

/// What every port's thread shares: the tries pass on to `progress` in port
/// order (a port's tries as they end while every earlier port is done, a later
/// port's once the earlier ones are), numbered as one discovery numbers them, so
/// a caller sees the order and the numbers a port-by-port search would give.
/// `progress` and `stop` are never called from two threads at once.
class InPortOrder {
public:
    InPortOrder(std::size_t ports, int planned, const DiscoveryProgress& progress, const StopCheck& stop)
        : waiting_(ports), done_(ports, false), tries_(ports, 0), planned_(planned), progress_(progress),
          stop_(stop) {}

    void tried(std::size_t port, DiscoveryTry done) {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++tries_[port];
        waiting_[port].push_back(std::move(done));
        passOn();
    }

    void portDone(std::size_t port) {
        const std::lock_guard<std::mutex> lock(mutex_);
        done_[port] = true;
        passOn();
    }

    /// Asked by every port between its tries; once the caller said stop, every
    /// port stops.
    bool stopAsked() {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!stopped_ && stop_ && stop_()) stopped_ = true;
        return stopped_;
    }

    bool stopped() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return stopped_;
    }
    int tries(std::size_t port) {
        const std::lock_guard<std::mutex> lock(mutex_);
        return tries_[port];
    }

private:
    void passOn() {
        while (front_ < waiting_.size()) {
            for (DiscoveryTry& done : waiting_[front_]) {
                done.number = ++number_;
                done.planned = planned_;
                if (progress_) progress_(done);
            }
            waiting_[front_].clear();
            if (!done_[front_]) return;
            ++front_;
        }
    }

    std::mutex mutex_;
    std::vector<std::vector<DiscoveryTry>> waiting_;
    std::vector<bool> done_;
    std::vector<int> tries_;
    std::size_t front_ = 0;
    int number_ = 0;
    const int planned_;
    const DiscoveryProgress& progress_;
    const StopCheck& stop_;
    bool stopped_ = false;
};

/// One port's tries in the plan's order, on its own link, until a modem
/// answers or the port cannot be opened.
PortDiscovery discoverOnPort(commands& link, const std::string& port, std::size_t index,
                             const std::vector<PlannedTry>& plan, const std::vector<int>& models,
                             const DiscoveryRequest& request, InPortOrder& order) {
    PortDiscovery found{port, std::nullopt, std::nullopt, {}};
    const auto portStart = WallClock::now();
    for (const PlannedTry& planned_try : plan) {
        if (order.stopAsked()) break;
        const auto start = WallClock::now();
        SearchOutcome outcome;
        switch (planned_try.kind) {
        case DiscoveryTry::Kind::newFirmware:
            outcome = link.TryNewFirmware(port, planned_try.rate, request.serialType, *planned_try.model,
                                          planned_try.configurationBreak);
            break;
        case DiscoveryTry::Kind::accessSequence:
        case DiscoveryTry::Kind::configurationRead:
            outcome = link.TryOldFirmware(port, request.preferredRate, *planned_try.model);
            break;
        }
        const auto took = since(start);
        const bool connected = outcome.connected();
        if (connected) {
            FoundModem modem;
            modem.rate = planned_try.rate;
            if (const VersionRecord* version = outcome.version()) {
                modem.version = *version;
                modem.searchSequence = 1;
                if (models.size() == 1) {
                    modem.model = models.front();
                    modem.familyMismatch = modelFamilyMismatch(models.front(), version->frequencyRadioType);
                }
            } else {
                modem.searchSequence = 0;
                const auto radioType = link.oldFirmwareRadioType();
                modem.model = oldFirmwareModelFound(models, *planned_try.model, radioType);
                modem.familyMismatch = radioType && modelFamilyMismatch(*modem.model, *radioType);
            }
            found.modem = modem;
        }
        // A framed query names no model: the models only chose its break.
        const std::optional<int> triedModel =
            planned_try.kind == DiscoveryTry::Kind::newFirmware ? std::nullopt : planned_try.model;
        // Left as the window leaves a modem it disconnects from: an RTU
        // board with new firmware is reset out of configuration mode,
        // whichever model's query found it.
        if (outcome.version() && boardKind(*outcome.version()) == BoardKind::rtu) link.ResetDevice();
        link.CloseConnection();
        order.tried(index, DiscoveryTry{port, planned_try.kind, planned_try.rate, triedModel, took, connected,
                                        found.modem, 0, 0, planned_try.configurationBreak});
        if (outcome.error) {
            // A port that cannot be opened will not open at the next rate either.
            found.error = outcome.error;
            found.refusal = outcome.refusal;
            break;
        }
        if (connected) break;
    }
    found.elapsed = since(portStart);
    link.CloseConnection();
    return found;
}

/// Every port at once, each on a link of its own: the ports are separate
/// lines, and a silent one spends most of its time waiting out the protocol's
/// time-outs, which need not wait for another port's. The first port runs on
/// `first` when given.
DiscoveryResult discoverOverLinks(commands* first, const DiscoveryLink& linkFor, const DiscoveryRequest& request,
                                  const DiscoveryProgress& progress, const StopCheck& stop) {
    std::vector<int> models = request.models;
    if (models.empty())
        for (const auto& [code, model] : listaModelli) models.push_back(model);
    const std::vector<std::string> ports = request.ports.empty() ? commands::SerialList() : request.ports;
    const std::vector<PlannedTry> plan = planForPort(request, models);
    InPortOrder order(ports.size(), static_cast<int>(plan.size() * ports.size()), progress, stop);

    // The links are made here, on the caller's thread, before any port starts.
    std::vector<std::unique_ptr<commands>> owned;
    std::vector<commands*> links;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        if (i == 0 && first) {
            links.push_back(first);
            continue;
        }
        owned.push_back(linkFor(ports[i]));
        links.push_back(owned.back().get());
    }

    std::vector<PortDiscovery> found(ports.size());
    const auto run = [&](std::size_t i) {
        found[i] = discoverOnPort(*links[i], ports[i], i, plan, models, request, order);
        order.portDone(i);
    };
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < ports.size(); ++i) threads.emplace_back(run, i);
    if (!ports.empty()) run(0);
    for (std::thread& thread : threads) thread.join();

    DiscoveryResult result;
    result.stopped = order.stopped();
    // A port that a stop kept from its first try was not tried.
    for (std::size_t i = 0; i < ports.size(); ++i)
        if (order.tries(i) > 0) result.ports.push_back(std::move(found[i]));
    return result;
}

}  // namespace

DiscoveryResult discoverModems(commands& link, const DiscoveryRequest& request, const DiscoveryProgress& progress,
                               const StopCheck& stop) {
    return discoverOverLinks(
        &link, [&link](const std::string&) { return link.linkOfTheSameKind(); }, request, progress, stop);
}

DiscoveryResult discoverModems(const DiscoveryLink& linkFor, const DiscoveryRequest& request,
                               const DiscoveryProgress& progress, const StopCheck& stop) {
    return discoverOverLinks(nullptr, linkFor, request, progress, stop);
}

std::string firmwareText(const FoundModem& modem) {
    if (!modem.version) return "old firmware";
    return "new firmware " + modem.version->appVer + " (bootloader " + modem.version->bootloaderVer + ")";
}

std::string radioKindShortText(const FoundModem& modem) {
    if (modem.version) {
        std::string text = radioKindText(*modem.version);
        constexpr std::string_view kPrefix = "Radio: ";
        if (text.starts_with(kPrefix)) text.erase(0, kPrefix.size());
        return text;
    }
    return modem.model ? std::string(displayCode(*modem.model)) : std::string();
}

std::string foundModemLine(const std::string& port, const FoundModem& modem) {
    return port + "  " + std::to_string(modem.rate) + "  " + firmwareText(modem) + "  " + radioKindShortText(modem);
}

}  // namespace ondaris
