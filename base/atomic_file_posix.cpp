// Replacing a file on Linux: a new file beside the target (O_EXCL), written,
// fsync'ed, renamed over the target, and the folder fsync'ed.
#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/atomic_file.h"
#include "base/atomic_file_detail.h"

namespace ondaris {

namespace detail {

long processId() { return static_cast<long>(::getpid()); }

bool processGone(long pid) {
    if (pid <= 0) return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace detail

using namespace detail;

namespace {

/// What is at a save's target: refused, or whether a file is there to replace
/// (its mode in `existing`).
FileWriteResult examineTarget(const std::filesystem::path& target, struct stat& existing, bool& replacing) {
    // What is at the target, its links followed. Anything but a regular file (a
    // device, a FIFO, a socket, a folder) would be replaced by the rename, and a
    // loop of links leads nowhere: neither is touched.
    replacing = false;
    if (::stat(target.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode)) return notRegularFile(target);
        replacing = true;
    } else if (errno == ELOOP) {
        return notRegularFile(target);
    } else if (errno != ENOENT) {
        return FileWriteResult::failure("cannot save " + quoted(target) + ": " + systemError(errno));
    }
    // A file nobody may write is kept as it is. The mode bits are looked at
    // themselves, since the super-user's writes are not refused by the system.
    if (replacing) {
        const std::filesystem::path real = resolveTarget(target);
        const bool noWriteBit = (existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
        if (noWriteBit || (::access(real.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS)))
            return readOnly(target);
    }
    return FileWriteResult::success({});
}

}  // namespace

FileWriteResult checkSaveTarget(const std::filesystem::path& target) {
    struct stat existing {};
    bool replacing = false;
    if (auto refused = examineTarget(target, existing, replacing); !refused) return refused;
    // The new file is made in the target's folder.
    const std::filesystem::path folder = folderOf(resolveTarget(target));
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return FileWriteResult::failure("cannot create a file in '" + folder.string() + "': " + systemError(errno));
    return FileWriteResult::success({});
}

FileWriteResult writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                    AtomicWriteFault fault) {
    struct stat existing {};
    bool replacing = false;
    if (auto refused = examineTarget(target, existing, replacing); !refused) return refused;
    const std::filesystem::path real = resolveTarget(target);
    const std::filesystem::path folder = folderOf(real);

    removeStaleTemporaryFiles(real);

    std::filesystem::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = temporaryFileFor(real);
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

}  // namespace ondaris
