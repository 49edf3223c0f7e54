#include "comunication/serial_termios.h"

#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace ondaris::detail {

namespace {

struct SpeedEntry {
    int baud;
    speed_t speed;
};

constexpr SpeedEntry kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},         {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},       {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},     {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400},
#ifdef B460800
    {460800, B460800},
#endif
#ifdef B500000
    {500000, B500000},
#endif
#ifdef B576000
    {576000, B576000},
#endif
#ifdef B921600
    {921600, B921600},
#endif
#ifdef B1000000
    {1000000, B1000000},
#endif
#ifdef B1152000
    {1152000, B1152000},
#endif
#ifdef B1500000
    {1500000, B1500000},
#endif
#ifdef B2000000
    {2000000, B2000000},
#endif
#ifdef B2500000
    {2500000, B2500000},
#endif
#ifdef B3000000
    {3000000, B3000000},
#endif
#ifdef B3500000
    {3500000, B3500000},
#endif
#ifdef B4000000
    {4000000, B4000000},
#endif
};

std::string errorText(int error) { return std::strerror(error); }

std::string inUse(const std::string& name) { return "'" + name + "' is in use by another program"; }

/// Errors by which the system says the device is no longer there.
bool portVanished(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

}  // namespace

BackendOpen claimExclusively(int descriptor, const std::string& name) {
    // The advisory lock first: it is what tells another copy of this program
    // (even one run by the super-user, whom exclusive mode does not stop).
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return BackendOpen::failure(inUse(name), OpenRefusal::inUse);
        // A file system without locks: exclusive mode alone has to do.
    }
    if (::ioctl(descriptor, TIOCEXCL) != 0) {
        const int error = errno;
        return BackendOpen::failure(errorText(error), refusalForErrno(error));
    }
    return BackendOpen::success({});
}

void releaseExclusive(int descriptor) { ::ioctl(descriptor, TIOCNXCL); }

bool descriptorHungUp(int descriptor) {
    pollfd pfd{descriptor, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&pfd, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL));
}

Result<std::FILE*> openRegularFileForAppending(const std::string& path) {
    const std::string shown = "'" + path + "'";
    // Non-blocking: opening a pipe for writing would otherwise wait for a reader.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int error = errno;
        struct stat what {};
        // A pipe without a reader refuses a non-blocking open (ENXIO), a folder any writer.
        if (::stat(path.c_str(), &what) == 0 && !S_ISREG(what.st_mode))
            return Result<std::FILE*>::failure(shown + (S_ISDIR(what.st_mode) ? " is a folder" : " is not a regular file"));
        return Result<std::FILE*>::failure("cannot open " + shown + ": " + errorText(error));
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return Result<std::FILE*>::failure(shown + " is not a regular file");
    }
    // A regular file never blocks; writes go back to the ordinary kind.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "a");
    if (!file) {
        const int error = errno;
        ::close(fd);
        return Result<std::FILE*>::failure("cannot open " + shown + ": " + errorText(error));
    }
    return Result<std::FILE*>::success(file);
}

bool deviceNodeGone(int descriptor, const std::string& name) {
    struct stat held {}, named {};
    if (descriptor < 0 || ::fstat(descriptor, &held) != 0) return false;
    if (::stat(name.c_str(), &named) != 0) return errno == ENOENT || errno == ENOTDIR;
    return named.st_rdev != held.st_rdev || named.st_ino != held.st_ino || named.st_dev != held.st_dev;
}

unsigned int termiosSpeedFor(int baud) {
    for (const auto& entry : kSpeeds)
        if (entry.baud == baud) return entry.speed;
    return 0;
}

int baudForTermiosSpeed(unsigned int speed) {
    for (const auto& entry : kSpeeds)
        if (entry.speed == speed) return entry.baud;
    return 0;
}

namespace {

/// Raw 8N1 without flow control at `baud`; the platform's error text on failure.
std::optional<std::string> applyLineSettings(int fd, int baud) {
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) return errorText(errno);
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | ISTRIP);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    const speed_t speed = termiosSpeedFor(baud);
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0) return errorText(errno);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) return errorText(errno);
    return std::nullopt;
}

void forgetPending(SerialPortState& state) {
    state.pending.clear();
    state.pendingPos = 0;
}

/// Moves whatever the driver holds into state.pending without waiting; false on
/// a port error (a vanished device marks the port gone).
bool fillPending(SerialPortState& state) {
    if (state.pendingPos >= state.pending.size()) forgetPending(state);
    std::uint8_t chunk[512];
    for (;;) {
        const ssize_t n = ::read(state.termiosDescriptor, chunk, sizeof chunk);
        if (n > 0) {
            state.pending.insert(state.pending.end(), chunk, chunk + n);
            if (static_cast<std::size_t>(n) < sizeof chunk) return true;
            continue;
        }
        if (n == 0) return true;
        if (errno == EINTR) continue;
        if (portVanished(errno)) state.gone = true;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

std::optional<std::uint8_t> takePending(SerialPortState& state) {
    if (state.pendingPos >= state.pending.size()) return std::nullopt;
    return state.pending[state.pendingPos++];
}

class TermiosBackend final : public SerialBackend {
public:
    const char* label() const override { return "termios"; }

    BackendOpen open(SerialPortState& state) const override {
        close(state);
        if (termiosSpeedFor(state.baud) == 0)
            return BackendOpen::failure("unsupported baud rate " + std::to_string(state.baud));
        // Non-blocking, so that neither the open (modem lines) nor a read can hang;
        // every wait goes through poll().
        const int fd = ::open(state.name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            // Exclusive mode set by another program refuses the open itself.
            if (error == EBUSY) return BackendOpen::failure(inUse(state.name), OpenRefusal::inUse);
            return BackendOpen::failure(errorText(error), refusalForErrno(error));
        }
        if (!::isatty(fd)) {
            ::close(fd);
            return BackendOpen::failure(errorText(ENOTTY), OpenRefusal::notSerial);
        }
        // Nothing is set or sent before the port is ours alone.
        if (auto claimed = claimExclusively(fd, state.name); !claimed) {
            ::close(fd);
            return claimed;
        }
        if (auto error = applyLineSettings(fd, state.baud)) {
            releaseExclusive(fd);
            ::close(fd);
            return BackendOpen::failure(std::move(*error));
        }
        // A UART drops what arrives while nobody has it open; a pseudo-terminal
        // keeps it. Start clean either way.
        ::tcflush(fd, TCIOFLUSH);
        state.termiosDescriptor = fd;
        state.gone = false;
        return BackendOpen::success({});
    }

    void close(SerialPortState& state) const override {
        if (state.termiosDescriptor >= 0) {
            releaseExclusive(state.termiosDescriptor);
            ::close(state.termiosDescriptor);
        }
        state.termiosDescriptor = -1;
        forgetPending(state);
    }

    bool isOpen(const SerialPortState& state) const override { return state.termiosDescriptor >= 0; }

    bool setBaudRate(SerialPortState& state, int baud) const override {
        return termiosSpeedFor(baud) != 0 && state.termiosDescriptor >= 0 &&
               !applyLineSettings(state.termiosDescriptor, baud);
    }

    std::optional<std::uint8_t> readByte(SerialPortState& state) const override {
        if (state.termiosDescriptor < 0) return std::nullopt;
        if (auto byte = takePending(state)) return byte;
        if (!fillPending(state)) return std::nullopt;
        if (auto byte = takePending(state)) return byte;

        pollfd pfd{state.termiosDescriptor, POLLIN, 0};
        int ready;
        do {
            ready = ::poll(&pfd, 1, state.readWaitMs);
        } while (ready < 0 && errno == EINTR);
        if (ready < 0) return std::nullopt;
        if (ready == 0) {
            // Nothing within the wait. A device whose node has gone answers
            // nothing, ever, even where no hang-up is reported.
            if (deviceNodeGone(state.termiosDescriptor, state.name)) state.gone = true;
            return std::nullopt;
        }
        if (pfd.revents & POLLIN) {
            if (!fillPending(state)) return std::nullopt;
            if (auto byte = takePending(state)) return byte;
        }
        // A hang-up (an unplugged adapter, the other side of a pseudo-terminal
        // closed) is reported at once, with nothing left to read: the port is gone.
        if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) state.gone = true;
        return std::nullopt;
    }

    std::vector<std::uint8_t> readAvailable(SerialPortState& state) const override {
        std::vector<std::uint8_t> bytes;
        if (state.termiosDescriptor < 0) return bytes;
        fillPending(state);
        if (state.pendingPos >= state.pending.size() && descriptorHungUp(state.termiosDescriptor)) state.gone = true;
        bytes.assign(state.pending.begin() + static_cast<std::ptrdiff_t>(state.pendingPos), state.pending.end());
        forgetPending(state);
        return bytes;
    }

    bool write(SerialPortState& state, std::span<const std::uint8_t> bytes) const override {
        const int fd = state.termiosDescriptor;
        if (fd < 0) return false;
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && portVanished(errno)) {
                state.gone = true;
                return false;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // The driver's queue is full: wait for room, but not for ever.
                pollfd pfd{fd, POLLOUT, 0};
                const int ready = ::poll(&pfd, 1, 2000);
                if (ready < 0 && errno == EINTR) continue;
                if (ready <= 0 || !(pfd.revents & POLLOUT)) return false;
                continue;
            }
            return false;
        }
        return true;
    }

    void discardInput(SerialPortState& state) const override {
        forgetPending(state);
        if (state.termiosDescriptor >= 0) ::tcflush(state.termiosDescriptor, TCIFLUSH);
    }

    void discardOutput(SerialPortState& state) const override {
        if (state.termiosDescriptor >= 0) ::tcflush(state.termiosDescriptor, TCOFLUSH);
    }

    void sendBreak(SerialPortState& state, std::chrono::milliseconds duration) const override {
        if (state.termiosDescriptor < 0) return;
        // Held for the caller's time, not tcsendbreak's fixed 0.25-0.5 s. A
        // pseudo-terminal accepts the requests without any effect on the line.
        ::ioctl(state.termiosDescriptor, TIOCSBRK);
        std::this_thread::sleep_for(duration);
        ::ioctl(state.termiosDescriptor, TIOCCBRK);
    }
};

}  // namespace

const SerialBackend& termiosBackend() {
    static const TermiosBackend backend;
    return backend;
}

}  // namespace ondaris::detail
