#include "comunication/serial_trace.h"

#include "base/local_time.h"

#include <chrono>
#include <cstdlib>
#include <ctime>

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

void appendHex(std::string& out, std::uint8_t byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    if (!out.empty()) out += ' ';
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}

}  // namespace

std::string traceFileFromEnvironment() {
    const char* path = std::getenv("ONDARIS_TRACE");
    return path ? path : "";
}

TracingSerialPort::TracingSerialPort(std::unique_ptr<SerialPort> inner, const std::string& tracePath)
    : ForwardingSerialPort(std::move(inner)), file_(std::fopen(tracePath.c_str(), "a")) {}

TracingSerialPort::~TracingSerialPort() {
    flushReads();
    if (file_) std::fclose(file_);
}

void TracingSerialPort::line(const std::string& text) {
    if (!file_) return;
    flushReads();
    std::fprintf(file_, "%s %d %s\n", timeStamp().c_str(), baudRate(), text.c_str());
    // Flushed at once: the trace matters most when the program does not end well.
    std::fflush(file_);
}

void TracingSerialPort::flushReads() {
    if (!file_ || reads_.empty()) return;
    std::fprintf(file_, "%s %d < %s\n", readStamp_.c_str(), baudRate(), reads_.c_str());
    std::fflush(file_);
    reads_.clear();
}

void TracingSerialPort::noteRead(std::uint8_t byte) {
    if (!file_) return;
    if (reads_.empty()) readStamp_ = timeStamp();
    appendHex(reads_, byte);
}

void TracingSerialPort::noteOpen(const char* what, const Outcome& opened) {
    line(std::string(what) + " " + name() + (opened ? "" : " refused: " + opened.error));
}

Outcome TracingSerialPort::open(const std::string& name, int baud, int readWaitMs) {
    flushReads();
    Outcome opened = ForwardingSerialPort::open(name, baud, readWaitMs);
    noteOpen("open", opened);
    return opened;
}

Outcome TracingSerialPort::reopen() {
    flushReads();
    Outcome opened = ForwardingSerialPort::reopen();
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
    std::string text;
    for (const auto byte : bytes) appendHex(text, byte);
    line("> " + text);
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
