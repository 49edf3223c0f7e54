#include "base/system_conventions.h"

#include <cstdlib>

namespace ondaris {

const std::string_view kTextLineEnd = "\n";

const char kPathListSeparator = ':';

std::optional<std::filesystem::path> programDataFolder() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return std::filesystem::path(data) / "ondaris";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "ondaris";
    return std::nullopt;
}

std::tm utcTime(std::time_t when) {
    std::tm parts{};
    gmtime_r(&when, &parts);
    return parts;
}

}  // namespace ondaris
