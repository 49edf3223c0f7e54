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
// finds nothing within its wait. A line shows at most kBytesShownPerLine bytes
// and then counts the rest ("... 5000 bytes not shown"), so a peer that floods
// the line cannot fill the disk with one line.
//
// The trace is a regular file or nothing: a pipe, a device or a folder would
// block the program or swallow the trace, so it is refused, and a trace that
// cannot be opened or stops taking lines is reported, each with one line on
// standard error; the port works untraced either way.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "comunication/serial_port.h"

namespace ondaris {

class TracingSerialPort final : public ForwardingSerialPort {
public:
    /// Bytes written out on one line; the rest of the burst is only counted.
    static constexpr std::size_t kBytesShownPerLine = 4096;

    /// Appends to `tracePath`; a path that is not a regular file, or a file that
    /// cannot be opened, leaves the port untraced (said once on standard error).
    TracingSerialPort(std::unique_ptr<SerialPort> inner, const std::string& tracePath);
    /// Traces on standard error, the same lines as a trace file gets.
    struct OnStandardError {};
    TracingSerialPort(std::unique_ptr<SerialPort> inner, OnStandardError);
    ~TracingSerialPort() override;
    TracingSerialPort(const TracingSerialPort&) = delete;
    TracingSerialPort& operator=(const TracingSerialPort&) = delete;

    PortOpen open(const std::string& name, int baud, int readWaitMs) override;
    PortOpen reopen() override;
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
    void noteOpen(const char* what, const PortOpen& opened);
    /// Writes one finished line; a trace that no longer takes lines is closed
    /// and reported.
    void put(const std::string& stamp, const std::string& text);

    std::FILE* file_ = nullptr;
    bool ownsFile_ = true;  ///< false for standard error, which stays open
    std::string path_;
    std::string readStamp_;           ///< time of the first byte of the pending read line
    std::string reads_;               ///< bytes read and not yet written out, as "55 04 ..."
    std::size_t readsShown_ = 0;      ///< bytes in reads_
    std::uintmax_t readsNotShown_ = 0;  ///< bytes of the pending read line beyond the bound
};

/// The trace file named by ONDARIS_TRACE, or empty when it is not set.
std::string traceFileFromEnvironment();

/// Every serial port made from here on traces on standard error (ondaris-cli's
/// -v), in place of the file of ONDARIS_TRACE.
void setTraceOnStandardError(bool on);
bool traceOnStandardError();

}  // namespace ondaris
