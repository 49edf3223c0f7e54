// graph: the project as a picture, DOT text or drawn through Graphviz's library.
#include <iostream>
#include <memory>
#include <set>

#include "cli/cli.h"
#include "base/utf8_path.h"
#include "cli/output.h"
#include "cli/project_files.h"
#include "base/atomic_file.h"
#include "rules/graph_render.h"
#include "rules/project_checks.h"
#include "rules/project_graph.h"

namespace ondaris::cli {

namespace {

int runGraph(const CommonOptions& options, const std::optional<std::string>& output) {
    const std::string& path = options.arguments.at(0);
    if (!output) {
        printError(options, "graph needs -o FILE (.dot for the graph's text, .svg or .png for its picture)");
        return kUsage;
    }
    const std::string& out = *output;
    const std::string format = project::pictureFormat(out);
    if (format.empty()) {
        printError(options, "-o " + out + ": the file name must end in .dot, .svg or .png");
        return kUsage;
    }
    const auto project = openProject(options, path);
    if (!project) return kFailure;

    const auto findings = project::checkProject(*project);
    const auto bytes = project::pictureBytes(project::projectDot(*project, findings), format);
    if (!bytes) {
        printError(options, "cannot draw the project: " + bytes.error);
        return kFailure;
    }
    if (auto written = writeFileAtomically(utf8Path(out), *bytes); !written) {
        printError(options, "cannot save current data in file '" + out + "': " + written.error);
        return kFailure;
    }
    std::set<std::string> outlined;
    for (const auto& finding : findings) outlined.insert(finding.radios.begin(), finding.radios.end());
    if (options.json) {
        Json json = Json::object();
        json["file"] = out;
        json["pictureFormat"] = format;
        json["radios"] = project->radios.size();
        json["outlined"] = Json(std::vector<std::string>(outlined.begin(), outlined.end()));
        printJson(json);
    } else {
        std::string line = out + ": project '" + project->projectName + "', " +
                           std::to_string(project->radios.size()) +
                           (project->radios.size() == 1 ? " radio" : " radios");
        if (!outlined.empty())
            line += ", " + std::to_string(outlined.size()) + " outlined red ('ondaris-cli check " + path +
                    "' says why)";
        std::cout << escapeControls(line) << std::endl;
    }
    return kSuccess;
}

Run setupGraph(CLI::App& app, CommonOptions&) {
    auto output = std::make_shared<std::optional<std::string>>();
    // The same option as read's -o.
    addFileOption(app, "-o,--output", *output, "-o");
    return [output](const CommonOptions& options) { return runGraph(options, *output); };
}

}  // namespace

// Runs without a modem. The -o added by addGraphOptions is registered like any option, and
// runGraph itself insists on its presence.
const Subcommand kGraphCommand{
    .name = "graph",
    .synopsis = "graph FILE.cfg -o FILE",
    .summary = "draw a project's network (.dot, .svg, .png)",
    .argument = "FILE.cfg",
    .device = false,
    .help = R"(Usage: ondaris-cli graph PROJECT.cfg -o FILE [--json]

Draws a project as a network: one box per radio (its name, address and
operating mode), one frame per system code, an arrow from each radio to its
targetAddress (dashed hops through its digipeaters), the paths of the ModBus
routing rows in blue, labelled with their node, and addresses no radio of the
project has as dashed ovals. Radios named by a finding of 'ondaris-cli check'
are outlined red. A key a radio lacks counts with its model's default.
  -o, --output FILE   .dot: the graph as Graphviz DOT text; .svg or .png: the
                      picture, laid out and drawn by Graphviz's library
  --json              machine-readable output on stdout
  -h, --help          this text
The file is replaced whole or not at all.

Example: ondaris-cli graph plant.cfg -o plant.png
)",
    .setup = setupGraph,
};

}  // namespace ondaris::cli
