// ClaimFile on POSIX systems: open file description locks (F_OFD_SETLK), which
// belong to the opened file rather than to the process, so the threads of one
// station exclude each other as two stations do; readLocked takes flock(), the
// lock AppendFile's additions wait for.
#include "base/claim_file.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ondaris {

namespace {

std::string systemError(int error) { return std::error_code(error, std::generic_category()).message(); }

bool lockByte(int descriptor, std::uint32_t slot, short type) {
    struct flock region {};
    region.l_type = type;
    region.l_whence = SEEK_SET;
    region.l_start = static_cast<off_t>(slot);
    region.l_len = 1;
    int result;
    do result = ::fcntl(descriptor, F_OFD_SETLK, &region);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

}  // namespace

Result<ClaimFile> ClaimFile::open(const std::filesystem::path& path) {
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return Result<ClaimFile>::failure("'" + path.string() + "' cannot be opened: " + systemError(errno));
    return Result<ClaimFile>::success(ClaimFile(descriptor));
}

ClaimFile::ClaimFile(ClaimFile&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }

ClaimFile& ClaimFile::operator=(ClaimFile&& other) noexcept {
    if (this != &other) {
        if (handle_ >= 0) ::close(static_cast<int>(handle_));
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}

ClaimFile::~ClaimFile() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool ClaimFile::tryClaim(std::uint32_t slot) { return handle_ >= 0 && lockByte(static_cast<int>(handle_), slot, F_WRLCK); }

void ClaimFile::release(std::uint32_t slot) {
    if (handle_ >= 0) lockByte(static_cast<int>(handle_), slot, F_UNLCK);
}

Outcome readLocked(const std::filesystem::path& path, std::uintmax_t maxBytes,
                   const std::function<void(std::string_view contents)>& whileLocked) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) return Outcome::failure("'" + path.string() + "' cannot be opened: " + systemError(errno));
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return Outcome::failure("'" + path.string() + "' is not a regular file");
    }
    int locked;
    do locked = ::flock(descriptor, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    std::string contents;
    char chunk[65536];
    ssize_t got = 0;
    while ((got = ::read(descriptor, chunk, sizeof chunk)) > 0 && contents.size() <= maxBytes)
        contents.append(chunk, static_cast<std::size_t>(got));
    Outcome outcome = Outcome::success({});
    if (got < 0)
        outcome = Outcome::failure("'" + path.string() + "' cannot be read: " + systemError(errno));
    else if (contents.size() > maxBytes)
        outcome = Outcome::failure("'" + path.string() + "' is too large");
    else
        whileLocked(contents);
    if (locked == 0) ::flock(descriptor, LOCK_UN);
    ::close(descriptor);
    return outcome;
}

}  // namespace ondaris
