// Discovery over the fake line: which tries send the configuration break, how
// a modem found is left, and which model an old-firmware modem is found as.
#include <gtest/gtest.h>

#include <algorithm>

#include "comunication/discovery.h"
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
