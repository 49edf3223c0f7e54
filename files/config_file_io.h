// Configuration and routing files as the main window opens and saves them:
// a read that is bounded before anything is allocated, the decoded document
// in plain fields, and the reason for a refusal sorted into the few kinds the
// window names in the user's language.
//
// The window keeps model and radio records of its own (with wx texts) under
// the same names that config_document.h gives to its records, so this header
// never names those records: it speaks in the plain structures below, and the
// conversions live in config_file_io.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "comunication/parameters.h"
#include "files/pickle.h"

namespace ondaris::configfile {

/// `modello` of a file: the model list text and the number stored beside it.
struct ModelFields {
    std::string modelName;
    std::int64_t internalModelNumber = 0;
};

/// `informazioniAggiuntive` of a single-radio file.
struct RadioInfoFields {
    std::optional<std::string> bootloaderVer;
    std::optional<std::string> firmwareVer;
    std::optional<std::int64_t> radioType;
};

/// One radio of a project.
struct RadioFields {
    std::string name;  ///< UTF-8
    ParameterSet configurazione;
    ModelFields modello;
    int model = 0;  ///< number of the model-list entry that modelName names (filled when reading)
};

struct ProjectFields {
    std::string projectName;
    std::vector<RadioFields> radios;  ///< in pane order
};

struct SingleRadioFields {
    ParameterSet configurazione;
    ModelFields modello;
    int model = 0;  ///< number of the model-list entry that modelName names
    std::optional<RadioInfoFields> informazioniAggiuntive;  ///< absent when the file has none
};

/// Why a file was refused.
enum class Refusal {
    none,
    cannotRead,            ///< missing, a folder, no permission, an I/O error
    tooLarge,              ///< larger than any file this program writes could be
    notConfiguration,      ///< not a pickle of the accepted subset, or damaged
    unusableConfiguration  ///< well formed, but not a configuration this program can use
};

struct OpenedConfiguration {
    std::variant<std::monostate, SingleRadioFields, ProjectFields> document;
    Refusal refusal = Refusal::none;
    std::string detail;  ///< English detail of a refusal

    explicit operator bool() const { return refusal == Refusal::none; }
};

/// Largest configuration file opened. A radio with a full routing table takes
/// about 15 KB, so this leaves room for projects of a few hundred radios while
/// keeping what a hostile file can make the reader hold in memory bounded.
inline constexpr std::uintmax_t kMaxConfigurationFileBytes = std::uintmax_t{4} << 20;
/// Largest routing-table file imported (a modem holds 255 rows of about 40 bytes).
inline constexpr std::uintmax_t kMaxRoutingFileBytes = std::uintmax_t{1} << 20;

/// Reads at most maxBytes of a regular file. Refusal::cannotRead or tooLarge on failure.
Refusal readFileBounded(const std::filesystem::path& path, std::uintmax_t maxBytes, std::string& bytes,
                        std::string& detail);

/// Decodes the bytes of a .cfg file: a project when the document has `projectName`,
/// otherwise a single radio, which needs `configurazione`, `modello` and a
/// `modelName` that names an entry of the model list (without regard to case).
OpenedConfiguration decodeConfiguration(std::string_view bytes);
/// readFileBounded, then decodeConfiguration.
OpenedConfiguration openConfigurationFile(const std::filesystem::path& path);

/// File bytes of a single radio: configurazione, modello, informazioniAggiuntive.
PickleWriteResult encodeSingleRadio(const ParameterSet& parameters, const ModelFields& model,
                                    const RadioInfoFields& info);
/// File bytes of a project; refused when two radios share a name.
PickleWriteResult encodeProject(const ProjectFields& project);

}  // namespace ondaris::configfile
