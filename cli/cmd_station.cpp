// station: a production line on several ports. Each port commissions unit
// after unit from the project's radios (rules/station.h); this file only
// checks the command line and shows the ports' events: a table rewritten in
// place on a terminal, one line per event otherwise, JSON Lines with --json.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>

#include <unistd.h>

#include "base/bounded_file.h"
#include "base/interrupt.h"
#include "base/utf8_path.h"
#include "cli/cli.h"
#include "cli/output.h"
#include "cli/project_files.h"
#include "comunication/intel_hex.h"
#include "listaModelli/listaModelli.h"
#include "rules/commissioning_log.h"
#include "rules/station.h"

namespace ondaris::cli {

namespace {

using station::PortEvent;
using station::PortState;

struct StationOptions {
    std::optional<std::string> firmwareFile;  ///< --firmware FW.hex: every unit programmed first
    std::optional<std::string> logFile;       ///< --log LOG.csv: the commissioning log
    bool once = false;                        ///< --once: one unit per port
};

std::string resultText(const PortEvent& event) {
    return event.result ? commissioning::outcomeName(*event.result) : "";
}

std::string secondsText(std::chrono::milliseconds elapsed) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(elapsed.count()) / 1000.0);
    return text;
}

Json eventJson(const PortEvent& event) {
    Json json = Json::object();
    json["port"] = event.port;
    json["state"] = station::stateText(event.state);
    json["radio"] = event.radio.empty() ? Json(nullptr) : Json(event.radio);
    json["result"] = event.result ? Json(resultText(event)) : Json(nullptr);
    json["message"] = event.message;
    json["elapsedMs"] = event.elapsed.count();
    json["done"] = event.done;
    json["left"] = event.left;
    return json;
}

/// How the events reach the user. Called from the ports' threads, one at a time.
class EventView {
public:
    EventView(const CommonOptions& options, std::vector<std::string> ports)
        : json_(options.json), live_(!options.json && ::isatty(STDOUT_FILENO) == 1), ports_(std::move(ports)) {}

    void show(const PortEvent& event) {
        if (json_) {
            printJsonLine(eventJson(event));
            return;
        }
        if (!live_) {
            std::string line = (event.port.empty() ? "station" : event.port) + "  " + station::stateText(event.state);
            if (!event.radio.empty()) line += "  radio '" + event.radio + "'";
            if (event.result) line += "  " + resultText(event);
            if (!event.message.empty() && event.message != resultText(event) &&
                event.message != station::stateText(event.state))
                line += "  " + event.message;
            if (event.elapsed.count() > 0) line += "  " + secondsText(event.elapsed);
            line += "  (" + std::to_string(event.done) + " done, " + std::to_string(event.left) + " left)";
            std::cout << escapeControls(line) << std::endl;
            return;
        }
        // A row keeps its last unit's result until the next unit ends.
        const auto previous = rows_.find(event.port);
        const std::optional<commissioning::Outcome> lastResult =
            event.result ? event.result : previous != rows_.end() ? previous->second.result : std::nullopt;
        rows_[event.port] = event;
        rows_[event.port].result = lastResult;
        if (event.port.empty()) {
            std::cout << escapeControls(event.message) << std::endl;
            return;
        }
        draw(event);
    }

private:
    /// The table: one row per port in the order given, then the counts;
    /// drawn over itself after the first time.
    void draw(const PortEvent& latest) {
        std::string text;
        if (drawn_) text += "\x1b[" + std::to_string(ports_.size() + 2) + "A";
        char row[512];
        std::snprintf(row, sizeof row, "%-24s %-20s %-20s %-34s %-9s %s", "PORT", "STATE", "RADIO", "STEP",
                      "RESULT", "ELAPSED");
        text += std::string(row) + "\x1b[K\n";
        for (const auto& port : ports_) {
            const auto found = rows_.find(port);
            const PortEvent shown = found == rows_.end() ? PortEvent{} : found->second;
            std::snprintf(row, sizeof row, "%-24.24s %-20.20s %-20.20s %-34.34s %-9s %s", port.c_str(),
                          station::stateText(shown.state), escapeControls(shown.radio).c_str(),
                          escapeControls(shown.message).c_str(), resultText(shown).c_str(),
                          shown.elapsed.count() > 0 ? secondsText(shown.elapsed).c_str() : "");
            text += std::string(row) + "\x1b[K\n";
        }
        text += std::to_string(latest.done) + " done, " + std::to_string(latest.left) + " left\x1b[K\n";
        drawn_ = true;
        std::cout << text << std::flush;
    }

    bool json_, live_;
    std::vector<std::string> ports_;
    std::map<std::string, PortEvent> rows_;
    bool drawn_ = false;
};

int runStation(const CommonOptions& options, const StationOptions& station) {
    const std::string& path = options.arguments.at(0);
    if (options.ports.empty()) {
        printError(options, "station needs at least one --port P");
        return kUsage;
    }
    const auto project = openProject(options, path);
    if (!project) return kFailure;
    const std::optional<int> model = options.model ? options.model : station::projectModel(*project);
    if (!model) {
        printError(options, "the radios of '" + path + "' are of several models: give --model CODE");
        return kUsage;
    }
    if (station::radiosOfModel(*project, *model).empty()) {
        printError(options, "the project '" + path + "' has no radio of model " + std::string(displayCode(*model)));
        return kFailure;
    }
    const auto problems = station::radioProblems(*project, *model, path);
    if (!problems.empty()) {
        for (const auto& problem : problems) printError(options, path + ": " + problem);
        printError(options, "nothing was started");
        return kFailure;
    }
    station::StationSettings settings;
    if (station.firmwareFile) {
        const auto file = readFileBounded(utf8Path(*station.firmwareFile), kMaxFirmwareFileBytes);
        if (!file) {
            printError(options, "cannot open file '" + *station.firmwareFile + "': " + file.error);
            return kFailure;
        }
        // A file that cannot be programmed must never leave a unit erased.
        const HexFileCheck check = checkFirmwareFile(*file);
        if (!check.ok) {
            printError(options, "'" + *station.firmwareFile + "' cannot be programmed: " + check.message() +
                                    "; nothing was started");
            return kFailure;
        }
        settings.firmware = *file;
    }
    settings.project = *project;
    settings.ports = options.ports;
    settings.model = *model;
    settings.baud = options.baud;
    settings.serialType = options.rs485 ? 0 : 1;
    settings.oldFirst = options.oldFirst;
    settings.log = station.logFile ? utf8Path(*station.logFile) : commissioning::defaultLogPath(utf8Path(path));
    settings.once = station.once;

    EventView view(options, settings.ports);
    // Ctrl-C finishes each port's step at its safe point, logs it, and ends.
    const InterruptScope interrupt;
    const station::StationSummary summary = station::runStation(
        settings, [](const std::string&) { return std::make_unique<commands>(); },
        [&view](const PortEvent& event) { view.show(event); }, [] { return InterruptScope::requested(); });
    if (options.json) {
        Json json = Json::object();
        json["verified"] = summary.verified;
        json["failed"] = summary.failed;
        json["stopped"] = summary.stopped;
        json["log"] = settings.log.string();
        printJsonLine(json);
    } else {
        std::cout << escapeControls(std::to_string(summary.verified) + " verified, " + std::to_string(summary.failed) +
                                    " failed; logged in '" + settings.log.string() + "'")
                  << std::endl;
    }
    // Stopped by Ctrl-C is told as such, whatever its units came to (each has its line).
    if (summary.stopped) return kInterrupted;
    return summary.ok() ? kSuccess : kFailure;
}

Run setupStation(CLI::App& app, CommonOptions& common) {
    auto station = std::make_shared<StationOptions>();
    addModemLineOptions(app, common, PortCount::several);
    addSwitch(app, "--old-first", common.oldFirst);
    addFileOption(app, "--firmware", station->firmwareFile);
    addFileOption(app, "--log", station->logFile);
    addSwitch(app, "--once", station->once);
    return [station](const CommonOptions& options) { return runStation(options, *station); };
}

}  // namespace

const Subcommand kStationCommand{
    .name = "station",
    .synopsis = "station PROJECT.cfg --port P1 --port P2 ...",
    .summary = "commission a project's radios on many ports, unit after unit",
    .argument = "PROJECT.cfg",
    .device = false,
    .help = R"(Usage: ondaris-cli station PROJECT.cfg --port P1 [--port P2 ...] [--model CODE] [--firmware FW.hex] [--log LOG.csv] [--once] [--json]

A production line: each port waits for a modem, updates its firmware when
--firmware is given (and checks the modem's sum), writes the next radio of the
project that is not yet commissioned (in project order), reads it back, adds
the attempt to the commissioning log as 'apply' does, then waits until the
modem is taken away before it waits for the next one. The ports work at the
same time. The log is the record of what is done: a station started again
continues where it stopped, and stations on one project never take the same
radio. A unit that fails (the wrong model, a write or read-back that fails) is
logged as failed, its radio goes back to the queue, and the port waits for the
unit to be taken away.
  --port P          a port of the line (give it once per port)
  --model CODE      the model of the units (default: the project's radios' one
                    model); only radios of this model are taken
  --firmware FW.hex program every unit with this image first
  --log LOG.csv     the commissioning log (default: PROJECT.commissioning.csv
                    beside the project); radios are claimed in LOG.csv.lock
  --once            one unit per port, then end
  --baud N          the rate of the framed protocol, default 115200
  --rs485           the modems are on RS-485 (5 s configuration break)
  --old-first       look for old firmware first
  --json            one JSON object per event (JSON Lines), then the summary
On a terminal a table shows each port's state, radio, step, result and time;
otherwise one line per event. Ctrl+C lets each port finish its step to a safe
point, logs what it was doing, and ends.

Example: ondaris-cli station plant.cfg --port /dev/ttyUSB0 --port /dev/ttyUSB1 --model K88-A
)",
    .setup = setupStation,
    .exitHelp = R"(Exit status: 0 every unit the station took was verified, 1 a unit failed
or the project, firmware file or log cannot be used, 2 a wrong command line,
130 stopped by Ctrl-C (every unit it took has its line in the log).
)",
};

}  // namespace ondaris::cli
