// AppendFile's rules, the same on every system; the system calls it stands on
// (open, lock, write, flush) are append_file_posix.cpp and append_file_win32.cpp.
#include "base/append_file.h"

#include <cerrno>
#include <utility>

#include "base/atomic_file_detail.h"
#include "base/file_detail.h"
#include "base/system_conventions.h"

namespace ondaris {

namespace {

using detail::quoted;
using detail::systemError;

std::string sizeText(std::uintmax_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " MiB"; }

/// Holds the exclusive lock on the whole file for as long as it lives.
class ExclusiveLock {
public:
    // A file system without locks (some network mounts and shares) still gets
    // the one-write append, which keeps lines whole on local disks.
    explicit ExclusiveLock(int descriptor) : descriptor_(descriptor), locked_(detail::lockExclusive(descriptor)) {}
    ~ExclusiveLock() {
        if (locked_) detail::unlock(descriptor_);
    }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

private:
    int descriptor_;
    bool locked_;
};

}  // namespace

Result<AppendFile> AppendFile::open(const std::filesystem::path& path, std::uintmax_t maxBytes) {
    const auto refuse = [&](const std::string& why) { return Result<AppendFile>::failure(quoted(path) + " " + why); };
    // Looked at before it is opened: opening a FIFO for writing waits for a
    // reader, and a device (/dev/null, NUL, COM1) keeps nothing.
    if (const auto before = detail::lookAtPath(path)) {
        if (const auto why = detail::notRegular(before->kind); !why.empty()) return refuse(why);
    } else if (errno != ENOENT) {
        return refuse("cannot be opened: " + systemError(errno));
    }
    const int descriptor = detail::openToAppend(path);
    if (descriptor < 0) return refuse("cannot be opened: " + systemError(errno));
    AppendFile file(descriptor, path, maxBytes);
    // Looked at again once open, in case the path was replaced in between.
    const auto opened = detail::lookAtOpen(descriptor);
    if (!opened) return refuse("cannot be read: " + systemError(errno));
    if (const auto why = detail::notRegular(opened->kind); !why.empty()) return refuse(why);
    if (opened->size > maxBytes) return refuse("is larger than " + sizeText(maxBytes) + "; start a new one");
    const auto room = detail::freeSpace(descriptor, path);
    if (room && *room < kMinFreeBytes) return refuse("cannot be added to: its disk is full");
    return Result<AppendFile>::success(std::move(file));
}

AppendFile::AppendFile(AppendFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_)), maxBytes_(other.maxBytes_) {}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) detail::closeFile(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        path_ = std::move(other.path_);
        maxBytes_ = other.maxBytes_;
    }
    return *this;
}

AppendFile::~AppendFile() {
    if (descriptor_ >= 0) detail::closeFile(descriptor_);
}

Outcome AppendFile::append(std::string_view header, std::string_view text) {
    const auto fail = [&](const std::string& why) { return Outcome::failure(quoted(path_) + " " + why); };
    if (descriptor_ < 0) return fail("is not open");
    const ExclusiveLock lock(descriptor_);

    // What the file holds is looked at under the lock: another writer may have
    // added to it since it was opened.
    const auto now = detail::lookAtOpen(descriptor_);
    if (!now) return fail("cannot be read: " + systemError(errno));
    const std::uintmax_t size = now->size;
    std::string bytes;
    if (size == 0) {
        bytes = header;
    } else {
        char last = '\n';
        // The descriptor is write-only: the last byte is read through a second one.
        const int reader = detail::openToRead(path_);
        if (reader >= 0) {
            last = detail::readByteAt(reader, size - 1).value_or('\n');
            detail::closeFile(reader);
        }
        // The system's own line end, as the lines added here end with it.
        if (last != '\n') bytes = kTextLineEnd;
    }
    bytes += text;
    if (size + bytes.size() > maxBytes_) return fail("would grow past " + sizeText(maxBytes_) + "; start a new one");

    // One write, so that a reader (or a crash) never finds part of a line; a
    // short write is cut back rather than finished by a second one.
    const long written = detail::writeOnce(descriptor_, bytes.data(), bytes.size());
    if (written != static_cast<long>(bytes.size())) {
        const int error = written < 0 ? errno : ENOSPC;
        if (written > 0 && !detail::truncateTo(descriptor_, size)) {
            // Nothing more can be done: the file keeps the part of the line.
        }
        return fail("cannot be added to: " + systemError(error));
    }
    if (!detail::flushToDisk(descriptor_)) return fail("cannot be flushed to the disk: " + systemError(errno));
    return Outcome::success(Done{});
}

}  // namespace ondaris
