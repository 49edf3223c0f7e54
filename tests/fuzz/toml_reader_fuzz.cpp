// Any bytes given to the reader of the text form: a document or a list of faults
// with their places, never a crash, a hang or a leak. What it accepts is a
// configuration; when the writer can hold it, its text reads back to the same
// document, and a .cfg made of it converts back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/config_document.h"
#include "files/config_text.h"
#include "files/pickle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto read = ondaris::configtext::documentFromText(text);
    if (!read.document) {
        if (read.problems.empty()) std::abort();  // a refusal always says why
        for (const auto& problem : read.problems)
            if (problem.line == 0 || problem.column == 0 || problem.message.empty()) std::abort();
        return 0;
    }
    if (!read.problems.empty()) std::abort();
    const auto configuration = ondaris::configurationFromDocument(*read.document);
    if (!configuration && configuration.error.empty()) std::abort();
    const auto written = ondaris::configtext::documentToText(*read.document);
    if (!written) return 0;  // an order TOML cannot write back, said with a reason
    const auto cfg = ondaris::encodePickle(*read.document);
    if (!cfg) std::abort();
    const auto decoded = ondaris::decodePickle(*cfg);
    if (!decoded) std::abort();
    const auto again = ondaris::configtext::documentToText(*decoded.value);
    if (!again || *again != *written) std::abort();
    return 0;
}
