// Looking at files and reading them on POSIX systems, for the bounded reader
// and the file of added lines; standard output written as bytes.
#include "base/bounded_file.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/atomic_file_detail.h"
#include "base/file_detail.h"

namespace ondaris {

namespace detail {

namespace {

FileLook lookOf(const struct stat& status) {
    const FileKind kind = S_ISREG(status.st_mode)   ? FileKind::regular
                          : S_ISDIR(status.st_mode) ? FileKind::folder
                                                    : FileKind::other;
    return {kind, static_cast<std::uintmax_t>(status.st_size)};
}

}  // namespace

std::optional<FileLook> lookAtPath(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return lookOf(status);
}

std::optional<FileLook> lookAtOpen(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) return std::nullopt;
    return lookOf(status);
}

int openToRead(const std::filesystem::path& path) {
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

long readSome(int descriptor, char* buffer, std::size_t size) {
    ssize_t n;
    do n = ::read(descriptor, buffer, size);
    while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

std::optional<char> readByteAt(int descriptor, std::uintmax_t offset) {
    char byte = 0;
    if (::pread(descriptor, &byte, 1, static_cast<off_t>(offset)) != 1) return std::nullopt;
    return byte;
}

void closeFile(int descriptor) { ::close(descriptor); }

int standardInputAsBytes() { return STDIN_FILENO; }

}  // namespace detail

Result<bool> writeStandardOutput(std::string_view bytes) {
    // Whatever went to std::cout before comes first.
    std::fflush(stdout);
    while (!bytes.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return Result<bool>::failure("cannot write standard output: " + detail::systemError(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return Result<bool>::success(true);
}

}  // namespace ondaris
