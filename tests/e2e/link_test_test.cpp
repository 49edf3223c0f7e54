// Link-test exchanges of both firmware generations.
#include <algorithm>
#include <cstdlib>
#include <set>
#include <thread>

#include "comunication/protocol.h"
#include "device_link_helpers.h"
#include "tests/support/link_test_frames.h"

namespace ondaris::e2e {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

Bytes testFrame(std::uint8_t systemCode, const Bytes& digipeaters, std::uint8_t target, const std::string& text) {
    return test::expectedTestFrame(systemCode, digipeaters, target, text);
}

int signed16(const Bytes& reply, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(reply[at] | (reply[at + 1] << 8)));
}

/// Sends numbered frames and checks each reply: end marker, signal strengths
/// in sixteenths of a dBm at bytes 1-2 and 5-6, and the text sent back.
void expectAnsweredFrames(commands& link, std::uint8_t systemCode, int remote16, int local16) {
    for (int n = 1; n <= 3; ++n) {
        const std::string text = "This is the transmitted string n " + std::to_string(n);
        const Bytes digipeaters = n == 3 ? Bytes{3, 4} : Bytes{};
        const auto reply = link.SendLinkTestData(testFrame(systemCode, digipeaters, 2, text));
        ASSERT_TRUE(reply.has_value()) << "frame " << n;
        ASSERT_GE(reply->size(), 9u);
        EXPECT_EQ(reply->back(), 0xFF);
        EXPECT_EQ((*reply)[reply->size() - 2], 0xFF);
        EXPECT_EQ(signed16(*reply, 1), remote16);
        EXPECT_EQ(signed16(*reply, 5), local16);
        EXPECT_EQ(std::string(reply->begin() + 7, reply->end() - 2), text);
    }
}

class LinkTestTest : public SimTest {
protected:
    commands link;
};

TEST_F(LinkTestTest, NewFirmwareAnswersAfterResetAndRequestAtTheDataPortRate) {
    startSim(SimOptions{}.with({"--rssi", "-70.5,-55.25"}));
    ASSERT_NE(connectQuickly(link, sim.link(), "K88-A").version(), nullptr);
    const auto configuration = link.GetConfiguration();
    ASSERT_TRUE(configuration.has_value());
    const int dteRate = wire::kDteRates.at(static_cast<std::size_t>(configuration->intOr("baudDte", 3)));
    const auto systemCode = static_cast<std::uint8_t>(configuration->intOr("systemCode", 1));

    link.ResetDevice();
    std::this_thread::sleep_for(1s);
    // At the data-port rate but before the request, the modem relays nothing.
    ASSERT_TRUE(link.SetSerialBaudRate(dteRate));
    EXPECT_FALSE(link.SendLinkTestData(testFrame(systemCode, {}, 2, "too early")).has_value());

    ASSERT_TRUE(link.SetLinkTestMode(dteRate));
    EXPECT_EQ(link.GetBaudRate(), dteRate);
    // The window's first tick comes one interval (at least 500 ms) later; a
    // frame sent at once would discard the request still on its way out.
    std::this_thread::sleep_for(500ms);
    expectAnsweredFrames(link, systemCode, -1128, -884);

    // A frame for another network finds nobody: no reply within 1 s.
    const auto start = SteadyClock::now();
    EXPECT_FALSE(link.SendLinkTestData(testFrame(static_cast<std::uint8_t>(systemCode + 1), {}, 2, "x")).has_value());
    EXPECT_GE(SteadyClock::now() - start, 1000ms);

    // Closing puts the configured rate back; the modem answers framed commands again.
    link.CloseConnection();
    EXPECT_EQ(link.GetBaudRate(), 115200);
    EXPECT_NE(connectQuickly(link, sim.link(), "K88-A").version(), nullptr);
}

TEST_F(LinkTestTest, OldFirmwareEntersLinkTestModeWithLinkAndAnswersAt9600) {
    startSim(SimOptions{}.withModel("K88-A").old());
    ASSERT_TRUE(link.OpenConnectionOldNew(sim.link(), 115200, 1, K88_A, false).oldFirmware());
    const auto configuration = link.GetConfiguration();
    ASSERT_TRUE(configuration.has_value());
    const auto systemCode = static_cast<std::uint8_t>(configuration->intOr("systemCode", 1));

    ASSERT_TRUE(link.SetLinkTestMode(19200));  // the rate is not used on old firmware
    EXPECT_EQ(link.GetBaudRate(), wire::kOldLinkTestBaud);
    expectAnsweredFrames(link, systemCode, -77 * 16 - 4, -60 * 16);
}

TEST_F(LinkTestTest, OldRtuModemPutIntoLinkTestByHandAnswersAt9600) {
    startSim(SimOptions{}.withModel("K85-T").old());
    ASSERT_TRUE(link.OpenConnectionNewOld(sim.link(), 115200, 1, K85_T, false).oldFirmware());
    ASSERT_TRUE(link.SetSerialBaudRate(wire::kOldLinkTestBaud));
    expectAnsweredFrames(link, sim.memory().internalEeprom[6], -77 * 16 - 4, -60 * 16);
}

/// What one run of frames against a simulator with a moving signal saw.
struct WalkRun {
    std::vector<bool> answered;
    std::vector<std::pair<int, int>> rssi16;  ///< remote, local of each answered frame
    std::vector<SteadyClock::duration> roundTrips;
    sim::LinkTestCounts counts;
};

WalkRun runFramesAgainstAMovingSignal(int frames) {
    SimulatedModemProcess sim;
    const auto error = sim.start(SimOptions{}.withCounts().with(
        {"--rssi-walk", "11", "--loss", "30", "--seed", "4", "--latency", "150,50", "--rssi", "-70,-55"}));
    EXPECT_FALSE(error.has_value()) << *error;
    WalkRun run;
    commands link;
    if (error || connectQuickly(link, sim.link(), "K88-A").version() == nullptr) return run;
    const auto configuration = link.GetConfiguration();
    if (!configuration) return run;
    const int dteRate = wire::kDteRates.at(static_cast<std::size_t>(configuration->intOr("baudDte", 3)));
    const auto systemCode = static_cast<std::uint8_t>(configuration->intOr("systemCode", 1));
    link.ResetDevice();
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(link.SetLinkTestMode(dteRate));
    std::this_thread::sleep_for(500ms);
    for (int n = 1; n <= frames; ++n) {
        const auto start = SteadyClock::now();
        const auto reply = link.SendLinkTestData(testFrame(systemCode, {}, 2, "n " + std::to_string(n)));
        run.answered.push_back(reply.has_value());
        if (!reply) continue;
        run.roundTrips.push_back(SteadyClock::now() - start);
        run.rssi16.emplace_back(signed16(*reply, 1), signed16(*reply, 5));
    }
    link.CloseConnection();
    run.counts = sim.linkTestCounts();
    EXPECT_TRUE(sim.stop());
    return run;
}

// A moving signal, seeded loss and latency: the replies that go missing are
// the ones the simulator says it withheld, the signal wanders within its
// bounds, and the same seeds give the same test again.
TEST(LinkTestSimulator, SeededLossWalkAndLatencyAreRepeatable) {
    constexpr int kFrames = 12;
    const WalkRun first = runFramesAgainstAMovingSignal(kFrames);
    ASSERT_EQ(first.answered.size(), static_cast<std::size_t>(kFrames));
    const long lost = std::count(first.answered.begin(), first.answered.end(), false);
    EXPECT_EQ(first.counts.framesHeard, kFrames);
    EXPECT_EQ(first.counts.repliesDropped, lost);
    EXPECT_GT(lost, 0);
    EXPECT_LT(lost, kFrames);

    std::set<std::pair<int, int>> distinct;
    for (const auto& [remote, local] : first.rssi16) {
        // Within 6 dBm (96 sixteenths) of the levels -70 and -55 dBm.
        EXPECT_LE(std::abs(remote + 70 * 16), 96);
        EXPECT_LE(std::abs(local + 55 * 16), 96);
        distinct.insert({remote, local});
    }
    EXPECT_GT(distinct.size(), 1u) << "the signal did not move";
    // The line and the latency of at least 100 ms (150 give or take 50).
    for (const auto& roundTrip : first.roundTrips) EXPECT_GE(roundTrip, 100ms);

    const WalkRun second = runFramesAgainstAMovingSignal(kFrames);
    EXPECT_EQ(second.answered, first.answered);
    EXPECT_EQ(second.rssi16, first.rssi16);
    EXPECT_EQ(second.counts.repliesDropped, first.counts.repliesDropped);
}

}  // namespace
}  // namespace ondaris::e2e
