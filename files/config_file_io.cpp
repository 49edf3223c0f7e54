#include "files/config_file_io.h"

#include <cerrno>
#include <fstream>
#include <system_error>

namespace ondaris::configfile {

namespace {

std::string systemError(int err) { return std::error_code(err, std::generic_category()).message(); }

OpenedConfiguration refused(Refusal why, std::string detail) {
    OpenedConfiguration opened;
    opened.refusal = why;
    opened.detail = std::move(detail);
    return opened;
}

}  // namespace

Refusal readFileBounded(const std::filesystem::path& path, std::uintmax_t maxBytes, std::string& bytes,
                        std::string& detail) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        detail = "'" + path.string() + "' does not exist";
        return Refusal::cannotRead;
    }
    if (std::filesystem::is_directory(status)) {
        detail = "'" + path.string() + "' is a folder";
        return Refusal::cannotRead;
    }
    // A pipe or a device could block the window or never end.
    if (!std::filesystem::is_regular_file(status)) {
        detail = "'" + path.string() + "' is not a regular file";
        return Refusal::cannotRead;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        detail = "cannot open '" + path.string() + "': " + systemError(errno);
        return Refusal::cannotRead;
    }
    std::string data;
    char chunk[65536];
    while (in) {
        in.read(chunk, sizeof chunk);
        data.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (data.size() > maxBytes) {
            detail = "the file is larger than " + std::to_string(maxBytes / 1024) + " KiB";
            return Refusal::tooLarge;
        }
    }
    if (in.bad()) {
        detail = "cannot read '" + path.string() + "'";
        return Refusal::cannotRead;
    }
    bytes = std::move(data);
    return Refusal::none;
}

OpenedConfiguration decodeConfiguration(std::string_view bytes) {
    const auto read = decodePickle(bytes);
    if (!read) return refused(Refusal::notConfiguration, read.error);
    auto loaded = configurationFromDocument(*read.document);
    if (!loaded) return refused(Refusal::unusableConfiguration, loaded.error);

    OpenedConfiguration opened;
    std::visit([&opened](auto&& document) { opened.document = std::move(document); }, std::move(*loaded.value));
    return opened;
}

OpenedConfiguration openConfigurationFile(const std::filesystem::path& path) {
    std::string bytes;
    std::string detail;
    const Refusal read = readFileBounded(path, kMaxConfigurationFileBytes, bytes, detail);
    if (read != Refusal::none) return refused(read, detail);
    return decodeConfiguration(bytes);
}

}  // namespace ondaris::configfile
