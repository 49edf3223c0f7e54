// The name a saved file gets: a name typed without the extension of the
// chosen file kind is given it, so that the Open dialog, whose filter lists
// only that kind, finds the file again.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ondaris {

/// The extensions a file dialog's wildcard offers, in its order, without the
/// dot: "cfg files (*.cfg)|*.cfg" gives {"cfg"}; "*.*" and "*" give nothing.
std::vector<std::string> wildcardExtensions(std::string_view wildcard);

/// The path a save writes to: `chosen` as it is when its name ends in one of
/// `extensions` (in any letter case), else `chosen` with the extension at
/// `preferred` appended (the kind chosen in the dialog). No extensions: as chosen.
std::filesystem::path withFileExtension(const std::filesystem::path& chosen, const std::vector<std::string>& extensions,
                                        std::size_t preferred = 0);

}  // namespace ondaris
