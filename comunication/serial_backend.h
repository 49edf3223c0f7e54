// Inside the program's serial port: the port's state, held once, and the
// backends that work on it. As in libsigrok's serial layer, a backend is a
// stateless table of operations; the port hands it its state (name, rate, read
// wait, and the backend's own handle) with every call.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "comunication/serial_port.h"
#include "comunication/serial_ports.h"

struct sp_port;

namespace ondaris::detail {

/// Everything a port knows, in one place. The name, rate and read wait stay
/// when the port is closed, so that it can be opened again as it was.
struct SerialPortState {
    std::string name;
    int baud = 0;
    int readWaitMs = 1;

    // The open handle of the backend in use (one of them at most).
    sp_port* libserialportHandle = nullptr;
    int termiosDescriptor = -1;
    /// The Windows backend's port (its handle and read timeouts).
    void* win32Port = nullptr;
    /// Bytes the termios backend took from the driver but has not handed out,
    /// so that a reply is fetched with a few system calls instead of two per byte.
    std::vector<std::uint8_t> pending;
    std::size_t pendingPos = 0;
    /// Set by a backend when the open port went away (see SerialPort::gone).
    bool gone = false;
};

/// Why a backend did not open a port: as the port itself says it.
using OpenRefusal = PortRefusal;
using BackendOpen = PortOpen;

class SerialBackend {
public:
    virtual ~SerialBackend() = default;

    /// Name shown with a refusal ("libserialport", "termios").
    virtual const char* label() const = 0;
    /// Opens state.name at state.baud, 8N1, no flow control, for this program
    /// alone. The platform's reason when refused.
    virtual BackendOpen open(SerialPortState& state) const = 0;
    virtual void close(SerialPortState& state) const = 0;
    virtual bool isOpen(const SerialPortState& state) const = 0;
    /// Applies a new rate to the open port; false (state untouched) when refused.
    virtual bool setBaudRate(SerialPortState& state, int baud) const = 0;
    /// One byte within state.readWaitMs.
    virtual std::optional<std::uint8_t> readByte(SerialPortState& state) const = 0;
    virtual std::vector<std::uint8_t> readAvailable(SerialPortState& state) const = 0;
    virtual bool write(SerialPortState& state, std::span<const std::uint8_t> bytes) const = 0;
    virtual void discardInput(SerialPortState& state) const = 0;
    virtual void discardOutput(SerialPortState& state) const = 0;
    virtual void sendBreak(SerialPortState& state, std::chrono::milliseconds duration) const = 0;
};

/// Real serial ports, on every platform libserialport knows.
const SerialBackend& libserialportBackend();
/// POSIX termios: pseudo-terminals and symlinks to them, which libserialport refuses.
const SerialBackend& termiosBackend();

/// Claims an open port for this program alone: exclusive mode (further opens
/// of the device are refused) and an advisory lock that every program using
/// flock() respects. Refused with inUse when another program holds the port.
BackendOpen claimExclusively(int descriptor, const std::string& name);
/// Gives the exclusive mode up before the descriptor is closed: a port that
/// another process keeps open (a pseudo-terminal's other side) would keep it.
void releaseExclusive(int descriptor);
/// True when a descriptor's port went away: poll reports a hang-up or an error.
bool descriptorHungUp(int descriptor);
/// True when `name` no longer leads to the device open on `descriptor`: the
/// device node (or the link to it) vanished or now names another device, as
/// when an adapter is pulled out (and perhaps another plugged in).
bool deviceNodeGone(int descriptor, const std::string& name);

/// Opens `path` for appending without waiting on it (a pipe without a reader,
/// a device): only a regular file is taken, created when missing. The reason,
/// naming the path, when it is not one or cannot be opened.
Result<std::FILE*> openRegularFileForAppending(const std::string& path);

/// Port names libserialport finds on this machine, in the library's order.
std::vector<std::string> libserialportPortNames();

/// The backends of this system, in the order a port is tried with them
/// (serial_system_posix.cpp, serial_win32.cpp).
std::vector<const SerialBackend*> systemBackends();
/// Windows: the kind of a refused CreateFile or line set-up by its error code.
/// A port that another program holds is refused as "access denied" there,
/// and serial ports have no permissions to lack.
PortRefusal refusalForWindowsError(unsigned long error);

/// The serial ports this system lists.
std::vector<std::string> systemPortNames();
/// What this system knows of each named port (serial_ports.h).
std::vector<PortDescription> describeSystemPorts(const std::vector<std::string>& names);

}  // namespace ondaris::detail
