// A scripted serial port on a fake clock, for unit tests of the device link.
//
// FakeLine is the wire and the clock: every port the link opens through
// FakeLine::factory() shares it. It records every call with the fake time,
// and bytes written are handed to a responder that queues what the other end
// sends back, each byte with the time at which it arrives. Reads advance the
// clock by the read wait, pauses and breaks by their duration, so nothing here
// ever sleeps.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <iomanip>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "comunication/commands.h"
#include "comunication/serial_port.h"
#include "hex_text.h"

namespace ondaris::fakes {

using Bytes = std::vector<std::uint8_t>;

using test::bytesFromHex;
using test::hexText;

struct FakeEvent {
    enum class Kind { open, reopen, close, baud, readWait, write, discardInput, discardOutput, breakSignal, pause };
    Kind kind;
    long long atMs = 0;  ///< fake time of the call
    long long value = 0;   ///< rate, wait or duration
    long long value2 = 0;  ///< read wait of an open
    Bytes bytes;         ///< what was written
    std::string name;    ///< port name of an open
};

class FakeLine : public std::enable_shared_from_this<FakeLine> {
public:
    using time_point = Clock::time_point;
    using Responder = std::function<void(FakeLine&, const Bytes& written)>;

    static std::shared_ptr<FakeLine> create() { return std::shared_ptr<FakeLine>(new FakeLine()); }

    // ---- what the test sets up ----
    Responder responder;                      ///< called after every successful write
    std::optional<std::string> refuseOpen;    ///< open/reopen fail with this text
    PortRefusal refuseKind = PortRefusal::other;  ///< ... of this kind
    bool failWrites = false;                  ///< the port is gone: writes fail, reads find nothing
    bool readsReturnAtOnce = false;           ///< a failed port that does not wait in reads
    bool hungUp = false;                      ///< the port reports itself gone (a hang-up was seen)

    // ---- state of the (single) physical port ----
    bool open = false;
    int baud = 0;
    int readWait = 0;
    int portsMade = 0;
    std::vector<FakeEvent> events;

    long long nowMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now_.time_since_epoch()).count();
    }
    time_point now() const { return now_; }
    void advance(std::chrono::milliseconds d) { now_ += d; }

    /// The other end sends these bytes, the first arriving delayMs from now,
    /// the rest spaced by perByteMs (0: all at once).
    void send(std::span<const std::uint8_t> bytes, int delayMs = 1, int perByteUs = 0) {
        auto at = now_ + std::chrono::milliseconds(delayMs);
        for (const auto b : bytes) {
            incoming_.push_back({at, b});
            at += std::chrono::microseconds(perByteUs);
        }
    }
    void send(const std::string& hex, int delayMs = 1) { send(bytesFromHex(hex), delayMs); }

    Clock clock() {
        auto self = shared_from_this();
        return Clock{[self] { return self->now_; },
                     [self](std::chrono::milliseconds d) {
                         self->log(FakeEvent::Kind::pause, d.count());
                         self->now_ += d;
                     }};
    }
    PortFactory factory();

    /// Everything written, in order.
    std::vector<Bytes> writes() const {
        std::vector<Bytes> out;
        for (const auto& e : events)
            if (e.kind == FakeEvent::Kind::write) out.push_back(e.bytes);
        return out;
    }

    /// A compact account of the calls of the given kinds, one text per call:
    /// "open COM1 115200 1", "reopen", "close", "baud 19200", "wait 10",
    /// "break 1000", "pause 200", "write 55 00 ...", "discardIn", "discardOut".
    std::vector<std::string> trace(std::initializer_list<FakeEvent::Kind> kinds) const {
        std::vector<std::string> out;
        for (const auto& e : events) {
            bool wanted = false;
            for (const auto k : kinds) wanted = wanted || k == e.kind;
            if (wanted) out.push_back(describe(e));
        }
        return out;
    }

    static std::string describe(const FakeEvent& e) {
        using K = FakeEvent::Kind;
        switch (e.kind) {
        case K::open: return "open " + e.name + " " + std::to_string(e.value) + " " + std::to_string(e.value2);
        case K::reopen: return "reopen";
        case K::close: return "close";
        case K::baud: return "baud " + std::to_string(e.value);
        case K::readWait: return "wait " + std::to_string(e.value);
        case K::write: return "write " + hexText(e.bytes);
        case K::discardInput: return "discardIn";
        case K::discardOutput: return "discardOut";
        case K::breakSignal: return "break " + std::to_string(e.value);
        case K::pause: return "pause " + std::to_string(e.value);
        }
        return "?";
    }

    // ---- used by the port ----
    void log(FakeEvent::Kind kind, long long value = 0, Bytes bytes = {}, std::string name = {}, long long value2 = 0) {
        events.push_back(FakeEvent{kind, nowMs(), value, value2, std::move(bytes), std::move(name)});
    }
    std::optional<std::uint8_t> readByte() {
        if (!open || failWrites) {
            if (!readsReturnAtOnce) now_ += std::chrono::milliseconds(readWait);
            return std::nullopt;
        }
        const auto deadline = now_ + std::chrono::milliseconds(readWait);
        if (!incoming_.empty() && incoming_.front().at <= deadline) {
            if (incoming_.front().at > now_) now_ = incoming_.front().at;
            const auto b = incoming_.front().byte;
            incoming_.pop_front();
            return b;
        }
        now_ = deadline;
        return std::nullopt;
    }
    Bytes readAvailable() {
        Bytes out;
        if (!open || failWrites) return out;
        while (!incoming_.empty() && incoming_.front().at <= now_) {
            out.push_back(incoming_.front().byte);
            incoming_.pop_front();
        }
        return out;
    }
    void discardArrived() {
        while (!incoming_.empty() && incoming_.front().at <= now_) incoming_.pop_front();
    }
    void dropAll() { incoming_.clear(); }

private:
    FakeLine() = default;
    struct Arrival {
        time_point at;
        std::uint8_t byte;
    };
    time_point now_{};
    std::deque<Arrival> incoming_;
};

class FakeSerialPort : public SerialPort {
public:
    explicit FakeSerialPort(std::shared_ptr<FakeLine> line) : line_(std::move(line)) {}

    PortOpen open(const std::string& name, int baud, int readWaitMs) override {
        name_ = name;
        line_->baud = baud;
        line_->readWait = readWaitMs;
        line_->log(FakeEvent::Kind::open, baud, {}, name, readWaitMs);
        return openLine();
    }
    PortOpen reopen() override {
        line_->log(FakeEvent::Kind::reopen);
        return openLine();
    }
    void close() override {
        line_->log(FakeEvent::Kind::close);
        line_->open = false;
        line_->dropAll();
    }
    bool isOpen() const override { return line_->open; }
    bool gone() const override { return line_->open && line_->hungUp; }
    std::string name() const override { return name_; }
    bool setBaudRate(int baud) override {
        line_->log(FakeEvent::Kind::baud, baud);
        line_->baud = baud;
        return true;
    }
    int baudRate() const override { return line_->baud; }
    void setReadWait(int milliseconds) override {
        line_->log(FakeEvent::Kind::readWait, milliseconds);
        line_->readWait = milliseconds;
    }
    std::optional<std::uint8_t> readByte() override { return line_->readByte(); }
    std::vector<std::uint8_t> readAvailable() override { return line_->readAvailable(); }
    bool write(std::span<const std::uint8_t> bytes) override {
        Bytes written(bytes.begin(), bytes.end());
        line_->log(FakeEvent::Kind::write, 0, written);
        if (!line_->open || line_->failWrites) return false;
        if (line_->responder) line_->responder(*line_, written);
        return true;
    }
    void discardInput() override {
        line_->log(FakeEvent::Kind::discardInput);
        line_->discardArrived();
    }
    void discardOutput() override { line_->log(FakeEvent::Kind::discardOutput); }
    void sendBreak(std::chrono::milliseconds duration) override {
        line_->log(FakeEvent::Kind::breakSignal, duration.count());
        line_->advance(duration);
    }

private:
    PortOpen openLine() {
        if (line_->refuseOpen)
            return PortOpen::failure(*line_->refuseOpen, line_->refuseKind);
        line_->open = true;
        return PortOpen::success({});
    }

    std::shared_ptr<FakeLine> line_;
    std::string name_;
};

inline PortFactory FakeLine::factory() {
    auto self = shared_from_this();
    return [self]() -> std::unique_ptr<SerialPort> {
        ++self->portsMade;
        return std::make_unique<FakeSerialPort>(self);
    };
}

}  // namespace ondaris::fakes
