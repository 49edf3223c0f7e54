// The connection the window and ondaris-cli share: the break and the reminder
// by model, the search order, the record of the connected modem, the model
// guard and the RTU reset on disconnect.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rules/connected_modem.h"
#include "listaModelli/listaModelli.h"
#include "rules/modem_session.h"
#include "support/link_fixture.h"

namespace ondaris {
namespace {

using fakes::FakeEvent;
using fakes::FramedModem;
using fakes::LinkTest;
using fakes::OldModem;
using fakes::choreography;

bool has(const std::vector<std::string>& steps, const std::string& step) {
    return std::find(steps.begin(), steps.end(), step) != steps.end();
}

bool probedOldProtocol(const std::vector<std::string>& steps) {
    return std::any_of(steps.begin(), steps.end(), [](const std::string& s) { return s.rfind("probe", 0) == 0; });
}

bool sawBreak(const fakes::FakeLine& line) {
    return std::any_of(line.events.begin(), line.events.end(),
                       [](const FakeEvent& e) { return e.kind == FakeEvent::Kind::breakSignal; });
}

SearchRequest requestFor(int model, bool newFirmwareFirst = true) {
    SearchRequest request;
    request.port = fakes::kPortName;
    request.baudRate = fakes::kConfiguredRate;
    request.serialType = 1;
    request.model = model;
    request.newFirmwareFirst = newFirmwareFirst;
    return request;
}

struct SessionCase {
    const char* name;
    int model;                 ///< chosen when connecting
    int radioType;             ///< what the new-firmware modem reports
    bool newFirmwareFirst;
    int modelAtDisconnect;     ///< the window may have another model chosen by then
    bool portGoneBeforeDisconnect;
    // expected
    bool breakSent;
    bool reminded;
    bool mismatch;
    bool oldProtocolTriedFirst;
    bool resetOnDisconnect;
};

const SessionCase kSessionCases[] = {
    {"RadiomodemGetsABreakAndNoReset", K85_A, 0, true, K85_A, false, true, false, false, false, false},
    {"VhfModelOnAUhfModemMismatches", K85_A, 1, true, K85_A, false, true, false, true, false, false},
    {"UhfModelOnAUhfModemFits", K88_A, 1, true, K88_A, false, true, false, false, false, false},
    {"UhfModelOnAVhfModemMismatches", K88_A, 0, true, K88_A, false, true, false, true, false, false},
    {"RtuIsRemindedGetsNoBreakAndIsReset", K85_T, 0, true, K85_T, false, false, true, false, false, true},
    {"RtuWhoseModelWasChangedIsNotReset", K85_T, 0, true, K85_A, false, false, true, false, false, false},
    {"ModelChangedToRtuIsReset", K85_A, 0, true, K85_T, false, true, false, false, false, true},
    {"RtuOverAPortThatWentAwayIsNotReset", K85_T, 0, true, K85_T, true, false, true, false, false, false},
    {"OldProtocolFirstWhenAsked", K85_A, 0, false, K85_A, false, true, false, false, true, false},
};

class ModemSessionTest : public LinkTest {
protected:
    ModemSession session;

    /// Disconnects as `model` is chosen now; true when a reset went out. The
    /// port is closed afterwards whatever the session held.
    bool disconnectSendsReset(int model) {
        line->events.clear();
        session.disconnect(link, model);
        EXPECT_FALSE(link.ConnectionIsOpen());
        EXPECT_FALSE(line->open);
        EXPECT_FALSE(session.connected());
        return has(choreography(*line), "cmd9");
    }
    /// No version record: nothing reported, no family to contradict.
    void expectNoRecord() const {
        EXPECT_FALSE(session.newFirmware());
        EXPECT_EQ(session.radioInformation(), RadioInformationRecord{});
        EXPECT_FALSE(session.familyMismatch(K85_A));
        EXPECT_FALSE(session.familyMismatch(K88_A));
    }
};

class ModemSessionCaseTest : public ModemSessionTest, public ::testing::WithParamInterface<SessionCase> {};

}  // namespace

TEST_P(ModemSessionCaseTest, ConnectGuardAndDisconnect) {
    const SessionCase& c = GetParam();
    FramedModem modem;
    modem.internal[wire::ADDRESS_RADIO_TYPE] = static_cast<std::uint8_t>(c.radioType);
    modem.attach(*line);

    std::vector<std::string> order;
    ConnectSteps steps;
    steps.rtuReminder = [&] { order.push_back("reminder"); };
    steps.aroundSearch = [&](const std::function<void()>& search) {
        order.push_back("before search");
        EXPECT_TRUE(line->events.empty()) << "nothing goes over the line before the search is handed over";
        search();
        EXPECT_FALSE(line->events.empty());
        order.push_back("after search");
    };
    const SearchOutcome outcome = session.connect(link, requestFor(c.model, c.newFirmwareFirst), steps);

    ASSERT_NE(outcome.version(), nullptr);
    EXPECT_TRUE(session.connected());
    EXPECT_TRUE(link.ConnectionIsOpen());
    EXPECT_EQ(sawBreak(*line), c.breakSent);
    EXPECT_EQ(probedOldProtocol(choreography(*line)), c.oldProtocolTriedFirst);
    const std::vector<std::string> expectedOrder =
        c.reminded ? std::vector<std::string>{"reminder", "before search", "after search"}
                   : std::vector<std::string>{"before search", "after search"};
    EXPECT_EQ(order, expectedOrder);
    EXPECT_EQ(session.familyMismatch(c.model), c.mismatch);
    const RadioInformationRecord info = session.radioInformation();
    EXPECT_EQ(info.bootloaderVer, std::optional<std::string>("1.3"));
    EXPECT_EQ(info.firmwareVer, std::optional<std::string>("4.2.7"));
    EXPECT_EQ(info.radioType, std::optional<int>(c.radioType));

    if (c.portGoneBeforeDisconnect) {
        line->responder = [](fakes::FakeLine& l, const Bytes&) { l.hungUp = true; };
        EXPECT_FALSE(readConfigurationWithRetry(link).has_value());
        ASSERT_TRUE(link.PortGone());
    }
    EXPECT_EQ(disconnectSendsReset(c.modelAtDisconnect), c.resetOnDisconnect);
    EXPECT_EQ(session.radioInformation(), info) << "a disconnect keeps the record of the last modem";
}

INSTANTIATE_TEST_SUITE_P(ByModelAndModem, ModemSessionCaseTest, ::testing::ValuesIn(kSessionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a caller's hooks the search runs all the same.
TEST_F(ModemSessionTest, WithoutHooksTheSearchStillRuns) {
    FramedModem modem;
    modem.attach(*line);
    EXPECT_NE(session.connect(link, requestFor(K85_T)).version(), nullptr);
    EXPECT_FALSE(sawBreak(*line));
    EXPECT_TRUE(session.connected());
}

// Old firmware reports no version: an empty record, no family to contradict,
// and no reset even for a model the caller later calls RTU.
TEST_F(ModemSessionTest, AnOldFirmwareModemLeavesTheRecordEmpty) {
    OldModem modem;
    const auto sequence = wire::stringaConfiguratoreVecchioFirmware(K85_A);
    modem.accessSequence.assign(sequence.begin(), sequence.end());
    modem.configReply = fakes::oldConfigurationReplyOf(K85_A);
    modem.attach(*line);

    EXPECT_TRUE(session.connect(link, requestFor(K85_A, false)).oldFirmware());
    EXPECT_TRUE(session.connected());
    expectNoRecord();
    EXPECT_FALSE(disconnectSendsReset(K85_T));
}

// A failed search forgets the modem found before it, and its disconnect only
// closes the port the search left open: there is no modem to reset.
TEST_F(ModemSessionTest, AFailedSearchForgetsTheLastModem) {
    FramedModem modem;
    modem.internal[wire::ADDRESS_RADIO_TYPE] = 1;
    modem.attach(*line);
    ASSERT_NE(session.connect(link, requestFor(K85_T)).version(), nullptr);
    ASSERT_TRUE(session.familyMismatch(K85_T));
    EXPECT_TRUE(disconnectSendsReset(K85_T));

    modem.silent = true;
    EXPECT_FALSE(session.connect(link, requestFor(K85_T)).connected());
    EXPECT_FALSE(session.connected());
    expectNoRecord();
    EXPECT_FALSE(disconnectSendsReset(K85_T));
}

// A refused port gives the platform's text and no connection.
TEST_F(ModemSessionTest, ARefusedPortIsNoConnection) {
    line->refuseOpen = "Permission denied";
    bool reminded = false;
    ConnectSteps steps;
    steps.rtuReminder = [&] { reminded = true; };
    const SearchOutcome outcome = session.connect(link, requestFor(K88_A), steps);
    EXPECT_EQ(outcome.error, std::optional<std::string>("Permission denied"));
    EXPECT_FALSE(session.connected());
    EXPECT_FALSE(reminded) << "only RTU models are reminded";
}

}  // namespace ondaris
