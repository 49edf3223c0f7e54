// The unframed exchange of old-firmware modems over the fake line: read,
// write, counter, and replies that are short or cut off.
#include <gtest/gtest.h>

#include "comunication/crc.h"
#include "comunication/parameter_schema.h"
#include "listaModelli/listaModelli.h"
#include "support/link_fixture.h"

using namespace ondaris;
using namespace ondaris::fakes;

namespace {

// deviceAddress 17 ends up in block byte 7, where the tests on spoiled replies change it.
ParameterSet settingsIn(int model, int deviceMode) {
    ParameterSet set = defaultParameters(model);
    set.set("deviceMode", std::int64_t{deviceMode});
    set.set("deviceAddress", std::int64_t{17});
    return set;
}

Bytes oldBlock(int model, int deviceMode) {
    const auto encoded = encodeConfigurationBlock(settingsIn(model, deviceMode), CodecContext{model, true}, 0);
    EXPECT_TRUE(encoded.ok()) << encoded.missingKey;
    return encoded.block;
}

// A 16-bit sum, low byte first: 0x1234 becomes 34 12. The longest block here has 72 bytes and sums
// to 18360 at most, so nothing is lost in the two bytes.
Bytes sumOf(const Bytes& block) {
    unsigned sum = 0;
    for (auto b : block) sum += b;
    return {static_cast<std::uint8_t>(sum & 0xFF), static_cast<std::uint8_t>(sum >> 8)};
}

// An 11-byte routing entry with idNodo in front and each later byte one higher. The last byte is
// therefore idNodo + 10, which the read test expects as idTarget.
Bytes entry(std::uint8_t idNodo) {
    Bytes e(11, 0);
    e[0] = idNodo;
    for (std::size_t i = 1; i < e.size(); ++i) e[i] = static_cast<std::uint8_t>(idNodo + i);
    return e;
}

/// The reply to a configuration request: node count, length, frame counters,
/// block with its sum and entries, two closing bytes.
Bytes configReply(std::uint8_t announcedNodes, Bytes block, const std::vector<Bytes>& entries) {
    // The length announced in the header covers this body alone: block, sum and entries, without
    // the four header bytes and the two closing ones. A VHF reply has 52 + 2 = 54, sent as 36 00.
    Bytes body = block;
    const Bytes sum = sumOf(block);
    body.insert(body.end(), sum.begin(), sum.end());
    for (const auto& e : entries) body.insert(body.end(), e.begin(), e.end());
    Bytes reply;
    reply.reserve(body.size() + 6);
    // The node count is passed in and not taken from the entries, so a test can announce more
    // entries than the reply carries.
    for (const std::uint8_t b : {announcedNodes, static_cast<std::uint8_t>(body.size() & 0xFF),
                                 static_cast<std::uint8_t>(body.size() >> 8), std::uint8_t{0x11}})
        reply.push_back(b);
    for (const auto b : body) reply.push_back(b);
    reply.push_back(0x0D);
    reply.push_back(0x0A);
    return reply;
}

// Each test connects for itself, as the model differs between tests and even between the cases of
// one test.
class OldFirmwareTest : public LinkTest {
protected:
    OldModem modem;
};

}  // namespace

TEST_F(OldFirmwareTest, SendCommandOldAcksTwice) {
    connectOld(modem, K85_A);
    // Five bytes that form no valid configuration: this call hands back the reply as it came, and
    // decoding is left to its caller.
    modem.configReply = {0x01, 0x02, 0x03, 0x04, 0x05};
    const Bytes reply = link.SendCommandOld(wire::READ_CONFIG_OLD);
    EXPECT_EQ(reply, modem.configReply);
    // The request is followed by 50 ms and the first 06, then 100 ms and the second. These 150 ms
    // are the fixed cost of an exchange, which the time limit for a cut reply builds on.
    EXPECT_EQ(line->trace({FakeEvent::Kind::discardInput, FakeEvent::Kind::write, FakeEvent::Kind::pause}),
              (std::vector<std::string>{"discardIn", "write 03 05 41", "pause 50", "write 06", "pause 100", "write 06"}));
}

TEST_F(OldFirmwareTest, ReadDecodesBlockCounterAndRoutingEntries) {
    struct Case {
        const char* name;
        int model;
        int deviceMode;
        std::vector<std::uint8_t> ids;
        std::size_t blockLength;
    };
    const Case cases[] = {
        {"VHF radiomodem", K85_A, Mode::radiomodem, {}, 54},
        {"UHF ModBus, two entries", K88_A, Mode::modBus, {9, 4}, 74 + 22},
    };
    for (const auto& c : cases) {
        connectOld(modem, c.model);
        Bytes block = oldBlock(c.model, c.deviceMode);
        // Old firmware keeps the pulse counter at bytes 32-35.
        block[32] = 0x78, block[33] = 0x56, block[34] = 0x34, block[35] = 0x12;
        std::vector<Bytes> entries;
        for (auto id : c.ids) entries.push_back(entry(id));
        modem.configReply = configReply(static_cast<std::uint8_t>(c.ids.size()), block, entries);

        const auto read = link.GetConfiguration();
        ASSERT_TRUE(read.has_value()) << c.name;
        EXPECT_EQ(read->intOr("lenDataConf", -1), static_cast<std::int64_t>(c.blockLength)) << c.name;
        EXPECT_EQ(read->intOr("counter", -1), 0x12345678) << c.name;
        EXPECT_EQ(read->intOr("deviceAddress", -1), 17) << c.name;
        const Value* table = read->find("modBus_routingTable");
        ASSERT_NE(table, nullptr);
        if (c.deviceMode == Mode::modBus) {
            ASSERT_TRUE(table->isRoutingTable()) << c.name;
            ASSERT_EQ(table->routingTable().size(), c.ids.size());
            for (std::size_t k = 0; k < c.ids.size(); ++k) {
                EXPECT_EQ(table->routingTable().rows[k].second.idNodo, c.ids[k]);
                EXPECT_EQ(table->routingTable().rows[k].second.idTarget, c.ids[k] + 10);
            }
        } else {
            EXPECT_TRUE(table->isNull()) << c.name;
        }
        EXPECT_EQ(link.GetCounterValue().status, CounterReading::Status::notAvailable);
    }
}

// An 868 MHz block with 16 routing entries is 256 bytes, 133 ms at 19200 baud:
// more than the 100 ms the read waits after its ACK. The rest is waited for as
// long as the line needs for it, and a reply cut off on the line ends then.
TEST_F(OldFirmwareTest, ALongReplyIsReadToItsEnd) {
    connectOld(modem, K88_A);
    std::vector<Bytes> entries;
    std::vector<std::uint8_t> ids;
    for (std::uint8_t id = 1; id <= 16; ++id) {
        entries.push_back(entry(id));
        ids.push_back(id);
    }
    const Bytes whole = configReply(16, oldBlock(K88_A, Mode::modBus), entries);
    ASSERT_EQ(whole.size(), 256u);
    modem.restPerByteUs = 521;  // ten bits a byte at 19200 baud
    modem.configReply = whole;
    const auto read = link.GetConfiguration();
    ASSERT_TRUE(read.has_value());
    const Value* table = read->find("modBus_routingTable");
    ASSERT_TRUE(table && table->isRoutingTable());
    EXPECT_EQ(table->routingTable().size(), 16u);
    EXPECT_EQ(modem.configReads, 2) << "read twice, the two replies alike";

    // Cut after 200 bytes: the header still announces 256, which never come.
    modem.configReply = Bytes(whole.begin(), whole.begin() + 200);
    const auto started = line->nowMs();
    EXPECT_FALSE(link.GetConfiguration().has_value());
    // The 150 ms of the exchange, the line time of the 152 bytes missing at 100 ms, 30 ms more.
    EXPECT_LT(line->nowMs() - started, 150 + 80 + 30 + 20);
}

TEST_F(OldFirmwareTest, ShortOrTruncatedRepliesFailAndLeaveTheDeviceSet) {
    connectOld(modem, K85_A);
    const Bytes modBusBlock = oldBlock(K85_A, Mode::modBus);
    const Bytes radiomodemBlock = oldBlock(K85_A, Mode::radiomodem);
    const Bytes whole = configReply(0, radiomodemBlock, {});
    struct Case {
        const char* name;
        Bytes reply;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"three bytes", {0x00, 0x36, 0x00}},
        {"header and closing bytes only", {0x00, 0x00, 0x00, 0x11, 0x0D, 0x0A}},
        {"block of 35 bytes", Bytes(whole.begin(), whole.begin() + 4 + 35 + 2)},
        {"two entries announced, one carried", configReply(2, modBusBlock, {entry(3)})},
        {"255 entries announced, none carried", configReply(255, modBusBlock, {})},
    };
    for (const auto& c : cases) {
        modem.configReply = c.reply;
        const ParameterSet before = link.parametriDict();
        EXPECT_FALSE(link.GetConfiguration().has_value()) << c.name;
        EXPECT_EQ(link.parametriDict(), before) << c.name;
    }
}

// Neither the block's sum nor anything else covers a whole reply (a flipped bit
// may keep the sum, and the routing entries have none): a reply is taken only
// when a second one agrees with it, and a third settles two that differ.
TEST_F(OldFirmwareTest, AReplyIsTakenOnlyWhenAnotherAgreesWithIt) {
    connectOld(modem, K85_A);
    const Bytes good = configReply(0, oldBlock(K85_A, Mode::radiomodem), {});
    const std::size_t addressByte = 4 + 7;  // block byte 7: deviceAddress, 17
    Bytes flipped = good;
    flipped[addressByte] ^= 0x01;  // one bit spoiled on the line; the sum stays as sent
    Bytes sumKept = flipped;       // two bits spoiled, and the sum still matches
    ASSERT_LT(sumKept[addressByte], good[addressByte]);
    ASSERT_LT(sumKept[4 + 40], 0xFF);
    ++sumKept[4 + 40];
    ASSERT_EQ(sumOf(Bytes(sumKept.begin() + 4, sumKept.begin() + 56)), sumOf(Bytes(good.begin() + 4, good.begin() + 56)));
    Bytes otherSum = good;         // a firmware that sums its block its own way
    otherSum[4 + 52] ^= 0x5A;
    Bytes otherSumFlipped = otherSum;
    otherSumFlipped[addressByte] ^= 0x02;

    struct Case {
        const char* name;
        std::vector<Bytes> replies;
        bool ok;
        int reads;
    };
    const Case cases[] = {
        {"two replies alike", {good, good}, true, 2},
        {"a spoiled reply whose sum matches, then two good ones", {sumKept, good, good}, true, 3},
        {"a good reply, a spoiled one, the good one again", {good, flipped, good}, true, 3},
        {"the same reply twice with another sum", {otherSum, otherSum}, true, 2},
        {"three replies that differ", {flipped, good, otherSumFlipped}, false, 3},
        {"another sum, then a spoiled reply, then nothing", {otherSum, otherSumFlipped, {}}, false, 3},
        {"a good reply, then nothing", {good, {}, {}}, false, 3},
        {"nothing", {{}}, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        modem.configReply = {};
        modem.nextConfigReplies.assign(c.replies.begin(), c.replies.end());
        modem.configReads = 0;
        ParameterSet before = link.parametriDict();
        before.set("deviceAddress", std::int64_t{99});
        link.parametriDict() = before;
        const auto read = link.GetConfiguration();
        EXPECT_EQ(modem.configReads, c.reads);
        ASSERT_EQ(read.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(read->intOr("deviceAddress", -1), 17) << "the spoiled reply was taken";
        } else {
            EXPECT_EQ(link.parametriDict(), before);
        }
    }
}

TEST_F(OldFirmwareTest, WriteFrameCarriesBlockSumAndEntries) {
    struct Case {
        const char* name;
        int model;
        int deviceMode;
        const char* start;    // p + 2 and the write code
        std::size_t entries;  // routing entries in the payload
        const char* lineTime;  // the frame's time on the line at 19200 baud, ten bits a byte
    };
    const Case cases[] = {
        {"VHF radiomodem", K85_A, Mode::radiomodem, "38 00 11", 0, "pause 31"},
        {"UHF radiomodem", K88_B, Mode::radiomodem, "4C 00 11", 0, "pause 42"},
        {"UHF ModBus", K88_A, Mode::modBus, "62 00 11", 2, "pause 53"},
    };
    for (const auto& c : cases) {
        connectOld(modem, c.model);
        ParameterSet set = settingsIn(c.model, c.deviceMode);
        RoutingTable table;
        NodeRecord seven;
        seven.idNodo = 7;
        NodeRecord three;
        three.idNodo = 3;
        table.rows = {{0, seven}, {1, three}};
        set.set("modBus_routingTable", table);

        EXPECT_TRUE(link.SetConfiguration(set)) << c.name;
        const auto writes = line->writes();
        ASSERT_EQ(writes.size(), 1u) << c.name;
        const Bytes& frame = writes[0];
        EXPECT_EQ(hexText(std::span(frame).first(3)), c.start) << c.name;

        const Bytes block = link.DictToString(set).block;
        const std::size_t p = block.size() + 2 + 11 * c.entries;
        ASSERT_EQ(frame.size(), 3 + p + 2) << c.name;
        EXPECT_TRUE(std::equal(block.begin(), block.end(), frame.begin() + 3)) << c.name;
        EXPECT_EQ(Bytes(frame.begin() + 3 + static_cast<std::ptrdiff_t>(block.size()),
                        frame.begin() + 5 + static_cast<std::ptrdiff_t>(block.size())),
                  sumOf(block))
            << c.name;
        if (c.entries) {
            EXPECT_EQ(frame[3 + block.size() + 2], 3) << "entries in ascending idNodo";
        }
        const auto crc = calcCrc16_oldFirmware(std::span(frame).first(frame.size() - 2));
        EXPECT_EQ(frame[frame.size() - 2], crc[0]) << c.name;
        EXPECT_EQ(frame[frame.size() - 1], crc[1]) << c.name;
        // No discard before the write; 500 ms for the answer once the frame is on the line.
        EXPECT_EQ(line->trace({FakeEvent::Kind::discardInput, FakeEvent::Kind::pause}),
                  (std::vector<std::string>{c.lineTime, "pause 500"}));
    }
}

// The answer to a write is one byte: ACK, or NAK. An ACK among other bytes is
// what a noisy line carries, not the modem's answer.
TEST_F(OldFirmwareTest, WriteSucceedsOnlyWhenTheAnswerIsAnAck) {
    connectOld(modem, K85_A);
    struct Case {
        const char* answer;
        bool ok;
    };
    for (const Case c : {Case{"06", true}, Case{"15 06", false}, Case{"06 06", false}, Case{"A7 06 3C", false},
                         Case{"15", false}, Case{"", false}}) {
        modem.writeAnswer = bytesFromHex(c.answer);
        EXPECT_EQ(link.SetConfiguration(settingsIn(K85_A, Mode::radiomodem)), c.ok) << c.answer;
    }
}

// A frame of n routing rows is 79 + 11 n bytes for an 868 MHz block: 255 rows
// are 1.5 s on the line at 19200 baud, and the modem answers only after the
// last of them. The wait for its ACK starts then.
TEST_F(OldFirmwareTest, AWriteOfManyRoutingRowsWaitsForItsTimeOnTheLine) {
    connectOld(modem, K88_A);
    for (const int rows : {80, 255}) {
        SCOPED_TRACE(rows);
        ParameterSet set = settingsIn(K88_A, Mode::modBus);
        RoutingTable table;
        for (int k = 0; k < rows; ++k) {
            NodeRecord node;
            node.idNodo = k;
            table.rows.emplace_back(k, node);
        }
        set.set("modBus_routingTable", table);
        modem.configWrites.clear();
        EXPECT_TRUE(link.SetConfiguration(set));
        ASSERT_EQ(modem.configWrites.size(), 1u);
        EXPECT_EQ(modem.configWrites[0].size(), static_cast<std::size_t>(79 + 11 * rows));
    }
}

TEST_F(OldFirmwareTest, CounterFrame) {
    connectOld(modem, K85_A);
    struct Case {
        std::uint32_t value;
        const char* frame;
    };
    // The value follows nine fixed bytes, low byte first: 1000 is 0x3E8 and appears as E8 03 00
    // 00. The last two bytes change with the value.
    for (const Case c : {Case{1000, "05 05 41 46 65 52 61 4D 57 E8 03 00 00 00 2E"},
                         Case{0, "05 05 41 46 65 52 61 4D 57 00 00 00 00 79 76"}}) {
        line->events.clear();
        // The result is ignored because this test looks at the bytes sent and the wait. What
        // counts as success is tested separately below.
        link.SetCounterValue(c.value);
        EXPECT_EQ(line->trace({FakeEvent::Kind::write, FakeEvent::Kind::pause}),
                  (std::vector<std::string>{std::string("write ") + c.frame, "pause 500"}));
    }
    // Cleared so that the empty list proves the counter request is turned down without any
    // traffic.
    line->events.clear();
    EXPECT_EQ(link.GetCounterValue().status, CounterReading::Status::notAvailable);
    EXPECT_TRUE(line->events.empty());
}

// Old firmware need not answer a counter frame: its answer, or none, decides
// nothing (the read-back that follows does). Only a frame that could not be
// sent is a failed write.
TEST_F(OldFirmwareTest, ACounterWriteIsDecidedByTheReadBackNotByTheAnswer) {
    connectOld(modem, K85_A);
    for (const char* answer : {"06", "", "15"}) {
        modem.counterAnswer = bytesFromHex(answer);
        EXPECT_TRUE(link.SetCounterValue(1000)) << answer;
    }
    line->failWrites = true;
    EXPECT_FALSE(link.SetCounterValue(1000));
}

TEST_F(OldFirmwareTest, PortGoneMidExchange) {
    connectOld(modem, K85_A);
    line->failWrites = true;
    EXPECT_FALSE(link.GetConfiguration().has_value());
    EXPECT_FALSE(link.SetConfiguration(settingsIn(K85_A, Mode::radiomodem)));
    EXPECT_FALSE(link.ConnectionIsOpen());
}
