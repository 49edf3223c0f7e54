// ports, info, read, write, counter.
#include <iostream>
#include <memory>
#include <thread>

#include "cli/cli.h"
#include "base/utf8_path.h"
#include "base/interrupt.h"
#include "cli/backup_step.h"
#include "cli/output.h"
#include "cli/project_files.h"
#include "cli/session.h"
#include "comunication/serial_ports.h"
#include "rules/connected_modem.h"
#include "rules/configuration_comparison.h"
#include "rules/write_proof.h"
#include "base/atomic_file.h"
#include "files/config_checks.h"
#include "files/config_format.h"
#include "files/config_document.h"
#include "files/config_file_io.h"
#include "listaModelli/listaModelli.h"

namespace ondaris::cli {

namespace {

struct ReadOptions {
    std::optional<std::string> output;  ///< -o FILE.cfg: also saved there
    bool redactKey = false;             ///< the AES key saved as "<redacted>"
};

struct CounterOptions {
    std::optional<std::uint32_t> value;  ///< --set N
};

// A missing text becomes null, which keeps its key in the JSON and tells it from an empty string.
Json optionalText(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace

/// A port as `ports --json` gives it; what the system does not know is null.
Json portJson(const PortDescription& port) {
    const auto textOrNull = [](const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); };
    Json json = Json::object();
    json["name"] = port.name;
    json["byId"] = textOrNull(port.byId);
    json["description"] = textOrNull(port.description);
    json["manufacturer"] = textOrNull(port.manufacturer);
    json["usbId"] = textOrNull(usbIdText(port));
    json["serialNumber"] = textOrNull(port.serialNumber);
    return json;
}

/// The name, then what is known of the port, two blanks apart.
std::string portLine(const PortDescription& port) {
    std::string line = port.name;
    const auto add = [&line](const std::string& prefix, const std::string& text) {
        if (!text.empty()) line += "  " + prefix + text;
    };
    add("", port.description);
    add("USB ", usbIdText(port));
    add("serial ", port.serialNumber);
    if (port.byId != port.name) add("", port.byId);
    return line;
}

int runPorts(const CommonOptions& options) {
    const std::vector<PortDescription> ports = describeSerialPorts();
    if (options.json) {
        Json json = Json::array();
        for (const PortDescription& port : ports) json.push_back(portJson(port));
        printJsonList("ports", std::move(json));
    } else {
        for (const PortDescription& port : ports) std::cout << escapeControls(portLine(port)) << "\n";
    }
    return kSuccess;
}

int runInfo(const CommonOptions& options) {
    DeviceSession session(options);
    if (!session.connect()) return kFailure;
    const RadioInformationRecord info = session.radioInformation();
    const auto notAvailable = [](const std::optional<std::string>& text) { return text.value_or("Not available"); };
    if (options.json) {
        Json json = Json::object();
        json["port"] = *options.port;
        json["model"] = std::string(displayCode(session.model()));
        json["modelName"] = modelText(session.model());
        json["firmware"] = session.newFirmware() ? "new" : "old";
        json["bootloaderVer"] = optionalText(info.bootloaderVer);
        json["firmwareVer"] = optionalText(info.firmwareVer);
        json["radioType"] = info.radioType ? Json(*info.radioType) : Json(nullptr);
        if (const VersionRecord* version = session.outcome().version())
            json["boardType"] = Json::array({version->boardType[0], version->boardType[1]});
        else
            json["boardType"] = nullptr;
        json["radioKind"] = radioKindJson(session.outcome().version());
        printJson(json);
    } else {
        std::cout << "Port: " << escapeControls(*options.port) << "\n"
                  << "Firmware: " << (session.newFirmware() ? "new" : "old") << "\n"
                  << "Bootloader Ver: " << notAvailable(info.bootloaderVer) << "\n"
                  << "Firmware Ver: " << notAvailable(info.firmwareVer) << "\n"
                  << session.radioKindText() << std::endl;
    }
    // What was found is printed either way; a modem of the other family is still a failure.
    if (auto mismatch = session.familyMismatch()) {
        printError(options, *mismatch);
        return kFailure;
    }
    return kSuccess;
}

int runRead(const CommonOptions& options, const ReadOptions& read) {
    if (read.output && !standardOutputFree(options, *read.output)) return kUsage;
    DeviceSession session(options);
    if (!session.connectChecked()) return kFailure;
    const auto parameters = session.readConfiguration();
    if (!parameters) return kFailure;
    const RadioInformationRecord info = session.radioInformation();
    const RadioModelRecord model{modelText(session.model()), session.model()};
    session.disconnect();

    if (read.output) {
        if (!saveConfiguration(options, *read.output, encodeSingleRadioFile(*parameters, model, info), read.redactKey))
            return kFailure;
    }
    if (options.json) {
        printJson(documentToJson(singleRadioToDocument(*parameters, model, info)));
    } else if (!read.output || !isStandardStream(*read.output)) {
        std::cout << formatParameterSet(*parameters) << std::flush;
    }
    return kSuccess;
}

int runWrite(const CommonOptions& options, const WriteOptions& write) {
    const std::string& path = options.arguments.at(0);
    int status = kFailure;
    const auto file = chooseConfiguration(options, path, write.radio, status);
    if (!file) return status;
    const FileConfiguration& chosen = *file;
    if (const auto refusal = configfile::redactedKeyRefusal(path, chosen.parameters)) {
        printError(options, *refusal + "; nothing was sent");
        return kFailure;
    }

    if (checkModelForLink(chosen.model, *options.model)) {
        printError(options, "'" + path + "' is for " + modelText(chosen.model) + ", but --model is " +
                                std::string(displayCode(*options.model)) + "; nothing was sent");
        return kFailure;
    }
    const auto problems = checkConfigurationValues(chosen.parameters, chosen.model);
    if (!problems.empty()) {
        for (const auto& problem : problems) printError(options, path + ": " + describeProblem(problem));
        printError(options, std::to_string(problems.size()) + (problems.size() == 1 ? " bad value" : " bad values") +
                                " in '" + path + "'; nothing was sent");
        return kFailure;
    }

    DeviceSession session(options);
    if (!session.connectChecked()) return kFailure;
    const BackupStep backup = backUpBeforeWrite(options, write.noBackup, session, std::nullopt);
    if (!backup.mayWrite) return kFailure;
    // Ctrl-C ends the write between two exchanges.
    const InterruptScope interrupt;
    const WriteProof proof = writeAndProve(session.link(), chosen.parameters, chosen.model, !write.noVerify,
                                           [] { return InterruptScope::requested(); });
    using Outcome = WriteProof::Outcome;
    switch (proof.outcome) {
    case Outcome::refused:
        printError(options, wrongModelForLinkText(*proof.wrongModel) + " Nothing was sent.");
        return kFailure;
    case Outcome::stopped:
        printError(options, "interrupted: the configuration was written in part" + whereTheBackupIs(backup));
        return kInterrupted;
    case Outcome::writeFailed:
        session.reportFailure("error while writing the configuration: the modem did not confirm every part" +
                              whereTheBackupIs(backup));
        return kFailure;
    case Outcome::readBackFailed:
        session.disconnect();
        session.reportFailure(kReadBackFailedMessage);
        return kFailure;
    case Outcome::differs: {
        session.disconnect();
        const int model = proof.context.model;
        // One entry per differing field; the routing table's entry becomes one per row.
        struct Line {
            std::string key, label, sent, stored;
            std::optional<std::int64_t> idNodo;
        };
        std::vector<Line> lines;
        for (const auto& key : proof.differingKeys) {
            if (key == "modBus_routingTable") {
                const auto rowText = [](const std::optional<NodeRecord>& row) {
                    return row ? routingRowText(*row) : std::string(kValueNone);
                };
                for (const auto& row : compareRoutingRows(proof.sent, *proof.stored))
                    lines.push_back({key, keyLabel(key), rowText(row.first), rowText(row.second), row.idNodo});
                continue;
            }
            const auto [sent, stored] = valueTexts(key, proof.sent.find(key), proof.stored->find(key), model);
            lines.push_back({key, keyLabel(key), sent.text, stored.text, std::nullopt});
        }
        if (options.json) {
            Json differences = Json::array();
            for (const Line& line : lines) {
                Json difference = Json::object();
                difference["key"] = line.key;
                difference["label"] = line.label;
                if (line.idNodo) difference["idNodo"] = *line.idNodo;
                difference["sent"] = line.sent;
                difference["stored"] = line.stored;
                differences.push_back(difference);
            }
            printJsonList("differences", std::move(differences));
        } else {
            for (const Line& line : lines)
                std::cout << escapeControls(line.label + " (" + line.key + ")" +
                                            (line.idNodo ? ", idNodo " + std::to_string(*line.idNodo) : std::string()) +
                                            ": sent " + line.sent + ", stored " + line.stored)
                          << "\n";
            std::cout << std::flush;
        }
        printError(options, "the modem does not hold what was written (" +
                                std::to_string(proof.differingKeys.size()) +
                                (proof.differingKeys.size() == 1 ? " field differs)" : " fields differ)"));
        return kFailure;
    }
    case Outcome::verified:
    case Outcome::written: session.disconnect(); break;
    }
    const char* verified = proof.outcome == Outcome::verified ? " and verified" : "";
    if (options.json) {
        Json json = Json::object();
        json["written"] = true;
        json["verified"] = !write.noVerify;
        json["file"] = path;
        json["radio"] = write.radio ? Json(*write.radio) : Json(nullptr);
        json["model"] = std::string(displayCode(chosen.model));
        json["modelName"] = modelText(chosen.model);
        printJson(json);
    } else {
        std::cout << escapeControls("Configuration of '" + path + "'" +
                                    (write.radio ? " (radio '" + *write.radio + "')" : "") + " written" + verified)
                  << std::endl;
    }
    return kSuccess;
}

int runCounter(const CommonOptions& options, const CounterOptions& counter) {
    DeviceSession session(options);
    if (!session.connectChecked()) return kFailure;
    commands& link = session.link();

    const auto readCounter = [&]() -> std::optional<std::uint32_t> {
        const CounterReadBack reading = readCounterBack(link, [&session] { return session.readConfiguration(); });
        switch (reading.problem) {
            case CounterReadBack::Problem::none: return reading.value;
            case CounterReadBack::Problem::noAnswer:
                session.reportFailure("error while reading the counter: the modem gave no valid answer");
                break;
            case CounterReadBack::Problem::configurationUnreadable: break;  // the session has said why
            case CounterReadBack::Problem::noCounter:
                printError(options, "the configuration read holds no counter");
                break;
        }
        return std::nullopt;
    };

    if (counter.value) {
        if (!link.SetCounterValue(*counter.value)) {
            session.reportFailure("The counter was not changed: the modem did not answer.");
            return kFailure;
        }
    }
    const auto value = readCounter();
    if (!value) return kFailure;
    session.disconnect();
    if (counter.value && *value != *counter.value) {
        printError(options, "the modem holds " + std::to_string(*value) + " after writing " +
                                std::to_string(*counter.value));
        return kFailure;
    }
    if (options.json) {
        Json json = Json::object();
        json["counter"] = *value;
        printJson(json);
    } else {
        std::cout << "counter = " << *value << std::endl;
    }
    return kSuccess;
}

namespace {

Run setupRead(CLI::App& app, CommonOptions&) {
    auto read = std::make_shared<ReadOptions>();
    addFileOption(app, "-o,--output", read->output, "-o");
    addRedactKeyOption(app, read->redactKey);
    return [read](const CommonOptions& options) { return runRead(options, *read); };
}

Run setupWrite(CLI::App& app, CommonOptions&) {
    auto write = std::make_shared<WriteOptions>();
    addValueOption(app, "--radio", write->radio);
    addSwitch(app, "--no-verify", write->noVerify);
    addBackupOption(app, write->noBackup);
    return [write](const CommonOptions& options) { return runWrite(options, *write); };
}

Run setupCounter(CLI::App& app, CommonOptions&) {
    auto counter = std::make_shared<CounterOptions>();
    addNumberOption(app, "--set", 0, 4294967295LL,
                    [counter](std::int64_t n) { counter->value = static_cast<std::uint32_t>(n); });
    return [counter](const CommonOptions& options) { return runCounter(options, *counter); };
}

}  // namespace

// runPorts reads nothing but options.json, which is why there are no options to add and .device is
// false.
const Subcommand kPortsCommand{
    .name = "ports",
    .synopsis = "ports",
    .summary = "list the serial ports",
    .argument = "",
    .device = false,
    .help = R"(Usage: ondaris-cli ports [--json]

Lists the serial ports as the window's serial dialog shows them, one a line,
including the existing paths named in ONDARIS_EXTRA_PORTS. Beside each name
stand, where the system knows them, the adapter's description, its USB
vendor:product, its serial number and its stable name under
/dev/serial/by-id/, which may be given to --port instead of the kernel's
name. With --json: an array of objects with the fields name, byId,
description, manufacturer, usbId ("0403:6001") and serialNumber; an unknown
field is null. Windows has no by-id names, and gives USB ids only for adapters
whose driver keeps them.

Example: ondaris-cli ports
)",
    .setup = withoutOwnOptions<runPorts>,
};

// The two failures named in the help are separate paths in runInfo: no answer ends it before any
// output, the wrong family only after the report.
const Subcommand kInfoCommand{
    .name = "info",
    .synopsis = "info",
    .summary = "connect and show the modem's versions and radio kind",
    .argument = "",
    .device = true,
    .help = R"(Usage: ondaris-cli info --port P --model CODE [common options]

Connects as the window does, prints the firmware generation and what the
window's status bar would show (bootloader version, firmware version, radio
kind), then disconnects as the window does (an RTU modem with new firmware is
reset). Fails when no modem answers, or when a new-firmware modem is of the
other frequency family than --model.

Example: ondaris-cli info --port /dev/ttyUSB0 --model K88-A
)",
    .setup = withoutOwnOptions<runInfo>,
};

const Subcommand kReadCommand{
    .name = "read",
    .synopsis = "read [-o FILE.cfg|FILE.toml]",
    .summary = "read the configuration (and save it)",
    .argument = "",
    .device = true,
    .help = R"(Usage: ondaris-cli read --port P --model CODE [-o FILE.cfg] [--redact-key] [common options]

Reads the configuration (with the routing table in ModBus mode, and the pulse
counter) and prints every key and value. A failed read is tried once more, as
the window does.
  -o FILE.cfg     also save it as a single-radio configuration file that the
                  window opens and 'ondaris-cli write' writes back; a name
                  ending in .toml saves its text form
  --redact-key    save the AES key as "<redacted>" (write refuses the file
                  until the key is put back)

Example: ondaris-cli read --port /dev/ttyUSB0 --model K85-A -o backup.cfg
Example: ondaris-cli read --port /dev/ttyUSB0 --model K85-A -o backup.toml --redact-key
)",
    .setup = setupRead,
};

const Subcommand kWriteCommand{
    .name = "write",
    .synopsis = "write FILE.cfg",
    .summary = "write a configuration file to the modem",
    .argument = "FILE.cfg",
    .device = true,
    .help = R"(Usage: ondaris-cli write FILE.cfg --port P --model CODE [--radio NAME] [--no-verify] [--no-backup] [common options]

Writes the configuration of a single-radio file, or of the named radio of a
project file. Before anything is sent, the file's model must be --model and
every value must fit its field (whole numbers 0-255 for one-byte fields,
choices within their lists, a 16-character key or none, at most 255 routing
rows); otherwise each bad key is named and nothing is sent. A new-firmware
modem must also report a board of the model's kind (RTU for @RTU_AND@,
RM/RD for the others); otherwise nothing is sent. After the write
the configuration is read back and compared with what was sent (the pulse
counter left out): "written and verified" when the modem holds it; otherwise
each differing field is listed with the value sent and the value stored
(--json: "differences": {key, label, sent, stored}) and the exit status is 1, as
it is when the read-back fails. Ctrl+C finishes the exchange in progress, then
stops (exit status 130); the modem then holds part of the configuration.
  --radio NAME    the radio of a project file to write
  --no-verify     do not read the configuration back after writing
  --no-backup     write without keeping a backup of what the modem holds
Before the first byte is sent, what the modem holds is read and kept in the
backup folder ('ondaris-cli backups' lists it); when it cannot be kept,
nothing is sent.
FILE may be the text form (.toml); a file saved with --redact-key is refused
until its AES_KEY holds the key again.

Example: ondaris-cli write backup.cfg --port /dev/ttyUSB0 --model K85-A
)",
    .setup = setupWrite,
};

// The range in the help repeats the bounds given in addCounterOptions; the two have to be kept
// equal.
const Subcommand kCounterCommand{
    .name = "counter",
    .synopsis = "counter [--set N]",
    .summary = "read or write the pulse counter",
    .argument = "",
    .device = true,
    .help = R"(Usage: ondaris-cli counter --port P --model CODE [--set N] [common options]

Reads the pulse counter, or with --set writes N (0-4294967295) and reads it
back to make sure the modem holds it.

Example: ondaris-cli counter --port /dev/ttyUSB0 --model K85-T --set 0
)",
    .setup = setupCounter,
};

}  // namespace ondaris::cli
