// What the benchmarks share: the simulated modem as a child process, a port
// that counts the bytes going over it, and process CPU time.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "comunication/serial_port.h"
#include "tests/support/process_cpu_time.h"
#include "tests/support/sim_process.h"

namespace ondaris::bench {

/// ondaris-modem-sim on a pseudo-terminal of its own; stopped on destruction.
/// No --state: the memory file it would rewrite after every change would put the
/// simulator's disk writes into the times of the write commands.
class Simulator {
public:
    explicit Simulator(const std::vector<std::string>& options) {
        ready_ = !process_.start(ONDARIS_SIM_PATH, options).has_value();
    }

    bool ready() const { return ready_; }
    const std::string& link() const { return process_.link(); }

private:
    test::SimulatorProcess process_;
    bool ready_ = false;
};

/// Bytes and writes that went over a port since the last reset.
struct LineCount {
    long writes = 0;
    long bytesWritten = 0;
    long bytesRead = 0;
    void reset() { *this = LineCount{}; }
};

/// A real port that counts what goes over it.
class CountingPort final : public ForwardingSerialPort {
public:
    CountingPort(std::unique_ptr<SerialPort> inner, std::shared_ptr<LineCount> count)
        : ForwardingSerialPort(std::move(inner)), count_(std::move(count)) {}

    std::optional<std::uint8_t> readByte() override {
        const auto byte = ForwardingSerialPort::readByte();
        if (byte) ++count_->bytesRead;
        return byte;
    }
    std::vector<std::uint8_t> readAvailable() override {
        auto bytes = ForwardingSerialPort::readAvailable();
        count_->bytesRead += static_cast<long>(bytes.size());
        return bytes;
    }
    bool write(std::span<const std::uint8_t> bytes) override {
        ++count_->writes;
        count_->bytesWritten += static_cast<long>(bytes.size());
        return ForwardingSerialPort::write(bytes);
    }

private:
    std::shared_ptr<LineCount> count_;
};

using test::processCpuTime;

}  // namespace ondaris::bench
