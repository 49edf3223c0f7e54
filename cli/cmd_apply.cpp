// apply: one radio of a project commissioned on the modem at hand. What the
// write changes is shown first, the write is proved by reading it back, and a
// line goes to the project's commissioning log whatever the outcome, so the
// log tells which modem got which configuration and whether it holds it.
#include <filesystem>
#include <iostream>
#include <memory>

#include "cli/backup_step.h"
#include "cli/cli.h"
#include "base/utf8_path.h"
#include "cli/differences.h"
#include "base/interrupt.h"
#include "cli/output.h"
#include "cli/project_files.h"
#include "cli/session.h"
#include "rules/connected_modem.h"
#include "rules/write_proof.h"
#include "files/config_checks.h"
#include "files/config_format.h"
#include "listaModelli/listaModelli.h"
#include "rules/commissioning_log.h"

namespace ondaris::cli {

namespace {

using commissioning::Outcome;

struct ApplyOptions {
    std::optional<std::string> radio;    ///< --radio NAME: the radio of the project
    std::optional<std::string> logFile;  ///< --log LOG.csv: the commissioning log
    bool noBackup = false;               ///< --no-backup: keep no backup of the modem's configuration
};

int runApply(const CommonOptions& options, const ApplyOptions& apply) {
    const std::string& path = options.arguments.at(0);
    if (!apply.radio) {
        printError(options, "apply needs --radio NAME: the radio of the project to write");
        return kUsage;
    }
    const auto project = openProject(options, path);
    if (!project) return kFailure;
    const ProjectRadio* radio = findRadio(options, path, *project, *apply.radio);
    if (!radio) return kFailure;
    if (radio->model != *options.model) {
        printError(options, "radio '" + radio->name + "' is a " + modelText(radio->model) + ", but --model is " +
                                std::string(displayCode(*options.model)) + "; nothing was sent");
        return kFailure;
    }
    if (const auto refusal = configfile::redactedKeyRefusal(path, radio->configurazione)) {
        printError(options, *refusal + "; nothing was sent");
        return kFailure;
    }
    const auto problems = checkConfigurationValues(radio->configurazione, radio->model);
    if (!problems.empty()) {
        for (const auto& problem : problems) printError(options, path + ": " + describeProblem(problem));
        printError(options, std::to_string(problems.size()) + (problems.size() == 1 ? " bad value" : " bad values") +
                                " in radio '" + radio->name + "'; nothing was sent");
        return kFailure;
    }
    const std::filesystem::path log =
        apply.logFile ? utf8Path(*apply.logFile) : commissioning::defaultLogPath(utf8Path(path));

    // The log is opened before the modem is touched: an attempt whose line
    // could not be kept is not made.
    auto logFile = commissioning::openLog(log);
    if (!logFile) {
        printError(options, "cannot add to the commissioning log: " + logFile.error + "; nothing was sent");
        return kFailure;
    }

    commissioning::Entry entry = commissioning::entryFor(project->projectName, *radio, *options.port);
    // Every attempt that reached for the modem gets its line, a failed one too.
    const auto finish = [&](Outcome outcome, int status) -> int {
        entry.outcome = outcome;
        if (const auto written = commissioning::stampAndAppend(*logFile, entry); !written) {
            printError(options, "cannot add to the commissioning log '" + log.string() + "': " + written.error);
            return kFailure;
        }
        return status;
    };

    DeviceSession session(options);
    if (!session.connectChecked()) return finish(Outcome::failed, kFailure);
    const RadioInformationRecord versions = session.radioInformation();
    commissioning::addModem(entry, session.link(), versions, radio->configurazione);
    const CodecContext context{session.model(), !session.newFirmware()};

    // What the write changes: the modem's configuration against the radio's.
    Json changes = nullptr;
    const auto before = readConfigurationWithRetry(session.link());
    if (before) {
        const DifferenceReport differences =
            describeDifferences(*before, session.model(), radio->configurazione, radio->model, context);
        changes = differences.json;
        if (!options.json) {
            for (const auto& line : differences.lines) std::cout << escapeControls(line) << "\n";
            if (differences.lines.empty()) std::cout << "The modem already holds this configuration.\n";
            std::cout << std::flush;
        }
    } else {
        printNotice(options, "the modem's configuration could not be read before the write; writing it all the same");
    }

    // The read before the comparison is what the backup keeps.
    const BackupStep backup = backUpBeforeWrite(options, apply.noBackup, session, before);
    if (!backup.mayWrite) return finish(Outcome::failed, kFailure);
    // Ctrl-C ends the write between two exchanges.
    const InterruptScope interrupt;
    const WriteProof proof = writeAndProve(session.link(), radio->configurazione, radio->model, true,
                                           [] { return InterruptScope::requested(); });
    using Proof = WriteProof::Outcome;
    session.disconnect();
    commissioning::addProof(entry, proof);
    switch (proof.outcome) {
    case Proof::refused:
        printError(options, wrongModelForLinkText(*proof.wrongModel) + " Nothing was sent.");
        return finish(Outcome::failed, kFailure);
    case Proof::stopped:
        printError(options, "interrupted: the configuration was written in part" + whereTheBackupIs(backup));
        return finish(Outcome::failed, kInterrupted);
    case Proof::writeFailed:
        session.reportFailure("error while writing the configuration: the modem did not confirm every part" +
                              whereTheBackupIs(backup));
        return finish(Outcome::failed, kFailure);
    case Proof::readBackFailed:
        session.reportFailure(kReadBackFailedMessage);
        return finish(Outcome::failed, kFailure);
    case Proof::differs:
        printError(options, "the modem does not hold what was written (" +
                                std::to_string(proof.differingKeys.size()) +
                                (proof.differingKeys.size() == 1 ? " field differs: " : " fields differ: ") +
                                [&] {
                                    std::string keys;
                                    for (const auto& key : proof.differingKeys) keys += (keys.empty() ? "" : ", ") + key;
                                    return keys;
                                }() +
                                "); 'ondaris-cli diff' shows the values");
        return finish(Outcome::differs, kFailure);
    case Proof::written:  // not asked for: a write that is not read back proves nothing
    case Proof::verified: break;
    }
    const int status = finish(entry.outcome, entry.outcome == Outcome::verified ? kSuccess : kFailure);
    if (status != kSuccess) return status;
    if (options.json) {
        Json json = Json::object();
        json["result"] = "verified";
        json["project"] = project->projectName;
        json["radio"] = radio->name;
        json["model"] = entry.model;
        json["port"] = entry.port;
        json["bootloaderVer"] = versions.bootloaderVer ? Json(*versions.bootloaderVer) : Json(nullptr);
        json["firmwareVer"] = versions.firmwareVer ? Json(*versions.firmwareVer) : Json(nullptr);
        json["sha256"] = entry.sha256;
        json["changes"] = changes;
        json["log"] = log.string();
        printJson(json);
    } else {
        std::cout << escapeControls("Radio '" + radio->name + "' written to the modem on " + entry.port +
                                    " and verified; logged in '" + log.string() + "'")
                  << std::endl;
    }
    return kSuccess;
}

Run setupApply(CLI::App& app, CommonOptions&) {
    auto apply = std::make_shared<ApplyOptions>();
    // The same option as write's --radio.
    addValueOption(app, "--radio", apply->radio);
    addFileOption(app, "--log", apply->logFile);
    addBackupOption(app, apply->noBackup);
    return [apply](const CommonOptions& options) { return runApply(options, *apply); };
}

}  // namespace

const Subcommand kApplyCommand{
    .name = "apply",
    .synopsis = "apply PROJECT.cfg --radio NAME",
    .summary = "commission a project's radio: write, verify, log",
    .argument = "PROJECT.cfg",
    .device = true,
    .help = R"(Usage: ondaris-cli apply PROJECT.cfg --radio NAME --port P --model CODE [--log LOG.csv] [--no-backup] [common options]

Commissions one radio of a project on the connected modem: lists what the
write changes (as 'ondaris-cli diff' does, the modem's values before the
radio's), writes the radio's configuration, reads it back and compares, and
adds one line to the commissioning log: time, project, radio, model, port,
bootloader and firmware versions, result (verified, differs or failed), the
fields the modem holds otherwise, and the SHA-256 of the configuration block
and routing rows written. A failed attempt is logged too. --model must be the
radio's model.
  --radio NAME   the radio of the project to write
  --log LOG.csv  the commissioning log (default: PROJECT.commissioning.csv
                 beside the project); a new log starts with a header line
  --no-backup    write without keeping a backup of what the modem holds
What the modem holds before the write (the read for the comparison) is kept
in the backup folder first, as write keeps it; when it cannot be, nothing is sent.

Example: ondaris-cli apply plant.cfg --radio 'Pump 3' --port /dev/ttyUSB0 --model K88-A
)",
    .setup = setupApply,
    .exitHelp = R"(Exit status: 0 the modem holds the radio's configuration (verified) and the
log has its line, 1 anything else (the modem holds something else, a failed
write or read-back, a file or log that cannot be used), 2 a wrong command line,
130 stopped by Ctrl-C.
)",
};

}  // namespace ondaris::cli
