// The trace a technician sends in when a modem misbehaves: with the
// environment variable ONDARIS_TRACE=FILE, the window and ondaris-cli append to
// FILE one line per burst of bytes written or read, and one per change of the
// line, each with the local time to the millisecond and the line rate:
//
//   2026-03-02 10:15:04.211 115200 open /dev/ttyUSB0
//   2026-03-02 10:15:04.624 115200 > 55 00 00 00 00 00 00 00 00 00 0A F0
//   2026-03-02 10:15:04.641 115200 < 55 00 06 00 00 00 00 00 00 00 03 01 ...
//   2026-03-02 10:15:05.003 19200 rate
//
// ">" is written by this program, "<" read from the modem. Bytes read one after
// another share a line until something else happens on the port or a read
// finds nothing within its wait.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "comunication/serial_port.h"

namespace ondaris {

class TracingSerialPort final : public ForwardingSerialPort {
public:
    /// Appends to `tracePath`; a file that cannot be opened leaves the port untraced.
    TracingSerialPort(std::unique_ptr<SerialPort> inner, const std::string& tracePath);
    ~TracingSerialPort() override;
    TracingSerialPort(const TracingSerialPort&) = delete;
    TracingSerialPort& operator=(const TracingSerialPort&) = delete;

    Outcome open(const std::string& name, int baud, int readWaitMs) override;
    Outcome reopen() override;
    void close() override;
    bool setBaudRate(int baud) override;
    std::optional<std::uint8_t> readByte() override;
    std::vector<std::uint8_t> readAvailable() override;
    bool write(std::span<const std::uint8_t> bytes) override;
    void discardInput() override;
    void discardOutput() override;
    void sendBreak(std::chrono::milliseconds duration) override;

private:
    /// One line: time stamp, rate, then `text`.
    void line(const std::string& text);
    /// Writes the bytes read since the last line, if any.
    void flushReads();
    void noteRead(std::uint8_t byte);
    void noteOpen(const char* what, const Outcome& opened);

    std::FILE* file_ = nullptr;
    std::string readStamp_;  ///< time of the first byte of the pending read line
    std::string reads_;      ///< bytes read and not yet written out, as "55 04 ..."
};

/// The trace file named by ONDARIS_TRACE, or empty when it is not set.
std::string traceFileFromEnvironment();

}  // namespace ondaris
