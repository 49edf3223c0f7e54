// Starts ondaris-modem-sim on a pseudo-terminal of its own for one test and
// stops it afterwards. Each simulator gets a fresh directory, so tests can run
// side by side.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/process_cpu_time.h"
#include "tests/support/sim_process.h"
#include "tools/modem-sim/sim_state.h"

namespace ondaris::e2e {

struct SimOptions {
    std::string model = "K88-A";
    bool oldFirmware = false;
    int baud = 115200;
    std::vector<std::string> extra;  ///< further options: --fault ..., --silent-after N, ...
    bool keepCounts = false;

    SimOptions& withModel(std::string code) { model = std::move(code); return *this; }
    SimOptions& old() { oldFirmware = true; return *this; }
    SimOptions& withBaud(int rate) { baud = rate; return *this; }
    /// The simulator keeps its link-test counts in a file (linkTestCounts()).
    SimOptions& withCounts() { keepCounts = true; return *this; }
    SimOptions& with(std::initializer_list<std::string> options) {
        extra.insert(extra.end(), options.begin(), options.end());
        return *this;
    }
};

class SimulatedModemProcess {
public:
    /// Starts the simulator and waits until it has printed its port; the
    /// failure text when it did not come up.
    std::optional<std::string> start(const SimOptions& options) {
        state_ = process_.directory() + "/state.bin";
        std::vector<std::string> args = {"--model", options.model, "--firmware", options.oldFirmware ? "old" : "new",
                                         "--baud", std::to_string(options.baud), "--state", state_};
        args.insert(args.end(), options.extra.begin(), options.extra.end());
        counts_ = process_.directory() + "/counts.txt";
        if (options.keepCounts) args.insert(args.end(), {"--counts", counts_});
        return process_.start(ONDARIS_SIM_PATH, args);
    }

    /// SIGTERM and wait; true when the simulator ended with status 0 and took its symlink away.
    bool stop() { return process_.stop(); }

    const std::string& link() const { return process_.link(); }
    pid_t pid() const { return process_.pid(); }

    /// The simulator's memory as it last wrote it.
    sim::MemoryImage memory() const {
        auto image = sim::loadState(state_);
        EXPECT_TRUE(image.has_value()) << "no state file at " << state_;
        return image.value_or(sim::MemoryImage{});
    }

    /// What the simulator last wrote with --counts: test frames heard, replies withheld by --loss.
    sim::LinkTestCounts linkTestCounts() const { return sim::loadLinkTestCounts(counts_); }

private:
    test::SimulatorProcess process_;
    std::string state_, counts_;
};

/// A test with one simulated modem; call startSim() first.
class SimTest : public ::testing::Test {
protected:
    void startSim(const SimOptions& options = {}) {
        const auto error = sim.start(options);
        ASSERT_FALSE(error.has_value()) << *error;
    }
    void TearDown() override {
        if (sim.pid() > 0) {
            EXPECT_TRUE(sim.stop()) << "the simulator did not stop cleanly";
        }
    }

    SimulatedModemProcess sim;
};

using test::processCpuTime;

}  // namespace ondaris::e2e
