#include "comunication/serial_libserialport.h"

#include <cerrno>
#include <thread>

#include <libserialport.h>

namespace ondaris::detail {

PortRefusal libserialportRefusal() { return errno == 0 ? PortRefusal::other : refusalForErrno(errno); }

std::string libserialportError() {
    // Only a failure of the system (SP_ERR_FAIL) sets errno; for the others the
    // library's text would read "Success".
    if (errno == 0) return "not a serial port it can open";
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

namespace {

int descriptorOf(sp_port* port) {
    int descriptor = -1;
    sp_get_port_handle(port, &descriptor);
    return descriptor;
}

/// A read that found nothing: whether the port hung up or its device node
/// went (an unplugged adapter).
bool hungUp(sp_port* port, const std::string& name) {
    const int descriptor = descriptorOf(port);
    return descriptorHungUp(descriptor) || deviceNodeGone(descriptor, name);
}

class LibserialportBackend final : public SerialBackend {
public:
    const char* label() const override { return "libserialport"; }

    BackendOpen open(SerialPortState& state) const override {
        close(state);
        // The library's text comes from errno; a value left by an earlier call
        // must not pass for the reason of this one.
        errno = 0;
        sp_port* port = nullptr;
        if (sp_get_port_by_name(state.name.c_str(), &port) != SP_OK) {
            const PortRefusal kind = libserialportRefusal();
            return BackendOpen::failure(libserialportError(), kind);
        }
        errno = 0;
        if (sp_open(port, SP_MODE_READ_WRITE) != SP_OK) {
            // EBUSY: exclusive mode set by another program.
            const PortRefusal kind = libserialportRefusal();
            std::string error = kind == PortRefusal::inUse ? "'" + state.name + "' is in use by another program"
                                                           : libserialportError();
            sp_free_port(port);
            return BackendOpen::failure(std::move(error), kind);
        }
        // Nothing is set or sent before the port is ours alone.
        if (auto claimed = claimExclusively(descriptorOf(port), state.name); !claimed) {
            sp_close(port);
            sp_free_port(port);
            return claimed;
        }
        // 8N1, no RTS/CTS, DSR/DTR or XON/XOFF flow control. DTR and RTS are
        // raised: several RS-485 adapters take their supply or direction from them.
        if (sp_set_baudrate(port, state.baud) != SP_OK || sp_set_bits(port, 8) != SP_OK ||
            sp_set_parity(port, SP_PARITY_NONE) != SP_OK || sp_set_stopbits(port, 1) != SP_OK ||
            sp_set_flowcontrol(port, SP_FLOWCONTROL_NONE) != SP_OK) {
            std::string error = libserialportError();
            sp_close(port);
            sp_free_port(port);
            return BackendOpen::failure(std::move(error));
        }
        sp_set_dtr(port, SP_DTR_ON);
        sp_set_rts(port, SP_RTS_ON);
        sp_flush(port, SP_BUF_BOTH);
        state.libserialportHandle = port;
        state.gone = false;
        return BackendOpen::success({});
    }

    void close(SerialPortState& state) const override {
        if (!state.libserialportHandle) return;
        releaseExclusive(descriptorOf(state.libserialportHandle));
        sp_close(state.libserialportHandle);
        sp_free_port(state.libserialportHandle);
        state.libserialportHandle = nullptr;
    }

    bool isOpen(const SerialPortState& state) const override { return state.libserialportHandle != nullptr; }

    bool setBaudRate(SerialPortState& state, int baud) const override {
        return state.libserialportHandle && sp_set_baudrate(state.libserialportHandle, baud) == SP_OK;
    }

    std::optional<std::uint8_t> readByte(SerialPortState& state) const override {
        if (!state.libserialportHandle) return std::nullopt;
        std::uint8_t byte = 0;
        // A time-out of 0 would mean "wait for ever" to the library.
        const unsigned int wait = state.readWaitMs > 0 ? static_cast<unsigned int>(state.readWaitMs) : 1u;
        const int n = sp_blocking_read(state.libserialportHandle, &byte, 1, wait);
        if (n == 1) return byte;
        if (n < 0 || hungUp(state.libserialportHandle, state.name)) state.gone = true;
        return std::nullopt;
    }

    std::vector<std::uint8_t> readAvailable(SerialPortState& state) const override {
        std::vector<std::uint8_t> bytes;
        if (!state.libserialportHandle) return bytes;
        std::uint8_t chunk[512];
        for (;;) {
            const int n = sp_nonblocking_read(state.libserialportHandle, chunk, sizeof chunk);
            if (n < 0) state.gone = true;
            if (n <= 0) break;
            bytes.insert(bytes.end(), chunk, chunk + n);
            if (static_cast<std::size_t>(n) < sizeof chunk) break;
        }
        return bytes;
    }

    bool write(SerialPortState& state, std::span<const std::uint8_t> bytes) const override {
        if (!state.libserialportHandle) return false;
        if (bytes.empty()) return true;
        // Generous bound: the slowest rate in use moves 120 bytes a second.
        const unsigned int timeout = 2000u + static_cast<unsigned int>(bytes.size()) * 10u;
        const int written = sp_blocking_write(state.libserialportHandle, bytes.data(), bytes.size(), timeout);
        if (written < 0) state.gone = true;  // the system refused the write: the device is gone
        return written == static_cast<int>(bytes.size());
    }

    void discardInput(SerialPortState& state) const override {
        if (state.libserialportHandle) sp_flush(state.libserialportHandle, SP_BUF_INPUT);
    }

    void discardOutput(SerialPortState& state) const override {
        if (state.libserialportHandle) sp_flush(state.libserialportHandle, SP_BUF_OUTPUT);
    }

    void sendBreak(SerialPortState& state, std::chrono::milliseconds duration) const override {
        if (!state.libserialportHandle) return;
        sp_start_break(state.libserialportHandle);
        std::this_thread::sleep_for(duration);
        sp_end_break(state.libserialportHandle);
    }
};

}  // namespace

const SerialBackend& libserialportBackend() {
    static const LibserialportBackend backend;
    return backend;
}

}  // namespace ondaris::detail
