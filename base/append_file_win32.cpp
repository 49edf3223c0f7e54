// AppendFile on Windows: a descriptor from _wopen with _O_APPEND, LockFileEx on
// its handle, _commit (FlushFileBuffers) before the lock is given up.
#include "base/append_file.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace ondaris {

namespace {

std::string systemError(int error) { return std::error_code(error, std::generic_category()).message(); }

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

std::string sizeText(std::uintmax_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " MiB"; }

/// Why a path that is not a regular file cannot be added to; empty for a regular file.
std::string notRegular(unsigned short mode) {
    if ((mode & _S_IFMT) == _S_IFREG) return {};
    if ((mode & _S_IFMT) == _S_IFDIR) return "is a folder";
    // A device name (NUL, COM1) keeps nothing: lines written there are lost.
    return "is not a regular file";
}

/// Holds the exclusive lock on the whole file for as long as it lives.
class ExclusiveLock {
public:
    explicit ExclusiveLock(int descriptor) : handle_(reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor))) {
        // A file system without locks (some network shares) still gets the
        // one-write append, which keeps lines whole on local disks.
        locked_ = handle_ != INVALID_HANDLE_VALUE &&
                  ::LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &region_);
    }
    ~ExclusiveLock() {
        if (locked_) ::UnlockFileEx(handle_, 0, MAXDWORD, MAXDWORD, &region_);
    }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

private:
    HANDLE handle_;
    OVERLAPPED region_{};
    bool locked_ = false;
};

}  // namespace

Result<AppendFile> AppendFile::open(const std::filesystem::path& path, std::uintmax_t maxBytes) {
    const auto refuse = [&](const std::string& why) { return Result<AppendFile>::failure(quoted(path) + " " + why); };
    struct _stat64 before {};
    if (::_wstat64(path.c_str(), &before) == 0) {
        if (const auto why = notRegular(before.st_mode); !why.empty()) return refuse(why);
    } else if (errno != ENOENT) {
        return refuse("cannot be opened: " + systemError(errno));
    }
    const int descriptor = ::_wopen(path.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                                    _S_IREAD | _S_IWRITE);
    if (descriptor < 0) return refuse("cannot be opened: " + systemError(errno));
    AppendFile file(descriptor, path, maxBytes);
    struct _stat64 opened {};
    if (::_fstat64(descriptor, &opened) != 0) return refuse("cannot be read: " + systemError(errno));
    if (const auto why = notRegular(opened.st_mode); !why.empty()) return refuse(why);
    if (static_cast<std::uintmax_t>(opened.st_size) > maxBytes)
        return refuse("is larger than " + sizeText(maxBytes) + "; start a new one");
    std::error_code ec;
    const auto disk = std::filesystem::space(std::filesystem::absolute(path, ec).parent_path(), ec);
    if (!ec && disk.available < kMinFreeBytes) return refuse("cannot be added to: its disk is full");
    return Result<AppendFile>::success(std::move(file));
}

AppendFile::AppendFile(AppendFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_)), maxBytes_(other.maxBytes_) {}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) ::_close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        path_ = std::move(other.path_);
        maxBytes_ = other.maxBytes_;
    }
    return *this;
}

AppendFile::~AppendFile() {
    if (descriptor_ >= 0) ::_close(descriptor_);
}

Outcome AppendFile::append(std::string_view header, std::string_view text) {
    const auto fail = [&](const std::string& why) { return Outcome::failure(quoted(path_) + " " + why); };
    if (descriptor_ < 0) return fail("is not open");
    const ExclusiveLock lock(descriptor_);

    // What the file holds is looked at under the lock: another writer may have
    // added to it since it was opened.
    struct _stat64 now {};
    if (::_fstat64(descriptor_, &now) != 0) return fail("cannot be read: " + systemError(errno));
    const auto size = static_cast<std::uintmax_t>(now.st_size);
    std::string bytes;
    if (size == 0) {
        bytes = header;
    } else {
        char last = '\n';
        // The descriptor is write-only: the last byte is read through a second one.
        const int reader = ::_wopen(path_.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
        if (reader >= 0) {
            if (::_lseeki64(reader, static_cast<__int64>(size - 1), SEEK_SET) < 0 || ::_read(reader, &last, 1) != 1)
                last = '\n';
            ::_close(reader);
        }
        if (last != '\n') bytes = "\n";
    }
    bytes += text;
    if (size + bytes.size() > maxBytes_) return fail("would grow past " + sizeText(maxBytes_) + "; start a new one");

    // One write, so that a reader (or a crash) never finds part of a line; a
    // short write is cut back rather than finished by a second one.
    const int written = ::_write(descriptor_, bytes.data(), static_cast<unsigned>(bytes.size()));
    if (written != static_cast<int>(bytes.size())) {
        const int error = written < 0 ? errno : ENOSPC;
        if (written > 0 && ::_chsize_s(descriptor_, static_cast<__int64>(size)) != 0) {
            // Nothing more can be done: the file keeps the part of the line.
        }
        return fail("cannot be added to: " + systemError(error));
    }
    if (::_commit(descriptor_) != 0) return fail("cannot be flushed to the disk: " + systemError(errno));
    return Outcome::success(Done{});
}

}  // namespace ondaris
