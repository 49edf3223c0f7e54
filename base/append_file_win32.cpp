// AppendFile's system calls on Windows: a descriptor from _wopen with
// _O_APPEND, LockFileEx on its handle, _commit (FlushFileBuffers) before the
// lock is given up.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <system_error>

#include "base/file_detail.h"

namespace ondaris::detail {

namespace {

HANDLE handleOf(int descriptor) { return reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor)); }

}  // namespace

int openToAppend(const std::filesystem::path& path) {
    return ::_wopen(path.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

bool lockExclusive(int descriptor) {
    const HANDLE handle = handleOf(descriptor);
    OVERLAPPED region{};  // the whole file, from its first byte
    return handle != INVALID_HANDLE_VALUE && ::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &region);
}

void unlock(int descriptor) {
    OVERLAPPED region{};
    ::UnlockFileEx(handleOf(descriptor), 0, MAXDWORD, MAXDWORD, &region);
}

long writeOnce(int descriptor, const char* bytes, std::size_t size) {
    return ::_write(descriptor, bytes, static_cast<unsigned>(size));
}

bool truncateTo(int descriptor, std::uintmax_t size) { return ::_chsize_s(descriptor, static_cast<__int64>(size)) == 0; }

bool flushToDisk(int descriptor) { return ::_commit(descriptor) == 0; }

std::optional<std::uintmax_t> freeSpace(int, const std::filesystem::path& path) {
    std::error_code ec;
    const auto disk = std::filesystem::space(std::filesystem::absolute(path, ec).parent_path(), ec);
    if (ec) return std::nullopt;
    return disk.available;
}

}  // namespace ondaris::detail
