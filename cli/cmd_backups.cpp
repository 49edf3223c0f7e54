// backups and restore: the configurations that write, apply and restore kept
// of a modem before writing to it, listed, and one written back.
#include <iostream>
#include <memory>

#include "cli/backup_step.h"
#include "cli/cli.h"
#include "cli/output.h"
#include "files/backups.h"
#include "listaModelli/listaModelli.h"

namespace ondaris::cli {

namespace {

int runBackups(const CommonOptions& options) {
    const auto folder = backups::backupFolder();
    if (!folder) {
        printError(options, "no backup folder: neither XDG_DATA_HOME nor HOME is set");
        return kFailure;
    }
    const auto list = backups::listBackups(*folder);
    if (options.json) {
        Json json = Json::array();
        for (const auto& backup : list) {
            Json entry = Json::object();
            entry["time"] = backup.time;
            entry["port"] = backup.port;
            entry["model"] = std::string(displayCode(backup.model));
            entry["systemCode"] = backup.systemCode;
            entry["address"] = backup.address;
            entry["file"] = backup.file.string();
            json.push_back(std::move(entry));
        }
        printJsonList("backups", std::move(json));
        return kSuccess;
    }
    if (list.empty()) std::cout << escapeControls("No backups in '" + folder->string() + "'.") << "\n";
    for (const auto& backup : list)
        std::cout << escapeControls(backup.time + "  " + backup.port + "  " + std::string(displayCode(backup.model)) +
                                    "  system code " + std::to_string(backup.systemCode) + "  address " +
                                    std::to_string(backup.address) + "  " + backup.file.string())
                  << "\n";
    std::cout << std::flush;
    return kSuccess;
}

}  // namespace

const Subcommand kBackupsCommand{
    .name = "backups",
    .synopsis = "backups",
    .summary = "list the backups kept before each write",
    .argument = "",
    .device = false,
    .help = R"(Usage: ondaris-cli backups [--json]

Lists the backups that write, apply and restore keep before they send
anything: what the modem held, read just before the write, as a text-form
configuration file in $XDG_DATA_HOME/ondaris/backups
(~/.local/share/ondaris/backups; on Windows %LOCALAPPDATA%\Ondaris\backups),
newest first: time (UTC), port, model, system code, address, file. --json
gives them as "backups": {time, port, model, systemCode, address, file}.

Example: ondaris-cli backups
)",
    .setup = withoutOwnOptions<runBackups>,
};

namespace {

// A backup is a single-radio file: restore writes it as write does, with its
// read-back proof (and a backup of what the modem holds before it).
Run setupRestore(CLI::App& app, CommonOptions&) {
    auto write = std::make_shared<WriteOptions>();
    addBackupOption(app, write->noBackup);
    return [write](const CommonOptions& options) { return runWrite(options, *write); };
}

}  // namespace

const Subcommand kRestoreCommand{
    .name = "restore",
    .synopsis = "restore FILE",
    .summary = "write a backup back to the modem",
    .argument = "FILE",
    .device = true,
    .help = R"(Usage: ondaris-cli restore FILE --port P --model CODE [--no-backup] [common options]

Writes a backup that 'ondaris-cli backups' lists (or any single-radio
configuration file, .cfg or .toml) back to the modem, as write does: the
file's model must be --model and its values must fit, what the modem holds
now is kept as a backup first, and the configuration is read back and compared
("written and verified").
  --no-backup     write without keeping a backup of what the modem holds

Example: ondaris-cli restore ~/.local/share/ondaris/backups/2027-01-04T00-38-12Z_ttyUSB0_K85-A.toml --port /dev/ttyUSB0 --model K85-A
)",
    .setup = setupRestore,
};

}  // namespace ondaris::cli
