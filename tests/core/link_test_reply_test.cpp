// Link-test replies as the window and ondaris-cli read them: which fields a
// reply carries, where it ends, and how its text is shown.
#include <gtest/gtest.h>

#include "comunication/link_test_reply.h"
#include "support/hex_text.h"

using namespace ondaris;
using ondaris::test::bytesFromHex;

TEST(LinkTestReply, FieldsComeFromTheBytesUpToTheFirstEndMarker) {
    const struct Case {
        const char* name;
        const char* bytes;
        std::optional<int> remote, battery, local;
        const char* text;
    } cases[] = {
        {"whole reply", "07 2C FB 10 00 40 FC 6E 20 31 FF FF", -1236, 16, -960, "n 1"},
        {"empty text", "07 2C FB 10 00 40 FC FF FF", -1236, 16, -960, ""},
        // A local RSSI of FF FF is taken for the end marker; the value still shows.
        {"cut at the local RSSI", "01 10 00 00 00 FF FF", 16, 0, -1, ""},
        {"cut at the battery", "01 10 00 FF FF", 16, -1, std::nullopt, ""},
        {"cut at the remote RSSI", "01 FF FF", -1, std::nullopt, std::nullopt, ""},
        {"the next reply follows", "01 10 00 20 00 30 00 41 FF FF 02 50 00 60 00 70 00 42 FF FF", 16, 32, 48, "A"},
        {"FF FF inside the text ends it", "01 10 00 20 00 30 00 41 FF FF 42 FF FF", 16, 32, 48, "A"},
        {"FF in the last text byte", "01 10 00 20 00 30 00 41 FF FF FF", 16, 32, 48, "A"},
        {"no end marker: text to the last byte", "01 10 00 20 00 30 00 41 42", 16, 32, 48, "AB"},
        {"nothing", "", std::nullopt, std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const auto view = readLinkTestReply(bytesFromHex(c.bytes));
        EXPECT_EQ(view.remoteRssi, c.remote) << c.name;
        EXPECT_EQ(view.remoteBattery, c.battery) << c.name;
        EXPECT_EQ(view.localRssi, c.local) << c.name;
        EXPECT_EQ(view.text, c.text) << c.name;
        EXPECT_EQ(std::string(view.textBytes.begin(), view.textBytes.end()), c.text) << c.name;
    }
}

TEST(LinkTestReply, TextKeepsItsBytesAndShowsAsUtf8) {
    // A remote that echoes our Latin-1 frame answers "caff\xE8".
    const auto view = readLinkTestReply(bytesFromHex("01 00 00 00 00 00 00 63 61 66 66 E8 FF FF"));
    EXPECT_EQ(view.textBytes, bytesFromHex("63 61 66 66 E8"));
    EXPECT_EQ(view.text, "caff\xEF\xBF\xBD");
    const auto utf8 = readLinkTestReply(bytesFromHex("01 00 00 00 00 00 00 63 61 66 66 C3 A8 FF FF"));
    EXPECT_EQ(utf8.text, "caff\xC3\xA8");
}
