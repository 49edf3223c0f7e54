#include "base/bounded_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace ondaris {

namespace {

std::string systemError(int error) { return std::error_code(error, std::generic_category()).message(); }

/// Why a file that is not a regular one is refused; nothing for a regular file.
std::string notRegular(unsigned short mode) {
    if ((mode & _S_IFMT) == _S_IFREG) return {};
    if ((mode & _S_IFMT) == _S_IFDIR) return "is a folder";
    // A device (COM1, NUL, a pipe) could block the reader or never end.
    return "is not a regular file";
}

/// Closes the descriptor whichever way the read ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::_close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

FileBytes readFileBounded(const std::filesystem::path& path, std::uintmax_t limit) {
    // path.string() is UTF-8 here, as the messages are everywhere else.
    const std::string shown = "'" + path.string() + "'";
    const auto refuse = [](std::string why) { return FileBytes::failure(std::move(why), FileRefusal::cannotRead); };
    const auto systemFailure = [&](const char* what) { return refuse(what + (" " + shown) + ": " + systemError(errno)); };
    const auto tooLarge = [&] {
        return FileBytes::failure("the file is larger than " + std::to_string(limit / 1024) + " KiB",
                                  FileRefusal::tooLarge);
    };

    // Looked at before it is opened: opening a device can wait or change its lines.
    struct _stat64 before {};
    if (::_wstat64(path.c_str(), &before) != 0)
        return errno == ENOENT ? refuse(shown + " does not exist") : systemFailure("cannot open");
    if (const std::string why = notRegular(before.st_mode); !why.empty()) return refuse(shown + " " + why);

    // Looked at again once open, in case the path was replaced in between.
    const Descriptor file(::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT));
    if (file.get() < 0) return systemFailure("cannot open");
    struct _stat64 opened {};
    if (::_fstat64(file.get(), &opened) != 0) return systemFailure("cannot read");
    if (const std::string why = notRegular(opened.st_mode); !why.empty()) return refuse(shown + " " + why);
    if (static_cast<std::uintmax_t>(opened.st_size) > limit) return tooLarge();

    // The size is only a hint: the file may grow while it is read.
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(opened.st_size));
    char chunk[65536];
    for (;;) {
        const int n = ::_read(file.get(), chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0) return systemFailure("cannot read");
        if (bytes.size() + static_cast<std::size_t>(n) > limit) return tooLarge();
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return FileBytes::success(std::move(bytes));
}

FileBytes readStandardInputBounded(std::uintmax_t limit) {
    // A configuration file is bytes: no CR LF translation, no end at a Ctrl-Z.
    ::_setmode(_fileno(stdin), _O_BINARY);
    std::string bytes;
    char chunk[65536];
    for (;;) {
        const int n = ::_read(_fileno(stdin), chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0)
            return FileBytes::failure("cannot read standard input: " + systemError(errno), FileRefusal::cannotRead);
        if (bytes.size() + static_cast<std::size_t>(n) > limit)
            return FileBytes::failure("standard input is larger than " + std::to_string(limit / 1024) + " KiB",
                                      FileRefusal::tooLarge);
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return FileBytes::success(std::move(bytes));
}

Result<bool> writeStandardOutput(std::string_view bytes) {
    std::fflush(stdout);
    // Bytes as they are; the console's own mode comes back afterwards.
    const int previous = ::_setmode(_fileno(stdout), _O_BINARY);
    while (!bytes.empty()) {
        const unsigned int part = static_cast<unsigned int>(std::min<std::size_t>(bytes.size(), 1u << 20));
        const int n = ::_write(_fileno(stdout), bytes.data(), part);
        if (n < 0) {
            const int error = errno;
            if (previous != -1) ::_setmode(_fileno(stdout), previous);
            return Result<bool>::failure("cannot write standard output: " + systemError(error));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (previous != -1) ::_setmode(_fileno(stdout), previous);
    return Result<bool>::success(true);
}

}  // namespace ondaris
