// Window-free rules of the firmware and link-test pages.
#include "rules/tools_rules.h"

#include "comunication/commands.h"
#include "comunication/intel_hex.h"
#include "rules/editor_rules.h"

namespace ondaris::tools {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

/// Two hexadecimal characters at `at`, or -1.
int hexByte(std::string_view line, std::size_t at) {
    if (at + 2 > line.size()) return -1;
    const int high = hexDigit(line[at]);
    const int low = hexDigit(line[at + 1]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

/// A field that must hold a whole number from 0 to 255.
std::optional<std::uint8_t> byteField(std::string_view text) {
    const auto number = editor::parseWholeNumber(text);
    if (!number || *number < 0 || *number > 255) return std::nullopt;
    return static_cast<std::uint8_t>(*number);
}

}  // namespace

// ---- Firmware file ---------------------------------------------------------

std::optional<FirmwareVersion> firmwareFileVersion(std::string_view fileText) {
    const auto lines = splitHexLines(fileText);
    if (lines.size() < 4) return std::nullopt;
    const std::string_view line = lines[lines.size() - 4];
    // The modem's own order: minor, major, build.
    const int minor = hexByte(line, 9);
    const int major = hexByte(line, 11);
    const int build = hexByte(line, 13);
    if (minor < 0 || major < 0 || build < 0) return std::nullopt;
    return FirmwareVersion{major, minor, build};
}

std::string versionText(const FirmwareVersion& version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.build);
}

// ---- Link test ---------------------------------------------------------------

namespace {

/// The first 33 characters of `current` followed by the count in decimal.
template <class Text>
Text numberedText(const Text& current, std::uint64_t count) {
    Text text = current.substr(0, kTestTextKeptCharacters);
    for (const char digit : std::to_string(count)) text.push_back(static_cast<typename Text::value_type>(digit));
    return text;
}

}  // namespace

std::u32string nextTestText(std::u32string_view current, std::uint64_t count) {
    return numberedText(std::u32string(current), count);
}

std::string nextTestText(std::string_view currentBytes, std::uint64_t count) {
    return numberedText(std::string(currentBytes), count);
}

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
    return buildLinkTestFrame(*systemCode, digipeaters, *target, *text);
}

}  // namespace ondaris::tools
