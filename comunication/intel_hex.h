// Intel HEX firmware images: one record per line.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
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

/// Value of the `digits` hexadecimal characters (either case) at `pos` of a
/// line, or -1 when the line is too short or one of them is not a hex digit.
long hexFieldAt(std::string_view line, std::size_t pos, std::size_t digits);

/// Splits a file's text into lines, accepting CR LF, LF and CR, dropping the line ends.
std::vector<std::string> splitHexLines(std::string_view text);

/// A firmware image is a few hundred KiB of text; anything far larger is not one.
inline constexpr std::uintmax_t kMaxFirmwareFileBytes = std::uintmax_t{16} << 20;

/// Upper address bits that the programmer takes from an extended address (type 4)
/// record: its data read little-endian and shifted left by 8 (00 hh gives hh * 65536).
std::uint32_t programmerExtendedAddress(std::span<const std::uint8_t> recordData);

/// Adds one flash record's bytes to a running image sum: little-endian words,
/// pairing afresh in every record, wrapping at 65536.
std::uint16_t addToImageSum(std::uint16_t sum, std::span<const std::uint8_t> recordData);

/// The sum the modem answers to GET_CHECKSUM over a range of flash: the range's
/// little-endian words from its start, wrapping at 65536.
std::uint16_t flashWordSum(std::span<const std::uint8_t> flashRange);

/// Result of checking a whole firmware file before anything is erased.
struct HexFileCheck {
    bool ok = false;
    int badLine = 0;      ///< 1-based number of the first bad line, 0 when ok or when the whole file is at fault
    std::string reason;   ///< English reason, without the line number

    /// "line N: reason", or the reason alone when no line is at fault.
    std::string message() const;
};

/// Checks every line (colon, hex digits, lengths, record checksums, known record
/// types) and that programming and verification can carry the file through: it
/// ends with an end-of-file record and holds nothing after it, every byte goes
/// to the application flash (0x2000 up to 0x10000) or, through an extended
/// address, above the bootloader, and the sum the modem will compute over
/// 0x2000 up to the end of the last flash record equals the image sum.
HexFileCheck checkFirmwareFile(std::string_view text);

}  // namespace ondaris
