// Intel HEX firmware images: one record per line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondaris {

struct HexRecord {
    std::uint32_t address = 0;  ///< 16-bit load address of the record
    int count = 0;              ///< data count n
    int type = 0;               ///< 0 data, 4 extended address, others passed over
    std::vector<std::uint8_t> data;
};

/// Reads count, address, type and data of one line (line ends already cut or
/// not); neither the colon nor the record checksum is examined. Nothing when
/// the line is too short for its count or holds a non-hex digit where a field is.
std::optional<HexRecord> parseHexLine(std::string_view line);

/// Splits a file's text into lines, accepting CR LF, LF and CR, dropping the line ends.
std::vector<std::string> splitHexLines(std::string_view text);

/// A firmware image is a few hundred KiB of text; anything far larger is not one.
inline constexpr std::uintmax_t kMaxFirmwareFileBytes = std::uintmax_t{16} << 20;

/// Result of checking a whole firmware file before anything is erased.
struct HexFileCheck {
    bool ok = false;
    int badLine = 0;      ///< 1-based number of the first bad line, 0 when ok or when the whole file is at fault
    std::string reason;   ///< English reason, for the log and the command line
};

/// Checks every line: colon, hex digits, lengths, record checksums, known record
/// types, and at least one data record inside the application flash.
HexFileCheck checkFirmwareFile(std::string_view text);

}  // namespace ondaris
