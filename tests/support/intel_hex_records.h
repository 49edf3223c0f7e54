// Intel HEX record lines for the tests and benchmarks: the count, the 16-bit
// load address, the type, the data and the record checksum (the two's
// complement of the sum of every byte before it), in upper-case hex digits.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace ondaris::test {

/// One record line, without a line end.
inline std::string hexRecord(std::uint8_t type, std::uint16_t address, std::span<const std::uint8_t> data) {
    char cell[16];
    std::snprintf(cell, sizeof cell, ":%02X%04X%02X", static_cast<unsigned>(data.size() & 0xFF), address, type);
    std::string line = cell;
    unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFFu) + type;
    for (const auto byte : data) {
        std::snprintf(cell, sizeof cell, "%02X", byte);
        line += cell;
        sum += byte;
    }
    std::snprintf(cell, sizeof cell, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return line + cell;
}

inline std::string hexRecord(std::uint8_t type, std::uint16_t address, std::initializer_list<std::uint8_t> data) {
    return hexRecord(type, address, std::span<const std::uint8_t>(data.begin(), data.size()));
}

/// The end-of-file record.
inline const std::string kHexEndOfFile = ":00000001FF";

}  // namespace ondaris::test
