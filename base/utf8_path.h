// A path from a UTF-8 text (the command line, a project's own texts), the same
// file on every system. On Windows a path made from a narrow string would read
// it in the C library's code page, and "città" would name another file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ondaris {

inline std::filesystem::path utf8Path(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace ondaris
