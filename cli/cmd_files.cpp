// show and check: configuration and project files, without a modem.
#include <algorithm>
#include <iostream>
#include <memory>

#include "cli/cli.h"
#include "cli/output.h"
#include "cli/project_files.h"
#include "files/config_checks.h"
#include "files/config_document.h"
#include "files/config_file_io.h"
#include "files/config_format.h"
#include "files/config_text.h"
#include "files/pickle.h"
#include "listaModelli/listaModelli.h"
#include "rules/editor_rules.h"
#include "rules/project_checks.h"

namespace ondaris::cli {

namespace {

/// The file's document, or nothing with the reason printed.
std::optional<DocMap> readDocument(const CommonOptions& options, const std::string& path) {
    return openDecoded(options, path,
                       [&path](std::string_view bytes) { return configfile::documentFromBytes(path, bytes); });
}

// One problem in the values of one radio, or in the file as a whole, in which case radio and key
// are both empty. Empty fields become null in the JSON output and lose their prefix in the text
// output.
struct Finding {
    std::string radio;  ///< empty for a single-radio file
    std::string key;
    std::string message;
};

struct ShowOptions {
    bool textForm = false;   ///< --text: the text form
    bool redactKey = false;  ///< every AES key printed as "<redacted>"
};

}  // namespace

int runShow(const CommonOptions& options, const ShowOptions& show) {
    const std::string& path = options.arguments.at(0);
    auto document = readDocument(options, path);
    if (!document) return kFailure;
    if (show.redactKey) document = configtext::redactedKeys(*document);
    if (show.textForm) {
        // The text form, as 'convert' writes it: what git's textconv shows.
        const auto text = configtext::documentToText(*document);
        if (!text) {
            printError(options, "'" + path + "': " + text.error);
            return kFailure;
        }
        std::cout << *text << std::flush;
    } else if (options.json)
        printJson(documentToJson(*document));
    else
        std::cout << formatDocument(*document) << std::flush;
    return kSuccess;
}

int runCheck(const CommonOptions& options) {
    const std::string& path = options.arguments.at(0);
    auto document = readDocument(options, path);
    if (!document) return kFailure;

    std::vector<Finding> findings;
    std::vector<project::ProjectFinding> network;  ///< the project's radios taken together
    std::string summary;
    // The document is given up: its radios are freed as they become parameter sets.
    const auto loaded = configurationFromDocument(std::move(*document));
    document.reset();
    const auto checkRadio = [&](const std::string& radio, const ParameterSet& parameters, int model) {
        if (options.model && model != *options.model)
            findings.push_back({radio, "modello", "the radio is a " + std::string(displayCode(model)) +
                                                      ", not a " + std::string(displayCode(*options.model))});
        for (const auto& problem : editor::radioProblems(parameters, model))
            findings.push_back({radio, problem.key, problem.message});
    };
    if (!loaded) {
        // The document is not a configuration the window would open.
        findings.push_back({"", "", loaded.error});
    } else if (const auto* single = std::get_if<SingleRadioDocument>(&*loaded.value)) {
        summary = "single radio, " + modelDisplayText(single->model);
        checkRadio("", single->configurazione, single->model);
    } else {
        const auto& project = std::get<ProjectDocument>(*loaded.value);
        summary = "project '" + project.projectName + "', " + std::to_string(project.radios.size()) +
                  (project.radios.size() == 1 ? " radio" : " radios");
        for (const auto& radio : project.radios) checkRadio(radio.name, radio.configurazione, radio.model);
        network = project::checkProject(project);
    }
    const bool errors = !findings.empty() || project::hasErrors(network);
    // A rule's findings beyond those listed count too.
    std::size_t warnings = 0;
    for (const auto& f : network)
        if (f.severity == project::Severity::warning) warnings += 1 + f.notListed;

    if (options.json) {
        Json json = Json::object();
        json["file"] = path;
        json["ok"] = !errors;
        json["summary"] = summary.empty() ? Json(nullptr) : Json(summary);
        Json problems = Json::array();
        for (const auto& finding : findings) {
            Json problem = Json::object();
            problem["radio"] = finding.radio.empty() ? Json(nullptr) : Json(finding.radio);
            problem["key"] = finding.key.empty() ? Json(nullptr) : Json(finding.key);
            problem["message"] = finding.message;
            problems.push_back(std::move(problem));
        }
        json["problems"] = std::move(problems);
        Json networkFindings = Json::array();
        for (const auto& finding : network) networkFindings.push_back(findingToJson(finding));
        json["findings"] = std::move(networkFindings);
        printJson(json);
    } else if (findings.empty() && network.empty()) {
        std::cout << escapeControls(path + ": fine (" + summary + ")") << std::endl;
    } else if (!errors) {
        std::cout << escapeControls(path + ": no errors, " + std::to_string(warnings) +
                                    (warnings == 1 ? " warning (" : " warnings (") + summary + ")")
                  << std::endl;
    }
    {
        ErrorLines out(options);
        for (const auto& finding : findings) {
            std::string line = path + ": ";
            if (!finding.radio.empty()) line += "radio '" + finding.radio + "': ";
            if (!finding.key.empty()) line += finding.key + ": ";
            out.add(line + finding.message);
        }
    }
    // The network's findings come after the values' problems, each with its severity and rule.
    printFindings(options, path, network);
    return errors ? kFailure : kSuccess;
}

namespace {

Run setupShow(CLI::App& app, CommonOptions&) {
    auto show = std::make_shared<ShowOptions>();
    addSwitch(app, "--text", show->textForm);
    addRedactKeyOption(app, show->redactKey);
    return [show](const CommonOptions& options) { return runShow(options, *show); };
}

Run setupCheck(CLI::App& app, CommonOptions& common) {
    addModelOption(app, common);
    return runCheck;
}

}  // namespace

const Subcommand kShowCommand{
    .name = "show",
    .synopsis = "show FILE.cfg [--text]",
    .summary = "print a configuration or project file",
    .argument = "FILE.cfg",
    .device = false,
    .help = R"(Usage: ondaris-cli show FILE.cfg [--json | --text] [--redact-key]

Prints a configuration or project file readably, or with --json as JSON:
  - a map with text keys is a JSON object, in the file's order;
  - a map with an integer key (the rows of a routing table) is a JSON array of
    [key, value] pairs, in the file's order, so keys keep their kind;
  - a text is a JSON string; the AES key is such a text, one character per key
    byte (U+0000-U+00FF; JSON writes control characters as \u00XX), so a
    key byte is the code of its character;
  - integers, reals, booleans and null as JSON has them (a real that is not
    finite as null).
'ondaris-cli read --json' prints the same shape as 'show --json' of the file
that 'read -o' saves.
FILE may be a .cfg file or its text form, a .toml file (see 'convert').
  --text          print the text form (TOML) instead, as 'convert' writes it;
                  git shows .cfg files so with this as its textconv command
  --redact-key    print every AES key as "<redacted>"

Example: ondaris-cli show backup.cfg --json
Example: ondaris-cli show backup.cfg --text --redact-key
)",
    .setup = setupShow,
};

// addModelOption supplies the --model value that checkRadio compares with the model of each radio.
const Subcommand kCheckCommand{
    .name = "check",
    .synopsis = "check FILE.cfg",
    .summary = "check a configuration or project file",
    .argument = "FILE.cfg",
    .device = false,
    .help = R"(Usage: ondaris-cli check FILE.cfg [--model CODE] [--json]

Reads the file with the same reader and the same value checks as 'write' and
says what is wrong, one line each; with --model also checks the file's model.

A project is then checked as a network, its radios taken together, and each
finding is printed after the value problems as "error [RULE]: ..." or
"warning [RULE]: ...". Radios with the same systemCode form one network.
Errors:
  duplicate-address        two radios with the same systemCode and deviceAddress
  different-family         169 MHz and 868 MHz radios in one network
  different-canalization   different channel spacing in one network
  no-common-channel        a radio transmits on no channel that another receives
                           on (868 MHz: the frequencies of the channels in use,
                           TX against RX; 169 MHz: the channels in use)
  aes-on-off               AES on in one radio and off in another
  different-aes-keys       AES on in both, with different keys
  digipeater-repeated      a digipeater path names an address twice
  digipeater-own-address   a digipeater path holds the radio's own address
  digipeater-target        a digipeater path holds the radio's target
  duplicate-routing-node   routing rows with the same idNodo
Warnings:
  address-outside-project  a targetAddress or digipeater that no radio of the
                           network has (it may be outside the project)
  routing-address-outside-project
                           the same for a routing row's target and digipeaters
  mixed-modes              radios of one network in different operating modes
A key a radio lacks counts with its model's default; digipeater 0 is none.
At most 100 findings of one rule are printed, the first in project order; the
last of them ends with (and N more like it).
With --json the findings are the array "findings" (severity, rule, radios,
keys, message, and notListed on the last of a rule that found more), and "ok"
is false when there is a problem or an error.

Exit status 0 when the file is fine or has warnings only (printed), 1 when it
has a problem or an error.

Example: ondaris-cli check project.cfg
)",
    .setup = setupCheck,
};

}  // namespace ondaris::cli
