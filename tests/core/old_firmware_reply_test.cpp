// The old-firmware configuration reply decoded without a port: which replies
// are configurations, for both families, and what the decoder keeps of the set
// it is given.
#include <gtest/gtest.h>

#include "comunication/frames.h"
#include "comunication/old_firmware_reply.h"
#include "listaModelli/listaModelli.h"

using namespace ondaris;

namespace {

constexpr std::uint8_t kModBusModeBits = 2 << 2;  // block byte 1, bits 2-3

/// A reply carrying `blockSize` bytes of block (ModBus mode when asked) after
/// the header announcing `nodes` entries, and the two closing bytes.
Bytes reply(std::uint8_t nodes, std::size_t blockSize, bool modBus) {
    Bytes bytes = {nodes, static_cast<std::uint8_t>(blockSize & 0xFF), static_cast<std::uint8_t>(blockSize >> 8), 0x11};
    for (std::size_t i = 0; i < blockSize; ++i) bytes.push_back(static_cast<std::uint8_t>(i + 1));
    bytes[4 + 1] = modBus ? kModBusModeBits : 0x0C;  // ModBus, or Radiomodem
    bytes.push_back(0x0D);
    bytes.push_back(0x0A);
    return bytes;
}

}  // namespace

TEST(OldConfigurationReply, BlockAndEntriesMustFitTheFamily) {
    const struct Case {
        const char* name;
        int model;
        std::uint8_t nodes;
        std::size_t blockSize;
        bool modBus;
        bool decoded;
    } cases[] = {
        {"VHF, shortest block", K85_A, 0, 36, false, true},
        {"VHF, one byte short of the counter", K85_A, 0, 35, false, false},
        {"VHF radiomodem ignores the node count", K85_A, 9, 54, false, true},
        {"VHF ModBus, one entry", K85_A, 1, 54 + 11, true, true},
        {"VHF ModBus, one entry a byte short", K85_A, 1, 54 + 10, true, false},
        {"UHF ModBus, entries start after 74 bytes", K88_A, 1, 74 + 11, true, true},
        {"UHF ModBus, one entry where VHF would end it", K88_A, 1, 54 + 11, true, false},
        {"UHF ModBus, 255 entries", K88_B, 255, 74 + 11 * 255, true, true},
    };
    for (const auto& c : cases) {
        const ParameterSet current = defaultParameters(c.model);
        const auto read = decodeOldConfigurationReply(reply(c.nodes, c.blockSize, c.modBus), CodecContext{c.model, true}, current);
        ASSERT_EQ(read.has_value(), c.decoded) << c.name;
        if (!read) continue;
        EXPECT_EQ(read->intOr("lenDataConf", -1), static_cast<std::int64_t>(c.blockSize)) << c.name;
        const Value* table = read->find("modBus_routingTable");
        ASSERT_NE(table, nullptr) << c.name;
        if (c.modBus) {
            ASSERT_TRUE(table->isRoutingTable()) << c.name;
            EXPECT_EQ(table->routingTable().size(), c.nodes) << c.name;
        } else {
            EXPECT_TRUE(table->isNull()) << c.name;
        }
    }
}

TEST(OldConfigurationReply, DecodesOverTheGivenSet) {
    ParameterSet current = defaultParameters(K85_A);
    current.set("projectNote", std::string("kept"));
    const auto read = decodeOldConfigurationReply(reply(0, 54, false), CodecContext{K85_A, true}, current);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->find("projectNote")->text(), "kept");
    // Block bytes 32-35 are i + 1: 33 34 35 36.
    EXPECT_EQ(read->intOr("counter", -1), 0x24232221);
    EXPECT_EQ(read->intOr("deviceAddress", -1), 8);  // block byte 7
}
