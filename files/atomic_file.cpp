#include "files/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ondaris {

namespace {

std::string systemError(int err) { return std::error_code(err, std::generic_category()).message(); }

// The file that will really be replaced: a symbolic link is followed to its end.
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

std::string tempSuffix() {
    static std::mt19937_64 rng{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string s;
    for (int i = 0; i < 10; ++i) s += digits[rng() % 36];
    return s;
}

}  // namespace

#ifndef _WIN32

FileWriteResult writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                    AtomicWriteFault fault) {
    const std::filesystem::path real = resolveTarget(target);
    const std::filesystem::path folder = real.has_parent_path() ? real.parent_path() : std::filesystem::path(".");

    // Keep the permissions of a file that is replaced.
    struct stat existing {};
    const bool replacing = ::stat(real.c_str(), &existing) == 0;
    if (replacing && S_ISDIR(existing.st_mode)) return Outcome::failure("'" + real.string() + "' is a folder");

    std::filesystem::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder / ("." + real.filename().string() + "." + tempSuffix() + ".tmp");
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return Outcome::failure("cannot create a file in '" + folder.string() + "': " + systemError(errno));
    }
    if (fd < 0) return Outcome::failure("cannot create a temporary file in '" + folder.string() + "'");

    auto abandon = [&](const std::string& step, int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        return Outcome::failure(step + " '" + real.string() + "': " + systemError(err));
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
        return Outcome::failure("cannot write '" + real.string() + "': " + systemError(err));
    }
    const int renameResult = fault == AtomicWriteFault::Rename ? (errno = EXDEV, -1) : ::rename(temp.c_str(), real.c_str());
    if (renameResult != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return Outcome::failure("cannot replace '" + real.string() + "': " + systemError(err));
    }
    // Make the rename itself last across a power loss; failing here loses nothing.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return Outcome::success({});
}

#else

// Windows: the same steps through the standard library; std::filesystem::rename
// replaces an existing file there.
FileWriteResult writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                    AtomicWriteFault fault) {
    const std::filesystem::path real = resolveTarget(target);
    const std::filesystem::path folder = real.has_parent_path() ? real.parent_path() : std::filesystem::path(".");
    const std::filesystem::path temp = folder / (real.filename().string() + "." + tempSuffix() + ".tmp");
    std::error_code ec;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return Outcome::failure("cannot create a file in '" + folder.string() + "'");
        if (fault != AtomicWriteFault::Write) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (fault != AtomicWriteFault::Sync) out.flush();
        if (!out || fault == AtomicWriteFault::Write || fault == AtomicWriteFault::Sync) {
            out.close();
            std::filesystem::remove(temp, ec);
            return Outcome::failure("cannot write '" + real.string() + "'");
        }
    }
    if (fault == AtomicWriteFault::Rename) {
        std::filesystem::remove(temp, ec);
        return Outcome::failure("cannot replace '" + real.string() + "'");
    }
    std::filesystem::rename(temp, real, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return Outcome::failure("cannot replace '" + real.string() + "': " + ec.message());
    }
    return Outcome::success({});
}

#endif

}  // namespace ondaris
