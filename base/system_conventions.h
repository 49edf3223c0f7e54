// What the systems do differently in the files and texts a user handles: line
// ends, lists of paths, the per-user data folder, the time of day in UTC. One
// file per system (system_conventions_posix.cpp, _win32.cpp), chosen by the build.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string_view>

namespace ondaris {

/// Line end of a text file written for other programs (spreadsheets expect
/// "\r\n" on Windows, "\n" elsewhere).
extern const std::string_view kTextLineEnd;

/// Separator of the paths listed in one environment variable.
extern const char kPathListSeparator;

/// This program's folder of per-user data ($XDG_DATA_HOME/ondaris or
/// ~/.local/share/ondaris; %LOCALAPPDATA%\Ondaris on Windows); none when the
/// environment names no such place.
std::optional<std::filesystem::path> programDataFolder();

/// `when` broken down as UTC.
std::tm utcTime(std::time_t when);

}  // namespace ondaris
