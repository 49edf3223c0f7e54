// Window-free rules of the firmware and link-test pages.
#include "ondaris/tools_rules.h"

#include <cstdlib>

#include "comunication/commands.h"
#include "comunication/intel_hex.h"
#include "ondaris/editor_rules.h"

namespace ondaris::tools {

namespace {

// Gives 0 to 15 for a digit in either case, or -1, so a caller can tell a bad character from a
// zero digit.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

/// Two hexadecimal characters at `at`, or -1.
int hexByte(std::string_view line, std::size_t at) {
    // Both characters must exist before line[at + 1] is read; a line that ends too early counts as
    // unreadable.
    if (at + 2 > line.size()) return -1;
    const int high = hexDigit(line[at]);
    const int low = hexDigit(line[at + 1]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

/// A field that must hold a whole number from 0 to 255.
std::optional<std::uint8_t> byteField(std::string_view text) {
    // Blanks around the number and a leading sign are accepted, so " +7 " gives 7. A number too
    // long for 64 bits arrives clamped, not wrapped, and so still fails the 255 test.
    const auto number = editor::parseWholeNumber(text);
    if (!number || *number < 0 || *number > 255) return std::nullopt;
    return static_cast<std::uint8_t>(*number);
}

// Low byte first: FE FF becomes 0xFFFE and, through the int16_t cast, -2. The caller has to check
// that at + 1 lies inside the span.
int signed16At(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8)));
}

// Writes one code point in one to four bytes, the lead byte carrying the top bits and each later
// byte six more: U+FFFD becomes EF BF BD. The value itself is not checked, so callers pass valid
// code points.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

// ---- Firmware file ---------------------------------------------------------

std::optional<FirmwareVersion> firmwareFileVersion(std::string_view fileText) {
    const auto lines = splitHexLines(fileText);
    // The version sits in the fourth line from the end; with fewer lines, size() - 4 would wrap
    // around.
    if (lines.size() < 4) return std::nullopt;
    const std::string_view line = lines[lines.size() - 4];
    // The modem's own order: minor, major, build.
    const int minor = hexByte(line, 9);
    // In an Intel HEX line that starts with its colon, nine characters come before the data
    // (colon, length, address, type), so columns 9, 11 and 13 are the first three data bytes.
    // "020105" there means minor 2, major 1, build 5: version 1.2.5.
    const int major = hexByte(line, 11);
    const int build = hexByte(line, 13);
    if (minor < 0 || major < 0 || build < 0) return std::nullopt;
    return FirmwareVersion{major, minor, build};
}

std::string versionText(const FirmwareVersion& version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.build);
}

// ---- Link test ---------------------------------------------------------------

std::u32string nextTestText(std::u32string_view current, std::uint64_t count) {
    // The kept beginning is followed by the new count in decimal. A current text shorter than the
    // kept length is taken whole.
    std::u32string text(current.substr(0, kTestTextKeptCharacters));
    for (const char digit : std::to_string(count)) text.push_back(static_cast<char32_t>(digit));
    return text;
}

// Checks the fields in the order system code, target, digipeaters, text and reports the first bad
// one, so no partial frame is returned. The number beside the field is 0 except for digipeaters,
// where it is the position counted from 1.
std::variant<Bytes, TestFrameProblem> buildTestFrame(const TestFrameFields& fields) {
    using Field = TestFrameProblem::Field;
    const auto systemCode = byteField(fields.systemCode);
    if (!systemCode) return TestFrameProblem{Field::systemCode, 0};
    const auto target = byteField(fields.target);
    if (!target) return TestFrameProblem{Field::target, 0};
    Bytes digipeaters;
    for (std::size_t i = 0; i < fields.digipeaters.size(); ++i) {
        const auto digipeater = byteField(fields.digipeaters[i]);
        if (!digipeater) return TestFrameProblem{Field::digipeater, static_cast<int>(i) + 1};
        // A 0 is an empty slot: only the digipeaters in use travel, in field order.
        if (*digipeater > 0) digipeaters.push_back(*digipeater);
    }
    const auto text = commands::strToBytes(std::u32string_view(fields.text));
    if (!text) return TestFrameProblem{Field::text, 0};

    Bytes frame;
    // Six fixed bytes: system code, 0x0A, the count, the target and the two end bytes.
    frame.reserve(6 + digipeaters.size() + text->size());
    frame.push_back(*systemCode);
    frame.push_back(0x0A);
    // The count covers the digipeaters and the target. System code 5, target 9 and digipeaters 0
    // and 3 give 05 0A 02 03 09, then the text and FF FF.
    frame.push_back(static_cast<std::uint8_t>(1 + digipeaters.size()));
    frame.insert(frame.end(), digipeaters.begin(), digipeaters.end());
    frame.push_back(*target);
    frame.insert(frame.end(), text->begin(), text->end());
    frame.push_back(0xFF);
    frame.push_back(0xFF);
    return frame;
}

LinkTestReplyView readLinkTestReply(std::span<const std::uint8_t> reply) {
    // The fields are read from the bytes as they arrived, end marker included:
    // a reply cut at a local RSSI of FF FF still shows that value (-0.1).
    LinkTestReplyView view;
    if (reply.size() >= 3) view.remoteRssi = signed16At(reply, 1);
    if (reply.size() >= 7) view.localRssi = signed16At(reply, 5);
    // The text starts at byte 7 and stops before the last two bytes: a reply of 12 bytes has three
    // text bytes. The test also keeps size() - 9 from wrapping on a short reply, whose missing
    // fields stay at their defaults.
    if (reply.size() > 9) view.text = utf8WithReplacements(reply.subspan(7, reply.size() - 9));
    return view;
}

std::string rssiText(int sixteenths) {
    // Tenths of a dBm are sixteenths * 10 / 16 = sixteenths * 5 / 8: an exact
    // fraction, so the tie rule works on integers, not on a rounded double.
    const long long scaled = static_cast<long long>(sixteenths) * 5;
    // Integer division cuts toward zero, so a negative value needs the + 7 to round down: -1
    // sixteenth gives scaled -5, tenths -1 and remainder 3, shown as "-0.1".
    long long tenths = scaled >= 0 ? scaled / 8 : -((-scaled + 7) / 8);  // floor
    const long long remainder = scaled - tenths * 8;                     // 0..7
    // A tie goes to the even tenth: 4 sixteenths (0.25) give "0.2", 12 (0.75) give "0.8". The test
    // is != 0 because % yields -1 for a negative odd number.
    if (remainder > 4 || (remainder == 4 && (tenths % 2 != 0))) ++tenths;
    const long long magnitude = std::llabs(tenths);
    // The sign is written apart, since -1 tenth has a whole part of 0 and would lose it.
    return std::string(tenths < 0 ? "-" : "") + std::to_string(magnitude / 10) + "." + std::to_string(magnitude % 10);
}

std::string utf8WithReplacements(std::span<const std::uint8_t> bytes) {
    constexpr char32_t replacement = 0xFFFD;
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t lead = bytes[i];
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        // Length and the range of the second byte (which rules out overlong
        // forms, surrogates and code points above U+10FFFF).
        int length = 0;
        // The usual range of a continuation byte; the leads E0, ED, F0 and F4 narrow it below.
        std::uint8_t low = 0x80, high = 0xBF;
        char32_t c = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0F;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        }
        // Bytes 80 to C1 and F5 to FF cannot start a sequence; each becomes one replacement.
        if (length == 0) {
            appendUtf8(out, replacement);
            ++i;
            continue;
        }
        // The longest valid beginning of a sequence becomes one replacement.
        std::size_t j = i + 1;
        bool complete = true;
        for (int k = 1; k < length; ++k, ++j) {
            // Past the end a 0 stands in, so a sequence cut off by the end of the input is
            // incomplete and nothing is read out of bounds.
            const std::uint8_t next = j < bytes.size() ? bytes[j] : 0;
            const bool fits = j < bytes.size() && (k == 1 ? (next >= low && next <= high) : (next & 0xC0) == 0x80);
            if (!fits) {
                complete = false;
                break;
            }
            c = (c << 6) | (next & 0x3F);
        }
        appendUtf8(out, complete ? c : replacement);
        // Continues at the byte that did not fit, which may start a character of its own: E2 82 41
        // gives one replacement and then "A". As j is at least i + 1, the loop moves on.
        i = j;
    }
    return out;
}

}  // namespace ondaris::tools
