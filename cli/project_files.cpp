#include "cli/project_files.h"
#include "base/utf8_path.h"

#include "base/bounded_file.h"
#include "base/atomic_file.h"
#include "files/config_file_io.h"
#include "files/config_format.h"

namespace ondaris::cli {

bool isStandardStream(std::string_view path) { return path == kStandardStream; }

bool standardOutputFree(const CommonOptions& options, const std::string& path) {
    if (!options.json || !isStandardStream(path)) return true;
    printError(options, "'-' writes the file on standard output; --json cannot share it");
    return false;
}

std::optional<std::string> readConfigurationBytes(const CommonOptions& options, const std::string& path) {
    if (isStandardStream(path)) {
        // A pipe is read once: a second '-' on the line would find it empty.
        static bool consumed = false;
        if (consumed) {
            printError(options, "standard input ('-') can be read only once");
            return std::nullopt;
        }
        consumed = true;
        auto bytes = readStandardInputBounded(configfile::kMaxConfigurationFileBytes);
        if (!bytes) {
            printError(options, "cannot open file '-': " + bytes.error);
            return std::nullopt;
        }
        return std::move(*bytes);
    }
    auto bytes = readFileBounded(utf8Path(path), configfile::kMaxConfigurationFileBytes);
    if (!bytes) {
        printError(options, "cannot open file '" + path + "': " + bytes.error);
        return std::nullopt;
    }
    return std::move(*bytes);
}

void printOpenError(const CommonOptions& options, const std::string& path, const std::string& reason) {
    std::size_t start = 0;
    do {
        const std::size_t end = std::min(reason.find('\n', start), reason.size());
        printError(options, "cannot open file '" + path + "': " + reason.substr(start, end - start));
        start = end + 1;
    } while (start < reason.size());
}

bool saveConfiguration(const CommonOptions& options, const std::string& path, const PickleWriteResult& cfgBytes,
                       bool redactKey) {
    const auto bytes = configfile::bytesForPath(path, cfgBytes, {.redactKey = redactKey});
    if (!bytes) {
        printError(options, "cannot save current data in file '" + path + "': " + bytes.error);
        return false;
    }
    if (bytes->size() > configfile::kMaxConfigurationFileBytes) {
        printError(options, "cannot save current data in file '" + path + "': " + std::to_string(bytes->size()) +
                                " bytes; a configuration file holds at most " +
                                std::to_string(configfile::kMaxConfigurationFileBytes) + "; nothing was written");
        return false;
    }
    if (isStandardStream(path)) {
        if (auto written = writeStandardOutput(*bytes); !written) {
            printError(options, "cannot save current data in file '-': " + written.error);
            return false;
        }
        return true;
    }
    if (auto written = writeFileAtomically(utf8Path(path), *bytes); !written) {
        printError(options, "cannot save current data in file '" + path + "': " + written.error);
        return false;
    }
    return true;
}

std::optional<ConfigurationDocument> openConfiguration(const CommonOptions& options, const std::string& path) {
    return openDecoded(options, path,
                       [&path](std::string_view bytes) { return configfile::configurationFromBytes(path, bytes); });
}

std::optional<ProjectDocument> openProject(const CommonOptions& options, const std::string& path) {
    auto configuration = openConfiguration(options, path);
    if (!configuration) return std::nullopt;
    if (auto* project = std::get_if<ProjectDocument>(&*configuration)) return std::move(*project);
    printError(options, "'" + path + "' holds a single radio, not a project");
    return std::nullopt;
}

std::string radioNames(const ProjectDocument& project) {
    std::string names;
    for (const auto& radio : project.radios) names += (names.empty() ? "'" : ", '") + radio.name + "'";
    return names.empty() ? std::string("none") : names;
}

const ProjectRadio* findRadio(const CommonOptions& options, const std::string& path, const ProjectDocument& project,
                              const std::string& name) {
    for (const auto& radio : project.radios)
        if (radio.name == name) return &radio;
    printError(options, "the project '" + path + "' has no radio '" + name + "' (radios: " + radioNames(project) + ")");
    return nullptr;
}

std::optional<FileConfiguration> chooseConfiguration(const CommonOptions& options, const std::string& path,
                                                     const std::optional<std::string>& radio, int& status,
                                                     std::string_view radioOption) {
    status = kFailure;
    const auto document = openConfiguration(options, path);
    if (!document) return std::nullopt;
    if (const auto* single = std::get_if<SingleRadioDocument>(&*document)) {
        if (radio) {
            printError(options, std::string(radioOption) + " is for project files; '" + path + "' holds a single radio");
            status = kUsage;
            return std::nullopt;
        }
        return FileConfiguration{single->configurazione, single->model, single->modello.modelName};
    }
    const auto& project = std::get<ProjectDocument>(*document);
    if (!radio) {
        printError(options, "'" + path + "' is a project; choose a radio with " + std::string(radioOption) +
                                " NAME (radios: " + radioNames(project) + ")");
        status = kUsage;
        return std::nullopt;
    }
    const ProjectRadio* chosen = findRadio(options, path, project, *radio);
    if (!chosen) return std::nullopt;
    return FileConfiguration{chosen->configurazione, chosen->model, chosen->modello.modelName};
}

void printFindings(const CommonOptions& options, const std::string& path,
                   const std::vector<project::ProjectFinding>& findings,
                   const std::map<std::string, std::size_t>* lines) {
    ErrorLines out(options);
    std::string text;  // one line at a time, in the same storage
    for (const auto& finding : findings) {
        text.assign(path);
        text += ": ";
        text += project::severityName(finding.severity);
        text += " [";
        text += project::findingText(finding.rule).id;
        text += "]: ";
        text += finding.message;
        if (lines) {
            std::string numbers;
            for (const auto& radio : finding.radios)
                if (const auto line = lines->find(radio); line != lines->end())
                    numbers += (numbers.empty() ? "" : ", ") + std::to_string(line->second);
            if (!numbers.empty())
                text += (finding.radios.size() == 1 ? " (plan line " : " (plan lines ") + numbers + ")";
        }
        out.add(text);
    }
}

Json findingToJson(const project::ProjectFinding& finding) {
    Json entry = Json::object();
    entry["severity"] = project::severityName(finding.severity);
    entry["rule"] = project::findingText(finding.rule).id;
    entry["radios"] = finding.radios;
    entry["keys"] = finding.keys;
    entry["message"] = finding.message;
    // On the last listed finding of a rule that found more than it lists.
    if (finding.notListed > 0) entry["notListed"] = finding.notListed;
    return entry;
}

}  // namespace ondaris::cli
