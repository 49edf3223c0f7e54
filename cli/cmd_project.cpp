// project new, list and extract: projects made from a plan, listed, and taken
// apart into single-radio files, without a modem.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>

#include "cli/cli.h"
#include "base/utf8_path.h"
#include "cli/output.h"
#include "cli/project_files.h"
#include "base/atomic_file.h"
#include "base/bounded_file.h"
#include "files/config_checks.h"
#include "files/config_file_io.h"
#include "files/document.h"
#include "files/project_plan.h"
#include "listaModelli/listaModelli.h"
#include "rules/project_checks.h"

namespace ondaris::cli {

namespace {

// Only a count of 1 takes the singular: 0 gives "0 radios", 1 "1 radio", 2 "2 radios". The caller
// supplies both forms, so irregular plurals work too.
std::string countText(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

struct ProjectNewOptions {
    std::optional<std::string> templateFile;  ///< --template RADIO.cfg
    std::optional<std::string> planFile;      ///< --plan PLAN.csv
    std::optional<std::string> projectName;   ///< --name PROJECT
};

struct ProjectExtractOptions {
    std::optional<std::string> radio;   ///< --radio NAME
    std::optional<std::string> output;  ///< -o RADIO.cfg
};

/// A value of a radio as its modem would get it: the radio's, or its model's default.
std::int64_t effective(const ProjectRadio& radio, const ParameterSet& defaults, std::string_view key) {
    // The radio's own value wins, then the model's default; a key missing from both sets counts as
    // 0. For a digipeater key that 0 reads as "not in use" in runProjectList.
    return radio.configurazione.intOr(key, defaults.intOr(key, 0));
}

int runProjectNew(const CommonOptions& options, const ProjectNewOptions& given) {
    const std::string& out = options.arguments.at(0);
    if (!standardOutputFree(options, out)) return kUsage;
    if (!given.templateFile || !given.planFile) {
        printError(options, std::string("project new needs ") + (given.templateFile ? "" : "--template RADIO.cfg ") +
                                (given.planFile ? "" : "--plan PLAN.csv ") +
                                "(the single-radio file every radio starts from, and the plan, one line per radio)");
        return kUsage;
    }
    const std::string& templatePath = *given.templateFile;
    const std::string& planPath = *given.planFile;

    const auto configuration = openConfiguration(options, templatePath);
    if (!configuration) return kFailure;
    const auto* templateRadio = std::get_if<SingleRadioDocument>(&*configuration);
    if (!templateRadio) {
        printError(options, "'" + templatePath +
                                "' is a project; the template is a single-radio file ('ondaris-cli project extract' "
                                "takes one radio out of a project)");
        return kFailure;
    }
    if (const auto problems = checkConfigurationValues(templateRadio->configurazione, templateRadio->model);
        !problems.empty()) {
        for (const auto& problem : problems)
            printError(options, "template " + templatePath + ": " + describeProblem(problem));
        printError(options, countText(problems.size(), "bad value", "bad values") + " in the template '" +
                                templatePath + "'; nothing was written");
        return kFailure;
    }

    const auto plan = readFileBounded(utf8Path(planPath), configfile::kMaxConfigurationFileBytes);
    if (!plan) {
        printError(options, "cannot open file '" + planPath + "': " + plan.error);
        return kFailure;
    }
    const std::string name = given.projectName ? *given.projectName : utf8Path(out).stem().string();
    PlanResult result = projectFromPlan(*plan, *templateRadio, name);
    if (!result.planned) {
        for (const auto& problem : result.problems) printError(options, describePlanProblem(planPath, problem));
        printError(options, countText(result.problems.size(), "problem", "problems") + " in the plan '" + planPath +
                                "'; nothing was written");
        return kFailure;
    }
    const ProjectDocument& project = result.planned->project;

    // The radios taken together, as 'check' sees them; an error stops the write.
    std::map<std::string, std::size_t> lines;
    for (std::size_t i = 0; i < project.radios.size(); ++i) lines[project.radios[i].name] = result.planned->lines[i];
    const auto findings = project::checkProject(project);
    printFindings(options, out, findings, &lines);
    if (project::hasErrors(findings)) {
        const auto errors = static_cast<std::size_t>(std::count_if(findings.begin(), findings.end(), [](const auto& f) {
            return f.severity == project::Severity::error;
        }));
        printError(options, "the project has " + countText(errors, "error", "errors") + "; nothing was written");
        return kFailure;
    }
    if (!saveConfiguration(options, out, encodeProjectFile(project))) return kFailure;

    const std::size_t warnings = findings.size();
    if (options.json) {
        Json json = Json::object();
        json["file"] = out;
        json["projectName"] = project.projectName;
        json["radios"] = project.radios.size();
        Json entries = Json::array();
        for (const auto& finding : findings) entries.push_back(findingToJson(finding));
        json["findings"] = std::move(entries);
        printJson(json);
    } else if (!isStandardStream(out)) {
        std::cout << escapeControls(out + ": project '" + project.projectName + "', " +
                                    countText(project.radios.size(), "radio", "radios") + " from " + planPath +
                                    (warnings ? ", " + countText(warnings, "warning", "warnings") : std::string()))
                  << std::endl;
    }
    return kSuccess;
}

int runProjectList(const CommonOptions& options) {
    const std::string& path = options.arguments.at(0);
    const auto project = openProject(options, path);
    if (!project) return kFailure;

    struct Row {
        const ProjectRadio* radio;
        std::int64_t systemCode, address, target;
        std::vector<std::int64_t> digipeaters;  ///< the repeaters in use, in order
    };
    std::vector<Row> rows;
    for (const auto& radio : project->radios) {
        const ParameterSet defaults = defaultParameters(radio.model);
        Row row{&radio, effective(radio, defaults, "systemCode"), effective(radio, defaults, "deviceAddress"),
                effective(radio, defaults, "targetAddress"), {}};
        for (int i = 1; i <= 8; ++i)
            if (const auto hop = effective(radio, defaults, "digipeater_" + std::to_string(i)); hop != 0)
                row.digipeaters.push_back(hop);
        rows.push_back(std::move(row));
    }

    if (options.json) {
        Json json = Json::object();
        json["projectName"] = project->projectName;
        Json radios = Json::array();
        for (const Row& row : rows) {
            Json entry = Json::object();
            entry["name"] = row.radio->name;
            entry["model"] = std::string(displayCode(row.radio->model));
            entry["modelName"] = row.radio->modello.modelName;
            entry["systemCode"] = row.systemCode;
            entry["deviceAddress"] = row.address;
            entry["targetAddress"] = row.target;
            entry["digipeaters"] = row.digipeaters;
            radios.push_back(std::move(entry));
        }
        json["radios"] = std::move(radios);
        printJson(json);
        return kSuccess;
    }

    std::vector<std::vector<std::string>> table = {
        {"NAME", "MODEL", "SYSTEM", "ADDRESS", "TARGET", "DIGIPEATERS"}};
    for (const Row& row : rows) {
        std::string hops;
        for (const auto hop : row.digipeaters) {
            if (!hops.empty()) hops += ',';
            hops += std::to_string(hop);
        }
        table.push_back({escapeControls(row.radio->name), std::string(displayCode(row.radio->model)),
                         std::to_string(row.systemCode), std::to_string(row.address), std::to_string(row.target),
                         hops.empty() ? "-" : hops});
    }
    std::vector<std::size_t> widths(table.front().size(), 0);
    const auto width = [](const std::string& text) {
        // Characters, not bytes: a name may hold accented letters.
        return static_cast<std::size_t>(std::count_if(text.begin(), text.end(),
                                                      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    };
    for (const auto& line : table)
        for (std::size_t c = 0; c < line.size(); ++c) widths[c] = std::max(widths[c], width(line[c]));
    std::cout << escapeControls("project '" + project->projectName + "', " +
                                countText(project->radios.size(), "radio", "radios"))
              << "\n";
    for (const auto& line : table) {
        std::string text;
        for (std::size_t c = 0; c < line.size(); ++c) {
            text += line[c];
            if (c + 1 < line.size()) text += std::string(widths[c] - width(line[c]) + 2, ' ');
        }
        std::cout << text << "\n";
    }
    std::cout << std::flush;
    return kSuccess;
}

int runProjectExtract(const CommonOptions& options, const ProjectExtractOptions& extract) {
    const std::string& path = options.arguments.at(0);
    if (!extract.radio || !extract.output) {
        printError(options, std::string("project extract needs ") + (extract.radio ? "" : "--radio NAME ") +
                                (extract.output ? "" : "-o RADIO.cfg ") + "(the radio, and the file to write it to)");
        return kUsage;
    }
    if (!standardOutputFree(options, *extract.output)) return kUsage;
    const auto project = openProject(options, path);
    if (!project) return kFailure;
    const ProjectRadio* radio = findRadio(options, path, *project, *extract.radio);
    if (!radio) return kFailure;
    // As the window saves a single radio: the radio's set and model, and no
    // connected modem's versions (a project radio carries none).
    if (!saveConfiguration(options, *extract.output,
                  encodeSingleRadioFile(radio->configurazione, radio->modello, RadioInformationRecord{})))
        return kFailure;
    if (options.json) {
        Json json = Json::object();
        json["file"] = *extract.output;
        json["radio"] = radio->name;
        json["modelName"] = radio->modello.modelName;
        printJson(json);
    } else if (!isStandardStream(*extract.output)) {
        std::cout << escapeControls(*extract.output + ": radio '" + radio->name + "' of project '" +
                                    project->projectName + "', " + radio->modello.modelName)
                  << std::endl;
    }
    return kSuccess;
}

Run setupProjectNew(CLI::App& app) {
    auto project = std::make_shared<ProjectNewOptions>();
    addFileOption(app, "--template", project->templateFile);
    addFileOption(app, "--plan", project->planFile);
    addValueOption(app, "--name", project->projectName,
                   [](const std::string& value) { return isValidUtf8(value) ? "" : "--name is not UTF-8 text"; });
    return [project](const CommonOptions& options) { return runProjectNew(options, *project); };
}

Run setupProjectExtract(CLI::App& app) {
    auto extract = std::make_shared<ProjectExtractOptions>();
    // The same options as write's --radio and read's -o.
    addValueOption(app, "--radio", extract->radio);
    addFileOption(app, "-o,--output", extract->output, "-o");
    return [extract](const CommonOptions& options) { return runProjectExtract(options, *extract); };
}

Run setupProjectList(CLI::App&) { return runProjectList; }

constexpr Action kProjectActions[] = {
    {.name = "new",
     .synopsis = "project new OUT.cfg --template RADIO.cfg --plan PLAN.csv [--name PROJECT]",
     .summary = "make a project from a plan, one radio per line",
     .argument = "OUT.cfg",
     .setup = setupProjectNew},
    {.name = "list",
     .synopsis = "project list PROJECT.cfg",
     .summary = "list the radios of a project: names, models, addresses",
     .argument = "PROJECT.cfg",
     .setup = setupProjectList},
    {.name = "extract",
     .synopsis = "project extract PROJECT.cfg --radio NAME -o RADIO.cfg",
     .summary = "save one radio of a project as a single-radio file",
     .argument = "PROJECT.cfg",
     .setup = setupProjectExtract},
};

}  // namespace

// The first argument picks the action, and that action's own argument text replaces the empty one
// here. Since device is false, the parser adds no modem options for this subcommand and asks for
// neither --port nor --model.
const Subcommand kProjectCommand{
    .name = "project",
    .synopsis = "project new|list|extract",
    .summary = "make, list and take apart projects",
    .argument = "",
    .device = false,
    .help = R"(Usage: ondaris-cli project new OUT.cfg --template RADIO.cfg --plan PLAN.csv [--name PROJECT]
       ondaris-cli project list PROJECT.cfg [--json]
       ondaris-cli project extract PROJECT.cfg --radio NAME -o RADIO.cfg

project new makes a project with one radio per line of a plan. Every radio
starts as the single-radio file RADIO.cfg (saved by the window, or by
'ondaris-cli read -o') and takes the values its line gives. The first line of
the plan names the columns: name (required, the radio's name in the project)
and any parameter keys, for example
    name,systemCode,deviceAddress,targetAddress,digipeater_1
    pump-1,7,1,10,
    pump-2,7,2,10,5
An empty field keeps the template's value. Whole numbers and choices are
decimal (choices count from 0, as the window's lists), flags true, false, 0 or
1, frequencies MHz (869.4125), the AES key its 16 characters. The columns are
separated by ',' or, when the header holds one, by ';' (then a decimal comma
is taken too). A field may be quoted ("Pump, north"). Every radio's values are
checked as 'write' checks them; each problem names the plan's line and column
("plan.csv:3:2: deviceAddress: 300 is not a whole number from 0 to 255"), and
then nothing is written. The project is then checked as 'check' checks it: its
findings are printed with the plan lines of their radios, and with an error
nothing is written. The file is written whole or not at all. The project's
name is PROJECT, or the name of OUT.cfg without its extension.
  --template RADIO.cfg   the single-radio file every radio starts from
  --plan PLAN.csv        the plan: a header line, then one line per radio
  --name PROJECT         the project's name

project list prints the radios of a project in order: name, model, systemCode,
deviceAddress, targetAddress and the digipeaters in use (a key a radio lacks
counts with its model's default). With --json: projectName and radios (name,
model, modelName, systemCode, deviceAddress, targetAddress, digipeaters).

project extract saves one radio of a project as a single-radio file, as the
window saves one: the radio's configuration and model, no modem versions.
  --radio NAME           the radio, by its name in the project
  -o, --output RADIO.cfg  the file to write

  --json                 machine-readable output on stdout
  -h, --help             this text

Example: ondaris-cli project new plant.cfg --template k88a.cfg --plan plant.csv --name Plant
)",
    .setup = nullptr,
    .actions = kProjectActions,
};

}  // namespace ondaris::cli
