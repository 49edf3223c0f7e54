// Link-test mode for both firmware generations and the test-frame exchange.
#include <gtest/gtest.h>

#include "listaModelli/listaModelli.h"
#include "support/link_fixture.h"

using namespace ondaris;
using namespace ondaris::fakes;

TEST_F(LinkTest, NewFirmwareLinkTestModeReopensAtTheDataPortRate) {
    FramedModem modem;
    connectNew(modem, K88_A);
    EXPECT_TRUE(link.SetLinkTestMode(19200));
    EXPECT_EQ(choreography(*line), (std::vector<std::string>{"baud 19200", "reopen", "pause 1000",
                                                             "write 23 55 72 76 70 47 6D 77 6F 40"}));
    EXPECT_EQ(link.GetBaudRate(), 19200);
    // Closing puts the connection's own rate back.
    link.CloseConnection();
    EXPECT_EQ(link.GetBaudRate(), kConfiguredRate);
}

// Here the command goes out first, at the rate the port already has, and the rate changes only
// after the 2000 ms pause. The requested 57600 is accepted without error, yet no event carries it.
TEST_F(LinkTest, OldFirmwareLinkTestModeIgnoresTheRateAndEndsAt9600) {
    OldModem modem;
    connectOld(modem, K85_A);
    EXPECT_TRUE(link.SetLinkTestMode(57600));
    EXPECT_EQ(choreography(*line), (std::vector<std::string>{"write 4C 49 4E 4B", "pause 2000", "baud 9600"}));
    EXPECT_TRUE(modem.linkRequested);
}

TEST_F(LinkTest, LinkTestModeWithoutAPortFails) {
    // No connect call comes first, so the link has no port. The empty event list shows that the
    // refusal comes before the line is touched.
    EXPECT_FALSE(link.SetLinkTestMode(9600));
    EXPECT_TRUE(line->events.empty());
}

TEST_F(LinkTest, SendLinkTestDataCollectsTheReplyUpToFfFf) {
    struct Case {
        const char* name;
        Bytes reply;
        std::optional<std::size_t> kept;  // bytes given back; nothing: the exchange fails
    };
    // 38 text bytes plus the two marker bytes make 40. The marker counts as part of what is given
    // back.
    Bytes forty(38, 0x41);
    forty.push_back(0xFF);
    forty.push_back(0xFF);
    // The first FF FF sits at offsets 3 and 4, so five bytes are kept and the four after them are
    // dropped.
    Bytes inner = {0x00, 0x10, 0x20, 0xFF, 0xFF, 0x41, 0x42, 0xFF, 0xFF};
    // In the three-byte case the pair at offset 0 is passed over and the pair at offset 1 ends the
    // reply, which gives 3 bytes rather than 2.
    const Case cases[] = {
        {"40-byte reply", forty, 40},
        {"end marker inside the text cuts it", inner, 5},
        {"FF FF at the start is not the end", {0xFF, 0xFF, 0xFF}, 3},
        {"FF FF never comes", Bytes(30, 0x41), std::nullopt},
        {"silence", {}, std::nullopt},
    };
    FramedModem modem;
    connectNew(modem, K88_A);
    const Bytes frame = {0x01, 0x0A, 0x01, 0x02, 0x41, 0xFF, 0xFF};
    for (const auto& c : cases) {
        line->events.clear();
        line->responder = [&](FakeLine& l, const Bytes&) { l.send(c.reply, 20); };
        const auto reply = link.SendLinkTestData(frame);
        EXPECT_EQ(line->trace({FakeEvent::Kind::discardInput, FakeEvent::Kind::discardOutput, FakeEvent::Kind::write}),
                  (std::vector<std::string>{"discardIn", "discardOut", "write " + hexText(frame)}))
            << c.name;
        if (c.kept) {
            ASSERT_TRUE(reply.has_value()) << c.name;
            EXPECT_EQ(*reply, Bytes(c.reply.begin(), c.reply.begin() + static_cast<std::ptrdiff_t>(*c.kept)))
                << c.name;
            // A complete reply ends the wait as soon as its marker is in, with 2 ms of tolerance
            // over the 20 ms delay.
            EXPECT_LE(msSinceLastWrite(), 20 + 2) << c.name;
        } else {
            EXPECT_FALSE(reply.has_value()) << c.name;
            // Silence and text without a marker both run into the same limit of 1000 ms, and the
            // partial text is not handed back.
            EXPECT_GT(msSinceLastWrite(), 1000) << c.name;
            EXPECT_LE(msSinceLastWrite(), 1000 + 2) << c.name;
        }
    }
}

TEST_F(LinkTest, SendLinkTestDataOnAFailedPort) {
    FramedModem modem;
    connectNew(modem, K88_A);
    line->failWrites = true;
    line->readsReturnAtOnce = true;
    EXPECT_FALSE(link.SendLinkTestData(Bytes{0x01, 0xFF, 0xFF}).has_value());
    EXPECT_FALSE(link.ConnectionIsOpen());
}

TEST(StrToBytes, OneBytePerCharacter) {
    struct Case {
        std::u32string text;
        std::optional<Bytes> bytes;
    };
    // U+00FF is the last character that fits a byte. One character above it fails the whole
    // string, while an empty string succeeds with no bytes.
    const Case cases[] = {
        {U"n 10", Bytes{0x6E, 0x20, 0x31, 0x30}},
        {U"\u00E9\u00FF", Bytes{0xE9, 0xFF}},
        {U"\u0100", std::nullopt},
        {U"a\u20AC", std::nullopt},
        {U"", Bytes{}},
    };
    for (const auto& c : cases) EXPECT_EQ(commands::strToBytes(std::u32string_view(c.text)), c.bytes);
}

TEST(StrToBytes, FromUtf8) {
    struct Case {
        std::string text;
        std::optional<Bytes> bytes;
    };
    // The text is decoded before it is narrowed: C3 A9 gives 3 * 64 + 0x29 = E9, one byte. C1 81
    // would decode to 0x41, but a longer form than needed is refused.
    const Case cases[] = {
        {"abc", Bytes{0x61, 0x62, 0x63}},
        {"\xC3\xA9", Bytes{0xE9}},           // é
        {"\xE2\x82\xAC", std::nullopt},      // €: above 255
        {"\xC3", std::nullopt},              // cut short
        {"\xC3\x41", std::nullopt},          // bad continuation
        {"\xC1\x81", std::nullopt},          // overlong A
        {"\xFF", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(commands::strToBytes(std::string_view(c.text)), c.bytes) << c.text;
}
