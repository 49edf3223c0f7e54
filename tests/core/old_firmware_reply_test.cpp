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

// A whole reply announces the bytes it carries, and they are a block of one
// family and its entries; a cut reply, a length that does not add up, and
// noise name no family.
TEST(OldConfigurationReply, ItsLengthNamesTheFamily) {
    const auto announcing = [](Bytes bytes, std::size_t announced) {
        bytes[1] = static_cast<std::uint8_t>(announced & 0xFF);
        bytes[2] = static_cast<std::uint8_t>(announced >> 8);
        return bytes;
    };
    Bytes cut = reply(0, 54, false);
    cut.pop_back();
    const struct Case {
        const char* name;
        Bytes bytes;
        std::optional<int> radioType;
    } cases[] = {
        {"169 MHz block and sum", reply(0, 54, false), 0},
        {"169 MHz with three entries", reply(3, 54 + 33, true), 0},
        {"868 MHz block and sum", reply(0, 74, false), 1},
        {"868 MHz with 255 entries", reply(255, 74 + 11 * 255, true), 1},
        {"one byte more than a block", reply(0, 55, false), std::nullopt},
        {"an entry announced, none carried", reply(1, 74, true), std::nullopt},
        {"the header announces a byte more", announcing(reply(0, 54, false), 55), std::nullopt},
        {"cut by one byte", cut, std::nullopt},
        {"header and closing bytes only", Bytes{0, 0, 0, 0x11, 0x0D, 0x0A}, std::nullopt},
        {"three bytes", Bytes{0, 54, 0}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(oldConfigurationReplyRadioType(c.bytes), c.radioType) << c.name;
}
