// Taking things that only one holder at a time may have, across programs: the
// radios of a project that several stations commission at once. Each thing is
// one byte of a small claims file, locked by whoever holds it; the system
// gives a lock up when its holder ends, so a station that crashes leaves no
// radio claimed for ever. A lock is held per opened file, not per program, so
// two holders in one program exclude each other as two programs do.
//
// The platform's part is claim_file_posix.cpp (open file description locks)
// and claim_file_win32.cpp (LockFileEx).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace ondaris {

class ClaimFile {
public:
    /// Opens `path`, creating it (empty) when it does not exist. Refused with
    /// the English reason when it cannot be opened for writing.
    static Result<ClaimFile> open(const std::filesystem::path& path);

    ClaimFile(ClaimFile&& other) noexcept;
    ClaimFile& operator=(ClaimFile&& other) noexcept;
    ClaimFile(const ClaimFile&) = delete;
    ClaimFile& operator=(const ClaimFile&) = delete;
    ~ClaimFile();

    /// Claims thing `slot` unless another holder has it; true when this one has it now.
    bool tryClaim(std::uint32_t slot);
    /// Gives `slot` up (nothing when it was not held).
    void release(std::uint32_t slot);

private:
    explicit ClaimFile(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_ = -1;
};

/// Reads all of `path` (at most `maxBytes`) while holding the exclusive lock
/// that AppendFile takes for each addition, and calls `whileLocked` with what
/// was read before the lock is given up: what it decides from the file cannot
/// be overtaken by a line another writer adds meanwhile. Refused with the
/// English reason when the file cannot be opened or is larger than `maxBytes`.
Outcome readLocked(const std::filesystem::path& path, std::uintmax_t maxBytes,
                   const std::function<void(std::string_view contents)>& whileLocked);

}  // namespace ondaris
