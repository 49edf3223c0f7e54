// The backup before a write (write, apply, restore): what the modem holds,
// saved in the backup folder before the first byte of the write is sent.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "cli/cli.h"
#include "cli/session.h"

namespace ondaris::cli {

/// --no-backup: write without keeping what the modem held.
void addBackupOption(CLI::App& app, bool& noBackup);

/// What write (and restore, which writes a backup back as write does) reads of its line.
struct WriteOptions {
    std::optional<std::string> radio;  ///< --radio NAME: the radio of a project file
    bool noVerify = false;             ///< skip the read-back after the write
    bool noBackup = false;             ///< --no-backup: keep no backup of the modem's configuration
};
int runWrite(const CommonOptions& options, const WriteOptions& write);

struct BackupStep {
    bool mayWrite = false;                      ///< false: the reason is printed, nothing may be sent
    std::optional<std::filesystem::path> file;  ///< the backup, when one was kept
};

/// Keeps what the modem holds: `held` when the caller has just read it (the
/// read before a comparison), otherwise read now. With --no-backup nothing is
/// kept and the write may go ahead.
BackupStep backUpBeforeWrite(const CommonOptions& options, bool noBackup, DeviceSession& session,
                             const std::optional<ParameterSet>& held);

/// "; the modem's configuration before the write is in 'FILE' (ondaris-cli
/// restore FILE writes it back)", or nothing without a backup: for the
/// message of a write that stopped part-way.
std::string whereTheBackupIs(const BackupStep& backup);

}  // namespace ondaris::cli
