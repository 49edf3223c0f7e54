// What the window and ondaris-cli conclude about a connected modem: its radio
// kind, whether it belongs to the chosen model's family, and the configuration
// read with its one retry and its fit to the model.
#include <gtest/gtest.h>

#include "rules/connected_modem.h"
#include "comunication/link_test_reply.h"
#include "listaModelli/listaModelli.h"
#include "support/link_fixture.h"

using namespace ondaris;
using namespace ondaris::fakes;

namespace {

// Both board bytes count, in order: {255, 0} is RTU and {0, 16} is ETH, while {0, 255} and {255,
// 16} fall through to RM/RD.
TEST(ConnectedModem, RadioKindFollowsBoardTypeAndRadioType) {
    const struct {
        std::array<std::uint8_t, 2> board;
        int radioType;
        const char* text;
    } cases[] = {
        {{255, 0}, 0, "Radio: RTU-VHF"},   {{255, 0}, 1, "Radio: RTU-UHF"},
        {{0, 16}, 0, "Radio: ETH-VHF"},    {{0, 16}, 1, "Radio: ETH-UHF"},
        {{0, 0}, 0, "Radio: RM/RD-VHF"},   {{16, 0}, 1, "Radio: RM/RD-UHF"},
        {{0, 255}, 0, "Radio: RM/RD-VHF"}, {{255, 16}, 0xFF, "Radio: RM/RD-UHF"},  // any other type reads UHF
    };
    for (const auto& c : cases) {
        VersionRecord version;
        version.boardType = c.board;
        version.frequencyRadioType = c.radioType;
        EXPECT_EQ(radioKindText(version), c.text) << int(c.board[0]) << "," << int(c.board[1]) << " " << c.radioType;
    }
}

// The window and ondaris-cli refused different modems here: an erased radio
// type byte (0xFF) names neither family, so no model can contradict it.
TEST(ConnectedModem, OnlyARadioTypeOfTheOtherFamilyIsAMismatch) {
    // One value contradicts each family: 1 for the K85 models, 0 for the K88 ones. K88_T with type
    // 2 passes, so the rule cannot be written as "differs from the expected type".
    const struct {
        int model;
        int radioType;
        bool mismatch;
    } cases[] = {
        {K85_A, 0, false}, {K85_A, 1, true},  {K85_A, 0xFF, false}, {K85_T, 1, true},
        {K88_A, 1, false}, {K88_A, 0, true},  {K88_A, 0xFF, false}, {K88_B, 0, true},
        {K88_T, 0, true},  {K88_T, 2, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(modelFamilyMismatch(c.model, c.radioType), c.mismatch) << c.model << " type " << c.radioType;
}

TEST(ConnectedModem, ConfigurationFitsTheModelByBandAndBlockLength) {
    // A negative routingRows leaves modBus_routingTable out altogether, which is not the same as
    // an empty table. A band of -1 is stored as a value and stands for no band.
    const auto set = [](std::int64_t length, std::int64_t band, int routingRows) {
        ParameterSet read;
        read.set("lenDataConf", length);
        read.set("bandInUse", band);
        if (routingRows >= 0) {
            RoutingTable table;
            for (int row = 0; row < routingRows; ++row) table.rows.push_back({row, NodeRecord{}});
            read.set("modBus_routingTable", table);
        }
        return read;
    };
    // With new firmware a UHF model needs a band, and the length 74 passes for both families. With
    // old firmware the length decides: a UHF model needs LEN_CONF_UHF, a VHF model LEN_CONF_VHF
    // plus 11 bytes for each routing row read. LEN_CONF_VHF + 22 therefore fits with two rows;
    // with one row, 11 bytes are left over and it is refused.
    const struct {
        const char* what;
        ParameterSet read;
        int model;
        bool newFirmware;
        bool fits;
    } cases[] = {
        {"UHF, new firmware", set(74, 1, -1), K88_A, true, true},
        {"UHF, no band", set(74, -1, -1), K88_A, true, false},
        {"UHF, old firmware, VHF-sized block", set(LEN_CONF_VHF, 1, -1), K88_B, false, false},
        {"UHF, old firmware, UHF block", set(LEN_CONF_UHF, 0, -1), K88_B, false, true},
        {"VHF, old firmware, plain block", set(LEN_CONF_VHF, 0, -1), K85_A, false, true},
        {"VHF, old firmware, two routing rows", set(LEN_CONF_VHF + 22, 0, 2), K85_A, false, true},
        {"VHF, old firmware, rows missing", set(LEN_CONF_VHF + 22, 0, 1), K85_A, false, false},
        {"VHF, old firmware, UHF block", set(LEN_CONF_UHF, 0, -1), K85_A, false, false},
        {"VHF, new firmware, any length", set(74, -1, -1), K85_A, true, true},
    };
    for (const auto& c : cases) EXPECT_EQ(configurationFitsModel(c.read, c.model, c.newFirmware), c.fits) << c.what;
}

class ConfigurationReadTest : public LinkTest {
protected:
    FramedModem modem;
    void SetUp() override {
        connectNew(modem, K88_A);
        // The modem holds the model's default configuration (radiomodem mode:
        // the block, then the counter).
        const Bytes block = link.DictToString(link.GetDefaultConfiguration(K88_A)).block;
        // A fatal failure in SetUp keeps the test body from running, so no test reads a memory
        // that was never filled.
        ASSERT_FALSE(block.empty());
        // std::copy checks no bounds, so the block must fit in the modem's internal memory.
        std::copy(block.begin(), block.end(), modem.internal.begin());
    }
};

TEST_F(ConfigurationReadTest, AFailedReadIsTriedOnceMoreAfter100Ms) {
    modem.dropAnswer = {0};
    const auto read = readConfigurationWithRetry(link);
    ASSERT_TRUE(read.has_value());
    const auto steps = choreography(*line);
    // read block (unanswered), 100 ms, read block and counter.
    EXPECT_EQ(steps, (std::vector<std::string>{"cmd4", "pause 100", "cmd4 x2"})) << ::testing::PrintToString(steps);
    // The unanswered request counts too: the lost block read, its repeat and the counter read make
    // three.
    EXPECT_EQ(modem.received.size(), 3u);
}

TEST_F(ConfigurationReadTest, TwoFailedReadsGiveNothing) {
    // Without a block the counter is never asked for, and one pause with one repeat is the limit.
    modem.silent = true;
    EXPECT_FALSE(readConfigurationWithRetry(link).has_value());
    EXPECT_EQ(choreography(*line), (std::vector<std::string>{"cmd4", "pause 100", "cmd4"}));
}

// A port that went away (an adapter pulled out) answers no second read: the
// read ends at the first failed exchange, without the pause and the retry.
TEST_F(ConfigurationReadTest, APortThatWentAwayIsNotTriedAgain) {
    line->responder = [](FakeLine& l, const Bytes&) { l.hungUp = true; };
    EXPECT_FALSE(readConfigurationWithRetry(link).has_value());
    EXPECT_EQ(choreography(*line), (std::vector<std::string>{"cmd4"}));
    EXPECT_TRUE(link.PortGone());
}

// The third byte counts the stations after it, digipeaters in use plus the target, so 5, 7 and 2
// give 3. Zero fields are skipped, but a target of 0 is still sent and counted.
TEST(LinkTestFrame, DigipeatersInUseGoOutInFieldOrderBetweenHeaderAndTarget) {
    const Bytes text = {'a', 0xE8, '1'};
    const std::array<std::uint8_t, 8> digipeaters = {0, 5, 0, 7, 0, 0, 0, 0};
    EXPECT_EQ(buildLinkTestFrame(1, digipeaters, 2, text), (Bytes{1, 0x0A, 3, 5, 7, 2, 'a', 0xE8, '1', 0xFF, 0xFF}));
    const std::array<std::uint8_t, 8> none{};
    EXPECT_EQ(buildLinkTestFrame(255, none, 0, {}), (Bytes{255, 0x0A, 1, 0, 0xFF, 0xFF}));
}

}  // namespace
