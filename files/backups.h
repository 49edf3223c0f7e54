// Backups of a modem's configuration: before every write, what the modem held,
// read just before, is kept as a text-form file (files/config_text.h) in the
// user's data folder, named by time, port and model, so that a wrong write can
// be undone. Window and ondaris-cli both keep and list them here.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comunication/parameters.h"
#include "base/result.h"
#include "files/config_document.h"

namespace ondaris::backups {

/// $XDG_DATA_HOME/ondaris/backups (~/.local/share/ondaris/backups without it);
/// on Windows %LOCALAPPDATA%\Ondaris\backups. Nothing when neither the variable
/// nor a home folder is known.
std::optional<std::filesystem::path> backupFolder();

/// One backup as the list shows it.
struct Backup {
    std::filesystem::path file;
    std::string time;  ///< UTC, "2027-01-04 00:38:12"
    std::string port;
    int model = 0;
    std::int64_t systemCode = 0;
    std::int64_t address = 0;
};

/// Writes the backup of what a modem held (its parameter set, as read) into
/// `folder`, made if needed, atomically: the file is complete or absent. The
/// file's path, or why it could not be saved.
Result<std::filesystem::path> saveBackup(const std::filesystem::path& folder, const ParameterSet& held, int model,
                                         const RadioInformationRecord& info, std::string_view port,
                                         std::chrono::system_clock::time_point when);

/// The backups in `folder`, newest first; files that are no backup are left out.
std::vector<Backup> listBackups(const std::filesystem::path& folder);

}  // namespace ondaris::backups
