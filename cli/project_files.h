// What the project subcommands (check, project, graph) share: a configuration
// file opened with its reason printed, a radio of a project found by name, and
// the findings of the project checker printed as 'check' prints them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "cli/cli.h"
#include "cli/output.h"
#include "files/config_document.h"
#include "rules/project_checks.h"

namespace ondaris::cli {

/// "-" as a file name: standard input where a file is read, standard output
/// where one is written; the file is in the .cfg form either way.
inline constexpr std::string_view kStandardStream = "-";
bool isStandardStream(std::string_view path);
/// A file to be written on standard output ("-") leaves no room there for
/// --json: false, with the error printed, when both are asked for.
bool standardOutputFree(const CommonOptions& options, const std::string& path);

/// The bytes of a configuration file (read through the bounded reader, as is
/// standard input for "-"), or
/// nothing with "cannot open file '...': reason" printed.
std::optional<std::string> readConfigurationBytes(const CommonOptions& options, const std::string& path);

/// The file's bytes made into a value by `decode` (which gives a Result), or
/// nothing with "cannot open file '...': reason" printed, whichever step failed.
template <class Decode>
auto openDecoded(const CommonOptions& options, const std::string& path, Decode decode)
    -> std::optional<std::decay_t<decltype(*decode(std::string_view{}))>> {
    const auto bytes = readConfigurationBytes(options, path);
    if (!bytes) return std::nullopt;
    auto decoded = decode(std::string_view(*bytes));
    if (!decoded) {
        printOpenError(options, path, decoded.error);
        return std::nullopt;
    }
    return std::move(*decoded);
}

/// Writes a configuration file atomically in the form its name gives (.cfg or
/// .toml, files/config_format.h), from the document's .cfg bytes; false with
/// the reason printed. A file this program would refuse to open again is not written.
bool saveConfiguration(const CommonOptions& options, const std::string& path, const PickleWriteResult& cfgBytes,
                       bool redactKey = false);

/// Prints "cannot open file 'PATH': reason"; a reason of several lines (the
/// faults of a text file) gives one message per line.
void printOpenError(const CommonOptions& options, const std::string& path, const std::string& reason);

/// The configuration in the file, or nothing with "cannot open file '...': reason" printed.
std::optional<ConfigurationDocument> openConfiguration(const CommonOptions& options, const std::string& path);

/// The project in the file; nothing, with the reason printed, when the file
/// cannot be opened or holds a single radio.
std::optional<ProjectDocument> openProject(const CommonOptions& options, const std::string& path);

/// The names of a project's radios as messages list them: 'a', 'b' (or none).
std::string radioNames(const ProjectDocument& project);

/// The radio of that name (the first, should two share it), or nothing with "the project '...' has no radio '...' (radios: ...)" printed.
const ProjectRadio* findRadio(const CommonOptions& options, const std::string& path, const ProjectDocument& project,
                              const std::string& name);

/// A configuration taken from a file: the single radio, or the named radio of a project.
struct FileConfiguration {
    ParameterSet parameters;
    int model = 0;
    std::string modelName;
};

/// The configuration to use from `path`: its single radio (then `radio` must be
/// absent) or the radio named `radio` of its project. Nothing, with the reason
/// printed, when the file cannot be opened or the radio is wrong; `status` then
/// says whether the command line was at fault (kUsage: --radio given for a
/// single radio or missing for a project) or the file (kFailure).
/// `radioOption` names the option in messages ("--radio").
std::optional<FileConfiguration> chooseConfiguration(const CommonOptions& options, const std::string& path,
                                                     const std::optional<std::string>& radio, int& status,
                                                     std::string_view radioOption = "--radio");

/// Prints each finding on stderr as "PATH: error [RULE]: message"; `lines`, when
/// given, adds the plan lines of the radios concerned.
void printFindings(const CommonOptions& options, const std::string& path,
                   const std::vector<project::ProjectFinding>& findings,
                   const std::map<std::string, std::size_t>* lines = nullptr);

/// A finding as JSON: severity, rule, radios, keys, message.
Json findingToJson(const project::ProjectFinding& finding);

}  // namespace ondaris::cli
