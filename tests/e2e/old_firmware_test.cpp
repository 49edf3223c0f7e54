// The old-firmware protocol against simulated old modems.
#include "comunication/codec.h"
#include "rules/connected_modem.h"
#include "comunication/protocol.h"
#include "device_link_helpers.h"

namespace ondaris::e2e {
namespace {

// Runs the old-firmware exchanges against a simulator started in old mode and compares what the
// link reports with the modem's EEPROM contents. Each test first connects through the fixture,
// which fails unless an old modem is detected, and then reads or writes the configuration or the
// counter. Several tests inject a fault into a numbered exchange to tell apart errors that are
// retried within a call from those returned to the caller.
class OldFirmwareTest : public SimTest {
protected:
    void connect(SimOptions options) {
        startSim(options.old());
        const auto outcome = link.OpenConnectionOldNew(sim.link(), 115200, 1, modelNumber(options.model), false);
        ASSERT_TRUE(outcome.oldFirmware()) << "no old-firmware modem found";
    }
    commands link;
};

TEST_F(OldFirmwareTest, ReadGivesTheStoredBlockWithTheCounter) {
    connect(SimOptions{}.withModel("K88-B"));
    ASSERT_TRUE(link.SetCounterValue(1000));
    const auto memory = sim.memory();
    EXPECT_EQ(memory.counter(), 1000u);
    // The separate counter query has no answer here; the value arrives with the configuration read
    // below.
    EXPECT_EQ(link.GetCounterValue().status, CounterReading::Status::notAvailable);

    const auto read = link.GetConfiguration();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->intOr("lenDataConf", -1), LEN_CONF_UHF);
    EXPECT_EQ(read->intOr("counter", -1), 1000);
    // The fallback -1 cannot equal a stored byte, so a missing parameter fails the comparison.
    EXPECT_EQ(read->intOr("systemCode", -1), memory.internalEeprom[6]);
    EXPECT_EQ(read->intOr("deviceAddress", -1), memory.internalEeprom[7]);
    EXPECT_NE(read->intOr("bandInUse", -1), -1) << "a UHF block with its band";
}

// A reply spoiled on the line no longer passes for the modem's configuration:
// its sum gives it away, and the read asks once more.
TEST_F(OldFirmwareTest, AReplySpoiledOnTheLineIsReadAgain) {
    for (const char* model : {"K85-A", "K88-B"}) {
        SCOPED_TRACE(model);
        // The first reply gets one bit of its block flipped; the answer leaves at
        // once, so that only the fault decides.
        connect(SimOptions{}.withModel(model).with({"--fault", "corrupt-data:OLD_READ:1", "--no-wire-time"}));
        // Only read 1 is spoiled, so a value here means that this single call sent a second
        // request.
        const auto first = link.GetConfiguration();
        ASSERT_TRUE(first.has_value()) << "the second reply was good";
        const auto clean = link.GetConfiguration();
        ASSERT_TRUE(clean.has_value());
        EXPECT_EQ(*first, *clean) << "the spoiled reply was taken";
        EXPECT_EQ(first->intOr("deviceAddress", -1), sim.memory().internalEeprom[7]);
        // The link and simulator are shared by both passes, so each must be closed before the next
        // model starts.
        link.CloseConnection();
        ASSERT_TRUE(sim.stop());
    }
}

// Old firmware's answer to a counter frame tells nothing: the read-back after
// it finds a modem that did not take it.
TEST_F(OldFirmwareTest, ACounterWriteToASilentModemIsNotConfirmed) {
    // The access sequence's ACK and the configuration read that confirms the modem, then nothing.
    connect(SimOptions{}.withModel("K88-B").with({"--silent-after", "2"}));
    link.SetCounterValue(77);
    const CounterReadBack back = readCounterBack(link, [this] { return readConfigurationWithRetry(link); });
    EXPECT_EQ(back.problem, CounterReadBack::Problem::configurationUnreadable);
}

TEST_F(OldFirmwareTest, WriteStoresBlockAndRoutingEntriesAndReadsThemBack) {
    connect(SimOptions{}.withModel("K85-A"));
    ParameterSet set = link.GetDefaultConfiguration(K85_A);
    set.set("systemCode", std::int64_t{5});
    set.set("deviceMode", std::int64_t{2});
    RoutingTable table;
    NodeRecord seven, three;
    seven.idNodo = 7;
    seven.systemId = 2;
    seven.idTarget = 70;
    three.idNodo = 3;
    three.systemId = 1;
    three.digipeater = {1, 2, 3, 4, 5, 6, 7, 8};
    three.idTarget = 30;
    // Node 7 is deliberately placed before node 3: the checks below expect storage and read-back
    // ordered by idNodo, not by row.
    table.rows = {{0, seven}, {1, three}};
    set.set("modBus_routingTable", table);
    ASSERT_TRUE(link.SetConfiguration(set));

    const auto memory = sim.memory();
    const auto expected = encodeConfigurationBlock(set, CodecContext{K85_A, true}, 0);
    ASSERT_EQ(expected.block.size(), 52u);
    EXPECT_EQ(slice(memory.internalEeprom, 0, 52), expected.block);
    // Byte 255 holds the number of entries, and the node numbers follow from 256.
    EXPECT_EQ(memory.internalEeprom[255], 2);
    EXPECT_EQ(slice(memory.internalEeprom, 256, 2), (Bytes{3, 7}));
    // Node 3's entry takes ten bytes: systemId 1, the eight digipeaters and idTarget 30. Its node
    // number is not repeated here.
    EXPECT_EQ(slice(memory.externalEeprom, 0, 10), (Bytes{1, 1, 2, 3, 4, 5, 6, 7, 8, 30}));

    const auto read = link.GetConfiguration();
    ASSERT_TRUE(read.has_value());
    // Each routing entry adds 11 bytes to the length, one node number plus the ten-byte entry, so
    // two add 22.
    EXPECT_EQ(read->intOr("lenDataConf", -1), LEN_CONF_VHF + 2 * 11);
    EXPECT_EQ(read->intOr("systemCode", -1), 5);
    const Value* readTable = read->find("modBus_routingTable");
    // Checks the pointer first, since find may yield null, and stops before the rows are indexed.
    ASSERT_TRUE(readTable && readTable->isRoutingTable());
    ASSERT_EQ(readTable->routingTable().size(), 2u);
    EXPECT_EQ(readTable->routingTable().rows[0].second, three);
    EXPECT_EQ(readTable->routingTable().rows[1].second, seven);
}

// A write of 255 routing rows is a frame of 2884 bytes: 1.5 s on the line at
// 19200 baud before the modem has it all and can answer. The modem's ACK comes
// after that, and the write is reported as the modem stored it.
TEST_F(OldFirmwareTest, AWriteOfEveryRoutingRowWaitsForTheLine) {
    connect(SimOptions{}.withModel("K88-A"));
    ParameterSet set = link.GetDefaultConfiguration(K88_A);
    set.set("deviceMode", std::int64_t{2});
    RoutingTable table;
    for (int k = 0; k < 255; ++k) {
        NodeRecord node;
        node.idNodo = k;
        node.systemId = 1;
        node.idTarget = 254 - k;
        table.rows.emplace_back(k, node);
    }
    set.set("modBus_routingTable", table);
    ASSERT_TRUE(link.SetConfiguration(set));
    const auto memory = sim.memory();
    EXPECT_EQ(memory.internalEeprom[255], 255);
    EXPECT_EQ(memory.internalEeprom[256 + 254], 254);
    EXPECT_EQ(memory.externalEeprom[wire::externalNodeAddress(254) + 9], 0) << "the last row's target";
}

TEST_F(OldFirmwareTest, ACutReplyFailsTheReadAndTheNextReadSucceeds) {
    // The first reply is the search's, which confirms the modem: the second is cut.
    connect(SimOptions{}.withModel("K88-A").with({"--fault", "truncate:OLD_READ:1:2"}));
    EXPECT_FALSE(link.GetConfiguration().has_value());
    EXPECT_TRUE(link.GetConfiguration().has_value());
}

TEST_F(OldFirmwareTest, AWriteWithoutAckFails) {
    connect(SimOptions{}.withModel("K88-A").with({"--fault", "drop:OLD_WRITE:1"}));
    const ParameterSet set = link.GetDefaultConfiguration(K88_A);
    // Success depends on the modem's acknowledgement. Sending the same set again works because
    // only the first write is affected.
    EXPECT_FALSE(link.SetConfiguration(set));
    EXPECT_TRUE(link.SetConfiguration(set));
}

TEST_F(OldFirmwareTest, ModelWithoutSequenceIsReadAtOnce) {
    connect(SimOptions{}.withModel("K85-T"));
    const auto read = link.GetConfiguration();
    ASSERT_TRUE(read.has_value());
    // No routing entries are stored, so the length is the bare block without any 11-byte
    // additions.
    EXPECT_EQ(read->intOr("lenDataConf", -1), LEN_CONF_VHF);
    EXPECT_EQ(read->intOr("counter", -1), sim.memory().counter());
}

}  // namespace
}  // namespace ondaris::e2e
