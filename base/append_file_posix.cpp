// AppendFile on POSIX systems: O_APPEND, flock() and fsync().
#include "base/append_file.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace ondaris {

namespace {

std::string systemError(int error) { return std::error_code(error, std::generic_category()).message(); }

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

std::string sizeText(std::uintmax_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " MiB"; }

/// Why a path that is not a regular file cannot be added to; empty for a regular file.
std::string notRegular(mode_t mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return "is a folder";
    // A FIFO waits for a reader and a device keeps nothing: lines written there are lost.
    return "is not a regular file";
}

/// Holds the exclusive lock for as long as it lives.
class ExclusiveLock {
public:
    explicit ExclusiveLock(int descriptor) : descriptor_(descriptor) {
        int result;
        do result = ::flock(descriptor_, LOCK_EX);
        while (result != 0 && errno == EINTR);
        // A file system without locks (some network mounts) still gets the
        // one-write append, which keeps lines whole on local disks.
        locked_ = result == 0;
    }
    ~ExclusiveLock() {
        if (locked_) ::flock(descriptor_, LOCK_UN);
    }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

private:
    int descriptor_;
    bool locked_ = false;
};

}  // namespace

Result<AppendFile> AppendFile::open(const std::filesystem::path& path, std::uintmax_t maxBytes) {
    const auto refuse = [&](const std::string& why) { return Result<AppendFile>::failure(quoted(path) + " " + why); };
    // Looked at before it is opened: opening a FIFO for writing waits for a reader.
    struct stat before {};
    if (::stat(path.c_str(), &before) == 0) {
        if (const auto why = notRegular(before.st_mode); !why.empty()) return refuse(why);
    } else if (errno != ENOENT) {
        return refuse("cannot be opened: " + systemError(errno));
    }
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (descriptor < 0) return refuse("cannot be opened: " + systemError(errno));
    AppendFile file(descriptor, path, maxBytes);
    // Looked at again once open, in case the path was replaced in between.
    struct stat opened {};
    if (::fstat(descriptor, &opened) != 0) return refuse("cannot be read: " + systemError(errno));
    if (const auto why = notRegular(opened.st_mode); !why.empty()) return refuse(why);
    if (static_cast<std::uintmax_t>(opened.st_size) > maxBytes)
        return refuse("is larger than " + sizeText(maxBytes) + "; start a new one");
    struct statvfs disk {};
    if (::fstatvfs(descriptor, &disk) == 0 &&
        static_cast<std::uintmax_t>(disk.f_bavail) * disk.f_frsize < kMinFreeBytes)
        return refuse("cannot be added to: its disk is full");
    return Result<AppendFile>::success(std::move(file));
}

AppendFile::AppendFile(AppendFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_)), maxBytes_(other.maxBytes_) {}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        path_ = std::move(other.path_);
        maxBytes_ = other.maxBytes_;
    }
    return *this;
}

AppendFile::~AppendFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

Outcome AppendFile::append(std::string_view header, std::string_view text) {
    const auto fail = [&](const std::string& why) { return Outcome::failure(quoted(path_) + " " + why); };
    if (descriptor_ < 0) return fail("is not open");
    const ExclusiveLock lock(descriptor_);

    // What the file holds is looked at under the lock: another writer may have
    // added to it since it was opened.
    struct stat now {};
    if (::fstat(descriptor_, &now) != 0) return fail("cannot be read: " + systemError(errno));
    const auto size = static_cast<std::uintmax_t>(now.st_size);
    std::string bytes;
    if (size == 0) {
        bytes = header;
    } else {
        char last = '\n';
        // The descriptor is write-only: the last byte is read through a second one.
        const int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (reader >= 0) {
            if (::pread(reader, &last, 1, static_cast<off_t>(size - 1)) != 1) last = '\n';
            ::close(reader);
        }
        if (last != '\n') bytes = "\n";
    }
    bytes += text;
    if (size + bytes.size() > maxBytes_) return fail("would grow past " + sizeText(maxBytes_) + "; start a new one");

    // One write, so that a reader (or a crash) never finds part of a line; a
    // short write is cut back rather than finished by a second one.
    ssize_t written;
    do written = ::write(descriptor_, bytes.data(), bytes.size());
    while (written < 0 && errno == EINTR);
    if (written != static_cast<ssize_t>(bytes.size())) {
        const int error = written < 0 ? errno : ENOSPC;
        if (written > 0 && ::ftruncate(descriptor_, static_cast<off_t>(size)) != 0) {
            // Nothing more can be done: the file keeps the part of the line.
        }
        return fail("cannot be added to: " + systemError(error));
    }
    if (::fsync(descriptor_) != 0) return fail("cannot be flushed to the disk: " + systemError(errno));
    return Outcome::success(Done{});
}

}  // namespace ondaris
