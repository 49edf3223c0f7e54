// Any text given as a firmware file: the lax record reader and the whole-file
// check never crash. A file the check accepts must parse line by line, as the
// programmer will parse it after the modem has been erased.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "comunication/intel_hex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto lines = ondaris::splitHexLines(text);
    for (const auto& line : lines) {
        const auto record = ondaris::parseHexLine(line);
        if (record && record->data.size() != static_cast<std::size_t>(record->count)) std::abort();
    }
    const auto check = ondaris::checkFirmwareFile(text);
    if (check.ok) {
        bool flashData = false;
        for (const auto& line : lines) {
            const auto record = ondaris::parseHexLine(line);
            if (!record) std::abort();
            flashData |= record->type == 0 && record->count > 0;
        }
        if (!flashData) std::abort();
    } else {
        if (check.reason.empty() || check.badLine < 0 || static_cast<std::size_t>(check.badLine) > lines.size()) std::abort();
    }
    return 0;
}
