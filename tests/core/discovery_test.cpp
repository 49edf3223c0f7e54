// Discovery over the fake line: which tries send the configuration break, how
// a modem found is left, and which model an old-firmware modem is found as.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "rules/discovery.h"
#include "listaModelli/listaModelli.h"
#include "support/link_fixture.h"

using namespace ondaris;
using namespace ondaris::fakes;

namespace {

class DiscoveryTest : public LinkTest {
protected:
    DiscoveryResult discover(std::vector<int> models) {
        DiscoveryRequest request;
        request.ports = {kPortName};
        request.models = std::move(models);
        request.preferredRate = kConfiguredRate;
        return discoverModems(link, request);
    }
};

/// Every offered model, in the order the model list offers them.
std::vector<int> offeredModels() {
    std::vector<int> models;
    for (const auto& [code, model] : listaModelli) models.push_back(model);
    return models;
}

}  // namespace

// The RTU models get no configuration break, so a search over several models
// asks for them without one before it sends the break for the others; an RTU
// board with new firmware found so is reset out of configuration mode, as the
// window leaves it when it disconnects, whichever model the list names first.
TEST_F(DiscoveryTest, AnRtuBoardIsAskedWithoutABreakAndLeftReset) {
    struct Case {
        const char* name;
        std::vector<int> models;
    };
    const Case cases[] = {
        {"every offered model, K85-A first", offeredModels()},
        {"K88-B, then K88-T", {K88_B, K88_T}},
        {"K88-T alone", {K88_T}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line->events.clear();
        FramedModem modem;  // an RTU board (255, 0) in configuration mode
        modem.attach(*line);
        const DiscoveryResult result = discover(c.models);
        ASSERT_EQ(result.ports.size(), 1u);
        ASSERT_TRUE(result.ports[0].modem.has_value());
        ASSERT_TRUE(result.ports[0].modem->newFirmware());
        const auto steps = choreography(*line);
        EXPECT_EQ(std::count_if(steps.begin(), steps.end(), [](const std::string& s) { return s.rfind("break", 0) == 0; }),
                  0)
            << "a break went to the RTU board";
        EXPECT_EQ(modem.commandCodes(), (std::vector<std::uint8_t>{wire::GET_VERSION, wire::READ_FLASH,
                                                                   wire::READ_INT_EEPROM, wire::RESET_DEVICE}));
        EXPECT_FALSE(link.ConnectionIsOpen());
    }
}

// A board of radio-modem kind answers only after the break; it is left in
// configuration mode, as the window leaves it.
TEST_F(DiscoveryTest, AnotherBoardGetsTheBreakAndNoReset) {
    FramedModem modem;
    modem.versionData = {3, 1, 0, 0, 1, 0};  // radio modem board
    modem.attach(*line);
    bool breakSent = false;
    line->responder = [&](FakeLine& l, const Bytes& written) {
        breakSent = breakSent || std::any_of(l.events.begin(), l.events.end(), [](const FakeEvent& e) {
                        return e.kind == FakeEvent::Kind::breakSignal;
                    });
        if (breakSent) modem.onWrite(l, written);  // deaf until the break
    };
    const DiscoveryResult result = discover(offeredModels());
    ASSERT_TRUE(result.ports[0].modem.has_value());
    EXPECT_TRUE(result.ports[0].modem->newFirmware());
    EXPECT_EQ(modem.commandCodes(),
              (std::vector<std::uint8_t>{wire::GET_VERSION, wire::READ_FLASH, wire::READ_INT_EEPROM}));
}

// Old-firmware modems without an access sequence share one configuration read;
// the length of the block they send names the family: 54 bytes and 11 a row
// for 169 MHz, 74 and 11 a row for 868 MHz.
TEST_F(DiscoveryTest, AnOldModemWithoutASequenceIsNamedByTheLengthOfItsBlock) {
    struct Case {
        const char* name;
        std::vector<int> models;
        int modemModel;
        int found;
        bool mismatch;
    };
    const Case cases[] = {
        {"K88-T among every model", offeredModels(), K88_T, K88_T, false},
        {"K85-T among every model", offeredModels(), K85_T, K85_T, false},
        {"K88-T where only K85-T is asked for", {K85_T}, K88_T, K85_T, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OldModem modem;  // put into configuration mode by hand: answers no probe
        modem.configReply = oldConfigurationReplyOf(c.modemModel);
        modem.attach(*line);
        const DiscoveryResult result = discover(c.models);
        ASSERT_TRUE(result.ports[0].modem.has_value());
        const FoundModem& found = *result.ports[0].modem;
        EXPECT_FALSE(found.newFirmware());
        EXPECT_EQ(found.model, c.found);
        EXPECT_EQ(found.familyMismatch, c.mismatch);
    }
}

namespace {

/// What one fake port has behind it.
enum class Behind { nothing, newModem, oldModem };

/// Holds each port's line at its first write until every port has written: a
/// discovery that tries the ports one after another never gets every port
/// there. The real-time bound only ends a failing run.
class Meeting {
public:
    explicit Meeting(std::size_t ports) : ports_(ports) {}
    void arrive() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (++arrived_ == ports_) met_.notify_all();
        if (!met_.wait_for(lock, std::chrono::seconds(20), [this] { return arrived_ >= ports_; })) missed_ = true;
    }
    bool everyPortMet() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return arrived_ == ports_ && !missed_;
    }

private:
    std::mutex mutex_;
    std::condition_variable met_;
    const std::size_t ports_;
    std::size_t arrived_ = 0;
    bool missed_ = false;
};

/// One fake port: its line, its own clock, and the modem behind it.
struct FakePort {
    std::string name;
    std::shared_ptr<FakeLine> line = FakeLine::create();
    FramedModem framed;
    OldModem old;

    FakePort(std::string portName, Behind behind, Meeting* meeting) : name(std::move(portName)) {
        framed.versionData = {3, 1, 0, 0, 1, 0};  // a radio-modem board, left in configuration mode
        const auto sequence = wire::stringaConfiguratoreVecchioFirmware(K88_A);
        old.accessSequence.assign(sequence.begin(), sequence.end());
        old.configReply = oldConfigurationReplyOf(K88_A);
        bool first = true;
        line->responder = [this, behind, meeting, first](FakeLine& l, const Bytes& written) mutable {
            if (first && meeting) meeting->arrive();
            first = false;
            if (behind == Behind::newModem) framed.onWrite(l, written);
            if (behind == Behind::oldModem) old.onWrite(l, written);
        };
    }
};

DiscoveryRequest requestFor(std::vector<std::string> ports) {
    DiscoveryRequest request;
    request.ports = std::move(ports);
    request.models = {K88_A};
    request.preferredRate = kConfiguredRate;
    return request;
}

/// Each port on a link over its own fake line.
DiscoveryLink linksOver(std::vector<std::unique_ptr<FakePort>>& ports) {
    return [&ports](const std::string& name) {
        for (const auto& port : ports)
            if (port->name == name) return std::make_unique<commands>(port->line->factory(), port->line->clock());
        ADD_FAILURE() << "no fake port " << name;
        return std::unique_ptr<commands>();
    };
}

}  // namespace

// Each port is a line of its own, so every port is tried at the same time, on
// a link of its own, and a silent port's waits no longer add to the others'.
// What a caller sees is as before: the tries in port order, numbered over the
// whole discovery, never two callbacks at once; the ports in their order, each
// with the modem a discovery of that port alone finds, and each port's own
// exchange, waits included, the one it has alone.
TEST(DiscoveryOverPorts, TriesEveryPortAtOnceAndReportsInPortOrder) {
    const std::vector<Behind> behind = {Behind::nothing, Behind::newModem, Behind::nothing, Behind::oldModem};
    std::vector<std::string> names;
    for (std::size_t i = 0; i < behind.size(); ++i) names.push_back("/dev/ttyFAKE" + std::to_string(i));

    // Each port alone, one after another: what every port must still give.
    std::vector<PortDiscovery> alone;
    std::vector<std::vector<std::string>> aloneExchange;
    for (std::size_t i = 0; i < behind.size(); ++i) {
        std::vector<std::unique_ptr<FakePort>> one;
        one.push_back(std::make_unique<FakePort>(names[i], behind[i], nullptr));
        const DiscoveryResult result = discoverModems(linksOver(one), requestFor({names[i]}));
        ASSERT_EQ(result.ports.size(), 1u);
        alone.push_back(result.ports[0]);
        aloneExchange.push_back(choreography(*one[0]->line));
    }
    ASSERT_FALSE(alone[0].modem.has_value());
    ASSERT_TRUE(alone[1].modem.has_value() && alone[1].modem->newFirmware());
    ASSERT_TRUE(alone[3].modem.has_value() && !alone[3].modem->newFirmware());

    Meeting meeting(behind.size());
    std::vector<std::unique_ptr<FakePort>> ports;
    for (std::size_t i = 0; i < behind.size(); ++i)
        ports.push_back(std::make_unique<FakePort>(names[i], behind[i], &meeting));
    std::vector<DiscoveryTry> tries;
    std::atomic<bool> inCallback{false};
    bool overlapped = false;
    const auto enter = [&] { overlapped = inCallback.exchange(true) || overlapped; };
    const auto leave = [&] { inCallback = false; };
    const DiscoveryResult result = discoverModems(
        linksOver(ports), requestFor(names),
        [&](const DiscoveryTry& done) {
            enter();
            tries.push_back(done);
            leave();
        },
        [&] {
            enter();
            leave();
            return false;
        });

    EXPECT_TRUE(meeting.everyPortMet()) << "the ports were not tried at the same time";
    EXPECT_FALSE(overlapped) << "two callbacks ran at once";
    EXPECT_FALSE(result.stopped);
    ASSERT_EQ(result.ports.size(), behind.size());
    for (std::size_t i = 0; i < behind.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const PortDiscovery& port = result.ports[i];
        EXPECT_EQ(port.port, names[i]);
        EXPECT_EQ(port.error, alone[i].error);
        EXPECT_EQ(choreography(*ports[i]->line), aloneExchange[i]);
        ASSERT_EQ(port.modem.has_value(), alone[i].modem.has_value());
        if (!port.modem) continue;
        EXPECT_EQ(port.modem->rate, alone[i].modem->rate);
        EXPECT_EQ(port.modem->version, alone[i].modem->version);
        EXPECT_EQ(port.modem->model, alone[i].modem->model);
        EXPECT_EQ(port.modem->searchSequence, alone[i].modem->searchSequence);
        EXPECT_EQ(port.modem->familyMismatch, alone[i].modem->familyMismatch);
    }
    // The silent port takes the whole plan; the tries still come port by port.
    std::vector<std::string> portOrder;
    for (std::size_t n = 0; n < tries.size(); ++n) {
        EXPECT_EQ(tries[n].number, static_cast<int>(n) + 1);
        if (portOrder.empty() || portOrder.back() != tries[n].port) portOrder.push_back(tries[n].port);
    }
    EXPECT_EQ(portOrder, names);
    ASSERT_FALSE(tries.empty());
    EXPECT_TRUE(tries.back().found);
}
