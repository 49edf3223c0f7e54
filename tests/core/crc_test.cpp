#include <gtest/gtest.h>

#include <string_view>

#include "comunication/crc.h"
#include "support/hex_text.h"

using namespace ondaris;
using ondaris::test::bytesFromHex;

namespace {
std::span<const std::uint8_t> ascii(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
}  // namespace

// Check values of the published CRC catalogue.
TEST(Crc, PublishedCheckValues) {
    EXPECT_EQ(crc16Modbus(ascii("123456789")), 0x4B37);
    EXPECT_EQ(crc16CcittFalse(ascii("123456789")), 0x29B1);
}

TEST(Crc, OldFirmwareCrcIsLowByteFirst) {
    const auto crc = calcCrc16_oldFirmware(ascii("123456789"));
    EXPECT_EQ(crc[0], 0xB1);
    EXPECT_EQ(crc[1], 0x29);
}

TEST(Crc, OldFirmwareCrcHonoursInitialValue) {
    // Continuing from the CRC of the first part gives the CRC of the whole.
    const std::uint16_t head = crc16CcittFalse(ascii("1234"));
    EXPECT_EQ(crc16CcittFalse(ascii("56789"), head), 0x29B1);
}

TEST(Crc, CheckCrcExpectsHighByteFirst) {
    // The response 55 04 01 00 00 00 46 00 00 00 01 4D 74 without its STX.
    const auto body = bytesFromHex("04 01 00 00 00 46 00 00 00 01");
    struct Case { const char* crc; bool valid; };
    const Case cases[] = {{"4D 74", true}, {"74 4D", false}, {"4D", false}, {"4D 74 00", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.crc);
        EXPECT_EQ(CheckCRC(body, bytesFromHex(c.crc)), c.valid);
    }
}
