// Configuration, routing table and counter against a new-firmware simulated
// modem, checked in the modem's memory.
#include "comunication/codec.h"
#include "comunication/protocol.h"
#include "device_link_helpers.h"

namespace ondaris::e2e {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

NodeRecord node(int idNodo, int systemId, int firstDigipeater, int idTarget) {
    NodeRecord record;
    record.idNodo = idNodo;
    record.systemId = systemId;
    record.digipeater[0] = firstDigipeater;
    record.digipeater[7] = idNodo;  // the last field too, so an off-by-one shows
    record.idTarget = idTarget;
    return record;
}

Bytes nodeBytes(const NodeRecord& record) {
    Bytes bytes{static_cast<std::uint8_t>(record.systemId)};
    for (auto d : record.digipeater) bytes.push_back(static_cast<std::uint8_t>(d));
    bytes.push_back(static_cast<std::uint8_t>(record.idTarget));
    return bytes;
}

class ConfigurationTest : public SimTest {
protected:
    void connect(SimOptions options = {}) {
        startSim(options);
        const auto outcome = connectQuickly(link, sim.link(), options.model);
        ASSERT_NE(outcome.version(), nullptr) << "no new-firmware modem found";
    }

    /// A configuration that differs from the modem's factory one in many fields.
    ParameterSet edited(int model) {
        ParameterSet set = link.GetDefaultConfiguration(model);
        set.set("systemCode", std::int64_t{7});
        set.set("deviceAddress", std::int64_t{9});
        set.set("targetAddress", std::int64_t{12});
        set.set("digipeater_3", std::int64_t{44});
        set.set("baudDte", std::int64_t{5});
        set.set("parity", std::int64_t{2});
        set.set("timeDTX", std::int64_t{33});
        set.set("AES", true);
        set.set("AES_KEY", "0123456789ABCDEF");
        set.set("freq_A_rx", 869.4625);
        set.set("freq_A_tx", 869.5125);
        return set;
    }

    commands link;
};

TEST_F(ConfigurationTest, RadiomodemWriteStoresTheEncodedBlockAndReadsItBack) {
    connect();
    const ParameterSet set = edited(K88_A);
    const std::uint8_t radioType = sim.memory().internalEeprom[wire::ADDRESS_RADIO_TYPE];
    ASSERT_TRUE(link.SetConfiguration(set));

    const auto memory = sim.memory();
    const auto expected = encodeConfigurationBlock(set, CodecContext{K88_A, false}, radioType);
    ASSERT_TRUE(expected.ok());
    EXPECT_EQ(slice(memory.internalEeprom, 0, 72), expected.block);
    EXPECT_EQ(memory.internalEeprom[wire::ADDRESS_RADIO_TYPE], radioType) << "the radio type must survive a write";
    EXPECT_EQ(memory.internalEeprom[wire::ADDRESS_INTERNAL_EEPROM_MODBUS_NODE_QUANTITY], 0);

    const auto read = link.GetConfiguration();
    ASSERT_TRUE(read.has_value());
    for (const char* key : {"systemCode", "deviceAddress", "targetAddress", "digipeater_3", "baudDte", "parity",
                            "timeDTX", "AES", "deviceMode"})
        EXPECT_EQ(read->intOr(key, -1), set.intOr(key, -2)) << key;
    EXPECT_EQ(read->find("AES_KEY")->text(), "0123456789ABCDEF");
    EXPECT_DOUBLE_EQ(read->find("freq_A_rx")->toReal().value_or(0), 869.4625);
    EXPECT_DOUBLE_EQ(read->find("freq_A_tx")->toReal().value_or(0), 869.5125);
    EXPECT_EQ(read->intOr("counter", -1), memory.counter());
    EXPECT_TRUE(read->find("modBus_routingTable")->isNull());
}

TEST_F(ConfigurationTest, ModBusWriteStoresRowsInAscendingIdNodoAndReadsThemBack) {
    connect(SimOptions{}.withModel("K85-A"));
    ParameterSet set = edited(K85_A);
    set.set("deviceMode", std::int64_t{2});
    RoutingTable table;
    const NodeRecord n9 = node(9, 1, 3, 20), n2 = node(2, 4, 0, 21), n5 = node(5, 1, 7, 22), n7 = node(7, 2, 1, 23);
    for (const auto& record : {n9, n2, n5, n7}) table.rows.emplace_back(static_cast<std::int64_t>(table.size()), record);
    set.set("modBus_routingTable", table);
    ASSERT_TRUE(link.SetConfiguration(set));

    const auto memory = sim.memory();
    EXPECT_EQ(memory.internalEeprom[255], 4) << "node count";
    EXPECT_EQ(slice(memory.internalEeprom, 256, 4), (Bytes{2, 5, 7, 9}));
    // Three records per 32 bytes: the fourth starts at 32, bytes 30 and 31 stay free.
    const std::size_t addresses[] = {0, 10, 20, 32};
    const NodeRecord sorted[] = {n2, n5, n7, n9};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(slice(memory.externalEeprom, addresses[k], 10), nodeBytes(sorted[k])) << "node " << k;
    EXPECT_EQ(slice(memory.externalEeprom, 30, 2), (Bytes{0xFF, 0xFF}));

    const auto read = link.GetConfiguration();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->intOr("deviceMode", -1), 2);
    const Value* readTable = read->find("modBus_routingTable");
    ASSERT_TRUE(readTable && readTable->isRoutingTable());
    ASSERT_EQ(readTable->routingTable().size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(readTable->routingTable().rows[k].first, k);
        EXPECT_EQ(readTable->routingTable().rows[k].second, sorted[k]) << "row " << k;
    }

    // Back to Radiomodem: the count goes to 0.
    set.set("deviceMode", std::int64_t{3});
    ASSERT_TRUE(link.SetConfiguration(set));
    EXPECT_EQ(sim.memory().internalEeprom[255], 0);
}

TEST_F(ConfigurationTest, CounterIsWrittenAndReadAsFourLittleEndianBytes) {
    connect(SimOptions{}.withModel("K88-T"));
    for (const std::uint32_t value : {0u, 1000u, 4294967295u, 0x12345678u}) {
        EXPECT_TRUE(link.SetCounterValue(value));
        const auto memory = sim.memory();
        EXPECT_EQ(slice(memory.internalEeprom, 106, 4),
                  (Bytes{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                         static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)}));
        const auto reading = link.GetCounterValue();
        ASSERT_TRUE(reading.ok());
        EXPECT_EQ(reading.value, value);
    }
}

TEST_F(ConfigurationTest, AReadThatFailsOnceSucceedsWhenRepeated) {
    // The version query reads the EEPROM once; the second read is the block's.
    connect(SimOptions{}.with({"--fault", "corrupt-crc:READ_INT_EEPROM:1:2"}));
    const ParameterSet before = link.parametriDict();
    EXPECT_FALSE(link.GetConfiguration().has_value());
    EXPECT_EQ(link.parametriDict(), before) << "a failed read must not change the device-side set";
    const auto read = link.GetConfiguration();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->intOr("systemCode", -1), sim.memory().internalEeprom[6]);
}

TEST_F(ConfigurationTest, ACorruptedCrcFailsAtOnceNotAfterTheTimeOut) {
    connect(SimOptions{}.with({"--fault", "corrupt-crc:READ_INT_EEPROM:1:2"}));
    const auto start = SteadyClock::now();
    const auto reply = link.SendCommand(wire::READ_INT_EEPROM, std::int64_t{0}, std::int64_t{74});
    EXPECT_TRUE(reply.failed());
    EXPECT_LT(SteadyClock::now() - start, 300ms);
    EXPECT_TRUE(link.SendCommand(wire::READ_INT_EEPROM, std::int64_t{0}, std::int64_t{74}).ok());
}

TEST_F(ConfigurationTest, ASilentModemFailsALittleOverOneSecondAfterTheWrite) {
    // Three answers for the version query, then nothing.
    connect(SimOptions{}.with({"--silent-after", "3"}));
    const auto start = SteadyClock::now();
    const auto reply = link.SendCommand(wire::GET_VERSION, std::int64_t{0}, std::int64_t{0});
    const auto elapsed = SteadyClock::now() - start;
    EXPECT_TRUE(reply.failed());
    EXPECT_GE(elapsed, 1000ms);
    EXPECT_LT(elapsed, 1150ms);
    EXPECT_FALSE(link.GetConfiguration().has_value());
}

TEST_F(ConfigurationTest, AWriteWhoseBlockGoesUnansweredReportsFailureAndStopsThere) {
    connect(SimOptions{}.with({"--modbus-nodes", "3", "--fault", "drop:WRITE_INT_EEPROM:1"}));
    ASSERT_EQ(sim.memory().internalEeprom[255], 3);
    ParameterSet set = edited(K88_A);
    EXPECT_FALSE(link.SetConfiguration(set));
    const auto memory = sim.memory();
    EXPECT_EQ(memory.internalEeprom[255], 3) << "the node count was written after the unanswered block";
}

TEST_F(ConfigurationTest, APortThatDisappearsEndsTheConnectionWithoutHanging) {
    connect();
    ASSERT_TRUE(sim.stop());  // the simulator goes away, as an unplugged adapter would
    const auto cpuBefore = processCpuTime();
    const auto start = SteadyClock::now();
    EXPECT_FALSE(link.GetConfiguration().has_value());
    EXPECT_FALSE(link.SetConfiguration(link.GetDefaultConfiguration(K88_A)));
    const auto wall = SteadyClock::now() - start;
    EXPECT_LT(wall, 2500ms);
    EXPECT_LT((processCpuTime() - cpuBefore) * 5, wall) << "spinning on a dead port";
    EXPECT_FALSE(link.ConnectionIsOpen());
    link.CloseConnection();
}

// The port vanishes while the program waits for an answer (the simulator
// closes its pseudo-terminal, as a pulled adapter): the hang-up is the port
// gone at once, the exchange and the write end there, and the link says so.
TEST_F(ConfigurationTest, APortThatVanishesMidExchangeIsGoneAtOnce) {
    // The three answers of the connection and the block's; the node count's
    // exchange finds the line hung up.
    connect(SimOptions{}.with({"--hang-up-after", "4"}));
    ParameterSet set = edited(K88_A);
    set.set("deviceMode", std::int64_t{2});
    RoutingTable table;
    for (int k = 0; k < 5; ++k) table.rows.emplace_back(k, node(k + 1, 1, k % 4, 100 + k));
    set.set("modBus_routingTable", table);
    ASSERT_FALSE(link.PortGone());

    EXPECT_FALSE(link.SetConfiguration(set));
    EXPECT_TRUE(link.PortGone());
    EXPECT_FALSE(link.ConnectionIsOpen()) << "the link still counts itself connected to a vanished port";
    ASSERT_NE(link.serialDevice(), nullptr);
    EXPECT_TRUE(link.serialDevice()->gone());
    // Whatever comes next fails without waiting for an answer.
    EXPECT_EQ(link.SendCommand(wire::GET_VERSION, std::int64_t{0}, std::int64_t{0}).status,
              CommandReply::Status::portError);
    link.CloseConnection();
    EXPECT_FALSE(link.PortGone());
}

// A modem that stops answering in the middle of a write: the write stops at
// the first exchange that goes unanswered, so the modem sees nothing after it.
TEST_F(ConfigurationTest, AWriteToAModemThatStoppedAnsweringStopsAtOnce) {
    // The three answers of the connection and the block's; the node count is
    // still stored (a modem stores before it answers), but not answered.
    connect(SimOptions{}.with({"--silent-after", "4"}));
    ParameterSet set = edited(K88_A);
    set.set("deviceMode", std::int64_t{2});
    RoutingTable table;
    for (int k = 0; k < 40; ++k) table.rows.emplace_back(k, node(k + 1, 1, k % 4, 100 + k));
    set.set("modBus_routingTable", table);
    const auto before = sim.memory();

    EXPECT_FALSE(link.SetConfiguration(set));
    const auto after = sim.memory();
    EXPECT_EQ(after.internalEeprom[wire::ADDRESS_INTERNAL_EEPROM_MODBUS_NODE_QUANTITY], 40) << "the count was sent";
    EXPECT_EQ(slice(after.internalEeprom, wire::ADDRESS_INTERNAL_EEPROM_MODBUS_NODE, 40),
              slice(before.internalEeprom, wire::ADDRESS_INTERNAL_EEPROM_MODBUS_NODE, 40))
        << "rows were sent after the unanswered exchange";
    EXPECT_EQ(after.externalEeprom, before.externalEeprom);
}

}  // namespace
}  // namespace ondaris::e2e
