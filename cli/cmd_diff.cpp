// diff: what two configurations would store differently in a modem, a file
// against the connected modem or two files against each other.
#include <iostream>
#include <memory>

#include "cli/cli.h"
#include "cli/differences.h"
#include "cli/output.h"
#include "cli/project_files.h"
#include "cli/session.h"
#include "rules/configuration_comparison.h"
#include "listaModelli/listaModelli.h"

namespace ondaris::cli {

namespace {

/// diff(1)'s statuses: the sets are the same, they differ, or the comparison could not be made.
constexpr int kIdentical = 0;
constexpr int kDifferent = 1;
// Returned for each failure in this command in place of kFailure, whose value 1 would read as
// "they differ".
constexpr int kTrouble = 2;

struct DiffOptions {
    std::optional<std::string> radio;   ///< --radio: the radio of the first file, a project
    std::optional<std::string> radioB;  ///< --radio-b: the radio of the second file
};

/// One side of a configuration compared: where it came from, and the set.
struct Side {
    std::string name;  ///< "'a.cfg'", "'plant.cfg' (radio 'Pump 3')", "the modem"
    ParameterSet parameters;
    // Used to report a difference of model. How the values are encoded and shown follows the
    // CodecContext instead.
    int model = 0;
};

std::string sideName(const std::string& path, const std::optional<std::string>& radio) {
    return "'" + path + "'" + (radio ? " (radio '" + *radio + "')" : "");
}

// A side that lacks the row gives null, so an added row has a null "from" and a removed one a null
// "to".
Json rowJson(const std::optional<NodeRecord>& row) {
    if (!row) return nullptr;
    Json json = Json::object();
    json["idNodo"] = row->idNodo;
    json["systemId"] = row->systemId;
    json["digipeaters"] = Json(row->digipeater);
    json["idTarget"] = row->idTarget;
    return json;
}

// The text for changed is returned after the switch, so that the function has a return value on
// each path.
const char* changeName(RoutingRowDifference::Kind kind) {
    switch (kind) {
    case RoutingRowDifference::Kind::added: return "added";
    case RoutingRowDifference::Kind::removed: return "removed";
    case RoutingRowDifference::Kind::changed: break;
    }
    return "changed";
}

/// Prints the differences of `second` from `first` and gives the exit status.
int report(const CommonOptions& options, const Side& first, const Side& second, CodecContext context) {
    const DifferenceReport differences =
        describeDifferences(first.parameters, first.model, second.parameters, second.model, context);
    if (!differences.ok()) {
        // Each side was checked when it was read; only a file's own value can stop the encoder.
        printError(options, "cannot compare: the value of '" + differences.unencodableKey + "' cannot be stored");
        return kTrouble;
    }
    if (options.json) {
        printJsonList("differences", differences.json);
    } else {
        // Values from a file may hold anything: each line is escaped on its own.
        for (const auto& line : differences.lines) std::cout << escapeControls(line) << "\n";
        std::cout << std::flush;
    }
    return differences.lines.empty() ? kIdentical : kDifferent;
}

}  // namespace

// Used by diff and by apply. It fills the JSON entries and the text lines side by side: first the
// model, then the single fields, then the routing rows. When a value cannot be encoded it returns
// early with only unencodableKey set, so a caller can tell that from an empty result through ok().
DifferenceReport describeDifferences(const ParameterSet& firstSet, int firstModel, const ParameterSet& secondSet,
                                     int secondModel, CodecContext context) {
    DifferenceReport report;
    const ConfigurationComparison comparison = compareConfigurations(firstSet, secondSet, context);
    if (!comparison.ok()) {
        report.unencodableKey = comparison.unencodableKey;
        return report;
    }
    std::vector<std::string> keys;
    // The table is left out here because its rows are reported one by one further down; kept in,
    // it would appear a second time as a single field.
    for (const auto& key : comparison.differingKeys)
        if (key != "modBus_routingTable") keys.push_back(key);
    const auto rows = compareRoutingRows(firstSet, secondSet);

    // The models come beside the sets and are compared here. Two files with equal sets but
    // different models therefore still give one difference, and diff exits with 1.
    if (firstModel != secondModel) {
        Json model = Json::object();
        model["key"] = "model";
        model["label"] = "Model";
        model["from"] = std::string(displayCode(firstModel));
        model["to"] = std::string(displayCode(secondModel));
        report.json.push_back(model);
        report.lines.push_back("Model: " + std::string(displayCode(firstModel)) + " -> " +
                               std::string(displayCode(secondModel)));
    }
    for (const auto& key : keys) {
        // Both values are rendered for context.model, whichever side they come from, so the two
        // texts can be compared by eye: addresses 16 and 17 give "Radio Address (deviceAddress):
        // 16 -> 17".
        const auto [from, to] = valueTexts(key, firstSet.find(key), secondSet.find(key), context.model);
        Json difference = Json::object();
        difference["key"] = key;
        difference["label"] = keyLabel(key);
        difference["from"] = from.text;
        difference["to"] = to.text;
        report.json.push_back(difference);
        report.lines.push_back(keyLabel(key) + " (" + key + "): " + from.text + " -> " + to.text);
    }
    const std::string table = keyLabel("modBus_routingTable");
    for (const auto& row : rows) {
        Json difference = Json::object();
        difference["key"] = "modBus_routingTable";
        difference["label"] = table;
        // Given beside the two rows because either of them may be null.
        difference["idNodo"] = row.idNodo;
        difference["change"] = changeName(row.kind);
        difference["from"] = rowJson(row.first);
        difference["to"] = rowJson(row.second);
        report.json.push_back(difference);
        std::string line = table + ", idNodo " + std::to_string(row.idNodo) + ", " + changeName(row.kind) + ": ";
        // Only a changed row has a record on both sides, so only this branch dereferences both. An
        // added or removed row has one: for an added row with idNodo 7, row.first is empty and the
        // line ends with the text of row.second after "idNodo 7, added: ".
        if (row.kind == RoutingRowDifference::Kind::changed)
            line += routingRowText(*row.first) + " -> " + routingRowText(*row.second);
        else
            line += routingRowText(row.first ? *row.first : *row.second);
        report.lines.push_back(line);
    }
    return report;
}

int runDiff(const CommonOptions& options, const DiffOptions& diff) {
    const std::string& pathA = options.arguments.at(0);
    int status = kFailure;
    const auto a = chooseConfiguration(options, pathA, diff.radio, status);
    if (!a) return kTrouble;
    const Side first{sideName(pathA, diff.radio), a->parameters, a->model};

    if (options.arguments.size() == 2) {
        const std::string& pathB = options.arguments.at(1);
        const auto b = chooseConfiguration(options, pathB, diff.radioB, status, "--radio-b");
        if (!b) return kTrouble;
        // Two files are compared as a new-firmware modem of the first file's
        // model would store them: every field of the block counts.
        return report(options, first, Side{sideName(pathB, diff.radioB), b->parameters, b->model},
                      CodecContext{a->model, false});
    }

    if (diff.radioB) {
        printError(options, "--radio-b is for a second file");
        return kTrouble;
    }
    if (a->model != *options.model) {
        printError(options, "'" + pathA + "' is for " + modelText(a->model) + ", but --model is " +
                                std::string(displayCode(*options.model)));
        return kTrouble;
    }
    DeviceSession session(options);
    if (!session.connectChecked()) return kTrouble;
    const auto stored = session.readConfiguration();
    if (!stored) return kTrouble;
    session.disconnect();
    return report(options, first, Side{"the modem", *stored, session.model()},
                  CodecContext{session.model(), !session.newFirmware()});
}

namespace {

Run setupDiff(CLI::App& app, CommonOptions&) {
    auto diff = std::make_shared<DiffOptions>();
    addValueOption(app, "--radio", diff->radio);
    addValueOption(app, "--radio-b", diff->radioB);
    return [diff](const CommonOptions& options) { return runDiff(options, *diff); };
}

}  // namespace

// .device is true for the form with a modem. With B.cfg given, runDiff uses neither port nor
// model, and it tells the two forms apart by the number of arguments alone.
const Subcommand kDiffCommand{
    .name = "diff",
    .synopsis = "diff A.cfg [B.cfg]",
    .summary = "compare a configuration file with the modem, or two files",
    .argument = "A.cfg",
    .device = true,
    .help = R"(Usage: ondaris-cli diff FILE.cfg [--radio NAME] --port P --model CODE [common options]
       ondaris-cli diff A.cfg B.cfg [--radio NAME] [--radio-b NAME] [--json]

Compares what two configurations would store in a modem: a file (or one radio
of a project) with the configuration read from the connected modem, or two
files with each other (no modem, no --port or --model then). Values that are
stored alike are no difference (true and 1, 869.4125 and 869.41250001), and
what the modem keeps by itself (the pulse counter) is left out. One line per
differing field, the first side's value before the second's, as the window
shows them:
  Radio Address (deviceAddress): 16 -> 17
then the routing rows, matched by node number, that were added, removed or
changed. With a file and the modem the file is the first side. --json gives
"differences": {key, label, from, to} (routing rows also carry idNodo and change,
and the rows as objects).
  --radio NAME    the radio of a project file (the first file)
  --radio-b NAME  the radio of a project file given as the second file

Example: ondaris-cli diff backup.cfg --port /dev/ttyUSB0 --model K85-A
Example: ondaris-cli diff old.cfg new.cfg
)",
    .setup = setupDiff,
    .optionalArgument = "B.cfg",
    .exitHelp = R"(Exit status, as diff(1): 0 the two are identical, 1 they differ, 2 trouble (a
wrong command line, a file that cannot be read, no modem or a failed read).
)",
};

}  // namespace ondaris::cli
