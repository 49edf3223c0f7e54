// Any bytes given to the .cfg reader: a document or a load error, never a crash,
// a hang or memory beyond the limit. A document that loads must write and read
// back unchanged, and must turn into a configuration or a refusal.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "files/config_document.h"
#include "files/pickle.h"

namespace {

bool hasNaN(const ondaris::DocMap& m) {
    for (const auto& [key, value] : m) {
        if (value.isReal() && std::isnan(value.real())) return true;
        if (value.isMap() && hasNaN(value.map())) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto read = ondaris::decodePickle(std::span<const std::uint8_t>(data, size));
    if (!read) {
        if (read.error.empty()) std::abort();
        return 0;
    }
    const auto written = ondaris::encodePickle(*read.value);
    if (!written) std::abort();  // everything the reader accepts can be written
    const auto again = ondaris::decodePickle(*written);
    if (!again) std::abort();
    if (!hasNaN(*read.value) && !(*again.value == *read.value)) std::abort();
    const auto configuration = ondaris::configurationFromDocument(*read.value);
    if (!configuration && configuration.error.empty()) std::abort();
    return 0;
}
