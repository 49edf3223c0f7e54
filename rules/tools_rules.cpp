// Window-free rules of the firmware and link-test pages.
#include "rules/tools_rules.h"

#include "comunication/commands.h"
#include "comunication/intel_hex.h"
#include "comunication/protocol.h"
#include "rules/editor_rules.h"

namespace ondaris::tools {

namespace {

/// A field that must hold a whole number from 0 to 255.
std::optional<std::uint8_t> byteField(std::string_view text) {
    // The range is checked on the wide number, before the cast. Casting first would turn 256 into
    // 0 and address another radio.
    const auto number = editor::parseWholeNumber(text);
    if (!number || *number < 0 || *number > 255) return std::nullopt;
    return static_cast<std::uint8_t>(*number);
}

}  // namespace

// ---- Firmware file ---------------------------------------------------------

std::optional<FirmwareVersion> firmwareFileVersion(std::string_view fileText) {
    const auto lines = splitHexLines(fileText);
    if (lines.size() < 4) return std::nullopt;
    // With exactly four lines the index is 0. The size check above keeps the unsigned subtraction
    // from wrapping round on shorter files.
    const std::string_view line = lines[lines.size() - 4];
    // The modem's own order: minor, major, build.
    const int minor = static_cast<int>(hexFieldAt(line, 9, 2));
    const int major = static_cast<int>(hexFieldAt(line, 11, 2));
    const int build = static_cast<int>(hexFieldAt(line, 13, 2));
    if (minor < 0 || major < 0 || build < 0) return std::nullopt;
    // Data bytes 02 01 10 are minor 2, major 1 and build 16, so the text becomes "1.2.16".
    return FirmwareVersion{major, minor, build};
}

std::optional<FirmwareVersion> firmwareImageVersion(std::string_view fileText) {
    std::uint32_t pending = 0;  // applies to the one data record after an extended address
    for (const auto& line : splitHexLines(fileText)) {
        const auto record = parseHexLine(line);
        if (!record) break;  // the programmer stops at a line it cannot read
        if (record->type == 4) {
            pending = programmerExtendedAddress(record->data);
        } else if (record->type == 0) {
            if (pending != 0 && pending + record->address == wire::ADDRESS_FIRMWARE_VERSION && record->data.size() >= 3)
                return FirmwareVersion{record->data[1], record->data[0], record->data[2]};
            pending = 0;
        }
    }
    return firmwareFileVersion(fileText);
}

std::string versionText(const FirmwareVersion& version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.build);
}

// ---- Link test ---------------------------------------------------------------

namespace {

/// The first 33 characters of `current` followed by the count in decimal.
template <class Text>
Text numberedText(const Text& current, std::uint64_t count) {
    // A shorter text is kept whole, as substr stops at its end. The initial text has 34
    // characters, so its "0" is dropped and count 12 gives "... n 12".
    Text text = current.substr(0, kTestTextKeptCharacters);
    for (const char digit : std::to_string(count)) text.push_back(static_cast<typename Text::value_type>(digit));
    return text;
}

}  // namespace

std::u32string nextTestText(std::u32string_view current, std::uint64_t count) {
    return numberedText(std::u32string(current), count);
}

// The 33 are bytes here, so a character that takes two bytes uses up two of them.
std::string nextTestText(std::string_view currentBytes, std::uint64_t count) {
    return numberedText(std::string(currentBytes), count);
}

// The fields are checked in the page's order and the first bad one ends the work, so a single
// problem is reported even when several fields are wrong.
std::variant<Bytes, TestFrameProblem> buildTestFrame(const TestFrameFields& fields) {
    using Field = TestFrameProblem::Field;
    const auto systemCode = byteField(fields.systemCode);
    if (!systemCode) return TestFrameProblem{Field::systemCode, 0};
    const auto target = byteField(fields.target);
    if (!target) return TestFrameProblem{Field::target, 0};
    std::array<std::uint8_t, 8> digipeaters{};
    for (std::size_t i = 0; i < fields.digipeaters.size(); ++i) {
        const auto digipeater = byteField(fields.digipeaters[i]);
        if (!digipeater) return TestFrameProblem{Field::digipeater, static_cast<int>(i) + 1};
        digipeaters[i] = *digipeater;
    }
    const auto text = commands::strToBytes(std::u32string_view(fields.text));
    if (!text) return TestFrameProblem{Field::text, 0};
    // The digipeaters come before the target in this call, unlike the order in which they were
    // checked.
    return buildLinkTestFrame(*systemCode, digipeaters, *target, *text);
}

}  // namespace ondaris::tools
