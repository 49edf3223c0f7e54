// AppendFile's system calls on POSIX systems: O_APPEND, flock() and fsync().
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "base/file_detail.h"

namespace ondaris::detail {

int openToAppend(const std::filesystem::path& path) {
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
}

bool lockExclusive(int descriptor) {
    int result;
    do result = ::flock(descriptor, LOCK_EX);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

void unlock(int descriptor) { ::flock(descriptor, LOCK_UN); }

long writeOnce(int descriptor, const char* bytes, std::size_t size) {
    ssize_t written;
    do written = ::write(descriptor, bytes, size);
    while (written < 0 && errno == EINTR);
    return static_cast<long>(written);
}

bool truncateTo(int descriptor, std::uintmax_t size) { return ::ftruncate(descriptor, static_cast<off_t>(size)) == 0; }

bool flushToDisk(int descriptor) { return ::fsync(descriptor) == 0; }

std::optional<std::uintmax_t> freeSpace(int descriptor, const std::filesystem::path&) {
    struct statvfs disk {};
    if (::fstatvfs(descriptor, &disk) != 0) return std::nullopt;
    return static_cast<std::uintmax_t>(disk.f_bavail) * disk.f_frsize;
}

}  // namespace ondaris::detail
