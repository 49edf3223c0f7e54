#include "base/bounded_file.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ondaris {

namespace {

std::string systemError(int error) { return std::error_code(error, std::generic_category()).message(); }

/// Why a file that is not a regular one is refused; nothing for a regular file.
std::string notRegular(mode_t mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return "is a folder";
    // A pipe or a device could block the reader or never end.
    return "is not a regular file";
}

/// Closes the descriptor whichever way the read ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

FileBytes readFileBounded(const std::filesystem::path& path, std::uintmax_t limit) {
    const std::string shown = "'" + path.string() + "'";
    const auto refuse = [](std::string why) { return FileBytes::failure(std::move(why), FileRefusal::cannotRead); };
    const auto systemFailure = [&](const char* what) { return refuse(what + (" " + shown) + ": " + systemError(errno)); };
    const auto tooLarge = [&] {
        return FileBytes::failure("the file is larger than " + std::to_string(limit / 1024) + " KiB",
                                  FileRefusal::tooLarge);
    };

    // Looked at before it is opened: opening a pipe can wait for a writer, and
    // opening a serial device can change its modem lines.
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0)
        return errno == ENOENT ? refuse(shown + " does not exist") : systemFailure("cannot open");
    if (const std::string why = notRegular(before.st_mode); !why.empty()) return refuse(shown + " " + why);

    // Non-blocking, and looked at again once open, in case the path was
    // replaced by something else in between.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) return systemFailure("cannot open");
    struct stat opened {};
    if (::fstat(file.get(), &opened) != 0) return systemFailure("cannot read");
    if (const std::string why = notRegular(opened.st_mode); !why.empty()) return refuse(shown + " " + why);
    if (static_cast<std::uintmax_t>(opened.st_size) > limit) return tooLarge();

    // The size is only a hint: the file may grow while it is read.
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(opened.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(file.get(), chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return systemFailure("cannot read");
        }
        if (bytes.size() + static_cast<std::size_t>(n) > limit) return tooLarge();
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return FileBytes::success(std::move(bytes));
}

FileBytes readStandardInputBounded(std::uintmax_t limit) {
    std::string bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return FileBytes::failure("cannot read standard input: " + systemError(errno), FileRefusal::cannotRead);
        }
        if (bytes.size() + static_cast<std::size_t>(n) > limit)
            return FileBytes::failure("standard input is larger than " + std::to_string(limit / 1024) + " KiB",
                                      FileRefusal::tooLarge);
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return FileBytes::success(std::move(bytes));
}

Result<bool> writeStandardOutput(std::string_view bytes) {
    // Whatever went to std::cout before comes first.
    std::fflush(stdout);
    while (!bytes.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return Result<bool>::failure("cannot write standard output: " + systemError(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return Result<bool>::success(true);
}

}  // namespace ondaris
