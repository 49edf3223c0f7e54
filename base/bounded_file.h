// The one reader of outside files (configuration and project files, routing
// CSV files, firmware images), in the window and in ondaris-cli alike. It
// refuses at once, without opening or blocking on them, what is not a regular
// file (a folder, a pipe, a device, a socket), and it never holds more than
// the limit in memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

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

/// All of standard input (a pipe, a file, a terminal) until its end, at most
/// `limit` bytes: `-` named as a file. Read as bytes, whatever the system.
FileBytes readStandardInputBounded(std::uintmax_t limit);

/// Writes all the bytes to standard output, as bytes, and flushes it; false
/// with the reason when the output refuses them (a closed pipe, a full disk).
Result<bool> writeStandardOutput(std::string_view bytes);

}  // namespace ondaris
