// Wall time of each modem operation against the simulated modem, next to its
// floor: the pauses the protocol prescribes (10 ms before every framed
// command) plus the bytes that went over the line at its rate (ten bits a
// byte), plus, for test frames, the 60 ms the modem spends on air per hop. The
// simulator answers exactly at that pace, so what is left above the floor is
// the device link's own time (and the machine's: it runs on a shared host).
//
// Old firmware has no framed exchange: its floor is the pauses the protocol
// prescribes (50 ms and 100 ms around a configuration read's ACK, 500 ms for a
// write's answer), plus, for a reply longer than the 100 ms hold at 19200
// baud (over 10 routing rows), the line time of the bytes beyond them.
//
// Write with proof: a configuration write followed by its read-back and
// compare, against the write alone, and a compare before writing (a read and
// a compare) against the read alone, in both firmware generations; the floor
// of each is the sum of the floors of its exchanges.
//
// Counters per benchmark: median_ms and best_ms per operation, floor_ms,
// ratio (median / floor), best_ratio, cpu_percent (this process, during the
// operation).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <thread>

#include "bench/bench_support.h"
#include "comunication/commands.h"
#include "rules/connected_modem.h"
#include "comunication/protocol.h"
#include "rules/configuration_comparison.h"
#include "rules/write_proof.h"
#include "listaModelli/listaModelli.h"
#include "tests/support/intel_hex_records.h"
#include "tests/support/link_test_frames.h"

namespace {

using namespace ondaris;
using ondaris::test::hexRecord;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr int kBaud = 115200;
constexpr double kCommandPauseMs = 10.0;
constexpr double kAirTimePerHopMs = 60.0;

double lineMs(long bytes, int baud) { return static_cast<double>(bytes) * 10.0 * 1000.0 / baud; }

/// Floor of framed exchanges: the pause before each command and the bytes both ways.
double framedFloorMs(const bench::LineCount& count) {
    return static_cast<double>(count.writes) * kCommandPauseMs + lineMs(count.bytesWritten + count.bytesRead, kBaud);
}

/// A K88-A on the simulator (new firmware unless asked), connected. The link's
/// pauses go through a clock that adds them up, for the old firmware's floor.
struct ConnectedModem {
    explicit ConnectedModem(std::vector<std::string> extra = {}, bool oldFirmware = false)
        : simulator([&] {
              std::vector<std::string> options = {"--model", "K88-A", "--firmware", oldFirmware ? "old" : "new",
                                                  "--baud", std::to_string(kBaud)};
              options.insert(options.end(), extra.begin(), extra.end());
              return options;
          }()),
          link(
              [count = count] {
                  return std::unique_ptr<SerialPort>(new bench::CountingPort(makeSystemSerialPort(), count));
              },
              Clock{[] { return SteadyClock::now(); },
                    [paused = pausedMs](std::chrono::milliseconds pause) {
                        *paused += static_cast<double>(pause.count());
                        std::this_thread::sleep_for(pause);
                    }}) {
        const SearchOutcome outcome = simulator.ready() ? link.OpenConnectionNewOld(simulator.link(), kBaud, 1, K88_A, false)
                                                        : SearchOutcome{};
        connected = oldFirmware ? outcome.oldFirmware() : outcome.version() != nullptr;
    }

    std::shared_ptr<bench::LineCount> count = std::make_shared<bench::LineCount>();
    std::shared_ptr<double> pausedMs = std::make_shared<double>(0);
    bench::Simulator simulator;
    commands link;
    bool connected = false;
};

/// Times of the iterations of one benchmark and the floor of each.
struct Samples {
    std::vector<double> wallMs, floorMs;
    std::chrono::microseconds cpu{0}, wall{0};

    void report(benchmark::State& state) const {
        if (wallMs.empty()) return;
        auto sorted = wallMs;
        std::sort(sorted.begin(), sorted.end());
        auto floors = floorMs;
        std::sort(floors.begin(), floors.end());
        const double median = sorted[sorted.size() / 2];
        const double floor = floors[floors.size() / 2];
        state.counters["median_ms"] = median;
        state.counters["best_ms"] = sorted.front();
        state.counters["floor_ms"] = floor;
        state.counters["ratio"] = median / floor;
        state.counters["best_ratio"] = sorted.front() / floor;
        state.counters["cpu_percent"] =
            wall.count() > 0 ? 100.0 * static_cast<double>(cpu.count()) / static_cast<double>(wall.count()) : 0.0;
    }
};

/// Runs `operation` once per iteration and times it; floor() gives the
/// iteration's floor from the bytes counted. prepare() runs untimed before.
template <typename Operation, typename Floor, typename Prepare>
void timeIterations(benchmark::State& state, ConnectedModem& modem, Operation operation, Floor floor,
                    Prepare prepare) {
    if (!modem.connected) {
        state.SkipWithError("no simulated modem");
        return;
    }
    Samples samples;
    for (auto _ : state) {
        prepare();
        modem.count->reset();
        *modem.pausedMs = 0;
        const auto cpuBefore = bench::processCpuTime();
        const auto start = SteadyClock::now();
        const bool ok = operation();
        const auto elapsed = SteadyClock::now() - start;
        samples.cpu += bench::processCpuTime() - cpuBefore;
        samples.wall += std::chrono::duration_cast<std::chrono::microseconds>(elapsed);
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        if (!ok) {
            state.SkipWithError("the operation failed");
            return;
        }
        samples.wallMs.push_back(std::chrono::duration<double, std::milli>(elapsed).count());
        samples.floorMs.push_back(floor(*modem.count));
    }
    samples.report(state);
}

template <typename Operation>
void timeFramed(benchmark::State& state, ConnectedModem& modem, Operation operation) {
    timeIterations(state, modem, operation, framedFloorMs, [] {});
}

void BM_ReadConfiguration(benchmark::State& state) {
    ConnectedModem modem;
    timeFramed(state, modem, [&] { return modem.link.GetConfiguration().has_value(); });
}

void BM_ReadConfigurationModBus16(benchmark::State& state) {
    ConnectedModem modem({"--modbus-nodes", "16"});
    timeFramed(state, modem, [&] {
        const auto read = modem.link.GetConfiguration();
        return read && read->find("modBus_routingTable")->isRoutingTable() &&
               read->find("modBus_routingTable")->routingTable().size() == 16;
    });
}

void BM_WriteConfigurationModBus16(benchmark::State& state) {
    ConnectedModem modem({"--modbus-nodes", "16"});
    const auto read = modem.connected ? modem.link.GetConfiguration() : std::nullopt;
    if (!read) {
        state.SkipWithError("cannot read the configuration to write back");
        return;
    }
    timeFramed(state, modem, [&] { return modem.link.SetConfiguration(*read); });
}

/// The floor of an operation's exchanges in either generation.
template <typename Operation>
void timeEither(benchmark::State& state, ConnectedModem& modem, bool oldFirmware, Operation operation) {
    if (!oldFirmware) return timeFramed(state, modem, operation);
    timeIterations(
        state, modem, operation,
        [&](const bench::LineCount& count) {
            // A configuration read writes three times (request, two ACKs) and
            // holds 100 ms for its reply; what that cannot carry at 19200 baud
            // adds to the floor. A write alone reads only its one-byte answer.
            const long reads = count.writes / 3;
            if (reads == 0) return *modem.pausedMs;
            const double restMs = lineMs(count.bytesRead, wire::kOldProtocolBaud);
            return *modem.pausedMs + std::max(0.0, restMs - 100.0 * static_cast<double>(reads));
        },
        [] {});
}

/// A configuration to write: the modem's own, with the radio address changed
/// so that every write stores something new. Nothing when it cannot be read.
std::optional<ParameterSet> configurationToWrite(ConnectedModem& modem) {
    auto read = modem.connected ? readConfigurationWithRetry(modem.link) : std::nullopt;
    if (read) read->set("deviceAddress", std::int64_t{42});
    return read;
}

/// Writing a configuration alone, or with its read-back and compare; ModBus
/// with `nodes` routing rows, or not ModBus when 0.
void BM_Write(benchmark::State& state, bool oldFirmware, int nodes, bool verify) {
    ConnectedModem modem(nodes > 0 ? std::vector<std::string>{"--modbus-nodes", std::to_string(nodes)}
                                   : std::vector<std::string>{},
                         oldFirmware);
    const auto set = configurationToWrite(modem);
    if (!set) {
        state.SkipWithError("cannot read the configuration to write back");
        return;
    }
    const Value* table = set->find("modBus_routingTable");
    const std::size_t rows = table && table->isRoutingTable() ? table->routingTable().size() : 0;
    if (rows != static_cast<std::size_t>(nodes)) {
        state.SkipWithError("the configuration read holds another number of routing rows");
        return;
    }
    timeEither(state, modem, oldFirmware, [&] {
        if (!verify) return modem.link.SetConfiguration(*set);
        return writeAndProve(modem.link, *set, K88_A).outcome == WriteProof::Outcome::verified;
    });
}

/// Reading the configuration alone (with the read's one retry, as the window
/// reads), or as the compare before writing does: the read and the compare
/// with the set about to be written.
void BM_Read(benchmark::State& state, bool oldFirmware, bool compare) {
    ConnectedModem modem({}, oldFirmware);
    const auto set = configurationToWrite(modem);
    if (!set) {
        state.SkipWithError("cannot read the configuration");
        return;
    }
    const CodecContext context{K88_A, oldFirmware};
    timeEither(state, modem, oldFirmware, [&] {
        const auto read = readConfigurationWithRetry(modem.link);
        if (!read) return false;
        // The set differs in the radio address: the compare must say so.
        return !compare || compareConfigurations(*set, *read, context).differingKeys ==
                               std::vector<std::string>{"deviceAddress"};
    });
}

void BM_CounterRead(benchmark::State& state) {
    ConnectedModem modem;
    timeFramed(state, modem, [&] { return modem.link.GetCounterValue().ok(); });
}

void BM_CounterWrite(benchmark::State& state) {
    ConnectedModem modem;
    std::uint32_t value = 1000;
    timeFramed(state, modem, [&] { return modem.link.SetCounterValue(value++); });
}

/// 32 KiB of application from 0x2000 in 32-byte records, and the version bytes.
std::string image32KiB() {
    std::string hex;
    std::uint32_t seed = 12345;
    for (std::uint32_t address = wire::kFlashApplicationStart; address < wire::kFlashApplicationStart + 32768;
         address += 32) {
        Bytes data(32);
        for (auto& byte : data) {
            seed = seed * 1103515245u + 12345u;
            byte = static_cast<std::uint8_t>(seed >> 16);
        }
        hex += hexRecord(0, static_cast<std::uint16_t>(address), data) + "\n";
    }
    hex += hexRecord(4, 0, Bytes{0x00, 0x20}) + "\n";
    hex += hexRecord(0, 0, Bytes{1, 2, 3}) + "\n";
    hex += test::kHexEndOfFile + "\n";
    return hex;
}

void BM_Programming32KiB(benchmark::State& state) {
    ConnectedModem modem;
    const std::string hex = image32KiB();
    const auto expected = commands::expectedImageChecksum(hex);
    timeIterations(
        state, modem,
        [&] {
            const auto result = modem.link.ProgramDeviceFromText(hex);
            return result.ok && result.imageSum == expected.imageSum;
        },
        framedFloorMs, [&] { modem.link.EraseDevice(wire::kFlashApplicationStart); });
    // The image must really be there: the modem's sum over it.
    if (modem.connected) {
        const auto sum = commands::checksumFromReply(
            modem.link.VerifyDevice(wire::kFlashApplicationStart, expected.endAddress));
        if (!sum || *sum != expected.imageSum) state.SkipWithError("the programmed image does not verify");
    }
}

void BM_Verification32KiB(benchmark::State& state) {
    ConnectedModem modem;
    timeFramed(state, modem, [&] {
        return commands::checksumFromReply(modem.link.VerifyDevice(wire::kFlashApplicationStart,
                                                                   wire::kFlashApplicationStart + 32768))
            .has_value();
    });
}

/// 100 test frames back to back, as the link test sends them without the
/// window's interval between ticks.
void BM_LinkTest100Ticks(benchmark::State& state) {
    constexpr int kTicks = 100;
    ConnectedModem modem;
    const auto configuration = modem.connected ? modem.link.GetConfiguration() : std::nullopt;
    if (!configuration) {
        state.SkipWithError("cannot read the configuration");
        return;
    }
    const auto systemCode = static_cast<std::uint8_t>(configuration->intOr("systemCode", 1));
    const int dteRate = wire::kDteRates[static_cast<std::size_t>(std::clamp<std::int64_t>(configuration->intOr("baudDte", 3), 0, 6))];
    // As the window starts a test on new firmware: reset, 1 s, request, first tick an interval later.
    modem.link.ResetDevice();
    std::this_thread::sleep_for(1s);
    modem.link.SetLinkTestMode(dteRate);
    std::this_thread::sleep_for(500ms);
    int number = 0;
    timeIterations(
        state, modem,
        [&] {
            for (int tick = 0; tick < kTicks; ++tick)
                if (!modem.link.SendLinkTestData(test::numberedTestFrame(systemCode, ++number))) return false;
            return true;
        },
        [&](const bench::LineCount& count) {
            return kTicks * kAirTimePerHopMs + lineMs(count.bytesWritten + count.bytesRead, dteRate);
        },
        [] {});
    state.counters["dte_baud"] = dteRate;
}

BENCHMARK(BM_ReadConfiguration)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadConfigurationModBus16)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteConfigurationModBus16)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, new_plain_write, false, 0, false)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, new_plain_write_verify, false, 0, true)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, new_modbus16_write, false, 16, false)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, new_modbus16_write_verify, false, 16, true)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, old_plain_write, true, 0, false)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, old_plain_write_verify, true, 0, true)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, old_modbus16_write, true, 16, false)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, old_modbus16_write_verify, true, 16, true)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, new_read, false, false)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, new_compare_before_write, false, true)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, old_read, true, false)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, old_compare_before_write, true, true)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CounterRead)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CounterWrite)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Programming32KiB)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Verification32KiB)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkTest100Ticks)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
