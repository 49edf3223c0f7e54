// Timing of the device link over the simulated modem, which paces its answers
// as a real line at the rate in use would.
#include <algorithm>
#include <iostream>

#include "comunication/protocol.h"
#include "device_link_helpers.h"

namespace ondaris::e2e {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

class PerformanceTest : public SimTest {
protected:
    void connect() {
        startSim();
        ASSERT_NE(connectQuickly(link, sim.link(), "K88-A").version(), nullptr);
    }
    commands link;
};

TEST_F(PerformanceTest, ConfigurationReadAt115200StaysCloseToItsFloor) {
    connect();
    // Two exchanges: a 12-byte command and a 12 + 74-byte response for the
    // block, a 12-byte command and a 12 + 4-byte response for the counter;
    // ten bits a byte; and the 10 ms pause before each command.
    const double wireBytes = 12 + (12 + 74) + 12 + (12 + 4);
    const Milliseconds floor = 2 * 10ms + Milliseconds(wireBytes * 10 * 1000 / 115200);

    std::vector<Milliseconds> times;
    for (int i = 0; i < 7; ++i) {
        const auto start = SteadyClock::now();
        ASSERT_TRUE(link.GetConfiguration().has_value());
        times.push_back(SteadyClock::now() - start);
    }
    std::sort(times.begin(), times.end());
    const Milliseconds median = times[times.size() / 2];
    std::cout << "[ measure  ] non-ModBus configuration read at 115200: median " << median.count() << " ms, best "
              << times.front().count() << " ms, floor " << floor.count() << " ms\n";
    RecordProperty("configuration_read_ms", std::to_string(median.count()));
    RecordProperty("configuration_read_floor_ms", std::to_string(floor.count()));
    EXPECT_GE(times.front(), floor);
    // A few milliseconds over the floor per exchange, with room for a busy machine.
    EXPECT_LT(median, floor + 40ms);
}

TEST_F(PerformanceTest, HundredExchangesUseLittleCpu) {
    connect();
    const auto cpuBefore = processCpuTime();
    const auto start = SteadyClock::now();
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(link.SendCommand(wire::READ_INT_EEPROM, std::int64_t{0}, std::int64_t{74}).ok());
    const auto wall = std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - start);
    const auto cpu = processCpuTime() - cpuBefore;
    const double share = 100.0 * static_cast<double>(cpu.count()) / static_cast<double>(wall.count());
    std::cout << "[ measure  ] 100 exchanges: wall " << wall.count() / 1000.0 << " ms, CPU " << cpu.count() / 1000.0
              << " ms (" << share << "%)\n";
    RecordProperty("cpu_share_percent", std::to_string(share));
    EXPECT_LT(share, 20.0);
}

}  // namespace
}  // namespace ondaris::e2e
