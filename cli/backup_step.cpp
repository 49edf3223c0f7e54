#include "cli/backup_step.h"

#include <chrono>

#include "files/backups.h"

namespace ondaris::cli {

void addBackupOption(CLI::App& app, bool& noBackup) { addSwitch(app, "--no-backup", noBackup); }

BackupStep backUpBeforeWrite(const CommonOptions& options, bool noBackup, DeviceSession& session,
                             const std::optional<ParameterSet>& held) {
    if (noBackup) return {true, std::nullopt};
    const auto refuse = [&](const std::string& why) {
        printError(options, "cannot keep a backup of the modem's configuration: " + why +
                                "; nothing was sent ('--no-backup' writes without one)");
        return BackupStep{};
    };
    const auto folder = backups::backupFolder();
    if (!folder) return refuse("neither XDG_DATA_HOME nor HOME is set");
    std::optional<ParameterSet> read = held;
    if (!read) read = session.readConfiguration();
    if (!read) {
        // A port that went away has been told as such; the backup adds nothing to that.
        if (session.portLost()) return BackupStep{};
        return refuse("the modem's configuration could not be read");
    }
    const auto saved = backups::saveBackup(*folder, *read, session.model(), session.radioInformation(),
                                           options.port.value_or(""), std::chrono::system_clock::now());
    if (!saved) return refuse(saved.error);
    // Said only when the write goes wrong (whereTheBackupIs); 'backups' lists them all.
    return {true, *saved};
}

std::string whereTheBackupIs(const BackupStep& backup) {
    if (!backup.file) return {};
    return "; the modem's configuration before the write is in '" + backup.file->string() +
           "' ('ondaris-cli restore FILE' writes it back)";
}

}  // namespace ondaris::cli
