#include "files/config_file_io.h"

#include "base/bounded_file.h"
#include "files/config_format.h"

namespace ondaris::configfile {

namespace {

OpenedConfiguration refused(Refusal why, std::string detail) {
    OpenedConfiguration opened;
    opened.refusal = why;
    opened.detail = std::move(detail);
    return opened;
}

}  // namespace

namespace {

OpenedConfiguration fromDocument(Result<DocMap, PickleFault>&& read) {
    if (!read) return refused(Refusal::notConfiguration, read.error);
    auto loaded = configurationFromDocument(std::move(*read.value));
    if (!loaded) return refused(Refusal::unusableConfiguration, loaded.error);

    OpenedConfiguration opened;
    std::visit([&opened](auto&& document) { opened.document = std::move(document); }, std::move(*loaded.value));
    return opened;
}

}  // namespace

OpenedConfiguration decodeConfiguration(std::string_view bytes) { return fromDocument(decodePickle(bytes)); }

OpenedConfiguration decodeConfiguration(const std::filesystem::path& path, std::string_view bytes) {
    if (!isTextForm(path)) return decodeConfiguration(bytes);
    auto read = documentFromBytes(path, bytes);
    if (!read) return refused(Refusal::notConfiguration, read.error);
    return fromDocument(PickleReadResult::success(std::move(*read.value)));
}

OpenedConfiguration openConfigurationFile(const std::filesystem::path& path) {
    const auto bytes = readFileBounded(path, kMaxConfigurationFileBytes);
    if (!bytes) return refused(bytes.kind == FileRefusal::tooLarge ? Refusal::tooLarge : Refusal::cannotRead, bytes.error);
    return decodeConfiguration(path, *bytes);
}

}  // namespace ondaris::configfile
