#include "comunication/serial_trace.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>

#include "base/local_time.h"
#include "comunication/serial_backend.h"

namespace ondaris {

namespace {

/// "2026-03-02 10:15:04.211", local time.
std::string timeStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::tm local = localTime(seconds).fields;
    char text[40];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(text + n, sizeof text - n, ".%03d", static_cast<int>(millis));
    return text;
}

// The high nibble comes first: 0x4F added to "01" gives "01 4F".
void appendHex(std::string& out, std::uint8_t byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    if (!out.empty()) out += ' ';
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}

/// " ... 5000 bytes not shown" after a line's shown bytes, when some were not.
std::string notShown(std::uintmax_t count) {
    return count == 0 ? std::string() : " ... " + std::to_string(count) + " bytes not shown";
}

/// One line on standard error about the trace. Every port of the program
/// (a new one for each search) meets the same trouble: it is said once.
void reportOnce(const std::string& text) {
    static std::mutex guard;
    static std::set<std::string> said;
    const std::lock_guard<std::mutex> lock(guard);
    if (!said.insert(text).second) return;
    const std::string line = "ONDARIS_TRACE: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

namespace {
std::atomic<bool> tracingOnStandardError{false};
}  // namespace

void setTraceOnStandardError(bool on) { tracingOnStandardError = on; }
bool traceOnStandardError() { return tracingOnStandardError; }

std::string traceFileFromEnvironment() {
    const char* path = std::getenv("ONDARIS_TRACE");
    return path ? path : "";
}

TracingSerialPort::TracingSerialPort(std::unique_ptr<SerialPort> inner, const std::string& tracePath)
    : ForwardingSerialPort(std::move(inner)), path_(tracePath) {
    auto opened = detail::openRegularFileForAppending(tracePath);
    if (opened) file_ = *opened;
    else reportOnce(opened.error + "; the serial port is not traced");
}

TracingSerialPort::TracingSerialPort(std::unique_ptr<SerialPort> inner, OnStandardError)
    : ForwardingSerialPort(std::move(inner)), file_(stderr), ownsFile_(false), path_("standard error") {}

TracingSerialPort::~TracingSerialPort() {
    flushReads();
    if (file_ && ownsFile_) std::fclose(file_);
}

void TracingSerialPort::put(const std::string& stamp, const std::string& text) {
    const std::string whole = stamp + " " + std::to_string(baudRate()) + " " + text + "\n";
    errno = 0;
    // Flushed at once: the trace matters most when the program does not end well.
    if (std::fwrite(whole.data(), 1, whole.size(), file_) == whole.size() && std::fflush(file_) == 0) return;
    const int error = errno;
    if (ownsFile_) std::fclose(file_);
    file_ = nullptr;
    reportOnce("cannot write to '" + path_ + "'" + (error ? ": " + std::string(std::strerror(error)) : std::string()) +
               "; the trace stops here");
}

void TracingSerialPort::line(const std::string& text) {
    if (!file_) return;
    flushReads();
    if (file_) put(timeStamp(), text);
}

void TracingSerialPort::flushReads() {
    if (!file_ || (readsShown_ == 0 && readsNotShown_ == 0)) return;
    const std::string text = "< " + reads_ + notShown(readsNotShown_);
    reads_.clear();
    readsShown_ = 0;
    readsNotShown_ = 0;
    put(readStamp_, text);
}

void TracingSerialPort::noteRead(std::uint8_t byte) {
    if (!file_) return;
    if (readsShown_ == 0) readStamp_ = timeStamp();
    if (readsShown_ < kBytesShownPerLine) {
        appendHex(reads_, byte);
        ++readsShown_;
    } else {
        ++readsNotShown_;
    }
}

void TracingSerialPort::noteOpen(const char* what, const PortOpen& opened) {
    line(std::string(what) + " " + name() + (opened ? "" : " refused: " + opened.error));
}

PortOpen TracingSerialPort::open(const std::string& name, int baud, int readWaitMs) {
    flushReads();
    PortOpen opened = ForwardingSerialPort::open(name, baud, readWaitMs);
    noteOpen("open", opened);
    return opened;
}

PortOpen TracingSerialPort::reopen() {
    flushReads();
    PortOpen opened = ForwardingSerialPort::reopen();
    noteOpen("reopen", opened);
    return opened;
}

void TracingSerialPort::close() {
    line("close");
    ForwardingSerialPort::close();
}

bool TracingSerialPort::setBaudRate(int baud) {
    flushReads();
    const bool set = ForwardingSerialPort::setBaudRate(baud);
    // After a change the line's own prefix shows the new rate; a refused rate has to be spelled
    // out.
    line(set ? "rate" : "rate " + std::to_string(baud) + " refused");
    return set;
}

std::optional<std::uint8_t> TracingSerialPort::readByte() {
    const auto byte = ForwardingSerialPort::readByte();
    if (byte) noteRead(*byte);
    else flushReads();
    return byte;
}

std::vector<std::uint8_t> TracingSerialPort::readAvailable() {
    auto bytes = ForwardingSerialPort::readAvailable();
    for (const auto byte : bytes) noteRead(byte);
    flushReads();
    return bytes;
}

bool TracingSerialPort::write(std::span<const std::uint8_t> bytes) {
    if (file_) {
        std::string text;
        const std::size_t shown = std::min(bytes.size(), kBytesShownPerLine);
        for (const auto byte : bytes.first(shown)) appendHex(text, byte);
        line("> " + text + notShown(bytes.size() - shown));
    }
    const bool written = ForwardingSerialPort::write(bytes);
    if (!written) line("write failed");
    return written;
}

void TracingSerialPort::discardInput() {
    flushReads();
    ForwardingSerialPort::discardInput();
}

void TracingSerialPort::discardOutput() {
    flushReads();
    ForwardingSerialPort::discardOutput();
}

void TracingSerialPort::sendBreak(std::chrono::milliseconds duration) {
    line("break " + std::to_string(duration.count()) + " ms");
    ForwardingSerialPort::sendBreak(duration);
}

}  // namespace ondaris
