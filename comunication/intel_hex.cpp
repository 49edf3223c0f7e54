#include "comunication/intel_hex.h"

#include <cstdio>

#include "comunication/protocol.h"

namespace ondaris {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Value of the n hex digits at pos, or -1.
long hexField(std::string_view line, std::size_t pos, std::size_t n) {
    if (line.size() < pos + n) return -1;
    long v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int d = hexDigit(line[pos + i]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

std::string hex2(unsigned v) {
    static constexpr char digits[] = "0123456789ABCDEF";
    return {digits[(v >> 4) & 15], digits[v & 15]};
}

HexFileCheck badLine(std::size_t line, std::string reason) {
    HexFileCheck c;
    c.badLine = static_cast<int>(line);
    c.reason = "line " + std::to_string(line) + ": " + reason;
    return c;
}

// Data count that the standard fixes for each record type other than data.
int fixedCount(int type) {
    switch (type) {
        case 1: return 0;  // end of file
        case 2: return 2;  // extended segment address
        case 3: return 4;  // start segment address
        case 4: return 2;  // extended linear address
        case 5: return 4;  // start linear address
        default: return -1;
    }
}

}  // namespace

std::optional<HexRecord> parseHexLine(std::string_view line) {
    const long count = hexField(line, 1, 2);
    const long address = hexField(line, 3, 4);
    const long type = hexField(line, 7, 2);
    if (count < 0 || address < 0 || type < 0) return std::nullopt;
    HexRecord r;
    r.count = static_cast<int>(count);
    r.address = static_cast<std::uint32_t>(address);
    r.type = static_cast<int>(type);
    r.data.reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) {
        const long b = hexField(line, 9 + 2 * static_cast<std::size_t>(i), 2);
        if (b < 0) return std::nullopt;
        r.data.push_back(static_cast<std::uint8_t>(b));
    }
    return r;
}

std::vector<std::string> splitHexLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            lines.emplace_back(text.substr(start, i - start));
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

HexFileCheck checkFirmwareFile(std::string_view text) {
    const auto lines = splitHexLines(text);
    if (lines.empty()) return {false, 0, "the file is empty"};

    // The programmer reads extended addresses its own way: a type-4 value applies
    // to the one data record after it, and type-2 segments are passed over. Where
    // the standard reading puts a record elsewhere and the programmer would write
    // it into the flash below the application area (the bootloader), the file is
    // refused; a record that the programmer takes into the application area is
    // left to it, as files for this programmer may rely on that.
    std::uint32_t pending = 0;       // as the programmer applies it
    std::uint32_t standardBase = 0;  // as the Intel HEX standard reads the file
    bool applicationData = false;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string_view line = lines[n];
        const std::size_t lineNo = n + 1;
        if (line.empty()) return badLine(lineNo, "the line is empty");
        if (line[0] != ':') return badLine(lineNo, "the line does not start with ':'");
        for (std::size_t i = 1; i < line.size(); ++i)
            if (hexDigit(line[i]) < 0) return badLine(lineNo, "character " + std::to_string(i + 1) + " is not a hexadecimal digit");
        if (line.size() < 11) return badLine(lineNo, "the line is too short for a record");
        const auto record = parseHexLine(line);
        if (!record) return badLine(lineNo, "the line is shorter than its data count");
        const std::size_t expected = 11 + 2 * static_cast<std::size_t>(record->count);
        if (line.size() != expected)
            return badLine(lineNo, "the data count is " + std::to_string(record->count) + " bytes but the line holds " +
                                       (line.size() < expected ? "fewer" : "more") + " digits");
        unsigned sum = 0;
        for (std::size_t i = 1; i + 1 < line.size(); i += 2)
            sum += static_cast<unsigned>(hexField(line, i, 2));
        if ((sum & 0xFF) != 0) {
            const unsigned stored = static_cast<unsigned>(hexField(line, line.size() - 2, 2));
            const unsigned wanted = (stored - sum) & 0xFF;
            return badLine(lineNo, "the record checksum is " + hex2(stored) + ", it should be " + hex2(wanted));
        }
        if (record->type > 5) return badLine(lineNo, "unknown record type " + hex2(static_cast<unsigned>(record->type)));
        if (record->type != 0 && record->count != fixedCount(record->type))
            return badLine(lineNo, "a record of type " + std::to_string(record->type) + " must hold " +
                                       std::to_string(fixedCount(record->type)) + " data bytes");
        const auto& d = record->data;
        if (record->type == 2) {
            standardBase = ((static_cast<std::uint32_t>(d[0]) << 8) | d[1]) << 4;
        } else if (record->type == 4) {
            standardBase = ((static_cast<std::uint32_t>(d[0]) << 8) | d[1]) << 16;
            pending = ((static_cast<std::uint32_t>(d[1]) << 8) | d[0]) << 8;
        } else if (record->type == 0) {
            const std::uint32_t toolBase = pending;
            pending = 0;
            if (toolBase != standardBase && toolBase == 0 && record->address < wire::kFlashApplicationStart) {
                char where[128];
                std::snprintf(where, sizeof where, "the record belongs at 0x%X but would be written to the flash at 0x%X",
                              static_cast<unsigned>(standardBase + record->address),
                              static_cast<unsigned>(toolBase + record->address));
                return badLine(lineNo, where);
            }
            if (toolBase == 0) {  // flash; with an extended address it is a configuration record
                if (record->address + static_cast<std::uint32_t>(record->count) > wire::kFlashApplicationEnd)
                    return badLine(lineNo, "the data record runs past the end of the flash");
                if (record->count > 0 && record->address >= wire::kFlashApplicationStart) applicationData = true;
            }
        }
    }
    if (!applicationData) return {false, 0, "the file holds no data for the application flash (8192 to 65535)"};
    return {true, 0, {}};
}

}  // namespace ondaris
