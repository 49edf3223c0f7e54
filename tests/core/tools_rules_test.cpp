// Rules of the firmware and link-test pages that ondaris-cli shares: the
// version a firmware file carries, the numbered test frame, and how a reply's
// signal strengths and text are shown.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>

#include "rules/tools_rules.h"
#include "support/intel_hex_records.h"
#include "support/link_test_frames.h"

using namespace ondaris;
using ondaris::test::hexRecord;
using ondaris::test::kHexEndOfFile;

namespace {

/// A test frame: system code, 0A, 1 + k, the k digipeaters, target 2, text, FF FF.
Bytes frameOf(std::uint8_t systemCode, const Bytes& digipeaters, const std::string& text) {
    return test::expectedTestFrame(systemCode, digipeaters, 2, text);
}

/// The frame with system code 1 and digipeaters 0, 5, 0, 7.
Bytes expectedFrame(const std::string& text) { return frameOf(1, {5, 7}, text); }

std::string textOf(int count) { return "This is the transmitted string n " + std::to_string(count); }

/// A file whose fourth line from the end carries 01 02 05 (minor 1, major 2, build 5).
std::string versionFile() {
    return hexRecord(0, 0x2000, {0x01, 0x02, 0x05}) + "\n" + hexRecord(4, 0, {0x00, 0x20}) + "\n" +
           hexRecord(0, 0, {0x01, 0x02, 0x05}) + "\n" + kHexEndOfFile + "\n";
}

TEST(FirmwareFileVersion, FourthLineFromTheEndHoldsMinorMajorBuild) {
    EXPECT_EQ(tools::firmwareFileVersion(versionFile()), (tools::FirmwareVersion{2, 1, 5}));
    // Line ends of any kind, and a file without a final line end.
    std::string crlf = versionFile();
    for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2)) crlf.insert(at, "\r");
    EXPECT_EQ(tools::firmwareFileVersion(crlf), (tools::FirmwareVersion{2, 1, 5}));
    EXPECT_EQ(tools::versionText({2, 1, 5}), "2.1.5");
    EXPECT_EQ(tools::versionText({12, 0, 255}), "12.0.255");
}

TEST(LinkTestRules, SignalStrengthIsRoundedToOneDecimalWithTiesToEven) {
    const struct {
        int sixteenths;
        const char* shown;
    } cases[] = {
        {-1236, "-77.2"},  // -77.25
        {-1244, "-77.8"},  // -77.75
        {-960, "-60.0"},   {0, "0.0"},      {-1, "-0.1"},  // -0.0625
        {1, "0.1"},        {4, "0.2"},      {12, "0.8"},   {-4, "-0.2"}, {-12, "-0.8"},
        {8, "0.5"},        {32767, "2047.9"}, {-32768, "-2048.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(tools::rssiText(c.sixteenths), c.shown) << c.sixteenths;
}

TEST(LinkTestRules, FrameCarriesTheDigipeatersInUseAndTheNumberedText) {
    tools::TestFrameFields fields;
    fields.systemCode = "1";
    fields.target = "2";
    fields.digipeaters = {"0", "5", "0", "7", "0", "0", "0", "0"};
    std::u32string text(tools::kInitialTestText);
    // Each frame keeps 33 characters of the text before it and adds its count.
    for (int count = 1; count <= 10; ++count) {
        text = tools::nextTestText(text, static_cast<std::uint64_t>(count));
        fields.text = text;
        const auto frame = tools::buildTestFrame(fields);
        ASSERT_TRUE(std::holds_alternative<Bytes>(frame)) << count;
        if (count == 1 || count == 9 || count == 10) {
            EXPECT_EQ(std::get<Bytes>(frame), expectedFrame(textOf(count)));
        }
    }
    fields.digipeaters = {"0", "0", "0", "0", "0", "0", "0", "0"};
    fields.text = tools::nextTestText(tools::kInitialTestText, 1);
    const Bytes plain = std::get<Bytes>(tools::buildTestFrame(fields));
    EXPECT_EQ(plain.size(), 40u);
    EXPECT_EQ(Bytes(plain.begin(), plain.begin() + 4), (Bytes{1, 0x0A, 1, 2}));
}

TEST(LinkTestRules, FieldsThatAreNotBytesAreNamed) {
    using Field = tools::TestFrameProblem::Field;
    const struct {
        const char* what;
        std::function<void(tools::TestFrameFields&)> spoil;
        tools::TestFrameProblem problem;
    } cases[] = {
        {"system code text", [](auto& f) { f.systemCode = "x"; }, {Field::systemCode, 0}},
        {"empty system code", [](auto& f) { f.systemCode = ""; }, {Field::systemCode, 0}},
        {"target 256", [](auto& f) { f.target = "256"; }, {Field::target, 0}},
        {"digipeater 3 negative", [](auto& f) { f.digipeaters[2] = "-1"; }, {Field::digipeater, 3}},
        {"digipeater 8 decimal", [](auto& f) { f.digipeaters[7] = "1.5"; }, {Field::digipeater, 8}},
        {"character above 255", [](auto& f) { f.text = U"\u0100 n 1"; }, {Field::text, 0}},
    };
    for (const auto& c : cases) {
        tools::TestFrameFields fields;
        fields.systemCode = "255";
        fields.target = " 0 ";
        fields.digipeaters = {"0", "0", "0", "0", "0", "0", "0", "255"};
        fields.text = U"\u00ff n 1";  // the highest code that fits
        ASSERT_TRUE(std::holds_alternative<Bytes>(tools::buildTestFrame(fields)));
        c.spoil(fields);
        const auto frame = tools::buildTestFrame(fields);
        ASSERT_TRUE(std::holds_alternative<tools::TestFrameProblem>(frame)) << c.what;
        EXPECT_EQ(std::get<tools::TestFrameProblem>(frame), c.problem) << c.what;
    }
}

TEST(LinkTestRules, ReplyFieldsComeFromTheBytesThatArrived) {
    // 40 bytes: header, 31 bytes of text, end marker.
    Bytes reply = {0x01, 0xB4, 0xFB, 0x10, 0x00, 0x40, 0xFC};
    const std::string text = "remote text of thirty-one bytes";
    ASSERT_EQ(text.size(), 31u);
    reply.insert(reply.end(), text.begin(), text.end());
    reply.push_back(0xFF);
    reply.push_back(0xFF);
    auto view = tools::readLinkTestReply(reply);
    EXPECT_EQ(view.remoteRssi, -1100);
    EXPECT_EQ(view.localRssi, -960);
    EXPECT_EQ(view.text, text);

    // Cut at the first FF FF: a local RSSI of FF FF is the end marker itself.
    view = tools::readLinkTestReply(Bytes{0x01, 0x10, 0x00, 0x00, 0x00, 0xFF, 0xFF});
    EXPECT_EQ(view.remoteRssi, 16);
    EXPECT_EQ(view.localRssi, -1);
    EXPECT_EQ(view.text, "");
    view = tools::readLinkTestReply(Bytes{0x01, 0xFF, 0xFF});
    EXPECT_EQ(view.remoteRssi, -1);
    EXPECT_FALSE(view.localRssi);
}

TEST(LinkTestRules, TextThatIsNotUtf8IsShownWithReplacementCharacters) {
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    const struct {
        Bytes bytes;
        std::string shown;
    } cases[] = {
        {{'a', 0xC3, 0xA8, 'b'}, "a\xC3\xA8" "b"},                // è, valid
        {{0xF0, 0x9F, 0x93, 0xA1}, "\xF0\x9F\x93\xA1"},           // four bytes, valid
        {{0xE8, ' ', 'n'}, r + " n"},                             // Latin-1 è
        {{0xC3}, r},                                              // cut short at the end
        {{0xE2, 0x82, 'x'}, r + "x"},                             // cut short inside
        {{0xC0, 0xAF}, r + r},                                    // overlong
        {{0xED, 0xA0, 0x80}, r + r + r},                          // surrogate
        {{0xF4, 0x90, 0x80, 0x80}, r + r + r + r},                // above U+10FFFF
        {{0x80, 'z'}, r + "z"},                                   // stray continuation
    };
    for (const auto& c : cases) EXPECT_EQ(tools::utf8WithReplacements(c.bytes), c.shown);
}

// The window and ondaris-cli read the version from different places; both now
// take the fourth line from the end, even when the record at 0x200000 (which
// the modem reports afterwards) sits elsewhere, as in srec_cat's layout.
TEST(FirmwareFileVersion, FourthLineFromTheEndWinsOverTheRecordAt0x200000) {
    const std::string srecCatLayout = hexRecord(0, 0x2000, {0x11, 0x22, 0x33, 0x44}) + "\n" +
                                      hexRecord(0, 0x2004, {0x09, 0x08, 0x07}) + "\n" +
                                      hexRecord(4, 0, {0x00, 0x20}) + "\n" + hexRecord(0, 0, {0x04, 0x03, 0x02}) +
                                      "\n" + kHexEndOfFile + "\n";
    EXPECT_EQ(tools::firmwareFileVersion(srecCatLayout), (tools::FirmwareVersion{8, 9, 7}));
    EXPECT_FALSE(tools::firmwareFileVersion(hexRecord(4, 0, {0x00, 0x20}) + "\n" + kHexEndOfFile));
}

// What the modem will report after the update: the bytes programmed at 0x200000.
TEST(FirmwareFileVersion, TheImageVersionIsWhatGoesTo0x200000) {
    const std::string application = hexRecord(0, 0x2000, {0x11, 0x22, 0x33, 0x44}) + "\n" +
                                    hexRecord(0, 0x2004, {0x09, 0x08, 0x07}) + "\n";
    const std::string toVersion = hexRecord(4, 0, {0x00, 0x20}) + "\n" + hexRecord(0, 0, {0x04, 0x03, 0x02}) + "\n";
    struct Case {
        const char* name;
        std::string file;
        std::optional<tools::FirmwareVersion> version;  ///< nothing: the fourth line from the end decides
    };
    const Case cases[] = {
        {"srec_cat's layout", application + toVersion + kHexEndOfFile + "\n", tools::FirmwareVersion{3, 4, 2}},
        {"version record first", toVersion + application + kHexEndOfFile + "\n", tools::FirmwareVersion{3, 4, 2}},
        // The extended address holds for one record only, as the programmer sends it.
        {"second record after the extended address",
         hexRecord(4, 0, {0x00, 0x20}) + "\n" + hexRecord(0, 0x1000, {0x01}) + "\n" +
             hexRecord(0, 0, {0x04, 0x03, 0x02}) + "\n" + kHexEndOfFile + "\n",
         std::nullopt},
        {"no record at 0x200000", application + kHexEndOfFile + "\n", std::nullopt},
        {"only two bytes there", hexRecord(4, 0, {0x00, 0x20}) + "\n" + hexRecord(0, 0, {0x04, 0x03}) + "\n" +
                                     kHexEndOfFile + "\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tools::firmwareImageVersion(c.file), c.version ? c.version : tools::firmwareFileVersion(c.file));
    }
    EXPECT_NE(tools::firmwareImageVersion(cases[0].file), tools::firmwareFileVersion(cases[0].file));
}

TEST(LinkTestRules, NumberedTextIsTheSameForCharactersAndBytes) {
    const std::string latin1 = "Prova \xE8 la stringa trasmessa n. 41";
    std::u32string characters;
    for (const char c : latin1) characters.push_back(static_cast<unsigned char>(c));
    for (const std::uint64_t count : {1ull, 9ull, 10ull, 18446744073709551615ull}) {
        const std::string bytes = tools::nextTestText(std::string_view(latin1), count);
        const std::u32string text = tools::nextTestText(std::u32string_view(characters), count);
        ASSERT_EQ(bytes.size(), text.size());
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), text.begin(),
                               [](char b, char32_t c) { return static_cast<unsigned char>(b) == c; }));
        EXPECT_EQ(bytes, latin1.substr(0, 33) + std::to_string(count));
    }
}

}  // namespace
