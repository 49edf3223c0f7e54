// What the two systems' atomic replace share (atomic_file.cpp) and what each
// gives of its own (atomic_file_posix.cpp, atomic_file_win32.cpp).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/atomic_file.h"

namespace ondaris::detail {

inline constexpr std::string_view kTemporarySuffix = ".tmp";

std::string systemError(int err);
std::string quoted(const std::filesystem::path& path);
FileWriteResult notRegularFile(const std::filesystem::path& target);
FileWriteResult readOnly(const std::filesystem::path& target);
/// The file that will really be replaced: a symbolic link followed to its end.
std::filesystem::path resolveTarget(const std::filesystem::path& target);
std::filesystem::path folderOf(const std::filesystem::path& file);
std::string randomPart();
/// A new temporary name beside `real` (this process's id and a random part).
std::filesystem::path temporaryFileFor(const std::filesystem::path& real);

/// This process's id, as it goes into the temporary names.
long processId();
/// True when a process of this id certainly does not run on this machine.
bool processGone(long pid);

}  // namespace ondaris::detail
