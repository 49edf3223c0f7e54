// The one reader of outside files (configuration and project files, routing
// CSV files, firmware images), in the window and in ondaris-cli alike. It
// refuses at once, without opening or blocking on them, what is not a regular
// file (a folder, a pipe, a device, a socket), and it never holds more than
// the limit in memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/result.h"

namespace ondaris {

/// Why a file was not read.
enum class FileRefusal {
    none,
    cannotRead,  ///< missing, not a regular file, no permission, an I/O error
    tooLarge,    ///< more than the limit
};

using FileBytes = Result<std::string, FileRefusal>;

/// The whole file, at most `limit` bytes. The reason names the path.
FileBytes readFileBounded(const std::filesystem::path& path, std::uintmax_t limit);

}  // namespace ondaris
