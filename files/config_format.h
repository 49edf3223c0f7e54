// Which form a configuration file has, decided in this one place by its name:
// a name ending in ".toml" (in any letter case) is the text form
// (files/config_text.h), every other name the .cfg pickle. Every reader and
// writer of configuration files, in the window and in ondaris-cli, goes
// through these functions, so both forms are accepted wherever one is.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "files/config_document.h"
#include "files/document.h"
#include "files/pickle.h"

namespace ondaris::configfile {

/// True when the file at `path` is (or is to be) the text form.
bool isTextForm(const std::filesystem::path& path);

struct SaveOptions {
    bool redactKey = false;  ///< every non-empty AES_KEY is written as "<redacted>"
};

/// The bytes to store at `path` for a document given as its .cfg bytes: those
/// bytes for a .cfg, its text for a .toml (or the reason the text cannot be
/// made). A failed encoding is passed on as it is.
Result<std::string> bytesForPath(const std::filesystem::path& path, const PickleWriteResult& cfgBytes,
                                 const SaveOptions& options = {});
/// The same for a document held as a value tree.
Result<std::string> bytesForPath(const std::filesystem::path& path, const DocMap& document,
                                 const SaveOptions& options = {});

/// The document in a file's bytes, read in the form its name gives. A text's
/// faults come one per line as "PATH:LINE:COLUMN: KEY: message".
Result<DocMap> documentFromBytes(const std::filesystem::path& path, std::string_view bytes);
/// The same, made into a configuration (decodeConfigurationFile's checks).
Loaded<ConfigurationDocument> configurationFromBytes(const std::filesystem::path& path, std::string_view bytes);

/// The message that write and apply give for a configuration whose key was
/// redacted, or nothing when it holds its key.
std::optional<std::string> redactedKeyRefusal(std::string_view path, const ParameterSet& parameters);

}  // namespace ondaris::configfile
