/*
 * Builds the link test request and decodes its reply, both closed by the same end marker. A reply
 * is first cut at its marker, then three signed numbers are read from fixed offsets and the
 * remainder is taken as text. That text is kept both as raw bytes and as valid UTF-8, so damaged
 * bytes from the radio link still give a displayable string. Short replies are not an error:
 * whatever fields did not arrive are left empty.
 */
#include "comunication/link_test_reply.h"

#include "comunication/protocol.h"

namespace ondaris {

namespace {

// Byte offsets into the reply. Each number takes two bytes, low byte first, so the fields run
// without gaps up to the text; byte 0 is not read.
constexpr std::size_t kRemoteRssiAt = 1;
constexpr std::size_t kRemoteBatteryAt = 3;
constexpr std::size_t kLocalRssiAt = 5;
constexpr std::size_t kTextAt = 7;
/// The end marker can end at the third byte at the earliest.
constexpr std::size_t kShortestReply = 3;

std::optional<int> signed16At(std::span<const std::uint8_t> bytes, std::size_t at) {
    if (at + 2 > bytes.size()) return std::nullopt;
    // The cast through int16_t restores the sign: bytes B0 FF form 0xFFB0, which becomes -80.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8)));
}

/// Length of the reply: up to and including the first end marker that ends at
/// the third byte or later; all the bytes when there is none.
std::size_t replyLength(std::span<const std::uint8_t> bytes) {
    // n is a candidate length, so the marker is looked for in the last two bytes of each prefix.
    for (std::size_t n = kShortestReply; n <= bytes.size(); ++n)
        if (bytes[n - 2] == wire::kLinkTestEndMarker[0] && bytes[n - 1] == wire::kLinkTestEndMarker[1]) return n;
    return bytes.size();
}

// Encodes without checking, so callers must pass a valid code point. U+20AC, for example, becomes
// E2 82 AC.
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

Bytes buildLinkTestFrame(std::uint8_t systemCode, std::span<const std::uint8_t> digipeaters, std::uint8_t target,
                         std::span<const std::uint8_t> text) {
    // Zero entries mean unused digipeaters and must be dropped before counting, since the count
    // byte covers the addresses that follow, target included. Digipeaters {3, 0, 7} with target 9
    // give 03 03 07 09.
    Bytes inUse;
    for (const std::uint8_t digipeater : digipeaters)
        if (digipeater > 0) inUse.push_back(digipeater);
    Bytes frame;
    frame.reserve(6 + inUse.size() + text.size());
    frame.push_back(systemCode);
    frame.push_back(0x0A);
    frame.push_back(static_cast<std::uint8_t>(1 + inUse.size()));
    frame.insert(frame.end(), inUse.begin(), inUse.end());
    frame.push_back(target);
    frame.insert(frame.end(), text.begin(), text.end());
    frame.insert(frame.end(), wire::kLinkTestEndMarker.begin(), wire::kLinkTestEndMarker.end());
    return frame;
}

LinkTestReplyView readLinkTestReply(std::span<const std::uint8_t> bytes) {
    const std::size_t length = replyLength(bytes);
    const auto reply = bytes.first(length);
    // replyLength returns the full size both when the marker comes last and when there is none, so
    // the marker is tested again before its bytes are taken off the text.
    const bool marked = length >= kShortestReply && reply[length - 2] == wire::kLinkTestEndMarker[0] &&
                        reply[length - 1] == wire::kLinkTestEndMarker[1];
    const std::size_t textEnd = marked ? length - wire::kLinkTestEndMarker.size() : length;

    LinkTestReplyView view;
    view.remoteRssi = signed16At(reply, kRemoteRssiAt);
    view.remoteBattery = signed16At(reply, kRemoteBatteryAt);
    view.localRssi = signed16At(reply, kLocalRssiAt);
    // Without this test a reply ending before the text would give assign() a reversed range.
    if (textEnd > kTextAt) view.textBytes.assign(reply.begin() + kTextAt, reply.begin() + static_cast<std::ptrdiff_t>(textEnd));
    view.text = utf8WithReplacements(view.textBytes);
    return view;
}

// Decodes sequence by sequence and encodes again, so the output is valid UTF-8 for any input.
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
        // Reached for bytes that cannot start a sequence: stray continuation bytes, C0, C1 and F5
        // upwards.
        if (length == 0) {
            appendUtf8(out, replacement);
            ++i;
            continue;
        }
        // The longest valid beginning of a sequence becomes one replacement.
        std::size_t j = i + 1;
        bool complete = true;
        for (int k = 1; k < length; ++k, ++j) {
            const bool fits = j < bytes.size() && (k == 1 ? (bytes[j] >= low && bytes[j] <= high)
                                                          : (bytes[j] & 0xC0) == 0x80);
            if (!fits) {
                complete = false;
                break;
            }
            c = (c << 6) | (bytes[j] & 0x3F);
        }
        appendUtf8(out, complete ? c : replacement);
        // On failure j rests on the byte that did not fit, which is then read as a new lead: E2 82
        // 41 gives one replacement followed by "A". As j is at least i + 1, the loop moves forward
        // every time.
        i = j;
    }
    return out;
}

}  // namespace ondaris
