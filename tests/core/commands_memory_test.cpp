// Configuration and counter sequences against the memory map of a
// new-firmware modem, over the fake line.
#include <gtest/gtest.h>

#include "comunication/parameter_schema.h"
#include "listaModelli/listaModelli.h"
#include "support/link_fixture.h"

using namespace ondaris;
using namespace ondaris::fakes;

namespace {

// The read test looks for systemCode 42 to show that the block was really decoded.
ParameterSet settingsIn(int model, int deviceMode) {
    ParameterSet set = defaultParameters(model);
    set.set("deviceMode", std::int64_t{deviceMode});
    set.set("systemCode", std::int64_t{42});
    return set;
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. An encoding failure is
// reported with the missing key, and the test goes on.
Bytes newFirmwareBlock(int model, int deviceMode) {
    const auto encoded = encodeConfigurationBlock(settingsIn(model, deviceMode), CodecContext{model, false}, 1);
    EXPECT_TRUE(encoded.ok()) << encoded.missingKey;
    return encoded.block;
}

// Gives every byte of a record its own value, so that swapped or shifted fields show. Seed 30
// yields systemId 30, digipeaters 31 to 38 and idTarget 39.
NodeRecord node(std::int64_t idNodo, std::int64_t seed) {
    NodeRecord n;
    n.idNodo = idNodo;
    n.systemId = seed;
    for (std::size_t i = 0; i < n.digipeater.size(); ++i) n.digipeater[i] = seed + 1 + static_cast<std::int64_t>(i);
    n.idTarget = seed + 9;
    return n;
}

// The ten bytes kept in external memory: systemId, eight digipeaters, idTarget. idNodo is left out
// because it is stored apart, in internal memory. The casts keep only the low byte, so expected
// values must be built from nodes within 0 to 255.
Bytes nodeData(const NodeRecord& n) {
    Bytes b{static_cast<std::uint8_t>(n.systemId)};
    for (auto d : n.digipeater) b.push_back(static_cast<std::uint8_t>(d));
    b.push_back(static_cast<std::uint8_t>(n.idTarget));
    return b;
}

/// One exchange as the modem saw it: command, address, length and data, with
/// the device command and extended flag of I2C commands.
std::string describe(const ReceivedCommand& c) {
    std::string text = std::to_string(c.command) + "@";
    // The first two bytes of an I2C address field are the address. What follows is printed as hex,
    // so a node read at address 10 becomes "11@10 dev A1 01 len 10", while a plain read becomes
    // "4@0 len 74".
    if (wire::isI2cCommand(c.command))
        text += std::to_string(c.i2cAddress()) + " dev " + hexText(std::span(c.addressField).subspan(2));
    else
        text += std::to_string(c.standardAddress());
    text += " len " + std::to_string(c.length);
    if (!c.data.empty()) text += " [" + hexText(c.data) + "]";
    return text;
}

// The list includes commands the modem took in but left unanswered, in order of arrival.
std::vector<std::string> exchanges(const FramedModem& modem) {
    std::vector<std::string> out;
    for (const auto& c : modem.received) out.push_back(describe(c));
    return out;
}

class MemoryTest : public LinkTest {
protected:
    FramedModem modem;

    void SetUp() override { connectNew(modem, K88_A); }

    /// Puts a configuration in ModBus mode with the given nodes into the modem.
    void storeModBus(const std::vector<NodeRecord>& nodes) {
        const Bytes block = newFirmwareBlock(K88_A, Mode::modBus);
        std::copy(block.begin(), block.end(), modem.internal.begin());
        modem.internal[wire::ADDRESS_INTERNAL_EEPROM_MODBUS_NODE_QUANTITY] = static_cast<std::uint8_t>(nodes.size());
        for (std::size_t k = 0; k < nodes.size(); ++k) {
            modem.internal[wire::ADDRESS_INTERNAL_EEPROM_MODBUS_NODE + k] = static_cast<std::uint8_t>(nodes[k].idNodo);
            const Bytes data = nodeData(nodes[k]);
            std::copy(data.begin(), data.end(), modem.external.begin() + wire::externalNodeAddress(static_cast<int>(k)));
        }
    }

    // Row keys are the positions in the given list, with no sorting here. The mode is passed
    // separately so that a table can also be put into a set whose mode does not use it.
    ParameterSet withTable(int deviceMode, const std::vector<NodeRecord>& rows) {
        ParameterSet set = settingsIn(K88_A, deviceMode);
        RoutingTable table;
        for (std::size_t i = 0; i < rows.size(); ++i) table.rows.emplace_back(static_cast<std::int64_t>(i), rows[i]);
        set.set("modBus_routingTable", table);
        return set;
    }
};

}  // namespace

TEST_F(MemoryTest, ReadOutsideModBusIsTwoExchanges) {
    const Bytes block = newFirmwareBlock(K88_A, Mode::radiomodem);
    std::copy(block.begin(), block.end(), modem.internal.begin());
    const Bytes counter = {0x78, 0x56, 0x34, 0x12};
    std::copy(counter.begin(), counter.end(), modem.internal.begin() + wire::ADDRESS_COUNTER);

    const auto read = link.GetConfiguration();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(exchanges(modem), (std::vector<std::string>{"4@0 len 74", "4@106 len 4"}));
    EXPECT_EQ(read->intOr("deviceMode", -1), Mode::radiomodem);
    EXPECT_EQ(read->intOr("systemCode", -1), 42);
    EXPECT_EQ(read->intOr("counter", -1), 0x12345678);
    EXPECT_EQ(*read, link.parametriDict()) << "the read fills the device-side set";
}

TEST_F(MemoryTest, ReadInModBusModeReadsEveryNode) {
    // The seeds lie more than ten apart, so no data byte occurs in two records and a record read
    // from the wrong address cannot pass for the right one.
    const std::vector<NodeRecord> nodes = {node(11, 1), node(22, 30), node(33, 60), node(44, 90)};
    storeModBus(nodes);

    const auto read = link.GetConfiguration();
    ASSERT_TRUE(read.has_value());
    // 2n + 3 exchanges; the node data sits at external addresses 0, 10, 20, 32 (A1 = read, 01 = extended).
    EXPECT_EQ(exchanges(modem), (std::vector<std::string>{
                                    "4@0 len 74", "4@255 len 1",
                                    "4@256 len 1", "11@0 dev A1 01 len 10",
                                    "4@257 len 1", "11@10 dev A1 01 len 10",
                                    "4@258 len 1", "11@20 dev A1 01 len 10",
                                    "4@259 len 1", "11@32 dev A1 01 len 10",
                                    "4@106 len 4"}));
    const Value* table = read->find("modBus_routingTable");
    ASSERT_TRUE(table && table->isRoutingTable());
    ASSERT_EQ(table->routingTable().size(), nodes.size());
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        // On a read the keys are renumbered by storage position, starting at 0.
        EXPECT_EQ(table->routingTable().rows[k].first, static_cast<std::int64_t>(k));
        EXPECT_EQ(table->routingTable().rows[k].second, nodes[k]);
    }
}

TEST_F(MemoryTest, ReadThatFailsAnywhereGivesNothingAndKeepsTheDeviceSet) {
    storeModBus({node(5, 1), node(6, 2), node(7, 3)});
    // The block, the node count, two exchanges for each of the three nodes, and the counter make
    // 9, so the loop drops each answer from index 0 to 8 in turn.
    const std::size_t total = 2 * 3 + 3;
    for (std::size_t failing = 0; failing < total; ++failing) {
        // Clearing the record restarts the numbering that dropAnswer refers to. The size check
        // below also rules out a retry of the exchange that failed.
        modem.received.clear();
        modem.dropAnswer = {failing};
        // Data read before the failure must not leak into the device-side set. With index 8 only
        // the counter is missing, and still nothing is taken over.
        const ParameterSet before = link.parametriDict();
        EXPECT_FALSE(link.GetConfiguration().has_value()) << "exchange " << failing;
        EXPECT_EQ(modem.received.size(), failing + 1) << "a read stops at its first failure";
        EXPECT_EQ(link.parametriDict(), before) << "exchange " << failing;
    }
}

TEST_F(MemoryTest, WriteInModBusModeStoresRowsInAscendingIdNodo) {
    struct Case {
        std::vector<std::int64_t> ids;
        std::vector<std::size_t> storedRows;  // table rows in the order the modem stores them
    };
    const Case cases[] = {
        {{9, 2, 5}, {1, 2, 0}},
        {{7, 3, 7}, {1, 0, 2}},  // equal idNodo keep their table order
    };
    for (const auto& c : cases) {
        modem.received.clear();
        std::vector<NodeRecord> rows;
        for (std::size_t i = 0; i < c.ids.size(); ++i) rows.push_back(node(c.ids[i], 10 * static_cast<std::int64_t>(i + 1)));
        const ParameterSet set = withTable(Mode::modBus, rows);

        EXPECT_TRUE(link.SetConfiguration(set));

        std::vector<std::string> expected = {
            "5@0 len 72 [" + hexText(link.DictToString(set).block) + "]", "5@255 len 1 [03]"};
        for (std::size_t k = 0; k < c.storedRows.size(); ++k) {
            const NodeRecord& n = rows[c.storedRows[k]];
            expected.push_back("5@" + std::to_string(256 + k) + " len 1 [" +
                               hexText(Bytes{static_cast<std::uint8_t>(n.idNodo)}) + "]");
            expected.push_back("13@" + std::to_string(wire::externalNodeAddress(static_cast<int>(k))) +
                               " dev A0 01 len 10 [" + hexText(nodeData(n)) + "]");
        }
        EXPECT_EQ(exchanges(modem), expected);
        for (const auto& r : modem.received) EXPECT_EQ(r.guard, wire::kWriteEnablePattern);
        EXPECT_EQ(modem.internal[255], 3);
        for (std::size_t k = 0; k < c.storedRows.size(); ++k)
            EXPECT_EQ(modem.internal[256 + k], c.ids[c.storedRows[k]]);
    }
}

TEST_F(MemoryTest, WriteOutsideModBusStoresNoNodes) {
    modem.internal[wire::ADDRESS_INTERNAL_EEPROM_MODBUS_NODE_QUANTITY] = 7;
    // A table left in the set does not reach the modem outside ModBus mode.
    EXPECT_TRUE(link.SetConfiguration(withTable(Mode::radiomodem, {node(4, 1)})));
    const auto seen = exchanges(modem);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], "5@255 len 1 [00]");
    EXPECT_EQ(modem.internal[wire::ADDRESS_INTERNAL_EEPROM_MODBUS_NODE_QUANTITY], 0);
    const Bytes block = link.DictToString(withTable(Mode::radiomodem, {})).block;
    EXPECT_TRUE(std::equal(block.begin(), block.end(), modem.internal.begin()));
}

TEST_F(MemoryTest, WriteStopsAtTheFirstUnansweredExchangeAndReportsIt) {
    const ParameterSet set = withTable(Mode::modBus, {node(9, 1), node(2, 2), node(5, 3)});
    const std::size_t total = 2 * 3 + 2;
    for (std::size_t failing = 0; failing < total; ++failing) {
        modem.received.clear();
        modem.dropAnswer = {failing};
        EXPECT_FALSE(link.SetConfiguration(set)) << "exchange " << failing;
        // Nothing is sent after the exchange that went unanswered.
        EXPECT_EQ(modem.received.size(), failing + 1) << "exchange " << failing;
    }
    modem.dropAnswer.clear();
    modem.received.clear();
    EXPECT_TRUE(link.SetConfiguration(set));
}

// A stop asked for between exchanges ends the write there: what went out is the
// first part of the whole write, byte for byte, and nothing follows.
TEST_F(MemoryTest, WriteStopsBetweenExchangesWhenAsked) {
    const ParameterSet set = withTable(Mode::modBus, {node(9, 1), node(2, 2), node(5, 3)});
    modem.received.clear();
    ASSERT_TRUE(link.SetConfiguration(set, [] { return false; }));
    const auto whole = exchanges(modem);
    ASSERT_EQ(whole.size(), 2u * 3 + 2);
    for (std::size_t sent = 1; sent < whole.size(); ++sent) {
        modem.received.clear();
        std::size_t asked = 0;
        // Asked before every exchange after the first: the answer to question n decides exchange n + 1.
        EXPECT_FALSE(link.SetConfiguration(set, [&] { return ++asked == sent; })) << sent;
        EXPECT_EQ(asked, sent);
        EXPECT_EQ(exchanges(modem), std::vector<std::string>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(sent)));
    }
}

TEST_F(MemoryTest, WriteRefusesWhatTheModemCannotStoreBeforeSendingAnything) {
    struct Case {
        const char* name;
        ParameterSet set;
    };
    std::vector<NodeRecord> tooMany;
    for (int i = 0; i < 256; ++i) tooMany.push_back(node(i % 256, 1));
    ParameterSet missingKey = settingsIn(K88_A, Mode::radiomodem);
    missingKey.erase("powerLevel");
    NodeRecord badDigipeater = node(1, 1);
    badDigipeater.digipeater[7] = 300;
    const Case cases[] = {
        {"required key missing", missingKey},
        {"idNodo above 255", withTable(Mode::modBus, {node(256, 1)})},
        {"negative systemId", withTable(Mode::modBus, {node(1, -1)})},
        {"digipeater above 255", withTable(Mode::modBus, {badDigipeater})},
        {"256 rows", withTable(Mode::modBus, tooMany)},
    };
    for (const auto& c : cases) {
        line->events.clear();
        EXPECT_FALSE(link.SetConfiguration(c.set)) << c.name;
        EXPECT_TRUE(line->writes().empty()) << c.name;
    }
}

TEST_F(MemoryTest, CounterIsFourBytesLittleEndianAt106) {
    // Covers both ends of the 32-bit range. 1000 is 0x3E8 and goes out as E8 03 00 00.
    for (const std::uint32_t value : {0u, 1000u, 4294967295u}) {
        modem.received.clear();
        EXPECT_TRUE(link.SetCounterValue(value));
        ASSERT_EQ(modem.received.size(), 1u);
        const Bytes expected = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
        EXPECT_EQ(describe(modem.received[0]), "5@106 len 4 [" + hexText(expected) + "]");

        const auto read = link.GetCounterValue();
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(read.value, value);
        // The record is not cleared between the write and the read back, so the read is the second
        // command.
        EXPECT_EQ(describe(modem.received[1]), "4@106 len 4");
    }
    EXPECT_EQ(hexText(std::span(modem.internal).subspan(106, 4)), "FF FF FF FF");

    // A missing answer has its own status, so it cannot be mistaken for a counter that stands at
    // 0.
    modem.silent = true;
    EXPECT_EQ(link.GetCounterValue().status, CounterReading::Status::failed);
    EXPECT_FALSE(link.SetCounterValue(1));
}
