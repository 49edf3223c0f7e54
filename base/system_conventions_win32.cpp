#include "base/system_conventions.h"

#include <cstdlib>

namespace ondaris {

const std::string_view kTextLineEnd = "\r\n";

const char kPathListSeparator = ';';

std::optional<std::filesystem::path> programDataFolder() {
    if (const char* local = std::getenv("LOCALAPPDATA"); local && *local)
        return std::filesystem::path(local) / "Ondaris";
    return std::nullopt;
}

std::tm utcTime(std::time_t when) {
    std::tm parts{};
    gmtime_s(&parts, &when);
    return parts;
}

}  // namespace ondaris
