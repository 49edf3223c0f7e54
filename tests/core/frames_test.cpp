/*
 * Checks the bytes exchanged with the modem in both directions. A request is built by BuildCommand
 * as a body of command, length, guard, address and data, and frameForWire adds the leading 0x55
 * (STX) and the CRC; parseCommandFrame takes such a frame apart again. Answers are fed byte by
 * byte to a ResponseReader, which yields the data only once the announced length has arrived and
 * the CRC matches. The frames for old firmware have their own layout and CRC order and are checked
 * separately.
 */
#include <gtest/gtest.h>

#include "comunication/crc.h"
#include "comunication/frames.h"
#include "comunication/protocol.h"
#include "support/hex_text.h"

using namespace ondaris;
using ondaris::test::bytesFromHex;
using ondaris::test::hexText;

namespace {

// An empty result means BuildCommand refused the arguments; nothing is framed in that case.
std::optional<Bytes> wireFrame(std::uint8_t command, const NumberArg& address, const NumberArg& length,
                               const DataArg& data = {}, std::optional<std::uint8_t> device = std::nullopt,
                               bool extended = false) {
    auto body = BuildCommand(command, address, length, data, device, extended);
    if (!body) return std::nullopt;
    return frameForWire(*body);
}

// Ignores what feed returns and asks for the result after the last byte, so a damaged or cut
// answer shows up as an empty optional.
std::optional<Bytes> readAll(const Bytes& received) {
    ResponseReader reader;
    for (std::uint8_t b : received) reader.feed(b);
    return reader.result();
}

}  // namespace

// Length and address go out low byte first: 0x200000 becomes 00 00 20 00. Numbers given as decimal
// or hex text produce the same frame, and a real length is cut to a whole number, so 1.9 asks for
// 1 byte.
TEST(BuildCommand, KnownFramesOnTheWire) {
    struct Case { const char* name; std::uint8_t command; NumberArg address; NumberArg length; const char* wire; };
    const Case cases[] = {
        {"version", wire::GET_VERSION, std::int64_t{0}, std::int64_t{0}, "55 00 00 00 00 00 00 00 00 00 0A F0"},
        {"flash version", wire::READ_FLASH, std::int64_t{0x200000}, std::int64_t{3},
         "55 01 03 00 00 00 00 00 20 00 5E B5"},
        {"flash version, hex text", wire::READ_FLASH, std::string("0x200000"), std::string("3"),
         "55 01 03 00 00 00 00 00 20 00 5E B5"},
        {"radio type", wire::READ_INT_EEPROM, std::int64_t{70}, std::int64_t{1}, "55 04 01 00 00 00 46 00 00 00 EC B4"},
        {"radio type, text and real length", wire::READ_INT_EEPROM, std::string("70"), 1.9,
         "55 04 01 00 00 00 46 00 00 00 EC B4"},
        {"reset", wire::RESET_DEVICE, std::int64_t{0}, std::int64_t{0}, "55 09 00 00 00 00 00 00 00 00 60 A0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto frame = wireFrame(c.command, c.address, c.length);
        ASSERT_TRUE(frame);
        EXPECT_EQ(hexText(*frame), c.wire);
    }
}

// The limit applies to reads and writes of the internal EEPROM, however the address is written,
// and not to flash. The last valid address, 1023 or 0x3FF, appears in the body as FF 03 00 00.
TEST(BuildCommand, InternalEepromEndsAt1023) {
    struct Case { std::uint8_t command; NumberArg address; bool framed; };
    const Case cases[] = {
        {wire::READ_INT_EEPROM, std::int64_t{1023}, true},   {wire::READ_INT_EEPROM, std::int64_t{1024}, false},
        {wire::WRITE_INT_EEPROM, std::int64_t{1024}, false}, {wire::READ_INT_EEPROM, std::string("0x400"), false},
        {wire::READ_INT_EEPROM, std::string("0x3FF"), true}, {wire::READ_FLASH, std::int64_t{1024}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.command) << " at " << *numberFromArg(c.address));
        const auto body = BuildCommand(c.command, c.address, std::int64_t{1}, std::int64_t{0});
        EXPECT_EQ(body.has_value(), c.framed);
    }
    const auto last = BuildCommand(wire::READ_INT_EEPROM, std::int64_t{1023}, std::int64_t{1}, {});
    ASSERT_TRUE(last);
    EXPECT_EQ(hexText(*last), "04 01 00 00 00 FF 03 00 00");
}

// The two bytes between length and address hold the pattern in write commands and are zero in the
// read frames above. An integer as data becomes a single byte, which makes 1 + 2 + 2 + 4 + 1 = 10
// bytes.
TEST(BuildCommand, WriteCommandsCarryTheWriteEnablePattern) {
    const auto body = BuildCommand(wire::WRITE_INT_EEPROM, std::int64_t{106}, std::int64_t{4},
                                   Bytes{0xFF, 0xFF, 0xFF, 0xFF});
    ASSERT_TRUE(body);
    Bytes expected{wire::WRITE_INT_EEPROM, 0x04, 0x00};
    expected.insert(expected.end(), wire::kWriteEnablePattern.begin(), wire::kWriteEnablePattern.end());
    for (std::uint8_t b : bytesFromHex("6A 00 00 00 FF FF FF FF")) expected.push_back(b);
    EXPECT_EQ(*body, expected);

    const auto single = BuildCommand(wire::WRITE_INT_EEPROM, std::int64_t{255}, std::int64_t{1}, std::int64_t{3});
    ASSERT_TRUE(single);
    EXPECT_EQ(single->back(), 3);
    EXPECT_EQ(single->size(), 10u);
}

// For SPI and I2C only the low 16 bits of the address stay in the first two bytes; the third is
// the device command, or 0 without one, and the fourth is 1 when extended. On I2C, address bit 16
// moves into the device command as 0x08, so 0x10000 with A1 gives 00 00 A9 01.
TEST(BuildCommand, AddressForms) {
    struct Case { const char* name; std::uint8_t command; std::int64_t address; std::optional<std::uint8_t> device;
                  bool extended; const char* addressField; };
    const Case cases[] = {
        {"standard", wire::READ_FLASH, 0x12345678, std::nullopt, false, "78 56 34 12"},
        {"spi", wire::READ_SPI, 0x1234, std::nullopt, true, "34 12 00 01"},
        {"i2c", wire::READ_I2C, 32, wire::I2C_EEPROM_READ, true, "20 00 A1 01"},
        {"i2c above 16 bits", wire::READ_I2C, 0x10000, wire::I2C_EEPROM_READ, true, "00 00 A9 01"},
        {"i2c write above 16 bits", wire::WRITE_I2C, 0x1000A, wire::I2C_EEPROM_WRITE, false, "0A 00 A8 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto body = BuildCommand(c.command, c.address, std::int64_t{10}, {}, c.device, c.extended);
        ASSERT_TRUE(body);
        ASSERT_EQ(body->size(), 9u);
        // Skips command, length and guard, 1 + 2 + 2 bytes, to reach the address field.
        EXPECT_EQ(hexText(Bytes(body->begin() + 5, body->end())), c.addressField);
    }
}

// Values that do not fit are refused, never shortened. A length given as the text "3.5" is no
// number, although a real 1.9 is accepted, and an I2C command cannot do without its device
// command.
TEST(BuildCommand, RefusesWhatCannotBeFramed) {
    struct Case { const char* name; std::uint8_t command; NumberArg address; NumberArg length; DataArg data;
                  std::optional<std::uint8_t> device; };
    const Case cases[] = {
        {"address not a number", wire::READ_FLASH, std::string("abc"), std::int64_t{1}, {}, std::nullopt},
        {"length not a number", wire::READ_FLASH, std::int64_t{0}, std::string("3.5"), {}, std::nullopt},
        {"negative address", wire::READ_FLASH, std::int64_t{-1}, std::int64_t{1}, {}, std::nullopt},
        {"address above 32 bits", wire::READ_FLASH, std::int64_t{0x100000000}, std::int64_t{1}, {}, std::nullopt},
        {"length above 16 bits", wire::READ_FLASH, std::int64_t{0}, std::int64_t{0x10000}, {}, std::nullopt},
        {"data value above a byte", wire::WRITE_FLASH, std::int64_t{0}, std::int64_t{1}, std::int64_t{256},
         std::nullopt},
        {"i2c without device command", wire::READ_I2C, std::int64_t{0}, std::int64_t{10}, {}, std::nullopt},
        {"spi address above 16 bits", wire::READ_SPI, std::int64_t{0x10000}, std::int64_t{1}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(BuildCommand(c.command, c.address, c.length, c.data, c.device));
    }
}

// A leading zero does not mean octal, so "010" is 10, and hex needs at least one digit after 0x.
// Negative numbers are returned as they are; it is BuildCommand that refuses them.
TEST(NumberFromArg, TextAndNumbers) {
    struct Case { NumberArg arg; std::optional<std::int64_t> value; };
    const Case cases[] = {
        {std::string("0x10"), 16}, {std::string("16"), 16},   {std::string(" 42 "), 42}, {std::string("0X1f"), 31},
        {std::string("010"), 10},  {3.99, 3},                 {std::int64_t{-7}, -7},   {std::string(""), std::nullopt},
        {std::string("12a"), std::nullopt}, {std::string("0x"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(numberFromArg(c.arg), c.value);
}

// Any run of STX bytes before the frame is skipped, and a missing one is tolerated. The CRC must
// come high byte first, so the same two bytes swapped give no data.
TEST(ResponseReader, KnownResponses) {
    const std::string reply = "04 01 00 00 00 46 00 00 00 01 4D 74";
    struct Case { const char* name; std::string received; std::optional<Bytes> data; };
    const Case cases[] = {
        {"with STX", "55 " + reply, Bytes{0x01}},
        {"without STX", reply, Bytes{0x01}},
        {"several STX", "55 55 55 " + reply, Bytes{0x01}},
        {"CRC swapped", "55 04 01 00 00 00 46 00 00 00 01 74 4D", std::nullopt},
        {"cut short", "55 04 01 00 00 00 46 00 00 00 01 4D", std::nullopt},
        {"nothing", "", std::nullopt},
        {"only STX", "55 55", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readAll(bytesFromHex(c.received)), c.data);
    }
}

TEST(ResponseReader, CompleteExactlyAtTheAnnouncedLengthWhateverTheSplit) {
    // Data bytes equal to STX must be kept once the frame has begun.
    const Bytes data{0x55, 0x00, 0x55};
    const Bytes frame = buildResponseFrame(wire::READ_INT_EEPROM, data);
    // The split puts a call to result() in the middle of the frame, which must give nothing and
    // must not disturb the bytes that follow. At the last split the second loop is empty and done
    // keeps its value from the first.
    for (std::size_t split = 0; split <= frame.size(); ++split) {
        SCOPED_TRACE(split);
        ResponseReader reader;
        bool done = false;
        for (std::size_t i = 0; i < split; ++i) done = reader.feed(frame[i]);
        EXPECT_EQ(done, split == frame.size());
        EXPECT_EQ(reader.result().has_value(), split == frame.size());
        for (std::size_t i = split; i < frame.size(); ++i) done = reader.feed(frame[i]);
        EXPECT_TRUE(done);
        // Whatever arrives after the frame is not part of it.
        reader.feed(0x99);
        EXPECT_EQ(reader.result(), data);
    }
}

// With no data, 9 header bytes and 2 CRC bytes follow the STX. An answer without data is a success
// and gives empty Bytes, which differs from the empty optional of an unfinished one.
TEST(ResponseReader, LengthZeroIsElevenBytesAfterStx) {
    const Bytes frame = buildResponseFrame(wire::RESET_DEVICE, {});
    ASSERT_EQ(frame.size(), 12u);
    ResponseReader reader;
    for (std::size_t i = 0; i + 1 < frame.size(); ++i) EXPECT_FALSE(reader.feed(frame[i]));
    EXPECT_TRUE(reader.feed(frame.back()));
    EXPECT_EQ(reader.kept().size(), 11u);
    EXPECT_EQ(reader.result(), Bytes{});

    // After reset the old result is gone and the same reader takes a new frame from its first
    // byte.
    reader.reset();
    EXPECT_FALSE(reader.result());
    for (std::uint8_t b : frame) reader.feed(b);
    EXPECT_EQ(reader.result(), Bytes{});
}

TEST(ResponseFrame, LayoutAndCrcHighByteFirst) {
    const Bytes frame = buildResponseFrame(wire::GET_VERSION, Bytes{1, 2, 3, 4, 0xFF, 0x00});
    ASSERT_EQ(frame.size(), 1u + 9u + 6u + 2u);
    EXPECT_EQ(hexText(Bytes(frame.begin(), frame.begin() + 10)), "55 00 06 00 00 00 00 00 00 00");
    // The CRC covers neither the STX nor itself, so both are left out of the body.
    const Bytes body(frame.begin() + 1, frame.end() - 2);
    EXPECT_TRUE(CheckCRC(body, Bytes(frame.end() - 2, frame.end())));
}

TEST(ParseCommandFrame, ReadsBackWhatWasBuilt) {
    const Bytes data{9, 8, 7};
    const auto frame = wireFrame(wire::WRITE_I2C, std::int64_t{0x1000A}, std::int64_t{3}, data, wire::I2C_EEPROM_WRITE,
                                 true);
    ASSERT_TRUE(frame);
    // The caller must say how many data bytes to expect, because the length field alone does not
    // tell: a read command carries length 1 and no data.
    const auto parsed = parseCommandFrame(*frame, data.size());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->command, wire::WRITE_I2C);
    EXPECT_EQ(parsed->length, 3);
    EXPECT_EQ(parsed->guard, wire::kWriteEnablePattern);
    EXPECT_EQ(hexText(Bytes(parsed->addressField.begin(), parsed->addressField.end())), "0A 00 A8 01");
    EXPECT_EQ(parsed->data, data);
}

// Each copy is damaged in one way. In this 12-byte frame the STX is byte 0 and the CRC bytes 10
// and 11. Expecting one data byte also fails, since the frame would then have to be 13 bytes long.
TEST(ParseCommandFrame, RefusesDamagedFrames) {
    const auto good = wireFrame(wire::READ_INT_EEPROM, std::int64_t{70}, std::int64_t{1});
    ASSERT_TRUE(good);
    ASSERT_TRUE(parseCommandFrame(*good, 0));

    Bytes noStx = *good;
    noStx[0] = 0x54;
    Bytes badCrc = *good;
    badCrc[11] ^= 0x01;
    Bytes swappedCrc = *good;
    std::swap(swappedCrc[10], swappedCrc[11]);
    EXPECT_FALSE(parseCommandFrame(noStx, 0));
    EXPECT_FALSE(parseCommandFrame(badCrc, 0));
    EXPECT_FALSE(parseCommandFrame(swappedCrc, 0));
    EXPECT_FALSE(parseCommandFrame(*good, 1));
    EXPECT_FALSE(parseCommandFrame(Bytes(good->begin(), good->end() - 1), 0));
    EXPECT_FALSE(parseCommandFrame({}, 0));
}

TEST(OldFirmwareFrames, KnownBytes) {
    EXPECT_EQ(hexText(buildOldWriteFrame(Bytes{1, 2, 3})), "05 00 11 01 02 03 33 41");
    // The counter goes out as four bytes, low byte first, just before the CRC: 1000 is 0x3E8,
    // hence E8 03 00 00.
    EXPECT_EQ(hexText(buildOldCounterFrame(1000)), "05 05 41 46 65 52 61 4D 57 E8 03 00 00 00 2E");
    EXPECT_EQ(hexText(buildOldCounterFrame(0)), "05 05 41 46 65 52 61 4D 57 00 00 00 00 79 76");
}

// The first byte is the payload plus the 2 CRC bytes, here 54 + 2 = 56 or 0x38, without the 3
// header bytes. The CRC does cover that header, and its low byte is sent first, unlike in the
// answers read by ResponseReader.
TEST(OldFirmwareFrames, WriteFrameLengthCoversPayloadAndCrc) {
    const Bytes payload(54, 0x20);  // a VHF block with its sum, no routing entries
    const Bytes frame = buildOldWriteFrame(payload);
    ASSERT_EQ(frame.size(), 3u + 54u + 2u);
    EXPECT_EQ(hexText(Bytes(frame.begin(), frame.begin() + 3)), "38 00 11");
    const auto crc = calcCrc16_oldFirmware(std::span(frame).first(frame.size() - 2));
    EXPECT_EQ(frame[frame.size() - 2], crc[0]);
    EXPECT_EQ(frame.back(), crc[1]);
}
