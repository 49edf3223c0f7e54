#include "comunication/intel_hex.h"

#include <cstdio>
#include <utility>

#include "comunication/protocol.h"

namespace ondaris {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string hex2(unsigned v) {
    static constexpr char digits[] = "0123456789ABCDEF";
    return {digits[(v >> 4) & 15], digits[v & 15]};
}

HexFileCheck badLine(std::size_t line, std::string reason) {
    HexFileCheck c;
    c.badLine = static_cast<int>(line);
    c.reason = std::move(reason);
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

long hexFieldAt(std::string_view line, std::size_t pos, std::size_t digits) {
    if (pos > line.size() || line.size() - pos < digits) return -1;
    long v = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const int d = hexDigit(line[pos + i]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

std::optional<HexRecord> parseHexLine(std::string_view line) {
    const long count = hexFieldAt(line, 1, 2);
    const long address = hexFieldAt(line, 3, 4);
    const long type = hexFieldAt(line, 7, 2);
    if (count < 0 || address < 0 || type < 0) return std::nullopt;
    HexRecord r;
    r.count = static_cast<int>(count);
    r.address = static_cast<std::uint32_t>(address);
    r.type = static_cast<int>(type);
    r.data.reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) {
        const long b = hexFieldAt(line, 9 + 2 * static_cast<std::size_t>(i), 2);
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

std::uint32_t programmerExtendedAddress(std::span<const std::uint8_t> recordData) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < recordData.size() && i < 3; ++i)
        value |= static_cast<std::uint64_t>(recordData[i]) << (8 * i);
    return static_cast<std::uint32_t>(value << 8);
}

std::uint16_t addToImageSum(std::uint16_t sum, std::span<const std::uint8_t> recordData) {
    std::uint32_t running = sum;
    for (std::size_t i = 0; i < recordData.size(); ++i) {
        running += (i % 2 == 0) ? recordData[i] : recordData[i] * 256u;
        running &= 0xFFFF;
    }
    return static_cast<std::uint16_t>(running);
}

std::uint16_t flashWordSum(std::span<const std::uint8_t> flashRange) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < flashRange.size(); ++i) {
        sum += (i % 2 == 0) ? flashRange[i] : flashRange[i] * 256u;
        sum &= 0xFFFF;
    }
    return static_cast<std::uint16_t>(sum);
}

std::string HexFileCheck::message() const {
    return badLine > 0 ? "line " + std::to_string(badLine) + ": " + reason : reason;
}

namespace {

std::string hexAddress(std::uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(address));
    return text;
}

/// One record that lands in the application flash, as the programmer sends it.
struct ApplicationWrite {
    std::size_t line = 0;
    std::uint32_t address = 0;
    std::vector<std::uint8_t> data;
    std::size_t extendedLine = 0;  ///< line of the extended address it went through; 0 for a flash record
};

/// Why the modem's sum over [start, end) cannot be the image sum: the first
/// record that goes back over flash the records before it reached, or writes
/// the verified range through an extended address; else the first record that
/// leaves a gap or starts at an odd offset in what should be one run of
/// records from the start of the application.
HexFileCheck explainSumMismatch(const std::vector<ApplicationWrite>& writes, std::uint32_t end) {
    std::optional<std::uint32_t> previousStop;
    for (const auto& w : writes) {
        const std::uint32_t stop = w.address + static_cast<std::uint32_t>(w.data.size());
        if (w.extendedLine > 0) {
            if (w.address < end && stop > wire::kFlashApplicationStart)
                return badLine(w.line, "the record goes to " + hexAddress(w.address) + " through the extended address of line " +
                                           std::to_string(w.extendedLine) +
                                           ", where the verification sums it but the image sum does not count it");
            continue;
        }
        if (previousStop && w.address < *previousStop)
            return badLine(w.line, "the record at " + hexAddress(w.address) + " goes back below " + hexAddress(*previousStop) +
                                       ", which the record before it reached (descending or overlapping records)");
        previousStop = stop;
    }
    std::uint32_t reached = wire::kFlashApplicationStart;
    for (const auto& w : writes) {
        if (w.extendedLine > 0) continue;
        if (w.address > reached)
            return badLine(w.line, "nothing is programmed from " + hexAddress(reached) + " up to " + hexAddress(w.address) +
                                       ", which the verification would sum as erased flash");
        if ((w.address - wire::kFlashApplicationStart) % 2 != 0)
            return badLine(w.line, "the record starts at the odd address " + hexAddress(w.address) +
                                       ", so the modem's sum pairs its bytes the other way round from the image sum");
        reached = w.address + static_cast<std::uint32_t>(w.data.size());
    }
    return {false, 0, "the modem's sum from " + hexAddress(wire::kFlashApplicationStart) + " up to " + hexAddress(end) +
                          " cannot equal the image sum"};
}

}  // namespace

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
    std::size_t pendingLine = 0;
    std::uint32_t standardBase = 0;  // as the Intel HEX standard reads the file
    std::size_t endOfFileLine = 0;
    bool applicationData = false;
    std::vector<ApplicationWrite> writes;
    std::uint16_t imageSum = 0;
    std::uint32_t endAddress = 0;  // as the programmer takes it: the end of the last flash record
    std::size_t lastFlashLine = 0;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string_view line = lines[n];
        const std::size_t lineNo = n + 1;
        // The programmer would go on past the end-of-file record: nothing may follow it.
        if (endOfFileLine > 0)
            return badLine(lineNo, "the line comes after the end-of-file record of line " + std::to_string(endOfFileLine));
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
            sum += static_cast<unsigned>(hexFieldAt(line, i, 2));
        if ((sum & 0xFF) != 0) {
            const unsigned stored = static_cast<unsigned>(hexFieldAt(line, line.size() - 2, 2));
            const unsigned wanted = (stored - sum) & 0xFF;
            return badLine(lineNo, "the record checksum is " + hex2(stored) + ", it should be " + hex2(wanted));
        }
        if (record->type > 5) return badLine(lineNo, "unknown record type " + hex2(static_cast<unsigned>(record->type)));
        if (record->type != 0 && record->count != fixedCount(record->type))
            return badLine(lineNo, "a record of type " + std::to_string(record->type) + " must hold " +
                                       std::to_string(fixedCount(record->type)) + " data bytes");
        const auto& d = record->data;
        if (record->type == 1) {
            endOfFileLine = lineNo;
        } else if (record->type == 2) {
            standardBase = ((static_cast<std::uint32_t>(d[0]) << 8) | d[1]) << 4;
        } else if (record->type == 4) {
            standardBase = ((static_cast<std::uint32_t>(d[0]) << 8) | d[1]) << 16;
            pending = programmerExtendedAddress(d);
            pendingLine = lineNo;
        } else if (record->type == 0) {
            const std::uint32_t toolBase = pending;
            pending = 0;
            const std::uint32_t count = static_cast<std::uint32_t>(record->count);
            if (toolBase == 0) {  // flash
                const std::uint32_t start = record->address;
                if (start < wire::kFlashApplicationStart) {
                    if (standardBase != 0)
                        return badLine(lineNo, "the record belongs at " + hexAddress(standardBase + start) +
                                                   " but would be written to the flash at " + hexAddress(start) +
                                                   ", in the bootloader below 0x2000");
                    return badLine(lineNo, "the record at " + hexAddress(start) +
                                               (start + count > wire::kFlashApplicationStart ? " runs into" : " is in") +
                                               " the bootloader below 0x2000");
                }
                if (start + count > wire::kFlashApplicationEnd)
                    return badLine(lineNo, "the data record runs past the end of the flash");
                if (count > 0) applicationData = true;
                writes.push_back({lineNo, start, d, 0});
                imageSum = addToImageSum(imageSum, d);
                endAddress = start + count;
                lastFlashLine = lineNo;
            } else {  // a configuration record, sent to its full address
                const std::uint64_t full = std::uint64_t{toolBase} + record->address;
                if (full < wire::kFlashApplicationStart)
                    return badLine(lineNo, "the extended address of line " + std::to_string(pendingLine) +
                                               " sends the record to " + hexAddress(static_cast<std::uint32_t>(full)) +
                                               ", in the bootloader below 0x2000");
                if (full < wire::kFlashApplicationEnd)
                    writes.push_back({lineNo, static_cast<std::uint32_t>(full), d, pendingLine});
            }
        }
    }
    if (endOfFileLine == 0) return {false, 0, "the file has no end-of-file record: it may have been cut short"};
    if (!applicationData) return {false, 0, "the file holds no data for the application flash (8192 to 65535)"};
    if (endAddress <= wire::kFlashApplicationStart)
        return badLine(lastFlashLine, "the last flash record ends at " + hexAddress(endAddress) +
                                          ", so the verification would have nothing to sum");

    // The flash as the modem will hold it: erased, then every record written in
    // file order (a flash cell only goes from 1 to 0), and its sum as the
    // verification asks for it.
    std::vector<std::uint8_t> flash(wire::kFlashApplicationEnd, 0xFF);
    for (const auto& w : writes)
        for (std::size_t i = 0; i < w.data.size() && w.address + i < flash.size(); ++i) flash[w.address + i] &= w.data[i];
    const auto verified = std::span(flash).subspan(wire::kFlashApplicationStart, endAddress - wire::kFlashApplicationStart);
    if (flashWordSum(verified) != imageSum) return explainSumMismatch(writes, endAddress);
    return {true, 0, {}};
}

}  // namespace ondaris
