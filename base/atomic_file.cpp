#include "base/atomic_file.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <process.h>
#endif

namespace ondaris {

namespace {

/// A temporary file this old is no longer being written by any save: a save
/// writes a few kilobytes and flushes them in well under a second.
constexpr auto kStaleTemporaryAge = std::chrono::hours(1);
constexpr std::string_view kTemporarySuffix = ".tmp";

#ifndef _WIN32
std::string systemError(int err) { return std::error_code(err, std::generic_category()).message(); }
#endif

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

FileWriteResult notRegularFile(const std::filesystem::path& target) {
    return FileWriteResult::failure(quoted(target) + " is not a regular file; nothing was saved", SaveRefusal::notRegularFile);
}

FileWriteResult readOnly(const std::filesystem::path& target) {
    return FileWriteResult::failure(quoted(target) + " is read-only; nothing was saved", SaveRefusal::readOnly);
}

// The file that will really be replaced: a symbolic link is followed to its end.
// (A loop has been refused before this is asked.)
std::filesystem::path resolveTarget(const std::filesystem::path& target) {
    std::error_code ec;
    std::filesystem::path p = target;
    for (int hops = 0; hops < 40 && std::filesystem::is_symlink(p, ec); ++hops) {
        auto next = std::filesystem::read_symlink(p, ec);
        if (ec) break;
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return p;
}

std::filesystem::path folderOf(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

std::string randomPart() {
    static std::mt19937_64 rng{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string s;
    for (int i = 0; i < 8; ++i) s += digits[rng() % 36];
    return s;
}

long processId() {
#ifndef _WIN32
    return static_cast<long>(::getpid());
#else
    return static_cast<long>(::_getpid());
#endif
}

/// True when a process of this id certainly does not run on this machine.
bool processGone(long pid) {
#ifndef _WIN32
    if (pid <= 0) return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
#else
    (void)pid;
    return false;  // left to the age rule
#endif
}

/// The process id in a temporary file's name after its prefix, or nothing when
/// the rest of the name is not ours ("<pid>-<random>.tmp").
std::optional<long> writerOf(std::string_view rest) {
    const auto dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0 || rest.size() <= kTemporarySuffix.size() ||
        rest.substr(rest.size() - kTemporarySuffix.size()) != kTemporarySuffix)
        return std::nullopt;
    long pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + dash, pid);
    if (error != std::errc() || end != rest.data() + dash) return std::nullopt;
    return pid;
}

}  // namespace

std::string temporaryNamePrefix(const std::filesystem::path& fileName) {
    // FNV-1a over the name's bytes: a fixed-length name however long the target's
    // name is, and one prefix per target, so a cleanup touches no other file's saves.
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : fileName.filename().string()) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string text = ".ondaris-";
    for (int shift = 60; shift >= 0; shift -= 4) text += digits[(hash >> shift) & 15];
    return text + "-";
}

int removeStaleTemporaryFiles(const std::filesystem::path& target) {
    const std::filesystem::path real = resolveTarget(target);
    const std::string prefix = temporaryNamePrefix(real.filename());
    const auto now = std::filesystem::file_time_type::clock::now();
    int removed = 0;
    std::error_code ec;
    std::filesystem::directory_iterator entries(folderOf(real), ec);
    if (ec) return 0;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const auto writer = writerOf(std::string_view(name).substr(prefix.size()));
        if (!writer) continue;
        std::error_code statError;
        // Only files: whatever else carries the name is not something we left.
        if (!entry.is_regular_file(statError) || entry.is_symlink(statError)) continue;
        const auto modified = entry.last_write_time(statError);
        if (statError) continue;
        const bool old = now - modified > kStaleTemporaryAge;
        const bool abandoned = *writer != processId() && processGone(*writer);
        if (!old && !abandoned) continue;
        std::error_code removeError;
        if (std::filesystem::remove(entry.path(), removeError)) ++removed;
    }
    return removed;
}

#ifndef _WIN32

FileWriteResult writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                    AtomicWriteFault fault) {
    // What is at the target, its links followed. Anything but a regular file (a
    // device, a FIFO, a socket, a folder) would be replaced by the rename, and a
    // loop of links leads nowhere: neither is touched.
    struct stat existing {};
    bool replacing = false;
    if (::stat(target.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode)) return notRegularFile(target);
        replacing = true;
    } else if (errno == ELOOP) {
        return notRegularFile(target);
    } else if (errno != ENOENT) {
        return FileWriteResult::failure("cannot save " + quoted(target) + ": " + systemError(errno));
    }
    const std::filesystem::path real = resolveTarget(target);
    const std::filesystem::path folder = folderOf(real);

    // A file nobody may write is kept as it is. The mode bits are looked at
    // themselves, since the super-user's writes are not refused by the system.
    if (replacing) {
        const bool noWriteBit = (existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
        if (noWriteBit || (::access(real.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS)))
            return readOnly(target);
    }

    removeStaleTemporaryFiles(real);

    const std::string prefix = temporaryNamePrefix(real.filename()) + std::to_string(processId()) + "-";
    std::filesystem::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder / (prefix + randomPart() + std::string(kTemporarySuffix));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return FileWriteResult::failure("cannot create a file in '" + folder.string() + "': " + systemError(errno));
    }
    if (fd < 0) return FileWriteResult::failure("cannot create a temporary file in '" + folder.string() + "'");

    auto abandon = [&](const std::string& step, int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        return FileWriteResult::failure(step + " '" + real.string() + "': " + systemError(err));
    };

    if (replacing && ::fchmod(fd, existing.st_mode & 07777) != 0) return abandon("cannot keep the permissions of", errno);

    const char* p = bytes.data();
    std::size_t left = bytes.size();
    if (fault == AtomicWriteFault::Write) return abandon("cannot write", ENOSPC);
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandon("cannot write", errno);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (fault == AtomicWriteFault::Sync) return abandon("cannot flush", EIO);
    if (::fsync(fd) != 0) return abandon("cannot flush", errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return FileWriteResult::failure("cannot write '" + real.string() + "': " + systemError(err));
    }
    const int renameResult = fault == AtomicWriteFault::Rename ? (errno = EXDEV, -1) : ::rename(temp.c_str(), real.c_str());
    if (renameResult != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return FileWriteResult::failure("cannot replace '" + real.string() + "': " + systemError(err));
    }
    // Make the rename itself last across a power loss; failing here loses nothing.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return FileWriteResult::success({});
}

#else

// Windows: the same steps through the standard library; std::filesystem::rename
// replaces an existing file there.
FileWriteResult writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                    AtomicWriteFault fault) {
    std::error_code ec;
    const auto status = std::filesystem::status(target, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) return notRegularFile(target);
    if (std::filesystem::exists(status)) {
        if (!std::filesystem::is_regular_file(status)) return notRegularFile(target);
        using std::filesystem::perms;
        if ((status.permissions() & (perms::owner_write | perms::group_write | perms::others_write)) == perms::none)
            return readOnly(target);
    }
    const std::filesystem::path real = resolveTarget(target);
    const std::filesystem::path folder = folderOf(real);
    removeStaleTemporaryFiles(real);
    const std::filesystem::path temp = folder / (temporaryNamePrefix(real.filename()) + std::to_string(processId()) +
                                                 "-" + randomPart() + std::string(kTemporarySuffix));
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return FileWriteResult::failure("cannot create a file in '" + folder.string() + "'");
        if (fault != AtomicWriteFault::Write) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (fault != AtomicWriteFault::Sync) out.flush();
        if (!out || fault == AtomicWriteFault::Write || fault == AtomicWriteFault::Sync) {
            out.close();
            std::filesystem::remove(temp, ec);
            return FileWriteResult::failure("cannot write '" + real.string() + "'");
        }
    }
    if (fault == AtomicWriteFault::Rename) {
        std::filesystem::remove(temp, ec);
        return FileWriteResult::failure("cannot replace '" + real.string() + "'");
    }
    std::filesystem::rename(temp, real, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return FileWriteResult::failure("cannot replace '" + real.string() + "': " + ec.message());
    }
    return FileWriteResult::success({});
}

#endif

}  // namespace ondaris
