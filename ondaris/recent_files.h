// The list of File > "Open Recent": the files last opened or saved, newest
// first, each once.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ondaris {

/// How many files "Open Recent" keeps.
inline constexpr std::size_t kRecentFileCount = 8;

/// `list` with `path` moved (or added) to the front and cut to `limit` entries.
std::vector<std::string> withRecentFile(std::vector<std::string> list, const std::string& path,
                                        std::size_t limit = kRecentFileCount);

/// `list` without `path` (a file that can no longer be opened).
std::vector<std::string> withoutRecentFile(std::vector<std::string> list, const std::string& path);

}  // namespace ondaris
