// ClaimFile on Windows: LockFileEx of one byte per thing, failing at once when
// another handle holds it; readLocked takes the whole-file lock that
// AppendFile's additions wait for.
#include "base/claim_file.h"

#include <windows.h>

#include <string>

namespace ondaris {

namespace {

std::string lastError() { return "system error " + std::to_string(::GetLastError()); }

HANDLE asHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

OVERLAPPED at(std::uint32_t slot) {
    OVERLAPPED where{};
    where.Offset = slot;
    return where;
}

}  // namespace

Result<ClaimFile> ClaimFile::open(const std::filesystem::path& path) {
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return Result<ClaimFile>::failure("'" + path.string() + "' cannot be opened: " + lastError());
    return Result<ClaimFile>::success(ClaimFile(reinterpret_cast<std::intptr_t>(handle)));
}

ClaimFile::ClaimFile(ClaimFile&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }

ClaimFile& ClaimFile::operator=(ClaimFile&& other) noexcept {
    if (this != &other) {
        if (handle_ != -1) ::CloseHandle(asHandle(handle_));
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}

ClaimFile::~ClaimFile() {
    if (handle_ != -1) ::CloseHandle(asHandle(handle_));
}

bool ClaimFile::tryClaim(std::uint32_t slot) {
    if (handle_ == -1) return false;
    OVERLAPPED where = at(slot);
    return ::LockFileEx(asHandle(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where);
}

void ClaimFile::release(std::uint32_t slot) {
    if (handle_ == -1) return;
    OVERLAPPED where = at(slot);
    ::UnlockFileEx(asHandle(handle_), 0, 1, 0, &where);
}

Outcome readLocked(const std::filesystem::path& path, std::uintmax_t maxBytes,
                   const std::function<void(std::string_view contents)>& whileLocked) {
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Outcome::failure("'" + path.string() + "' cannot be opened: " + lastError());
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        return Outcome::failure("'" + path.string() + "' is not a regular file");
    }
    OVERLAPPED whole{};
    const bool locked = ::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole);
    std::string contents;
    char chunk[65536];
    DWORD got = 0;
    bool readOk = true;
    while (contents.size() <= maxBytes && (readOk = ::ReadFile(handle, chunk, sizeof chunk, &got, nullptr)) && got > 0)
        contents.append(chunk, got);
    Outcome outcome = Outcome::success({});
    if (!readOk)
        outcome = Outcome::failure("'" + path.string() + "' cannot be read: " + lastError());
    else if (contents.size() > maxBytes)
        outcome = Outcome::failure("'" + path.string() + "' is too large");
    else
        whileLocked(contents);
    if (locked) ::UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &whole);
    ::CloseHandle(handle);
    return outcome;
}

}  // namespace ondaris
