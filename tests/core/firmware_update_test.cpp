// The firmware update from the erase to the sum check, over the fake line:
// one row for each way it can end, with the stages the caller was told of and
// the commands the modem received.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>

#include "listaModelli/listaModelli.h"
#include "rules/firmware_update.h"
#include "support/intel_hex_records.h"
#include "support/link_fixture.h"

namespace ondaris {

// Names for gtest's messages.
void PrintTo(FirmwareUpdate::Outcome outcome, std::ostream* out) {
    static const char* const names[] = {"erasePortFailed", "stoppedAfterErase", "stoppedWhileProgramming",
                                        "modemSilent",     "programmingFailed", "sumUnanswered",
                                        "verifyPortFailed", "sumsDiffer",       "verified"};
    *out << names[static_cast<int>(outcome)];
}
void PrintTo(FirmwareStage stage, std::ostream* out) {
    static const char* const names[] = {"erasing", "programming", "verifying"};
    *out << names[static_cast<int>(stage)];
}

namespace {

using fakes::FramedModem;
using test::hexRecord;
using Ended = FirmwareUpdate::Outcome;
using Stage = FirmwareStage;

constexpr int kFlashRecords = 6;
constexpr int kLines = kFlashRecords + 1;  // and the end-of-file record
/// The words 0x0201, 0x0403, ... 0x0C0B of the records below, added by hand.
constexpr std::uint16_t kImageSum = 0x2A24;
constexpr std::uint32_t kImageEnd = 0x2000 + 2 * kFlashRecords;

/// Six flash records of two bytes each from 0x2000 (lines 1-6), then the end of
/// file; `spoiled` (1-based) is replaced by a line that is no record.
std::string image(std::optional<int> spoiled) {
    std::string text;
    for (int line = 1; line <= kFlashRecords; ++line) {
        const auto low = static_cast<std::uint8_t>(2 * line - 1);
        const auto address = static_cast<std::uint16_t>(0x2000 + 2 * (line - 1));
        text += (spoiled == line ? std::string(":0G2000") : hexRecord(0, address, {low, std::uint8_t(low + 1)})) + "\r\n";
    }
    return text + test::kHexEndOfFile + "\r\n";
}

class FirmwareUpdateTest : public fakes::LinkTest {
protected:
    FramedModem modem;
    void SetUp() override { connectNew(modem, K88_A); }
};

TEST_F(FirmwareUpdateTest, EachWayTheUpdateEndsIsToldWithItsStagesAndCommands) {
    constexpr std::uint8_t E = wire::ERASE_FLASH, W = wire::WRITE_FLASH, C = wire::GET_CHECKSUM;
    const std::vector<Stage> all = {Stage::erasing, Stage::programming, Stage::verifying};
    const std::vector<Stage> toProgramming = {Stage::erasing, Stage::programming};
    struct Case {
        const char* name;
        std::optional<int> spoiledLine;
        std::set<std::size_t> unanswered;  ///< 0-based commands left unanswered; 0 is the erase
        int stopAtQuestion;                ///< the stop check says yes when asked the n-th time (0: after the erase); -1 never
        std::optional<Stage> portGoesAt;   ///< the port fails as this stage begins
        bool flashSpoiled;                 ///< one stored byte flips before the sum check
        Ended outcome;
        std::vector<Stage> stages;
        int line;
        std::vector<std::uint8_t> received;
        int linesDone;  ///< the last progress reported; -1 none
    };
    const Case cases[] = {
        {"verified", {}, {}, -1, {}, false, Ended::verified, all, 0, {E, W, W, W, W, W, W, C}, kLines},
        {"the port fails during the erase", {}, {}, -1, Stage::erasing, false, Ended::erasePortFailed, {Stage::erasing},
         0, {}, -1},
        {"stopped after the erase", {}, {}, 0, {}, false, Ended::stoppedAfterErase, {Stage::erasing}, 0, {E}, -1},
        {"stopped before line 3", {}, {}, 3, {}, false, Ended::stoppedWhileProgramming, toProgramming, 3, {E, W, W}, 2},
        {"the modem falls silent from line 2", {}, {2, 3, 4, 5, 6, 7}, -1, {}, false, Ended::modemSilent,
         toProgramming, 2, {E, W, W, W, W}, 3},
        {"line 3 is no record", 3, {}, -1, {}, false, Ended::programmingFailed, toProgramming, 3, {E, W, W}, 2},
        {"the port fails at the first record", {}, {}, -1, Stage::programming, false, Ended::programmingFailed,
         toProgramming, 1, {E}, 0},
        {"the sum check goes unanswered", {}, {7}, -1, {}, false, Ended::sumUnanswered, all, 0,
         {E, W, W, W, W, W, W, C}, kLines},
        {"the port fails during the sum check", {}, {}, -1, Stage::verifying, false, Ended::verifyPortFailed, all, 0,
         {E, W, W, W, W, W, W}, kLines},
        {"the sums differ", {}, {}, -1, {}, true, Ended::sumsDiffer, all, 0, {E, W, W, W, W, W, W, C}, kLines},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        modem.received.clear();
        modem.flash.clear();
        modem.dropAnswer = c.unanswered;
        line->failWrites = false;

        std::vector<Stage> stages;
        std::vector<std::size_t> receivedAtWait;
        int questions = 0;
        int linesDone = -1;
        FirmwareUpdateHooks hooks;
        hooks.stage = [&](Stage stage) {
            stages.push_back(stage);
            if (stage == c.portGoesAt) line->failWrites = true;
            if (stage == Stage::verifying && c.flashSpoiled) modem.flash[0x2003] ^= 0x10;
        };
        hooks.progress = [&](int done, int total) {
            EXPECT_EQ(total, kLines);
            linesDone = done;
        };
        hooks.stop = [&] { return questions++ == c.stopAtQuestion; };
        hooks.wait = [&](std::chrono::milliseconds pause) {
            EXPECT_EQ(pause, std::chrono::milliseconds(500));
            receivedAtWait.push_back(modem.received.size());
        };

        const FirmwareUpdate update = updateFirmware(link, image(c.spoiledLine), hooks);

        EXPECT_EQ(update.outcome, c.outcome);
        EXPECT_EQ(update.verified(), c.outcome == Ended::verified);
        EXPECT_EQ(stages, c.stages);
        EXPECT_EQ(update.line, c.line);
        EXPECT_EQ(modem.commandCodes(), c.received);
        EXPECT_EQ(linesDone, c.linesDone);
        // The pause comes once, after the erase and before the first record.
        const bool programmed = c.stages.size() > 1;
        EXPECT_EQ(receivedAtWait, programmed ? std::vector<std::size_t>{1} : std::vector<std::size_t>{});
        EXPECT_EQ(update.reason.empty(), c.outcome != Ended::programmingFailed) << update.reason;
        EXPECT_EQ(update.reachedVerification(), c.stages.size() == 3);
        if (update.reachedVerification()) {
            EXPECT_EQ(update.imageSum, kImageSum);
            EXPECT_EQ(update.endAddress, kImageEnd);
        }
        const auto heldSum = modem.flashSum(wire::kFlashApplicationStart, kImageEnd);
        switch (c.outcome) {
        case Ended::verified: EXPECT_EQ(update.modemSum, std::optional<std::uint32_t>(kImageSum)); break;
        case Ended::sumsDiffer:
            EXPECT_NE(heldSum, kImageSum);
            EXPECT_EQ(update.modemSum, std::optional<std::uint32_t>(heldSum));
            break;
        default: EXPECT_EQ(update.modemSum, std::nullopt);
        }
    }
}

// A caller that lends nothing still gets the whole update.
TEST_F(FirmwareUpdateTest, WithoutHooksTheUpdateRunsToItsEnd) {
    const FirmwareUpdate update = updateFirmware(link, image({}));
    EXPECT_EQ(update.outcome, Ended::verified);
    EXPECT_EQ(modem.flashSum(wire::kFlashApplicationStart, kImageEnd), kImageSum);
}

}  // namespace
}  // namespace ondaris
