// libserialport port: real serial ports (on-board UARTs, USB adapters) on every
// platform the library knows.
#pragma once

#include "comunication/serial_port.h"

struct sp_port;

namespace ondaris::detail {

class LibserialportSerialPort final : public SerialPort {
public:
    LibserialportSerialPort() = default;
    ~LibserialportSerialPort() override;
    LibserialportSerialPort(const LibserialportSerialPort&) = delete;
    LibserialportSerialPort& operator=(const LibserialportSerialPort&) = delete;

    std::optional<std::string> open(const std::string& name, int baud, int readWaitMs) override;
    std::optional<std::string> reopen() override;
    void close() override;
    bool isOpen() const override { return port_ != nullptr; }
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
    sp_port* port_ = nullptr;
    std::string name_;
    int baud_ = 0;
    int readWaitMs_ = 1;
};

/// The library's text for its last failure (the platform's message where there is one).
std::string libserialportError();

/// Port names libserialport finds on this machine, in the library's order.
std::vector<std::string> libserialportPortNames();

}  // namespace ondaris::detail
