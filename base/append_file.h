// A file that whole lines are added to at its end, by several programs at
// once: the commissioning log, which two technicians' ondaris-cli apply (or
// apply and the window) may extend at the same moment. Each addition takes an
// exclusive lock on the file, goes out in one write and is flushed to the disk
// before the lock is given up, so no writer's line is lost or split, and a
// crash leaves the file with whole lines only. The file is opened, and found
// usable, before the work whose outcome it records begins.
//
// The rules are append_file.cpp; the platform's part (open, lock, write,
// flush) is append_file_posix.cpp and append_file_win32.cpp (LockFileEx,
// FlushFileBuffers), behind base/file_detail.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace ondaris {

class AppendFile {
public:
    /// Opens `path` for adding, creating it when it does not exist. Refused with
    /// the English reason: a path that is not a regular file (a folder, a FIFO,
    /// a device such as /dev/null), one that cannot be opened for writing, a file
    /// already larger than `maxBytes`, and a disk with less than kMinFreeBytes left.
    static Result<AppendFile> open(const std::filesystem::path& path, std::uintmax_t maxBytes);

    AppendFile(AppendFile&& other) noexcept;
    AppendFile& operator=(AppendFile&& other) noexcept;
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;
    ~AppendFile();

    /// Adds `text` (whole lines, line ends included) at the end of the file
    /// under the exclusive lock: `header` first when the file is empty, a line
    /// end first when its last byte is none (a line added by hand). One write,
    /// then a flush to the disk. A write that fails or stops short is cut back,
    /// so the file ends where it ended before. Refused when the addition would
    /// take the file past `maxBytes`.
    Outcome append(std::string_view header, std::string_view text);

    const std::filesystem::path& path() const { return path_; }

    /// Room a disk must have left for a file to be opened for adding.
    static constexpr std::uintmax_t kMinFreeBytes = 64 * 1024;

private:
    AppendFile(int descriptor, std::filesystem::path path, std::uintmax_t maxBytes)
        : descriptor_(descriptor), path_(std::move(path)), maxBytes_(maxBytes) {}

    int descriptor_ = -1;
    std::filesystem::path path_;
    std::uintmax_t maxBytes_ = 0;
};

}  // namespace ondaris
