#include "comunication/serial_libserialport.h"

#include <thread>

#include <libserialport.h>

namespace ondaris::detail {

std::string libserialportError() {
    char* message = sp_last_error_message();
    std::string text = message ? message : "unknown serial port error";
    sp_free_error_message(message);
    return text;
}

std::vector<std::string> libserialportPortNames() {
    std::vector<std::string> names;
    sp_port** list = nullptr;
    if (sp_list_ports(&list) != SP_OK) return names;
    for (sp_port** p = list; *p; ++p)
        if (const char* name = sp_get_port_name(*p)) names.emplace_back(name);
    sp_free_port_list(list);
    return names;
}

LibserialportSerialPort::~LibserialportSerialPort() { close(); }

std::optional<std::string> LibserialportSerialPort::open(const std::string& name, int baud, int readWaitMs) {
    close();
    name_ = name;
    baud_ = baud;
    readWaitMs_ = readWaitMs;

    sp_port* port = nullptr;
    if (sp_get_port_by_name(name.c_str(), &port) != SP_OK) return libserialportError();
    if (sp_open(port, SP_MODE_READ_WRITE) != SP_OK) {
        std::string error = libserialportError();
        sp_free_port(port);
        return error;
    }
    // 8N1, no RTS/CTS, DSR/DTR or XON/XOFF flow control. DTR and RTS are
    // raised: several RS-485 adapters take their supply or direction from them.
    if (sp_set_baudrate(port, baud) != SP_OK || sp_set_bits(port, 8) != SP_OK ||
        sp_set_parity(port, SP_PARITY_NONE) != SP_OK || sp_set_stopbits(port, 1) != SP_OK ||
        sp_set_flowcontrol(port, SP_FLOWCONTROL_NONE) != SP_OK) {
        std::string error = libserialportError();
        sp_close(port);
        sp_free_port(port);
        return error;
    }
    sp_set_dtr(port, SP_DTR_ON);
    sp_set_rts(port, SP_RTS_ON);
    sp_flush(port, SP_BUF_BOTH);
    port_ = port;
    return std::nullopt;
}

std::optional<std::string> LibserialportSerialPort::reopen() {
    const std::string name = name_;
    return open(name, baud_, readWaitMs_);
}

void LibserialportSerialPort::close() {
    if (!port_) return;
    sp_close(port_);
    sp_free_port(port_);
    port_ = nullptr;
}

bool LibserialportSerialPort::setBaudRate(int baud) {
    if (baud <= 0) return false;
    if (port_ && sp_set_baudrate(port_, baud) != SP_OK) return false;
    baud_ = baud;
    return true;
}

std::optional<std::uint8_t> LibserialportSerialPort::readByte() {
    if (!port_) return std::nullopt;
    std::uint8_t byte = 0;
    // A time-out of 0 would mean "wait for ever" to the library.
    const unsigned int wait = readWaitMs_ > 0 ? static_cast<unsigned int>(readWaitMs_) : 1u;
    if (sp_blocking_read(port_, &byte, 1, wait) == 1) return byte;
    return std::nullopt;
}

std::vector<std::uint8_t> LibserialportSerialPort::readAvailable() {
    std::vector<std::uint8_t> bytes;
    if (!port_) return bytes;
    std::uint8_t chunk[512];
    for (;;) {
        const int n = sp_nonblocking_read(port_, chunk, sizeof chunk);
        if (n <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
        if (static_cast<std::size_t>(n) < sizeof chunk) break;
    }
    return bytes;
}

bool LibserialportSerialPort::write(std::span<const std::uint8_t> bytes) {
    if (!port_) return false;
    if (bytes.empty()) return true;
    // Generous bound: the slowest rate in use moves 120 bytes a second.
    const unsigned int timeout = 2000u + static_cast<unsigned int>(bytes.size()) * 10u;
    const int written = sp_blocking_write(port_, bytes.data(), bytes.size(), timeout);
    return written == static_cast<int>(bytes.size());
}

void LibserialportSerialPort::discardInput() {
    if (port_) sp_flush(port_, SP_BUF_INPUT);
}

void LibserialportSerialPort::discardOutput() {
    if (port_) sp_flush(port_, SP_BUF_OUTPUT);
}

void LibserialportSerialPort::sendBreak(std::chrono::milliseconds duration) {
    if (!port_) return;
    sp_start_break(port_);
    std::this_thread::sleep_for(duration);
    sp_end_break(port_);
}

}  // namespace ondaris::detail
