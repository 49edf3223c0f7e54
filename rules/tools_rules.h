// Rules of the firmware and link-test pages that need no window, shared with
// ondaris-cli: the version a firmware file carries, the numbered text and the
// test frame built from the page's fields, and how signal strengths are
// written. firmware_page.cpp and link_test_page.cpp only move these answers
// into controls.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "comunication/frames.h"
#include "comunication/link_test_reply.h"
#include "rules/link_test_session.h"

namespace ondaris::tools {

// ---- Firmware file ---------------------------------------------------------

/// Application version as the page shows it: major.minor.build.
struct FirmwareVersion {
    int major = 0;
    int minor = 0;
    int build = 0;

    bool operator==(const FirmwareVersion&) const = default;
};

/// The version a firmware file carries: the first three data bytes of its
/// fourth line from the end (characters 9-14), in the modem's order minor,
/// major, build. Nothing when there are fewer than four lines or those
/// characters are missing or not hexadecimal.
std::optional<FirmwareVersion> firmwareFileVersion(std::string_view fileText);

/// The version the modem reports once this image is programmed: the first three
/// bytes the file sends to the modem's version address (0x200000, a data record
/// after an extended-address record, as the programmer sends it), in the modem's
/// order minor, major, build; where no record goes there, the version of the
/// fourth line from the end (firmwareFileVersion). Nothing when neither is there.
std::optional<FirmwareVersion> firmwareImageVersion(std::string_view fileText);

/// "major.minor.build" in decimal.
std::string versionText(const FirmwareVersion& version);

// ---- Link test ---------------------------------------------------------------

/// The text of the page before a frame is sent.
inline constexpr std::u32string_view kInitialTestText = U"This is the transmitted string n 0";

/// Characters of the current text that every frame keeps before its count.
inline constexpr std::size_t kTestTextKeptCharacters = 33;

/// The text of frame number `count`: the first 33 characters of the current
/// text followed by the count in decimal.
std::u32string nextTestText(std::u32string_view current, std::uint64_t count);
/// The same for a text held one byte per character (ondaris-cli's --text).
std::string nextTestText(std::string_view currentBytes, std::uint64_t count);

/// The page's fields as the user left them.
struct TestFrameFields {
    std::string systemCode;                 ///< "System Code :"
    std::string target;                     ///< "Radio target :"
    std::array<std::string, 8> digipeaters; ///< "Digipeater 1 :" .. "Digipeater 8 :"
    std::u32string text;                    ///< the text the frame carries, count included
};

/// Why a frame could not be built.
struct TestFrameProblem {
    enum class Field { systemCode, target, digipeater, text };
    Field field = Field::systemCode;
    int digipeater = 0;  ///< 1-8 when field is digipeater

    bool operator==(const TestFrameProblem&) const = default;
};

/// The test frame of comunication/link_test_reply.h from the page's fields.
/// Every number field must hold a whole number from 0 to 255 and every
/// character of the text a code up to 255.
std::variant<Bytes, TestFrameProblem> buildTestFrame(const TestFrameFields& fields);

// The reply itself is read by comunication/link_test_reply.h, which
// ondaris-cli shares; these names stay for the page's code and its tests.
using ondaris::LinkTestReplyView;
using ondaris::readLinkTestReply;
using ondaris::utf8WithReplacements;

/// Signal strength as the page writes it (rules/link_test_session.h,
/// which the link-test record and ondaris-cli share).
using ondaris::rssiText;

}  // namespace ondaris::tools
