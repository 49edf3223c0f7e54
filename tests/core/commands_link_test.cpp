// The device link's port side over a fake line: both search orders step by
// step, the framed exchange and its time-out, versions, reset, closing.
#include <gtest/gtest.h>

#include "comunication/codec.h"
#include "comunication/parameters.h"
#include "listaModelli/listaModelli.h"
#include "support/link_fixture.h"

using namespace ondaris;
using namespace ondaris::fakes;

namespace {

// Runs searches, exchanges and resets on the link and compares what the fake line recorded with
// the expected trace. A row of searchCases() names a search order, a model, a peer and the
// outcome; SearchTest attaches that peer, runs one search and checks the steps, the outcome object
// and the state left in the link. Plain LinkTest cases that need a connection make it first
// through connectNew or connectOld, then change the line's responder or the modem's settings to
// shape a single exchange. Time limits are checked in milliseconds since the last write.
enum class Order { newFirst, oldFirst };
enum class Peer { nothing, newFirmware, oldFirmware };
enum class Found { nothing, oldFirmware, version };

// One search and all that is expected of it. The steps are the complete trace in order, so an
// extra pause or a swapped close and rate change fails the row just as a wrong outcome does.
struct SearchCase {
    const char* name;
    Order order;
    int model;
    int serialType;
    bool sendBreak;
    Peer peer;
    int probeAnswersFrom;  // old-firmware peer only
    std::vector<std::string> steps;
    Found found;
    bool connected;
    // Expected oldFirmwareComunication(). It is not the same as having found an old modem: an
    // old-first search that finds nothing leaves it true while connected is false.
    bool oldFlag;
    int rate;
    // Stays 1 only when the new protocol answers in a new-first search. Once the old protocol has
    // been tried the wait is 10, and it remains 10 even if a new modem is then found.
    int readWait;
};

// Every search opens the port at the stored rate first, whichever protocol it tries first. The
// last number is not the serial type, since rows with serialType 0 expect the same text.
const std::vector<std::string> kOpen = {"open /dev/ttyFAKE0 115200 1"};
/// The old-firmware configuration read that tells whether a modem put into
/// configuration mode by hand is there.
const std::vector<std::string> kOldRead = {"write 03 05 41", "pause 50", "write 06", "pause 100", "write 06"};

// Joins the parts in the order given, which lets rows share kOpen and kOldRead and spell out only
// the steps that are their own.
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

const std::vector<SearchCase>& searchCases() {
    static const std::vector<SearchCase> cases = {
        {"NewFirst_NewModem_RS232", Order::newFirst, K88_A, 1, true, Peer::newFirmware, 0,
         join({kOpen, {"pause 200", "reopen", "break 1000", "pause 200", "cmd0", "pause 100", "cmd1",
                       "pause 100", "cmd4"}}),
         Found::version, true, false, 115200, 1},
        {"NewFirst_NewModem_RS485", Order::newFirst, K85_A, 0, true, Peer::newFirmware, 0,
         join({kOpen, {"pause 200", "reopen", "break 5000", "pause 200", "cmd0", "pause 100", "cmd1",
                       "pause 100", "cmd4"}}),
         Found::version, true, false, 115200, 1},
        // Nothing answers the configuration read: no modem, and the port back at the stored rate.
        {"NewFirst_RtuWithoutSequence_NoBreak_Nothing", Order::newFirst, K85_T, 0, false, Peer::nothing, 0,
         join({kOpen, {"pause 200", "reopen", "pause 200", "cmd0", "baud 19200", "pause 200",
                       "wait 10", "reopen"}, kOldRead, {"baud 115200"}}),
         Found::nothing, false, false, 115200, 10},
        {"NewFirst_RtuWithoutSequence_OldModemAnswersTheRead", Order::newFirst, K85_T, 0, false, Peer::oldFirmware, 0,
         join({kOpen, {"pause 200", "reopen", "pause 200", "cmd0", "baud 19200", "pause 200",
                       "wait 10", "reopen"}, kOldRead}),
         Found::oldFirmware, true, true, 19200, 10},
        {"NewFirst_OldModemAnswersThirdProbe", Order::newFirst, K85_A, 1, true, Peer::oldFirmware, 2,
         join({kOpen, {"pause 200", "reopen", "break 1000", "pause 200", "cmd0", "baud 19200",
                       "pause 200", "wait 10", "reopen", "probe x3"}, kOldRead}),
         Found::oldFirmware, true, true, 19200, 10},
        {"NewFirst_NothingWithSequence", Order::newFirst, K88_A, 1, true, Peer::nothing, 0,
         join({kOpen, {"pause 200", "reopen", "break 1000", "pause 200", "cmd0", "baud 19200",
                       "pause 200", "wait 10", "reopen", "probe x50", "baud 115200"}}),
         Found::nothing, false, false, 115200, 10},
        {"OldFirst_OldModemAnswersAtOnce", Order::oldFirst, K88_B, 1, true, Peer::oldFirmware, 0,
         join({kOpen, {"baud 19200", "pause 200", "reopen", "wait 10", "probe"}, kOldRead}),
         Found::oldFirmware, true, true, 19200, 10},
        {"OldFirst_NewModem_RS232", Order::oldFirst, K88_A, 1, true, Peer::newFirmware, 0,
         join({kOpen, {"baud 19200", "pause 200", "reopen", "wait 10", "probe x50", "pause 200",
                       "baud 115200", "reopen", "break 1000", "pause 200", "cmd0", "pause 100", "cmd1", "pause 100",
                       "cmd4"}}),
         Found::version, true, false, 115200, 10},
        {"OldFirst_NothingWithSequence_RS485", Order::oldFirst, K88_A, 0, true, Peer::nothing, 0,
         join({kOpen, {"baud 19200", "pause 200", "reopen", "wait 10", "probe x50", "pause 200",
                       "baud 115200", "reopen", "break 5000", "pause 200", "cmd0"}}),
         Found::nothing, false, true, 115200, 10},
        {"OldFirst_NewRtuWithoutSequence_NoBreak", Order::oldFirst, K85_T, 0, false, Peer::newFirmware, 0,
         join({kOpen, {"baud 19200", "pause 200", "reopen", "wait 10", "pause 200", "baud 115200",
                       "reopen", "pause 200", "cmd0", "pause 100", "cmd1", "pause 100", "cmd4"}}),
         Found::version, true, false, 115200, 10},
        {"OldFirst_NothingWithoutSequence_NoBreak", Order::oldFirst, K88_T, 0, false, Peer::nothing, 0,
         join({kOpen, {"baud 19200", "pause 200", "reopen", "wait 10", "pause 200", "baud 115200",
                       "reopen", "pause 200", "cmd0", "baud 19200", "pause 200", "reopen"}, kOldRead,
               {"baud 115200"}}),
         Found::nothing, false, true, 115200, 10},
        {"OldFirst_OldModemWithoutSequenceAnswersTheRead", Order::oldFirst, K88_T, 0, false, Peer::oldFirmware, 0,
         join({kOpen, {"baud 19200", "pause 200", "reopen", "wait 10", "pause 200", "baud 115200",
                       "reopen", "pause 200", "cmd0", "baud 19200", "pause 200", "reopen"}, kOldRead}),
         Found::oldFirmware, true, true, 19200, 10},
    };
    return cases;
}

// Takes link and line from LinkTest and the row from the parameter interface, so each row runs on
// a fixture of its own.
class SearchTest : public LinkTest, public ::testing::WithParamInterface<SearchCase> {};

}  // namespace

TEST_P(SearchTest, StepsAndOutcome) {
    const SearchCase& c = GetParam();
    FramedModem newModem;
    newModem.internal[wire::ADDRESS_RADIO_TYPE] = 1;
    OldModem oldModem;
    if (c.peer == Peer::newFirmware) newModem.attach(*line);
    if (c.peer == Peer::oldFirmware) {
        const auto sequence = wire::stringaConfiguratoreVecchioFirmware(c.model);
        oldModem.accessSequence.assign(sequence.begin(), sequence.end());
        oldModem.probeAnswersFrom = c.probeAnswersFrom;
        // A modem without an access sequence was put into configuration mode by
        // hand; one with a sequence is there once it answers the sequence. Both
        // then answer the configuration read that confirms them.
        oldModem.configReply = oldConfigurationReplyOf(c.model);
        oldModem.attach(*line);
    }

    const auto outcome = c.order == Order::newFirst
                             ? link.OpenConnectionNewOld(kPortName, kConfiguredRate, c.serialType, c.model, c.sendBreak)
                             : link.OpenConnectionOldNew(kPortName, kConfiguredRate, c.serialType, c.model, c.sendBreak);

    EXPECT_EQ(choreography(*line), c.steps);
    EXPECT_FALSE(outcome.error.has_value());
    switch (c.found) {
    case Found::nothing:
        EXPECT_FALSE(outcome.connected());
        EXPECT_EQ(outcome.version(), nullptr);
        EXPECT_EQ(link.connectedVersion(), nullptr);
        break;
    case Found::oldFirmware:
        EXPECT_TRUE(outcome.oldFirmware());
        EXPECT_EQ(link.connectedVersion(), nullptr) << "old firmware reports no board";
        break;
    case Found::version:
        ASSERT_NE(outcome.version(), nullptr);
        EXPECT_EQ(*outcome.version(), (VersionRecord{"1.3", "4.2.7", {255, 0}, 1}));
        EXPECT_EQ(link.parametriDict().intOr("radioVhfUhf", -1), 1);
        // The link keeps what the modem reported for the model guard.
        ASSERT_NE(link.connectedVersion(), nullptr);
        EXPECT_EQ(*link.connectedVersion(), *outcome.version());
        break;
    }
    EXPECT_EQ(link.ConnectionIsOpen(), c.connected);
    EXPECT_EQ(link.oldFirmwareComunication(), c.oldFlag);
    EXPECT_EQ(link.modelRadio(), c.model);
    EXPECT_EQ(link.settedBaudRate(), kConfiguredRate);
    EXPECT_TRUE(line->open) << "the port stays open after every search that could open it";
    EXPECT_EQ(link.GetBaudRate(), c.rate);
    EXPECT_EQ(line->readWait, c.readWait);
    EXPECT_EQ(link.readWaitMs(), c.readWait);
    EXPECT_EQ(link.GetSerialName(), std::string(kPortName));
    link.CloseConnection();
    EXPECT_EQ(link.connectedVersion(), nullptr);
}

// The row name becomes part of the test name, so it must be unique and made of letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(BothOrders, SearchTest, ::testing::ValuesIn(searchCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// After a failed search the port runs at the rate the user stored, which the
// serial settings dialog then preselects, whatever rates the search tried.
TEST_F(LinkTest, AFailedSearchLeavesThePortAtTheStoredRate) {
    struct Case {
        const char* name;
        Order order;
        int model;
    };
    // The four rows take each order once with and once without an access sequence, because each of
    // these searches ends along a different path. The rate 38400 differs from the 19200 of the old
    // protocol and from the configured 115200, so finding it afterwards shows that it was really
    // put back.
    for (const Case c : {Case{"new first, with a sequence", Order::newFirst, K88_A},
                         Case{"new first, without a sequence", Order::newFirst, K85_T},
                         Case{"old first, with a sequence", Order::oldFirst, K88_A},
                         Case{"old first, without a sequence", Order::oldFirst, K88_T}}) {
        SCOPED_TRACE(c.name);
        const auto outcome = c.order == Order::newFirst ? link.OpenConnectionNewOld(kPortName, 38400, 1, c.model, false)
                                                        : link.OpenConnectionOldNew(kPortName, 38400, 1, c.model, false);
        EXPECT_FALSE(outcome.connected());
        EXPECT_FALSE(link.ConnectionIsOpen());
        EXPECT_EQ(link.GetBaudRate(), 38400);
        EXPECT_EQ(line->baud, 38400);
    }
}

TEST_F(LinkTest, ProbeSendsTheSequenceTwiceAndWaitsForAckCr) {
    OldModem modem;
    connectOld(modem, K88_A);
    const auto sequence = wire::stringaConfiguratoreVecchioFirmware(K88_A);
    ASSERT_EQ(sequence.size(), 23u);
    Bytes twice(sequence.begin(), sequence.end());
    twice.insert(twice.end(), sequence.begin(), sequence.end());

    // A peer that answers ACK without CR, or CR then ACK, is not an old-firmware
    // modem; nor is a line whose bytes hold ACK CR among others, as noise does
    // now and then.
    for (const char* answer : {"06", "0D 06", "06 00 0D", "41 06 0D 42", "00 06 0D", "06 0D 06"}) {
        line->events.clear();
        line->responder = [&](FakeLine& l, const Bytes&) { l.send(std::string(answer), 5); };
        EXPECT_FALSE(link.probeOldFirmware(sequence)) << answer;
        const auto writes = line->writes();
        ASSERT_EQ(writes.size(), 50u) << answer;
        EXPECT_EQ(writes.front(), twice);
    }
    for (const char* answer : {"06 0D", "06 0D 06 0D"}) {
        line->responder = [&](FakeLine& l, const Bytes&) { l.send(std::string(answer), 5); };
        EXPECT_TRUE(link.probeOldFirmware(sequence)) << answer;
    }
}

TEST_F(LinkTest, RefusedPortGivesThePlatformTextAndDropsThePortObject) {
    for (const Order order : {Order::newFirst, Order::oldFirst}) {
        FramedModem modem;
        connectNew(modem, K88_A);
        ASSERT_TRUE(link.GetSerialName().has_value());
        line->refuseOpen = "Permission denied";
        line->refuseKind = PortRefusal::noPermission;
        const auto outcome = order == Order::newFirst
                                 ? link.OpenConnectionNewOld(kPortName, 57600, 1, K85_A, true)
                                 : link.OpenConnectionOldNew(kPortName, 57600, 1, K85_A, true);
        EXPECT_EQ(outcome.error, std::optional<std::string>("Permission denied"));
        // The kind comes through for the plain sentence; the platform's words stay out of it.
        EXPECT_EQ(outcome.refusal, PortRefusal::noPermission);
        EXPECT_NE(outcome.refusalText(kPortName).find("sudo usermod -aG dialout $USER"), std::string::npos);
        EXPECT_EQ(outcome.refusalText(kPortName).find("Permission denied"), std::string::npos);
        EXPECT_FALSE(outcome.connected());
        EXPECT_EQ(choreography(*line), (std::vector<std::string>{"close", "open /dev/ttyFAKE0 57600 1"}));
        EXPECT_FALSE(link.GetSerialName().has_value());
        EXPECT_EQ(link.GetBaudRate(), 0);
        EXPECT_EQ(link.settedBaudRate(), 57600);
        EXPECT_FALSE(link.ConnectionIsOpen());
        line->refuseOpen.reset();
    }
}

TEST_F(LinkTest, CloseConnectionPutsTheConfiguredRateBackAndKeepsThePortObject) {
    OldModem modem;
    connectOld(modem, K85_A);
    ASSERT_EQ(link.GetBaudRate(), wire::kOldProtocolBaud);
    link.CloseConnection();
    // The rate goes back from 19200 to 115200 while the port is still open, and only then is it
    // closed.
    EXPECT_EQ(choreography(*line), (std::vector<std::string>{"baud 115200", "close"}));
    EXPECT_FALSE(link.ConnectionIsOpen());
    EXPECT_EQ(link.GetSerialName(), std::string(kPortName));
    EXPECT_EQ(link.GetBaudRate(), kConfiguredRate);
}

TEST_F(LinkTest, NothingOpenBeforeTheFirstSearch) {
    EXPECT_FALSE(link.ConnectionIsOpen());
    EXPECT_FALSE(link.GetSerialName().has_value());
    EXPECT_FALSE(link.settedBaudRate().has_value());
    EXPECT_FALSE(link.modelRadio().has_value());
    // Without a port the command ends as portError at once; it does not run into the time-out.
    EXPECT_EQ(link.SendCommand(wire::GET_VERSION, std::int64_t{0}, std::int64_t{0}).status,
              CommandReply::Status::portError);
    link.CloseConnection();  // harmless without a port
    EXPECT_TRUE(line->events.empty());
}

TEST_F(LinkTest, SendCommandWritesTheFrameAfterDiscardsAndAPause) {
    struct Case {
        std::uint8_t command;
        NumberArg address;
        NumberArg length;
        std::optional<std::uint8_t> device;
        bool extended;
        const char* frame;
    };
    // In a frame the command follows the 55, then the length in two bytes and, after two more
    // bytes, the address in four, both low byte first: 0x200000 becomes 00 00 20 00. An address
    // may also be given as decimal text, so "70" becomes 46. Address 1023 is the last one the
    // internal EEPROM accepts; its row has no frame and only checks that the command is sent and
    // answered.
    const Case cases[] = {
        {wire::GET_VERSION, std::int64_t{0}, std::int64_t{0}, {}, false, "55 00 00 00 00 00 00 00 00 00 0A F0"},
        {wire::READ_FLASH, std::int64_t{0x200000}, std::int64_t{3}, {}, false, "55 01 03 00 00 00 00 00 20 00 5E B5"},
        {wire::READ_INT_EEPROM, std::string("70"), std::int64_t{1}, {}, false, "55 04 01 00 00 00 46 00 00 00 EC B4"},
        {wire::READ_INT_EEPROM, std::int64_t{1023}, std::int64_t{1}, {}, false, nullptr},
        {wire::RESET_DEVICE, std::int64_t{0}, std::int64_t{0}, {}, false, "55 09 00 00 00 00 00 00 00 00 60 A0"},
    };
    FramedModem modem;
    connectNew(modem, K88_A);
    for (const auto& c : cases) {
        line->events.clear();
        const auto reply = link.SendCommand(c.command, c.address, c.length, std::monostate{}, c.device, c.extended);
        EXPECT_TRUE(reply.ok());
        // Input is discarded again after the pause, so bytes of an earlier answer that arrive
        // during those 10 ms are not taken for the start of the new one.
        const auto steps = line->trace({FakeEvent::Kind::discardInput, FakeEvent::Kind::pause, FakeEvent::Kind::write});
        ASSERT_EQ(steps.size(), 4u);
        EXPECT_EQ(steps[0], "discardIn");
        EXPECT_EQ(steps[1], "pause 10");
        EXPECT_EQ(steps[2], "discardIn");
        if (c.frame) {
            EXPECT_EQ(steps[3], std::string("write ") + c.frame);
        }
    }
}

TEST_F(LinkTest, SendCommandBeyondTheInternalEepromSendsNothing) {
    FramedModem modem;
    connectNew(modem, K88_A);
    // Address 1024 is the first one past the end, for reading and writing alike. The reply reports
    // notSent and not failed, so a caller can tell a command held back from one the modem did not
    // answer.
    for (const std::uint8_t command : {wire::READ_INT_EEPROM, wire::WRITE_INT_EEPROM}) {
        line->events.clear();
        const auto reply = link.SendCommand(command, std::int64_t{1024}, std::int64_t{1}, std::int64_t{0});
        EXPECT_TRUE(reply.notSent());
        EXPECT_FALSE(reply.failed());
        EXPECT_TRUE(line->writes().empty());
    }
    EXPECT_TRUE(modem.received.empty());
}

TEST_F(LinkTest, SendCommandReadsTheResponse) {
    struct Case {
        const char* name;
        const char* received;
        std::optional<const char*> data;  // nothing: the exchange fails
        bool waitsForTimeout;             // a failure that only the 1 s limit ends
    };
    // A frame of full length is judged as soon as it is there, so swapped CRC bytes fail within a
    // few ms, while a frame one byte short can only end at the time limit. The leading STX may be
    // repeated or left out without changing the data read.
    const Case cases[] = {
        {"one data byte", "55 04 01 00 00 00 46 00 00 00 01 4D 74", "01", false},
        {"crc bytes swapped", "55 04 01 00 00 00 46 00 00 00 01 74 4D", std::nullopt, false},
        {"several STX in front", "55 55 55 04 01 00 00 00 46 00 00 00 01 4D 74", "01", false},
        {"no STX", "04 01 00 00 00 46 00 00 00 01 4D 74", "01", false},
        {"cut short", "55 04 01 00 00 00 46 00 00 00 01 4D", std::nullopt, true},
        {"nothing", "", std::nullopt, true},
    };
    FramedModem modem;
    connectNew(modem, K88_A);
    for (const auto& c : cases) {
        line->responder = [&](FakeLine& l, const Bytes&) { l.send(std::string(c.received), 3); };
        // Address 70 and length 1 are the 46 and 01 that the canned answers carry in their header.
        const auto reply = link.SendCommand(wire::READ_INT_EEPROM, std::int64_t{70}, std::int64_t{1});
        if (c.data) {
            ASSERT_TRUE(reply.ok()) << c.name;
            EXPECT_EQ(hexText(reply.data), *c.data) << c.name;
        } else {
            EXPECT_EQ(reply.status, CommandReply::Status::failed) << c.name;
        }
        if (c.waitsForTimeout) {
            // The limit must have passed, but by no more than 2 ms.
            EXPECT_GT(msSinceLastWrite(), 1000) << c.name;
            EXPECT_LE(msSinceLastWrite(), 1000 + 2) << c.name;
        } else {
            // The end of a whole response is noticed within a few ms of its last byte.
            EXPECT_LE(msSinceLastWrite(), 3 + 2) << c.name;
        }
    }
}

TEST_F(LinkTest, EmptyDataResponseIsElevenBytes) {
    FramedModem modem;
    connectNew(modem, K88_A);
    const auto reply = link.SendCommand(wire::WRITE_INT_EEPROM, std::int64_t{0}, std::int64_t{1}, std::int64_t{7});
    // An answer without data is a success with an empty data field, not a failure. That the
    // modem's cell 0 holds 7 afterwards shows that the write arrived.
    ASSERT_TRUE(reply.ok());
    EXPECT_TRUE(reply.data.empty());
    EXPECT_EQ(modem.internal[0], 7);
}

TEST_F(LinkTest, OneSecondLimitHoldsWhileStxKeepsComing) {
    FramedModem modem;
    connectNew(modem, K88_A);
    // The answer is nothing but STX bytes. Skipping them must not start the time limit again, so
    // the exchange still ends just after 1000 ms.
    line->responder = [](FakeLine& l, const Bytes&) { l.send(Bytes(3000, wire::STX), 1, 1000); };
    const auto reply = link.SendCommand(wire::GET_VERSION, std::int64_t{0}, std::int64_t{0});
    EXPECT_TRUE(reply.failed());
    EXPECT_GT(msSinceLastWrite(), 1000);
    EXPECT_LE(msSinceLastWrite(), 1002);
}

TEST_F(LinkTest, PortThatFailsMidExchange) {
    FramedModem modem;
    connectNew(modem, K88_A);
    ASSERT_TRUE(link.ConnectionIsOpen());

    // The port dies right after the write and its reads come back at once: the
    // exchange still runs out at 1 s, waiting between reads instead of spinning.
    line->responder = [](FakeLine& l, const Bytes&) {
        // Set from within the responder, so the first write still goes through and only the write
        // of the next exchange is refused.
        l.failWrites = true;
        l.readsReturnAtOnce = true;
    };
    const auto reply = link.SendCommand(wire::GET_VERSION, std::int64_t{0}, std::int64_t{0});
    EXPECT_TRUE(reply.failed());
    EXPECT_GT(msSinceLastWrite(), 1000);
    EXPECT_LE(msSinceLastWrite(), 1002);
    const auto waits = line->trace({FakeEvent::Kind::pause});
    EXPECT_LE(waits.size(), 1002u) << "one wait per empty read, no more";

    // The next write is refused: no wait at all, and the link is no longer connected.
    line->events.clear();
    const auto refused = link.SendCommand(wire::GET_VERSION, std::int64_t{0}, std::int64_t{0});
    // A refused write gives portError, whereas the exchange before it, whose write went through,
    // ended as failed.
    EXPECT_EQ(refused.status, CommandReply::Status::portError);
    EXPECT_EQ(msSinceLastWrite(), 0);
    EXPECT_FALSE(link.ConnectionIsOpen());
}

// A port that hangs up while the answer is awaited (an adapter pulled): the
// exchange ends at the first read that finds the hang-up, not at the time-out,
// and the link reports the port gone until the next search or disconnect.
TEST_F(LinkTest, APortThatHangsUpMidExchangeIsGoneAtOnce) {
    FramedModem modem;
    connectNew(modem, K88_A);
    ASSERT_FALSE(link.PortGone());
    // Compared with the port in the test above, hungUp is what makes the difference: the link
    // reports portError within 1 ms instead of waiting out the second.
    line->responder = [](FakeLine& l, const Bytes&) {
        l.failWrites = true;
        l.hungUp = true;
    };
    const auto reply = link.SendCommand(wire::GET_VERSION, std::int64_t{0}, std::int64_t{0});
    EXPECT_EQ(reply.status, CommandReply::Status::portError);
    EXPECT_LE(msSinceLastWrite(), 1) << "waited for an answer from a port that is gone";
    EXPECT_FALSE(link.ConnectionIsOpen());
    EXPECT_TRUE(link.PortGone());
    // Closing clears the gone state, so PortGone() is about the present connection and not about
    // an earlier one.
    link.CloseConnection();
    EXPECT_FALSE(link.PortGone());
}

TEST_F(LinkTest, GetVersionFailsOnAnyFailedOrShortAnswer) {
    struct Case {
        const char* name;
        std::set<std::size_t> dropped;
        Bytes versionData;
        std::size_t exchanges;
    };
    // GetVersion makes three exchanges in turn, version, flash version, radio type, and stops at
    // the first that fails; the last number of a row is how many were made. In the last row the
    // answer does arrive, but its two bytes are too few, so it counts as a failure too.
    const Case cases[] = {
        {"version dropped", {0}, {3, 1, 0, 0, 0, 16}, 1},
        {"flash version dropped", {1}, {3, 1, 0, 0, 0, 16}, 2},
        {"radio type dropped", {2}, {3, 1, 0, 0, 0, 16}, 3},
        {"version without board type", {}, {3, 1}, 1},
    };
    for (const auto& c : cases) {
        FramedModem modem;
        connectNew(modem, K88_A);
        // The stored value is 0 and the modem holds 1, so a failed GetVersion that had still
        // written the radio type would show as 1 below.
        link.parametriDict().set("radioVhfUhf", std::int64_t{0});
        modem.internal[wire::ADDRESS_RADIO_TYPE] = 1;
        modem.dropAnswer = c.dropped;
        modem.versionData = c.versionData;
        EXPECT_FALSE(link.GetVersion().has_value()) << c.name;
        EXPECT_EQ(modem.received.size(), c.exchanges) << c.name;
        EXPECT_EQ(link.parametriDict().intOr("radioVhfUhf", -1), 0) << c.name;
    }
}

TEST_F(LinkTest, GetVersionReadsTheThreeValues) {
    FramedModem modem;
    connectNew(modem, K85_A);
    // The version bytes come with the lower part first: 9, 2 reads as "2.9" and 5, 3, 200 as
    // "3.5.200". The closing 0 and 16 of the version data become the board pair {0, 16}.
    modem.versionData = {9, 2, 0, 0, 0, 16};
    modem.applicationVersion = {5, 3, 200};
    modem.internal[wire::ADDRESS_RADIO_TYPE] = 0;
    // Starts from the value the modem does not have, so the 0 found at the end can only come from
    // the read.
    link.parametriDict().set("radioVhfUhf", std::int64_t{1});
    const auto version = link.GetVersion();
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(*version, (VersionRecord{"2.9", "3.5.200", {0, 16}, 0}));
    EXPECT_EQ(link.parametriDict().intOr("radioVhfUhf", -1), 0);
}

TEST_F(LinkTest, ResetDevice) {
    FramedModem modem;
    connectNew(modem, K88_T);
    link.ResetDevice();
    ASSERT_EQ(line->writes().size(), 1u);
    EXPECT_EQ(hexText(line->writes()[0]), "55 09 00 00 00 00 00 00 00 00 60 A0");
    EXPECT_TRUE(link.ResetDeviceForUpdateFirmware().ok());
    // The reset before a firmware update hands its reply back, so a modem that stays silent is
    // seen as a failure.
    modem.silent = true;
    EXPECT_TRUE(link.ResetDeviceForUpdateFirmware().failed());
}
