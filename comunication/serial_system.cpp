// The program's serial port: libserialport for real ports, termios for the
// paths the library refuses (pseudo-terminals and symlinks to them), and the
// port list with the extra paths named in ONDARIS_EXTRA_PORTS.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "comunication/serial_libserialport.h"
#include "comunication/serial_port.h"
#include "comunication/serial_termios.h"

namespace ondaris {

namespace {

class SystemSerialPort final : public SerialPort {
public:
    std::optional<std::string> open(const std::string& name, int baud, int readWaitMs) override {
        close();
        name_ = name;
        baud_ = baud;
        readWaitMs_ = readWaitMs;
        if (!libserialport_.open(name, baud, readWaitMs)) {
            active_ = &libserialport_;
            return std::nullopt;
        }
        if (auto error = termios_.open(name, baud, readWaitMs)) return error;
        active_ = &termios_;
        return std::nullopt;
    }

    std::optional<std::string> reopen() override {
        const std::string name = name_;
        return open(name, baud_, readWaitMs_);
    }

    void close() override {
        if (active_) active_->close();
        active_ = nullptr;
    }

    bool isOpen() const override { return active_ && active_->isOpen(); }
    std::string name() const override { return name_; }

    bool setBaudRate(int baud) override {
        if (baud <= 0) return false;
        if (active_ && !active_->setBaudRate(baud)) return false;
        baud_ = baud;
        return true;
    }
    int baudRate() const override { return baud_; }

    void setReadWait(int milliseconds) override {
        readWaitMs_ = milliseconds;
        if (active_) active_->setReadWait(milliseconds);
    }

    std::optional<std::uint8_t> readByte() override { return active_ ? active_->readByte() : std::nullopt; }
    std::vector<std::uint8_t> readAvailable() override {
        return active_ ? active_->readAvailable() : std::vector<std::uint8_t>{};
    }
    bool write(std::span<const std::uint8_t> bytes) override { return active_ && active_->write(bytes); }
    void discardInput() override {
        if (active_) active_->discardInput();
    }
    void discardOutput() override {
        if (active_) active_->discardOutput();
    }
    void sendBreak(std::chrono::milliseconds duration) override {
        if (active_) active_->sendBreak(duration);
    }

private:
    detail::LibserialportSerialPort libserialport_;
    detail::TermiosSerialPort termios_;
    SerialPort* active_ = nullptr;
    std::string name_;
    int baud_ = 0;
    int readWaitMs_ = 1;
};

#ifdef _WIN32
constexpr char kPathListSeparator = ';';
#else
constexpr char kPathListSeparator = ':';
#endif

}  // namespace

std::unique_ptr<SerialPort> makeSystemSerialPort() { return std::make_unique<SystemSerialPort>(); }

std::vector<std::string> SerialList() {
    std::set<std::string> names;
    for (auto& name : detail::libserialportPortNames()) names.insert(std::move(name));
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
