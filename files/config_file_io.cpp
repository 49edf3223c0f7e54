#include "files/config_file_io.h"

#include "base/bounded_file.h"

namespace ondaris::configfile {

namespace {

OpenedConfiguration refused(Refusal why, std::string detail) {
    OpenedConfiguration opened;
    opened.refusal = why;
    opened.detail = std::move(detail);
    return opened;
}

}  // namespace

OpenedConfiguration decodeConfiguration(std::string_view bytes) {
    auto read = decodePickle(bytes);
    if (!read) return refused(Refusal::notConfiguration, read.error);
    auto loaded = configurationFromDocument(std::move(*read.value));
    if (!loaded) return refused(Refusal::unusableConfiguration, loaded.error);

    OpenedConfiguration opened;
    std::visit([&opened](auto&& document) { opened.document = std::move(document); }, std::move(*loaded.value));
    return opened;
}

OpenedConfiguration openConfigurationFile(const std::filesystem::path& path) {
    const auto bytes = readFileBounded(path, kMaxConfigurationFileBytes);
    if (!bytes) return refused(bytes.kind == FileRefusal::tooLarge ? Refusal::tooLarge : Refusal::cannotRead, bytes.error);
    return decodeConfiguration(*bytes);
}

}  // namespace ondaris::configfile
