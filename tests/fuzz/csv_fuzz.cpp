// Any text imported as a routing-table CSV file: rows of 11 cells, never a crash.
// Exporting the imported rows and importing that again gives the same rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/routing_csv.h"

namespace {

// Blanks, an optional sign, digits, blanks.
bool wholeNumberText(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; };
    std::size_t i = 0;
    while (i < s.size() && blank(s[i])) ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t digits = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i == digits) return false;
    while (i < s.size() && blank(s[i])) ++i;
    return i == s.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the delimiter, as the locale would.
    const char delimiter = (data[0] & 1) ? ';' : ',';
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto rows = ondaris::routingRowsFromCsvText(text, delimiter);
    for (const auto& row : rows) {
        if (!wholeNumberText(row[0])) std::abort();  // only lines that start with a number become rows
        (void)ondaris::nodeRecordFromCells(row);
    }
    // Cells that hold numbers survive a round trip (any other text is written
    // so that a spreadsheet cannot take it for a formula).
    bool plain = true;
    for (const auto& row : rows)
        for (const auto& cell : row)
            if (!cell.empty() && !ondaris::parseWholeNumber(cell)) plain = false;
    if (plain) {
        const auto back = ondaris::routingRowsFromCsvText(ondaris::routingCsvText(rows, delimiter), delimiter);
        if (back != rows) std::abort();
    }
    return 0;
}
