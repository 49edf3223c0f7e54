// The serial port on Windows, our own: CreateFile, the line set through a DCB,
// waits through SetCommTimeouts, plain ReadFile/WriteFile (no overlapped I/O;
// every call of the link is made from one thread at a time). The port list
// comes from the registry key the serial drivers fill in, the ports'
// descriptions from SetupAPI.
#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include <windows.h>
// After windows.h, which it needs.
#include <setupapi.h>

#include "base/utf8_path.h"
#include "comunication/serial_backend.h"

namespace ondaris::detail {

namespace {

/// How a read waits, so the timeouts are set only when the wanted wait changes.
enum class ReadMode { none, waitForFirstByte, noWait };

struct Win32Port {
    HANDLE handle = INVALID_HANDLE_VALUE;
    ReadMode mode = ReadMode::none;
    int appliedWaitMs = -1;
};

Win32Port* portOf(const SerialPortState& state) { return static_cast<Win32Port*>(state.win32Port); }

std::string utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
    return text;
}

std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
    return result;
}

/// The system's text for an error, one line, without the trailing full stop.
std::string errorText(DWORD error) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length ? utf8(std::wstring(buffer, length)) : "error " + std::to_string(error);
    if (buffer) ::LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text;
}

std::string inUse(const std::string& name) { return "'" + name + "' is in use by another program"; }

}  // namespace

PortRefusal refusalForWindowsError(unsigned long error) {
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return PortRefusal::inUse;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_DEV_NOT_EXIST: return PortRefusal::notFound;
    // A device without the serial port's controls (NUL, a printer).
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED: return PortRefusal::notSerial;
    default: return PortRefusal::other;
    }
}

namespace {

/// COM10 and above are reachable only through the device namespace; the
/// prefix does no harm to COM1..COM9 either.
std::wstring devicePath(const std::string& name) {
    if (name.rfind("\\\\.\\", 0) == 0) return wide(name);
    return L"\\\\.\\" + wide(name);
}

/// 8N1, no flow control, DTR and RTS on (some adapters power the radio from them).
bool applyLine(HANDLE handle, int baud) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(handle, &dcb)) return false;
    dcb.BaudRate = static_cast<DWORD>(baud);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    return ::SetCommState(handle, &dcb) != 0;
}

/// Sets how ReadFile waits: for the first byte at most waitMs (then it takes
/// what has arrived), or not at all.
bool applyReadMode(Win32Port& port, ReadMode mode, int waitMs) {
    if (port.mode == mode && (mode == ReadMode::noWait || port.appliedWaitMs == waitMs)) return true;
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    if (mode == ReadMode::waitForFirstByte) {
        timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
        timeouts.ReadTotalTimeoutConstant = static_cast<DWORD>(std::max(waitMs, 1));
    }
    // A write never blocks forever on a stuck adapter.
    timeouts.WriteTotalTimeoutConstant = 2000;
    if (!::SetCommTimeouts(port.handle, &timeouts)) return false;
    port.mode = mode;
    port.appliedWaitMs = waitMs;
    return true;
}

/// Takes what the driver has (waiting as set) into the state's pending bytes.
void fill(SerialPortState& state, Win32Port& port, ReadMode mode) {
    if (!applyReadMode(port, mode, state.readWaitMs)) {
        state.gone = true;
        return;
    }
    std::uint8_t chunk[4096];
    DWORD got = 0;
    if (!::ReadFile(port.handle, chunk, sizeof chunk, &got, nullptr)) {
        // The adapter was unplugged, or the driver gave up on it.
        state.gone = true;
        return;
    }
    if (state.pendingPos >= state.pending.size()) {
        state.pending.clear();
        state.pendingPos = 0;
    }
    state.pending.insert(state.pending.end(), chunk, chunk + got);
}

class Win32Backend final : public SerialBackend {
public:
    const char* label() const override { return "Windows"; }

    BackendOpen open(SerialPortState& state) const override {
        close(state);
        if (state.baud <= 0) return BackendOpen::failure("unsupported baud rate " + std::to_string(state.baud));
        // No sharing: a second opener, this program or another, is refused.
        const HANDLE handle = ::CreateFileW(devicePath(state.name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                            nullptr, OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            const PortRefusal kind = refusalForWindowsError(error);
            if (kind == PortRefusal::inUse) return BackendOpen::failure(inUse(state.name), kind);
            return BackendOpen::failure(errorText(error), kind);
        }
        if (::GetFileType(handle) != FILE_TYPE_CHAR) {
            ::CloseHandle(handle);
            return BackendOpen::failure("not a serial port", PortRefusal::notSerial);
        }
        if (!applyLine(handle, state.baud)) {
            const DWORD error = ::GetLastError();
            ::CloseHandle(handle);
            return BackendOpen::failure(errorText(error), refusalForWindowsError(error));
        }
        ::PurgeComm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR);
        auto* port = new Win32Port;
        port->handle = handle;
        state.win32Port = port;
        state.pending.clear();
        state.pendingPos = 0;
        state.gone = false;
        return BackendOpen::success({});
    }

    void close(SerialPortState& state) const override {
        if (Win32Port* port = portOf(state)) {
            ::CloseHandle(port->handle);
            delete port;
        }
        state.win32Port = nullptr;
        state.pending.clear();
        state.pendingPos = 0;
    }

    bool isOpen(const SerialPortState& state) const override { return portOf(state) != nullptr; }

    bool setBaudRate(SerialPortState& state, int baud) const override {
        Win32Port* port = portOf(state);
        return baud > 0 && port && applyLine(port->handle, baud);
    }

    std::optional<std::uint8_t> readByte(SerialPortState& state) const override {
        Win32Port* port = portOf(state);
        if (!port) return std::nullopt;
        if (state.pendingPos >= state.pending.size()) fill(state, *port, ReadMode::waitForFirstByte);
        if (state.pendingPos >= state.pending.size()) return std::nullopt;
        return state.pending[state.pendingPos++];
    }

    std::vector<std::uint8_t> readAvailable(SerialPortState& state) const override {
        std::vector<std::uint8_t> bytes;
        Win32Port* port = portOf(state);
        if (!port) return bytes;
        fill(state, *port, ReadMode::noWait);
        bytes.assign(state.pending.begin() + static_cast<std::ptrdiff_t>(state.pendingPos), state.pending.end());
        state.pending.clear();
        state.pendingPos = 0;
        return bytes;
    }

    bool write(SerialPortState& state, std::span<const std::uint8_t> bytes) const override {
        Win32Port* port = portOf(state);
        if (!port) return false;
        std::size_t done = 0;
        while (done < bytes.size()) {
            DWORD written = 0;
            const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
            if (!::WriteFile(port->handle, bytes.data() + done, asked, &written, nullptr)) {
                state.gone = true;
                return false;
            }
            if (written == 0) return false;  // the write time-out passed
            done += written;
        }
        return true;
    }

    void discardInput(SerialPortState& state) const override {
        state.pending.clear();
        state.pendingPos = 0;
        if (Win32Port* port = portOf(state)) ::PurgeComm(port->handle, PURGE_RXCLEAR);
    }

    void discardOutput(SerialPortState& state) const override {
        if (Win32Port* port = portOf(state)) ::PurgeComm(port->handle, PURGE_TXCLEAR);
    }

    void sendBreak(SerialPortState& state, std::chrono::milliseconds duration) const override {
        Win32Port* port = portOf(state);
        if (!port) return;
        ::SetCommBreak(port->handle);
        std::this_thread::sleep_for(duration);
        ::ClearCommBreak(port->handle);
    }
};

}  // namespace

std::vector<const SerialBackend*> systemBackends() {
    static const Win32Backend backend;
    return {&backend};
}

std::vector<std::string> systemPortNames() {
    // Every serial driver (built in, USB adapters, Bluetooth) enters its ports here.
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    for (DWORD index = 0;; ++index) {
        wchar_t valueName[256];
        DWORD valueNameLength = 256;
        wchar_t data[256];
        DWORD dataBytes = sizeof data - sizeof(wchar_t);
        DWORD type = 0;
        const LONG status = ::RegEnumValueW(key, index, valueName, &valueNameLength, nullptr, &type,
                                            reinterpret_cast<BYTE*>(data), &dataBytes);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status != ERROR_SUCCESS || type != REG_SZ) continue;
        data[dataBytes / sizeof(wchar_t)] = L'\0';
        names.push_back(utf8(data));
    }
    ::RegCloseKey(key);
    return names;
}

namespace {

/// The device class of serial and parallel ports (GUID_DEVCLASS_PORTS), spelled
/// out so that no GUID library has to define it.
const GUID kPortsClass = {0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

/// A text property of a device (the first text of a list), or empty.
std::string deviceProperty(HDEVINFO devices, SP_DEVINFO_DATA& device, DWORD property) {
    wchar_t text[512]{};
    DWORD type = 0;
    // One character short of the buffer: what comes back stays terminated.
    if (!::SetupDiGetDeviceRegistryPropertyW(devices, &device, property, &type, reinterpret_cast<BYTE*>(text),
                                             sizeof text - sizeof(wchar_t), nullptr) ||
        (type != REG_SZ && type != REG_MULTI_SZ))
        return {};
    return utf8(text);
}

/// The COM name the port's driver gave the device ("COM3"), or empty.
std::string comNameOf(HDEVINFO devices, SP_DEVINFO_DATA& device) {
    const HKEY key = ::SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) return {};
    wchar_t name[64]{};
    DWORD type = 0;
    DWORD bytes = sizeof name - sizeof(wchar_t);
    const LONG status = ::RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &bytes);
    ::RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_SZ ? utf8(name) : std::string();
}

/// The four hex digits after `tag` ("VID_") in a hardware id such as
/// "USB\VID_0403&PID_6001&REV_0600".
std::optional<std::uint16_t> idAfter(const std::string& hardwareId, const char* tag) {
    const std::size_t at = hardwareId.find(tag);
    if (at == std::string::npos || at + std::strlen(tag) + 4 > hardwareId.size()) return std::nullopt;
    const char* digits = hardwareId.data() + at + std::strlen(tag);
    unsigned int value = 0;
    const auto [end, error] = std::from_chars(digits, digits + 4, value, 16);
    if (error != std::errc{} || end != digits + 4) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

/// A USB device's instance id ends in its serial number ("USB\VID_0403&PID_6001\A10K1234");
/// one with "&" in it is a number Windows made up for a device that has none.
std::string serialNumberOf(HDEVINFO devices, SP_DEVINFO_DATA& device) {
    wchar_t id[512]{};
    if (!::SetupDiGetDeviceInstanceIdW(devices, &device, id, 511, nullptr)) return {};
    const std::string instance = utf8(id);
    if (instance.rfind("USB\\", 0) != 0) return {};
    const std::string last = instance.substr(instance.find_last_of('\\') + 1);
    return last.find('&') == std::string::npos ? last : std::string();
}

}  // namespace

// What SetupAPI says of the devices of the ports class: the driver's
// description and maker, and for USB adapters their ids and serial number.
// Adapters whose drivers enumerate on a bus of their own (FTDI's FTDIBUS) give
// no USB ids this way; they keep their description.
std::vector<PortDescription> describeSystemPorts(const std::vector<std::string>& names) {
    std::vector<PortDescription> ports;
    for (const std::string& name : names) {
        PortDescription port;
        port.name = name;
        ports.push_back(std::move(port));
    }
    const HDEVINFO devices = ::SetupDiGetClassDevsW(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE) return ports;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD index = 0; ::SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
        const std::string com = comNameOf(devices, device);
        const auto named = std::find_if(ports.begin(), ports.end(), [&](const PortDescription& p) {
            return !com.empty() && p.name == com;
        });
        if (named == ports.end()) continue;
        named->description = deviceProperty(devices, device, SPDRP_DEVICEDESC);
        const std::string maker = deviceProperty(devices, device, SPDRP_MFG);
        // "(Standard port types)" names no maker.
        if (!maker.empty() && maker.front() != '(') named->manufacturer = maker;
        const std::string hardwareId = deviceProperty(devices, device, SPDRP_HARDWAREID);
        if (hardwareId.rfind("USB\\", 0) == 0) {
            named->usbVendorId = idAfter(hardwareId, "VID_");
            named->usbProductId = idAfter(hardwareId, "PID_");
            named->serialNumber = serialNumberOf(devices, device);
        }
    }
    ::SetupDiDestroyDeviceInfoList(devices);
    return ports;
}

Result<std::FILE*> openRegularFileForAppending(const std::string& path) {
    const std::string shown = "'" + path + "'";
    const std::filesystem::path name = utf8Path(path);
    // Only a regular file: a device name (NUL, COM1) or a folder keeps no trace.
    std::error_code ec;
    const auto status = std::filesystem::status(name, ec);
    if (std::filesystem::is_directory(status)) return Result<std::FILE*>::failure(shown + " is a folder");
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return Result<std::FILE*>::failure(shown + " is not a regular file");
    // Binary: the trace's lines end in LF on both systems.
    std::FILE* file = ::_wfopen(name.c_str(), L"ab");
    if (!file) return Result<std::FILE*>::failure("cannot open " + shown + ": " + std::strerror(errno));
    return Result<std::FILE*>::success(file);
}

}  // namespace ondaris::detail
