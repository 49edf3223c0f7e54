// Framing of the new-firmware protocol and of the old-firmware write and
// counter frames: pure functions over byte buffers, no port in sight.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace ondaris {

using Bytes = std::vector<std::uint8_t>;

/// An address or length as callers give it: a number, or decimal text, or
/// hexadecimal text when it contains the letter x ("0x10"). A real length is cut to its whole part.
using NumberArg = std::variant<std::int64_t, double, std::string>;
/// Data of a command: none, a single byte, or a byte string.
using DataArg = std::variant<std::monostate, std::int64_t, Bytes>;

/// Converts an address/length argument; nothing when the text is not a number.
std::optional<std::int64_t> numberFromArg(const NumberArg& arg);

/// The command frame without STX and CRC (`BuildCommand`): code, length LE16,
/// guard, address field, data. Nothing when an internal EEPROM address is above 1023
/// (or an argument is not a number).
std::optional<Bytes> BuildCommand(std::uint8_t command, const NumberArg& address, const NumberArg& length,
                                  const DataArg& data, std::optional<std::uint8_t> deviceCommand = std::nullopt,
                                  bool extendedAddress = false);

/// STX + body + CRC-16/MODBUS of body, low byte first: the bytes written to the port.
Bytes frameForWire(std::span<const std::uint8_t> body);

/// Reads a framed response one byte at a time (leading 0x55 dropped, expected
/// length from the second kept byte, CRC high byte first).
class ResponseReader {
public:
    /// Feeds one received byte; true once the expected count has been kept.
    bool feed(std::uint8_t byte);
    bool complete() const { return kept_.size() >= expected_; }
    const Bytes& kept() const { return kept_; }
    /// The data bytes when the kept bytes end in their valid CRC; nothing otherwise
    /// (also for a short or empty reception).
    std::optional<Bytes> result() const;
    void reset();

private:
    Bytes kept_;
    std::size_t expected_ = 11;
};

/// A command frame as the modem receives it (used by the simulated modem and the fuzzers).
struct ParsedCommand {
    std::uint8_t command = 0;
    std::uint16_t length = 0;
    std::array<std::uint8_t, 2> guard{};
    std::array<std::uint8_t, 4> addressField{};
    Bytes data;
};

/// Splits a complete wire frame (STX ... CRC) into its fields; nothing when the
/// STX or CRC is wrong. dataLength is how many data bytes the frame carries.
std::optional<ParsedCommand> parseCommandFrame(std::span<const std::uint8_t> frame, std::size_t dataLength);

/// A response frame as a modem sends it: STX, code, length LE16, 2 + 4 header
/// bytes (zero), data, CRC-16/MODBUS over everything after STX, high byte first.
Bytes buildResponseFrame(std::uint8_t command, std::span<const std::uint8_t> data);

/// Old-firmware configuration write frame: p + 2 (LE16), 0x11, payload, CRC-16/CCITT-FALSE low byte first.
Bytes buildOldWriteFrame(std::span<const std::uint8_t> payload);
/// Old-firmware counter frame: 05 05 41, tag, value LE32, CRC over tag and value.
Bytes buildOldCounterFrame(std::uint32_t value);

}  // namespace ondaris
