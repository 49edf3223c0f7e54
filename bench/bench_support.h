// What the benchmarks share: the simulated modem as a child process, a port
// that counts the bytes going over it, and process CPU time.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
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

namespace ondaris::bench {

/// ondaris-modem-sim on a pseudo-terminal of its own; stopped on destruction.
class Simulator {
public:
    explicit Simulator(std::vector<std::string> options) {
        char pattern[] = "/tmp/ondaris-bench-sim-XXXXXX";
        if (!::mkdtemp(pattern)) return;
        directory_ = pattern;
        link_ = directory_ + "/ttySIM";
        // No --state: the memory file it would rewrite after every change would
        // put the simulator's disk writes into the times of the write commands.
        std::vector<std::string> args = {ONDARIS_SIM_PATH, "--link", link_};
        args.insert(args.end(), options.begin(), options.end());
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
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
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd pfd{out[0], POLLIN, 0};
            if (::poll(&pfd, 1, 100) <= 0) continue;
            char chunk[256];
            const ssize_t n = ::read(out[0], chunk, sizeof chunk);
            if (n <= 0) break;
            line.append(chunk, static_cast<std::size_t>(n));
        }
        ::close(out[0]);
        ready_ = line == link_ + "\n";
    }
    ~Simulator() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        std::error_code error;
        if (!directory_.empty()) std::filesystem::remove_all(directory_, error);
    }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    bool ready() const { return ready_; }
    const std::string& link() const { return link_; }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
    std::string directory_, link_;
};

/// Bytes and writes that went over a port since the last reset.
struct LineCount {
    long writes = 0;
    long bytesWritten = 0;
    long bytesRead = 0;
    void reset() { *this = LineCount{}; }
};

/// A real port that counts what goes over it.
class CountingPort final : public SerialPort {
public:
    CountingPort(std::unique_ptr<SerialPort> inner, std::shared_ptr<LineCount> count)
        : inner_(std::move(inner)), count_(std::move(count)) {}

    std::optional<std::string> open(const std::string& name, int baud, int readWaitMs) override {
        return inner_->open(name, baud, readWaitMs);
    }
    std::optional<std::string> reopen() override { return inner_->reopen(); }
    void close() override { inner_->close(); }
    bool isOpen() const override { return inner_->isOpen(); }
    std::string name() const override { return inner_->name(); }
    bool setBaudRate(int baud) override { return inner_->setBaudRate(baud); }
    int baudRate() const override { return inner_->baudRate(); }
    void setReadWait(int milliseconds) override { inner_->setReadWait(milliseconds); }
    std::optional<std::uint8_t> readByte() override {
        const auto byte = inner_->readByte();
        if (byte) ++count_->bytesRead;
        return byte;
    }
    std::vector<std::uint8_t> readAvailable() override {
        auto bytes = inner_->readAvailable();
        count_->bytesRead += static_cast<long>(bytes.size());
        return bytes;
    }
    bool write(std::span<const std::uint8_t> bytes) override {
        ++count_->writes;
        count_->bytesWritten += static_cast<long>(bytes.size());
        return inner_->write(bytes);
    }
    void discardInput() override { inner_->discardInput(); }
    void discardOutput() override { inner_->discardOutput(); }
    void sendBreak(std::chrono::milliseconds duration) override { inner_->sendBreak(duration); }

private:
    std::unique_ptr<SerialPort> inner_;
    std::shared_ptr<LineCount> count_;
};

/// CPU time (user + system) of this process so far.
inline std::chrono::microseconds processCpuTime() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto micros = [](const timeval& t) {
        return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
    };
    return std::chrono::duration_cast<std::chrono::microseconds>(micros(usage.ru_utime) + micros(usage.ru_stime));
}

}  // namespace ondaris::bench
