// Helpers of the firmware-page and link-test-page tests: a real serial port
// that notes every write, can refuse chosen writes as a failing port does, and
// can run a hook right after a write (to act "while the modem is busy").
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "comunication/commands.h"
#include "comunication/protocol.h"

namespace ondaris::testing {

struct ScriptedLine {
    /// Every write the program made, refused ones included.
    std::vector<std::vector<std::uint8_t>> writes;
    /// A write for which this answers true is refused (the port fails).
    std::function<bool(std::span<const std::uint8_t>)> refuse;
    /// Runs after every write that went out.
    std::function<void(std::span<const std::uint8_t>)> afterWrite;

    /// Whether a framed command with this code was written.
    bool sentCommand(std::uint8_t code) const {
        for (const auto& bytes : writes)
            if (bytes.size() >= 2 && bytes[0] == wire::STX && bytes[1] == code) return true;
        return false;
    }
    /// Whether these bytes were written as one write.
    bool wrote(const std::vector<std::uint8_t>& bytes) const {
        for (const auto& w : writes)
            if (w == bytes) return true;
        return false;
    }
};

/// Refuses framed commands with this code.
inline std::function<bool(std::span<const std::uint8_t>)> refuseCommand(std::uint8_t code) {
    return [code](std::span<const std::uint8_t> bytes) {
        return bytes.size() >= 2 && bytes[0] == wire::STX && bytes[1] == code;
    };
}

class ScriptedPort final : public ForwardingSerialPort {
public:
    ScriptedPort(std::unique_ptr<SerialPort> inner, std::shared_ptr<ScriptedLine> line)
        : ForwardingSerialPort(std::move(inner)), line_(std::move(line)) {}

    bool write(std::span<const std::uint8_t> bytes) override {
        line_->writes.emplace_back(bytes.begin(), bytes.end());
        if (line_->refuse && line_->refuse(bytes)) return false;
        const bool written = ForwardingSerialPort::write(bytes);
        if (line_->afterWrite) line_->afterWrite(bytes);
        return written;
    }

private:
    std::shared_ptr<ScriptedLine> line_;
};

/// A port factory for `commands` whose ports are ScriptedPorts over real ports.
inline PortFactory scriptedPortFactory(std::shared_ptr<ScriptedLine> line) {
    return [line]() -> std::unique_ptr<SerialPort> {
        return std::make_unique<ScriptedPort>(makeSystemSerialPort(), line);
    };
}

}  // namespace ondaris::testing
