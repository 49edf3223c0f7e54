// Starts ondaris-modem-sim on a pseudo-terminal of its own for one test and
// stops it afterwards. Each simulator gets a fresh directory, so tests can run
// side by side.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
    SimulatedModemProcess() = default;
    SimulatedModemProcess(const SimulatedModemProcess&) = delete;
    SimulatedModemProcess& operator=(const SimulatedModemProcess&) = delete;
    ~SimulatedModemProcess() { stop(); }

    /// Starts the simulator and waits until it has printed its port; the
    /// failure text when it did not come up.
    std::optional<std::string> start(const SimOptions& options) {
        char pattern[] = "/tmp/ondaris-e2e-XXXXXX";
        if (!::mkdtemp(pattern)) return std::string("mkdtemp failed");
        directory_ = pattern;
        link_ = directory_ + "/ttySIM";
        state_ = directory_ + "/state.bin";

        std::vector<std::string> args = {ONDARIS_SIM_PATH, "--model", options.model, "--firmware",
                                         options.oldFirmware ? "old" : "new", "--link", link_,
                                         "--baud", std::to_string(options.baud), "--state", state_};
        args.insert(args.end(), options.extra.begin(), options.extra.end());
        counts_ = directory_ + "/counts.txt";
        if (options.keepCounts) args.insert(args.end(), {"--counts", counts_});

        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return std::string("pipe failed");
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ < 0) return std::string("fork failed");
        if (pid_ == 0) {
            // Never outlive the test program, even when it crashes.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(127);
            ::dup2(out[1], STDOUT_FILENO);
            std::vector<char*> argv;
            for (auto& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd pfd{out[0], POLLIN, 0};
            if (::poll(&pfd, 1, 100) <= 0) continue;
            char chunk[256];
            const ssize_t n = ::read(out[0], chunk, sizeof chunk);
            if (n <= 0) break;
            line.append(chunk, static_cast<std::size_t>(n));
        }
        ::close(out[0]);
        if (line != link_ + "\n") return "the simulator did not announce its port, printed '" + line + "'";
        if (!std::filesystem::is_symlink(link_)) return std::string("no symlink at ") + link_;
        return std::nullopt;
    }

    /// SIGTERM and wait; true when the simulator ended with status 0 and took its symlink away.
    bool stop() {
        if (pid_ <= 0) return stoppedCleanly_;
        ::kill(pid_, SIGTERM);
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 300 && !ended; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
                ended = true;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!ended) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
        std::error_code error;
        stoppedCleanly_ = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                          !std::filesystem::exists(std::filesystem::symlink_status(link_, error));
        std::filesystem::remove_all(directory_, error);
        return stoppedCleanly_;
    }

    const std::string& link() const { return link_; }
    pid_t pid() const { return pid_; }

    /// The simulator's memory as it last wrote it.
    sim::MemoryImage memory() const {
        auto image = sim::loadState(state_);
        EXPECT_TRUE(image.has_value()) << "no state file at " << state_;
        return image.value_or(sim::MemoryImage{});
    }

    /// What the simulator last wrote with --counts: test frames heard, replies withheld by --loss.
    struct LinkTestCounts {
        long framesHeard = -1;
        long repliesDropped = -1;
    };
    LinkTestCounts linkTestCounts() const {
        LinkTestCounts counts;
        std::ifstream in(counts_);
        for (std::string line; std::getline(in, line);) {
            const auto value = [&line](std::string_view name, long& into) {
                if (line.rfind(name, 0) == 0) into = std::stol(line.substr(name.size()));
            };
            value("link-test frames heard ", counts.framesHeard);
            value("link-test replies dropped ", counts.repliesDropped);
        }
        return counts;
    }

private:
    pid_t pid_ = -1;
    std::string directory_, link_, state_, counts_;
    bool stoppedCleanly_ = false;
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

/// CPU time (user + system) this process has used so far.
inline std::chrono::microseconds processCpuTime() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto micros = [](const timeval& t) {
        return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
    };
    return std::chrono::duration_cast<std::chrono::microseconds>(micros(usage.ru_utime) + micros(usage.ru_stime));
}

}  // namespace ondaris::e2e
