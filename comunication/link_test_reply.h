// A link-test frame and what its reply carries. The frame, written to the
// port byte for byte:
//   system code, 0A, 1 + k, the k digipeaters in use, target, text, FF FF
// The remote modem answers a test frame with its signal strengths and a text:
//   byte 0      not read
//   bytes 1-2   remote RSSI, signed 16-bit little-endian, sixteenths of a dBm
//   bytes 3-4   remote battery value, signed 16-bit little-endian, sixteenths
//   bytes 5-6   local RSSI, signed 16-bit little-endian, sixteenths of a dBm
//   bytes 7..   text, up to the end marker FF FF
// Shared by the window's Link Test page and ondaris-cli; no wx here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "comunication/frames.h"

namespace ondaris {

/// The test frame. `digipeaters` are the eight digipeater fields in field
/// order: a 0 is an empty slot and stays out of the frame. `text` goes out one
/// byte per character.
Bytes buildLinkTestFrame(std::uint8_t systemCode, std::span<const std::uint8_t> digipeaters, std::uint8_t target,
                         std::span<const std::uint8_t> text);

/// The fields of one reply. A reply ends at the first FF FF that ends at its
/// third byte or later, so a short one carries only some fields; the others are
/// missing here (and the page's displays keep what they showed).
struct LinkTestReplyView {
    std::optional<int> remoteRssi;     ///< sixteenths of a dBm, bytes 1-2
    std::optional<int> remoteBattery;  ///< sixteenths, bytes 3-4 (not displayed)
    std::optional<int> localRssi;      ///< sixteenths of a dBm, bytes 5-6
    Bytes textBytes;                   ///< bytes 7 up to the end marker, as they came
    std::string text;                  ///< textBytes as valid UTF-8 (U+FFFD for what is not)
};

/// Reads a reply as SendLinkTestData gives it (end marker included). Bytes after
/// the first end marker are not part of the reply and are ignored. The fields
/// are read from the bytes as they arrived, marker included: a reply cut at a
/// local RSSI of FF FF still shows that value. Without any end marker the text
/// runs to the last byte.
LinkTestReplyView readLinkTestReply(std::span<const std::uint8_t> reply);

/// The bytes as UTF-8 text; every sequence that is not UTF-8 becomes U+FFFD
/// (the longest valid beginning of a sequence becomes one replacement).
std::string utf8WithReplacements(std::span<const std::uint8_t> bytes);

}  // namespace ondaris
