// The serial port as the device link sees it: a small table of operations
// behind which the platform stays hidden (real ports, pseudo-terminals, and a
// scripted fake in the unit tests).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ondaris {

class SerialPort {
public:
    virtual ~SerialPort() = default;

    /// Opens `name` at `baud`, 8N1, no flow control, with `readWaitMs` as the
    /// wait of a single read. Gives the platform's error text when refused.
    virtual std::optional<std::string> open(const std::string& name, int baud, int readWaitMs) = 0;
    /// Opens again with the name, rate and wait in force.
    virtual std::optional<std::string> reopen() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual std::string name() const = 0;

    /// Changes the rate; applied at once when open, at the next open otherwise.
    virtual bool setBaudRate(int baud) = 0;
    virtual int baudRate() const = 0;
    virtual void setReadWait(int milliseconds) = 0;

    /// One byte, waiting at most the read wait; nothing on time-out or error.
    virtual std::optional<std::uint8_t> readByte() = 0;
    /// Every byte that has arrived, without waiting.
    virtual std::vector<std::uint8_t> readAvailable() = 0;
    /// Writes all bytes; false when the port failed.
    virtual bool write(std::span<const std::uint8_t> bytes) = 0;
    virtual void discardInput() = 0;
    virtual void discardOutput() = 0;
    /// Holds the line in the break condition for the given time.
    virtual void sendBreak(std::chrono::milliseconds duration) = 0;
};

/// A port that tries libserialport first and falls back to termios for paths
/// libserialport refuses (pseudo-terminals, symlinks to them).
std::unique_ptr<SerialPort> makeSystemSerialPort();

/// Names of the serial ports present, plus the existing paths listed in
/// ONDARIS_EXTRA_PORTS, sorted as text (`SerialList`).
std::vector<std::string> SerialList();

}  // namespace ondaris
