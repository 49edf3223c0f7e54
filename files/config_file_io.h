// Configuration and routing files as the main window opens them: a read that
// is bounded before anything is allocated, the decoded document in the records
// of config_document.h, and the reason for a refusal sorted into the few kinds
// the window names in the user's language.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "files/config_document.h"

namespace ondaris::configfile {

/// Why a file was refused.
enum class Refusal {
    none,
    cannotRead,            ///< missing, a folder, no permission, an I/O error
    tooLarge,              ///< larger than any file this program writes could be
    notConfiguration,      ///< not a pickle of the accepted subset, or damaged
    unusableConfiguration  ///< well formed, but not a configuration this program can use
};

struct OpenedConfiguration {
    std::variant<std::monostate, SingleRadioDocument, ProjectDocument> document;
    Refusal refusal = Refusal::none;
    std::string detail;  ///< English detail of a refusal

    explicit operator bool() const { return refusal == Refusal::none; }
};

/// Largest configuration file opened: room for a plant of about 20,000 radios
/// (a radio takes 0.5-3 KB, with a full routing table about 15 KB). The reader's
/// memory is bounded in proportion to the file (PickleReadLimits), so a hostile
/// file of this size still cannot make it hold more than that bound.
inline constexpr std::uintmax_t kMaxConfigurationFileBytes = std::uintmax_t{64} << 20;
/// Largest routing-table file imported (a modem holds 255 rows of about 40 bytes).
inline constexpr std::uintmax_t kMaxRoutingFileBytes = std::uintmax_t{1} << 20;

/// Decodes the bytes of a .cfg file: a project when the document has `projectName`,
/// otherwise a single radio, which needs `configurazione`, `modello` and a
/// `modelName` that names an entry of the model list (without regard to case).
OpenedConfiguration decodeConfiguration(std::string_view bytes);
/// The same for a file at `path`, in the form its name gives (files/config_format.h):
/// a text's faults are the detail, one per line with its place.
OpenedConfiguration decodeConfiguration(const std::filesystem::path& path, std::string_view bytes);
/// readFileBounded (base/bounded_file.h), then decodeConfiguration by the path's form.
OpenedConfiguration openConfigurationFile(const std::filesystem::path& path);

}  // namespace ondaris::configfile
