// POSIX termios port: the way in for paths libserialport refuses, chiefly
// pseudo-terminals (the simulated modem, socat, tty0tty) and symlinks to them.
#pragma once

#include "comunication/serial_port.h"

namespace ondaris::detail {

/// Standard POSIX rate constant for a rate in baud; 0 when the rate has none.
unsigned int termiosSpeedFor(int baud);
/// Rate in baud of a termios rate constant; 0 when unknown.
int baudForTermiosSpeed(unsigned int speed);

class TermiosSerialPort final : public SerialPort {
public:
    TermiosSerialPort() = default;
    ~TermiosSerialPort() override;
    TermiosSerialPort(const TermiosSerialPort&) = delete;
    TermiosSerialPort& operator=(const TermiosSerialPort&) = delete;

    std::optional<std::string> open(const std::string& name, int baud, int readWaitMs) override;
    std::optional<std::string> reopen() override;
    void close() override;
    bool isOpen() const override { return fd_ >= 0; }
    std::string name() const override { return name_; }

    bool setBaudRate(int baud) override;
    int baudRate() const override { return baud_; }
    void setReadWait(int milliseconds) override { readWaitMs_ = milliseconds; }

    std::optional<std::uint8_t> readByte() override;
    std::vector<std::uint8_t> readAvailable() override;
    bool write(std::span<const std::uint8_t> bytes) override;
    void discardInput() override;
    void discardOutput() override;
    void sendBreak(std::chrono::milliseconds duration) override;

private:
    /// Raw 8N1 without flow control at baud_; the platform's error text on failure.
    std::optional<std::string> applyLineSettings();
    /// Moves whatever the driver holds into buffer_ without waiting; false on a port error.
    bool fillBuffer();

    int fd_ = -1;
    std::string name_;
    int baud_ = 0;
    int readWaitMs_ = 1;
    // Bytes taken from the driver but not yet handed out, so a reply is
    // fetched with a few system calls instead of two per byte.
    std::vector<std::uint8_t> buffer_;
    std::size_t bufferPos_ = 0;
};

}  // namespace ondaris::detail
