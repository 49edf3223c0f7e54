#include "comunication/serial_termios.h"

#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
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

}  // namespace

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

TermiosSerialPort::~TermiosSerialPort() { close(); }

std::optional<std::string> TermiosSerialPort::open(const std::string& name, int baud, int readWaitMs) {
    close();
    name_ = name;
    baud_ = baud;
    readWaitMs_ = readWaitMs;
    if (termiosSpeedFor(baud) == 0) return "unsupported baud rate " + std::to_string(baud);

    // Non-blocking, so that neither the open (modem lines) nor a read can hang;
    // every wait goes through poll().
    const int fd = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errorText(errno);
    if (!::isatty(fd)) {
        ::close(fd);
        return errorText(ENOTTY);
    }
    fd_ = fd;
    if (auto error = applyLineSettings()) {
        close();
        return error;
    }
    // A UART drops what arrives while nobody has it open; a pseudo-terminal
    // keeps it. Start clean either way.
    ::tcflush(fd_, TCIOFLUSH);
    return std::nullopt;
}

std::optional<std::string> TermiosSerialPort::reopen() {
    const std::string name = name_;
    return open(name, baud_, readWaitMs_);
}

void TermiosSerialPort::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buffer_.clear();
    bufferPos_ = 0;
}

std::optional<std::string> TermiosSerialPort::applyLineSettings() {
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0) return errorText(errno);
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | ISTRIP);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    const speed_t speed = termiosSpeedFor(baud_);
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0) return errorText(errno);
    if (::tcsetattr(fd_, TCSANOW, &tio) != 0) return errorText(errno);
    return std::nullopt;
}

bool TermiosSerialPort::setBaudRate(int baud) {
    if (termiosSpeedFor(baud) == 0) return false;
    const int previous = baud_;
    baud_ = baud;
    if (fd_ < 0) return true;
    if (applyLineSettings()) {
        baud_ = previous;
        return false;
    }
    return true;
}

bool TermiosSerialPort::fillBuffer() {
    if (bufferPos_ >= buffer_.size()) {
        buffer_.clear();
        bufferPos_ = 0;
    }
    std::uint8_t chunk[512];
    for (;;) {
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n > 0) {
            buffer_.insert(buffer_.end(), chunk, chunk + n);
            if (static_cast<std::size_t>(n) < sizeof chunk) return true;
            continue;
        }
        if (n == 0) return true;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

std::optional<std::uint8_t> TermiosSerialPort::readByte() {
    if (fd_ < 0) return std::nullopt;
    if (bufferPos_ < buffer_.size()) return buffer_[bufferPos_++];
    if (!fillBuffer()) return std::nullopt;
    if (bufferPos_ < buffer_.size()) return buffer_[bufferPos_++];

    pollfd pfd{fd_, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&pfd, 1, readWaitMs_);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0 || !(pfd.revents & POLLIN)) {
        // A hung-up pseudo-terminal reports POLLHUP at once; sit out the wait
        // anyway so that a caller's loop does not spin while its time-out runs.
        if (ready > 0) std::this_thread::sleep_for(std::chrono::milliseconds(readWaitMs_));
        return std::nullopt;
    }
    if (!fillBuffer() || bufferPos_ >= buffer_.size()) return std::nullopt;
    return buffer_[bufferPos_++];
}

std::vector<std::uint8_t> TermiosSerialPort::readAvailable() {
    std::vector<std::uint8_t> bytes;
    if (fd_ < 0) return bytes;
    fillBuffer();
    bytes.assign(buffer_.begin() + static_cast<std::ptrdiff_t>(bufferPos_), buffer_.end());
    buffer_.clear();
    bufferPos_ = 0;
    return bytes;
}

bool TermiosSerialPort::write(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The driver's queue is full: wait for room, but not for ever.
            pollfd pfd{fd_, POLLOUT, 0};
            const int ready = ::poll(&pfd, 1, 2000);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0 || !(pfd.revents & POLLOUT)) return false;
            continue;
        }
        return false;
    }
    return true;
}

void TermiosSerialPort::discardInput() {
    buffer_.clear();
    bufferPos_ = 0;
    if (fd_ >= 0) ::tcflush(fd_, TCIFLUSH);
}

void TermiosSerialPort::discardOutput() {
    if (fd_ >= 0) ::tcflush(fd_, TCOFLUSH);
}

void TermiosSerialPort::sendBreak(std::chrono::milliseconds duration) {
    if (fd_ < 0) return;
    // Held for the caller's time, not tcsendbreak's fixed 0.25-0.5 s. A
    // pseudo-terminal accepts the requests without any effect on the line.
    ::ioctl(fd_, TIOCSBRK);
    std::this_thread::sleep_for(duration);
    ::ioctl(fd_, TIOCCBRK);
}

}  // namespace ondaris::detail
