// The bounded reader's rules, the same on every system; the system calls it
// stands on are bounded_file_posix.cpp and bounded_file_win32.cpp.
#include "base/bounded_file.h"

#include <cerrno>

#include "base/atomic_file_detail.h"
#include "base/file_detail.h"

namespace ondaris {

namespace detail {

std::string notRegular(FileKind kind) {
    switch (kind) {
    case FileKind::regular: return {};
    case FileKind::folder: return "is a folder";
    // A pipe or a device (COM1, NUL) could block the reader or never end, and
    // lines written to one are lost.
    case FileKind::other: break;
    }
    return "is not a regular file";
}

}  // namespace detail

namespace {

/// Closes the descriptor whichever way the read ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) detail::closeFile(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

enum class ReadEnd { whole, failed, tooLarge };

/// Reads `descriptor` to its end into `bytes`, never holding more than `limit`.
ReadEnd readToEnd(int descriptor, std::uintmax_t limit, std::string& bytes) {
    char chunk[65536];
    for (;;) {
        const long n = detail::readSome(descriptor, chunk, sizeof chunk);
        if (n == 0) return ReadEnd::whole;
        if (n < 0) return ReadEnd::failed;
        if (bytes.size() + static_cast<std::size_t>(n) > limit) return ReadEnd::tooLarge;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
}

std::string kibText(std::uintmax_t limit) { return std::to_string(limit / 1024) + " KiB"; }

}  // namespace

FileBytes readFileBounded(const std::filesystem::path& path, std::uintmax_t limit) {
    const std::string shown = detail::quoted(path);
    const auto refuse = [](std::string why) { return FileBytes::failure(std::move(why), FileRefusal::cannotRead); };
    const auto systemFailure = [&](const char* what) {
        return refuse(what + (" " + shown) + ": " + detail::systemError(errno));
    };
    const auto tooLarge = [&] { return FileBytes::failure("the file is larger than " + kibText(limit), FileRefusal::tooLarge); };

    // Looked at before it is opened: opening a pipe can wait for a writer, and
    // opening a serial device can change its modem lines.
    const auto before = detail::lookAtPath(path);
    if (!before) return errno == ENOENT ? refuse(shown + " does not exist") : systemFailure("cannot open");
    if (const std::string why = detail::notRegular(before->kind); !why.empty()) return refuse(shown + " " + why);

    // Looked at again once open, in case the path was replaced by something
    // else in between.
    const Descriptor file(detail::openToRead(path));
    if (file.get() < 0) return systemFailure("cannot open");
    const auto opened = detail::lookAtOpen(file.get());
    if (!opened) return systemFailure("cannot read");
    if (const std::string why = detail::notRegular(opened->kind); !why.empty()) return refuse(shown + " " + why);
    if (opened->size > limit) return tooLarge();

    // The size is only a hint: the file may grow while it is read.
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(opened->size));
    switch (readToEnd(file.get(), limit, bytes)) {
    case ReadEnd::whole: break;
    case ReadEnd::failed: return systemFailure("cannot read");
    case ReadEnd::tooLarge: return tooLarge();
    }
    return FileBytes::success(std::move(bytes));
}

FileBytes readStandardInputBounded(std::uintmax_t limit) {
    // A configuration file is bytes: no CR LF translation, no end at a Ctrl-Z.
    std::string bytes;
    switch (readToEnd(detail::standardInputAsBytes(), limit, bytes)) {
    case ReadEnd::whole: break;
    case ReadEnd::failed:
        return FileBytes::failure("cannot read standard input: " + detail::systemError(errno), FileRefusal::cannotRead);
    case ReadEnd::tooLarge:
        return FileBytes::failure("standard input is larger than " + kibText(limit), FileRefusal::tooLarge);
    }
    return FileBytes::success(std::move(bytes));
}

}  // namespace ondaris
