// ondaris-modem-sim as a child process, for the end-to-end tests, the window
// tests and the benchmarks alike: a fresh directory with the pseudo-terminal's
// symlink in it, the start awaited until the simulator announces its port, and
// a stop that checks the simulator ended cleanly.
#pragma once

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ondaris::test {

class SimulatorProcess {
public:
    SimulatorProcess() = default;
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;
    ~SimulatorProcess() { stop(); }

    /// A directory of its own, where the symlink (and any file the caller puts
    /// there, such as a state file) lives; made by the first call.
    const std::string& directory() {
        if (directory_.empty()) {
            char pattern[] = "/tmp/ondaris-sim-XXXXXX";
            if (::mkdtemp(pattern)) directory_ = pattern;
        }
        return directory_;
    }

    /// Starts `program` with `options` and "--link DIRECTORY/ttySIM", and waits
    /// until it has printed its port; the failure text when it did not come up.
    std::optional<std::string> start(const std::string& program, const std::vector<std::string>& options) {
        if (directory().empty()) return std::string("mkdtemp failed");
        link_ = directory_ + "/ttySIM";
        std::vector<std::string> args = {program, "--link", link_};
        args.insert(args.end(), options.begin(), options.end());

        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return std::string("pipe failed");
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ < 0) return std::string("fork failed");
        if (pid_ == 0) {
            // Never outlive the program that started it, even when that crashes.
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
        if (line != link_ + "\n") return "the simulator did not announce its port, printed '" + line + "'";
        if (!std::filesystem::is_symlink(link_)) return std::string("no symlink at ") + link_;
        return std::nullopt;
    }

    /// SIGTERM and wait (SIGKILL after 3 s); true when the simulator ended with
    /// status 0 and took its symlink away. The directory goes with it.
    bool stop() {
        if (pid_ <= 0) {
            removeDirectory();
            return stoppedCleanly_;
        }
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
        removeDirectory();
        return stoppedCleanly_;
    }

    /// SIGKILL and wait: the simulator ends without a word and its side of the
    /// pseudo-terminal closes (its symlink stays, as a dead device node would).
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        stoppedCleanly_ = false;
    }

    bool running() const { return pid_ > 0; }
    const std::string& link() const { return link_; }
    pid_t pid() const { return pid_; }

private:
    void removeDirectory() {
        std::error_code error;
        if (!directory_.empty()) std::filesystem::remove_all(directory_, error);
        directory_.clear();
    }

    pid_t pid_ = -1;
    std::string directory_, link_;
    bool stoppedCleanly_ = false;
};

}  // namespace ondaris::test
