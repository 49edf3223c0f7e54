#include "files/backups.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include "base/atomic_file.h"
#include "base/bounded_file.h"
#include "base/system_conventions.h"
#include "files/config_file_io.h"
#include "files/config_text.h"
#include "listaModelli/listaModelli.h"

namespace ondaris::backups {

namespace {

// The first line of every backup; the list reads port and time from it.
constexpr std::string_view kFirstLine = "# Backup of the modem on ";
constexpr std::string_view kReadAt = ", read at ";
constexpr std::string_view kUtc = " UTC before a write";

std::string utcText(std::chrono::system_clock::time_point when, const char* format) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    const std::tm parts = utcTime(t);
    char text[32];
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

/// A port as a part of a file name: "/dev/ttyUSB0" -> "ttyUSB0", "COM3" -> "COM3".
std::string portInName(std::string_view port) {
    const auto slash = port.find_last_of("/\\");
    std::string name(slash == std::string_view::npos ? port : port.substr(slash + 1));
    for (char& c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
            c = '-';
    return name.empty() ? std::string("port") : name;
}

}  // namespace

std::optional<std::filesystem::path> backupFolder() {
    const auto data = programDataFolder();
    if (!data) return std::nullopt;
    return *data / "backups";
}

Result<std::filesystem::path> saveBackup(const std::filesystem::path& folder, const ParameterSet& held, int model,
                                         const RadioInformationRecord& info, std::string_view port,
                                         std::chrono::system_clock::time_point when) {
    using Saved = Result<std::filesystem::path>;
    const auto text =
        configtext::documentToText(singleRadioToDocument(held, {modelDisplayText(model), model}, info));
    if (!text) return Saved::failure(text.error);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return Saved::failure("cannot make the folder '" + folder.string() + "': " + error.message());

    const std::string stem = utcText(when, "%Y-%m-%dT%H-%M-%SZ") + "_" + portInName(port) + "_" +
                             std::string(displayCode(model));
    std::filesystem::path file = folder / (stem + ".toml");
    // Two writes within a second keep both backups.
    for (int n = 2; std::filesystem::exists(file, error); ++n) file = folder / (stem + "-" + std::to_string(n) + ".toml");

    const std::string bytes = std::string(kFirstLine) + std::string(port) + std::string(kReadAt) +
                              utcText(when, "%Y-%m-%d %H:%M:%S") + std::string(kUtc) + "\n" + *text;
    if (const auto written = writeFileAtomically(file, bytes); !written) return Saved::failure(written.error);
    return Saved::success(file);
}

std::vector<Backup> listBackups(const std::filesystem::path& folder) {
    std::vector<Backup> list;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!entry.is_regular_file(error) || entry.path().extension() != ".toml") continue;
        const auto bytes = readFileBounded(entry.path(), configfile::kMaxConfigurationFileBytes);
        if (!bytes || !bytes->starts_with(kFirstLine)) continue;
        const std::string_view first = std::string_view(*bytes).substr(0, bytes->find('\n'));
        const auto readAt = first.rfind(kReadAt);
        if (readAt == std::string_view::npos || !first.ends_with(kUtc)) continue;
        const auto read = configtext::documentFromText(*bytes);
        if (!read.document) continue;
        const auto single = singleRadioFromDocument(*read.document);
        if (!single) continue;
        Backup backup;
        backup.file = entry.path();
        backup.port = std::string(first.substr(kFirstLine.size(), readAt - kFirstLine.size()));
        backup.time = std::string(first.substr(readAt + kReadAt.size(), first.size() - kUtc.size() - readAt - kReadAt.size()));
        backup.model = single->model;
        backup.systemCode = single->configurazione.intOr("systemCode", 0);
        backup.address = single->configurazione.intOr("deviceAddress", 0);
        list.push_back(std::move(backup));
    }
    // Within one second, the later of two writes has the higher number ("-2").
    const auto number = [](const Backup& backup) {
        const std::string stem = backup.file.stem().string();
        const auto dash = stem.find_last_of('-');
        const std::string tail = dash == std::string::npos ? std::string() : stem.substr(dash + 1);
        const bool numbered = !tail.empty() && tail.size() < 10 && tail.find_first_not_of("0123456789") == std::string::npos;
        return numbered ? std::stoll(tail) : 1;
    };
    std::sort(list.begin(), list.end(), [&number](const Backup& a, const Backup& b) {
        return a.time != b.time ? a.time > b.time : number(a) > number(b);
    });
    return list;
}

}  // namespace ondaris::backups
