// The program's serial port: the system's backends tried in turn (on Linux
// libserialport for real ports, termios for the paths the library refuses;
// on Windows our own), and the port list with the extra paths named in
// ONDARIS_EXTRA_PORTS.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <vector>

#include "base/system_conventions.h"
#include "comunication/serial_backend.h"
#include "comunication/serial_port.h"
#include "comunication/serial_trace.h"

namespace ondaris {

namespace {

/// The port's state is held here once; the backend chosen at open works on it.
class SystemSerialPort final : public SerialPort {
public:
    ~SystemSerialPort() override { close(); }

    PortOpen open(const std::string& name, int baud, int readWaitMs) override {
        close();
        state_.name = name;
        state_.baud = baud;
        state_.readWaitMs = readWaitMs;
        return openWithABackend();
    }

    PortOpen reopen() override {
        // Held all along: set up afresh as an open would leave it. Letting the
        // port go, even for a moment, lets another program take it.
        if (backend_ && !state_.gone) {
            if (!backend_->setBaudRate(state_, state_.baud))
                return PortOpen::failure(std::string(backend_->label()) + ": cannot set " +
                                         std::to_string(state_.baud) + " baud");
            backend_->discardInput(state_);
            backend_->discardOutput(state_);
            return PortOpen::success({});
        }
        close();
        return openWithABackend();
    }

    void close() override {
        if (backend_) backend_->close(state_);
        backend_ = nullptr;
    }

    bool isOpen() const override { return backend_ && backend_->isOpen(state_); }
    bool gone() const override { return backend_ && state_.gone; }
    std::string name() const override { return state_.name; }

    bool setBaudRate(int baud) override {
        if (baud <= 0) return false;
        if (backend_ && !backend_->setBaudRate(state_, baud)) return false;
        state_.baud = baud;
        return true;
    }
    int baudRate() const override { return state_.baud; }
    void setReadWait(int milliseconds) override { state_.readWaitMs = milliseconds; }

    std::optional<std::uint8_t> readByte() override { return backend_ ? backend_->readByte(state_) : std::nullopt; }
    std::vector<std::uint8_t> readAvailable() override {
        return backend_ ? backend_->readAvailable(state_) : std::vector<std::uint8_t>{};
    }
    bool write(std::span<const std::uint8_t> bytes) override { return backend_ && backend_->write(state_, bytes); }
    void discardInput() override {
        if (backend_) backend_->discardInput(state_);
    }
    void discardOutput() override {
        if (backend_) backend_->discardOutput(state_);
    }
    void sendBreak(std::chrono::milliseconds duration) override {
        if (backend_) backend_->sendBreak(state_, duration);
    }

private:
    /// libserialport first, then termios. When both refuse, the text keeps both
    /// reasons (a real port's problem is in the first, a pseudo-terminal's in
    /// the second) and the kind is the one that tells the user most.
    PortOpen openWithABackend() {
        std::string reasons;
        std::vector<PortRefusal> kinds;
        for (const detail::SerialBackend* backend : detail::systemBackends()) {
            const detail::BackendOpen opened = backend->open(state_);
            if (opened) {
                backend_ = backend;
                return PortOpen::success({});
            }
            // Another program holds the port: that is the whole answer.
            if (opened.kind == PortRefusal::inUse) return opened;
            reasons += (reasons.empty() ? "" : "; ") + std::string(backend->label()) + ": " + opened.error;
            kinds.push_back(opened.kind);
        }
        return PortOpen::failure(std::move(reasons), mostTellingRefusal(kinds));
    }

    detail::SerialPortState state_;
    const detail::SerialBackend* backend_ = nullptr;
};

}  // namespace

std::unique_ptr<SerialPort> makeSystemSerialPort() {
    std::unique_ptr<SerialPort> port = std::make_unique<SystemSerialPort>();
    if (traceOnStandardError())
        return std::make_unique<TracingSerialPort>(std::move(port), TracingSerialPort::OnStandardError{});
    if (const std::string trace = traceFileFromEnvironment(); !trace.empty())
        return std::make_unique<TracingSerialPort>(std::move(port), trace);
    return port;
}

std::vector<std::string> SerialList() {
    std::set<std::string> names;
    for (auto& name : detail::systemPortNames()) names.insert(std::move(name));
    if (const char* extra = std::getenv("ONDARIS_EXTRA_PORTS")) {
        std::string_view rest(extra);
        while (!rest.empty()) {
            const auto cut = rest.find(kPathListSeparator);
            const std::string path(rest.substr(0, cut));
            rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
            std::error_code error;
            if (!path.empty() && std::filesystem::exists(path, error)) names.insert(path);
        }
    }
    return {names.begin(), names.end()};
}

}  // namespace ondaris
