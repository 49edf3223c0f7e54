#include "files/config_format.h"

#include <algorithm>
#include <cctype>

#include "files/config_text.h"

namespace ondaris::configfile {

bool isTextForm(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".toml";
}

Result<std::string> bytesForPath(const std::filesystem::path& path, const DocMap& document,
                                 const SaveOptions& options) {
    if (isTextForm(path)) return configtext::documentToText(document, {.redactKey = options.redactKey});
    if (!options.redactKey) return encodePickle(document);
    const auto text = configtext::documentToText(document, {.redactKey = true});
    if (!text) return text;
    // The redacted document, as the text holds it.
    auto redacted = configtext::documentFromText(*text);
    return encodePickle(*redacted.document);
}

Result<std::string> bytesForPath(const std::filesystem::path& path, const PickleWriteResult& cfgBytes,
                                 const SaveOptions& options) {
    if (!cfgBytes || (!isTextForm(path) && !options.redactKey)) return cfgBytes;
    const auto document = decodePickle(*cfgBytes);
    if (!document) return Result<std::string>::failure(document.error);
    return bytesForPath(path, *document, options);
}

Result<DocMap> documentFromBytes(const std::filesystem::path& path, std::string_view bytes) {
    if (!isTextForm(path)) {
        auto read = decodePickle(bytes);
        if (!read) return Result<DocMap>::failure(read.error);
        return Result<DocMap>::success(std::move(*read.value));
    }
    auto read = configtext::documentFromText(bytes);
    if (!read.document)
        return Result<DocMap>::failure(configtext::describeTextProblems(path.string(), read.problems));
    return Result<DocMap>::success(std::move(*read.document));
}

Loaded<ConfigurationDocument> configurationFromBytes(const std::filesystem::path& path, std::string_view bytes) {
    if (!isTextForm(path)) return decodeConfigurationFile(bytes);
    auto document = documentFromBytes(path, bytes);
    if (!document) return Loaded<ConfigurationDocument>::failure(document.error);
    return configurationFromDocument(std::move(*document.value));
}

std::optional<std::string> redactedKeyRefusal(std::string_view path, const ParameterSet& parameters) {
    if (!configtext::holdsRedactedKey(parameters)) return std::nullopt;
    return "'" + std::string(path) + "' holds no AES key: it was saved with --redact-key (AES_KEY = \"" +
           std::string(configtext::kRedactedKey) +
           "\"). Put the 16-character key in AES_KEY (\"\" for none), or save the file again without --redact-key";
}

}  // namespace ondaris::configfile
