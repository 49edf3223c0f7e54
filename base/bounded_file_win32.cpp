// Looking at files and reading them on Windows, for the bounded reader and the
// file of added lines; standard output written as bytes.
#include "base/bounded_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "base/atomic_file_detail.h"
#include "base/file_detail.h"

namespace ondaris {

namespace detail {

namespace {

FileLook lookOf(const struct _stat64& status) {
    const FileKind kind = (status.st_mode & _S_IFMT) == _S_IFREG   ? FileKind::regular
                          : (status.st_mode & _S_IFMT) == _S_IFDIR ? FileKind::folder
                                                                   : FileKind::other;
    return {kind, static_cast<std::uintmax_t>(status.st_size)};
}

}  // namespace

std::optional<FileLook> lookAtPath(const std::filesystem::path& path) {
    struct _stat64 status {};
    if (::_wstat64(path.c_str(), &status) != 0) return std::nullopt;
    return lookOf(status);
}

std::optional<FileLook> lookAtOpen(int descriptor) {
    struct _stat64 status {};
    if (::_fstat64(descriptor, &status) != 0) return std::nullopt;
    return lookOf(status);
}

int openToRead(const std::filesystem::path& path) {
    return ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

long readSome(int descriptor, char* buffer, std::size_t size) {
    return ::_read(descriptor, buffer, static_cast<unsigned int>(size));
}

std::optional<char> readByteAt(int descriptor, std::uintmax_t offset) {
    char byte = 0;
    if (::_lseeki64(descriptor, static_cast<__int64>(offset), SEEK_SET) < 0 || ::_read(descriptor, &byte, 1) != 1)
        return std::nullopt;
    return byte;
}

void closeFile(int descriptor) { ::_close(descriptor); }

int standardInputAsBytes() {
    ::_setmode(_fileno(stdin), _O_BINARY);
    return _fileno(stdin);
}

}  // namespace detail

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
            return Result<bool>::failure("cannot write standard output: " + detail::systemError(error));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (previous != -1) ::_setmode(_fileno(stdout), previous);
    return Result<bool>::success(true);
}

}  // namespace ondaris
