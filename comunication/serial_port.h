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
#include <string_view>
#include <vector>

#include "base/result.h"

namespace ondaris {

/// Why a port was not opened, as a user can act on it. The backends' own
/// words stay in the refusal's text (for the trace and -v); what the user reads
/// is portRefusalText().
enum class PortRefusal {
    other,         ///< none of the kinds below: the platform's reason is all there is
    inUse,         ///< another program holds the port
    noPermission,  ///< this user may not open it (not in the group that owns serial ports)
    notFound,      ///< no such port, or no device behind the name (an adapter unplugged)
    notSerial,     ///< the name leads to something that is not a serial port
};
using PortOpen = Result<Done, PortRefusal>;

/// The sentence a user reads for a refused port: what is wrong and what to do,
/// without the backends' words. `format` is the window's translation of
/// portRefusalFormat(kind); empty gives the English text. The reason of an
/// unclassified refusal (`other`) has nothing better to offer than the
/// platform's words, so only that kind carries `detail`.
std::string portRefusalText(PortRefusal kind, const std::string& port, const std::string& detail,
                            std::string_view format = {});
/// The untranslated text behind portRefusalText: a message of the catalogue
/// with %s for the port (and, for `other`, a second %s for the detail).
const char* portRefusalFormat(PortRefusal kind);
/// Of several backends' refusals of one name, the one that tells the user most:
/// a port in use, then one this user may not open, then something that is no
/// serial port, then a name that leads nowhere. A backend that cannot say why
/// (a library's own refusal) never hides another's clear reason.
PortRefusal mostTellingRefusal(std::span<const PortRefusal> refusals);
/// The kind of a refused open(2) (or a later set-up call) by its errno value.
PortRefusal refusalForErrno(int error);

class SerialPort {
public:
    virtual ~SerialPort() = default;

    /// Opens `name` at `baud`, 8N1, no flow control, with `readWaitMs` as the
    /// wait of a single read, for this program's use alone. Refused: the kind
    /// of refusal, and as text every backend's own reason ("libserialport:
    /// ...; termios: ..."), or "'NAME' is in use by another program" (kind
    /// inUse) when another program holds the port. `name` may be a link to the
    /// device (/dev/serial/by-id/...): it stays the port's name.
    virtual PortOpen open(const std::string& name, int baud, int readWaitMs) = 0;
    /// Opens again with the name, rate and wait in force. A port that is open
    /// stays this program's throughout: it is set up afresh (rate, line
    /// settings, nothing pending) without being let go, so that no other
    /// program can take it in between.
    virtual PortOpen reopen() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    /// The port went away while open (a read error, a hang-up, a write the
    /// system refused: an unplugged adapter): nothing more passes until it is
    /// opened again. Cleared by an open.
    virtual bool gone() const = 0;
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

/// A port that hands every call to another one: a wrapper (a trace, a test's
/// recorder) derives from it and overrides only what it changes.
class ForwardingSerialPort : public SerialPort {
public:
    explicit ForwardingSerialPort(std::unique_ptr<SerialPort> inner) : inner_(std::move(inner)) {}

    PortOpen open(const std::string& name, int baud, int readWaitMs) override {
        return inner_->open(name, baud, readWaitMs);
    }
    PortOpen reopen() override { return inner_->reopen(); }
    void close() override { inner_->close(); }
    bool isOpen() const override { return inner_->isOpen(); }
    bool gone() const override { return inner_->gone(); }
    std::string name() const override { return inner_->name(); }
    bool setBaudRate(int baud) override { return inner_->setBaudRate(baud); }
    int baudRate() const override { return inner_->baudRate(); }
    void setReadWait(int milliseconds) override { inner_->setReadWait(milliseconds); }
    std::optional<std::uint8_t> readByte() override { return inner_->readByte(); }
    std::vector<std::uint8_t> readAvailable() override { return inner_->readAvailable(); }
    bool write(std::span<const std::uint8_t> bytes) override { return inner_->write(bytes); }
    void discardInput() override { inner_->discardInput(); }
    void discardOutput() override { inner_->discardOutput(); }
    void sendBreak(std::chrono::milliseconds duration) override { inner_->sendBreak(duration); }

protected:
    SerialPort& inner() { return *inner_; }
    const SerialPort& inner() const { return *inner_; }

private:
    std::unique_ptr<SerialPort> inner_;
};

/// The program's port: libserialport first, termios for the paths it refuses
/// (pseudo-terminals, symlinks to them). With ONDARIS_TRACE=FILE set, every
/// byte written and read is appended to FILE (serial_trace.h).
std::unique_ptr<SerialPort> makeSystemSerialPort();

/// Names of the serial ports present, plus the existing paths listed in
/// ONDARIS_EXTRA_PORTS, sorted as text (`SerialList`).
std::vector<std::string> SerialList();

}  // namespace ondaris
