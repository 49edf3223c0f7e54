#include "files/routing_csv.h"

#include <limits>

namespace ondaris {

// cellField and nodeRecordFromCells share this order: three single fields, then the eight
// repeaters from cell 3 on. A change here needs the same change there.
const std::array<std::string_view, kRoutingColumns> kRoutingCsvHeader = {
    "Nodo",      "Destinazione", "CodiceSistema", "Repeater1", "Repeater2", "Repeater3",
    "Repeater4", "Repeater5",    "Repeater6",     "Repeater7", "Repeater8",
};

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Sign and digits of a whole number, or false.
bool splitWholeNumber(std::string_view text, bool& negative, std::string_view& digits) {
    // Blanks may surround the number but not follow its sign. digits is set on success only and
    // may be too long for an integer.
    std::string_view s = trimBlanks(text);
    negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return false;
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    digits = s;
    return true;
}

// Size is not tested, so a line that starts with a 30-digit number still counts as a row;
// nodeRecordFromCells is what refuses it.
bool readsAsWholeNumber(std::string_view text) {
    bool negative;
    std::string_view digits;
    return splitWholeNumber(text, negative, digits);
}

// Cell order of the grid against the fields of a node record.
std::int64_t cellField(const NodeRecord& node, std::size_t column) {
    switch (column) {
        case 0: return node.idNodo;
        case 1: return node.idTarget;
        case 2: return node.systemId;
        // Columns 3 to 10 map to digipeater 0 to 7.
        default: return node.digipeater[column - 3];
    }
}

}  // namespace

std::string routingCsvText(const std::vector<RoutingRowCells>& rows, char delimiter, std::string_view lineEnd) {
    std::string out;
    for (const auto name : kRoutingCsvHeader) {
        out += name;
        out += delimiter;
    }
    out += lineEnd;
    for (const auto& row : rows) {
        for (const auto& cell : row) {
            // The numbers a table holds go out as they are; only what is no
            // number is a text that a spreadsheet must not take for a formula.
            if (cell.empty() || parseWholeNumber(cell))
                out += cell;
            else
                appendCsvField(out, cell, delimiter);
            out += delimiter;
        }
        out += lineEnd;
    }
    return out;
}

std::vector<RoutingRowCells> routingTableCells(const RoutingTable& table) {
    std::vector<RoutingRowCells> rows;
    rows.reserve(table.size());
    // The key a row is stored under is not written; the first cell is the node's own idNodo.
    for (const auto& [number, node] : table.rows) {
        RoutingRowCells cells;
        for (std::size_t c = 0; c < kRoutingColumns; ++c) cells[c] = std::to_string(cellField(node, c));
        rows.push_back(std::move(cells));
    }
    return rows;
}

namespace {

// The pieces of a line that are followed by a delimiter; the piece after the
// last delimiter is dropped.
std::vector<std::string_view> linePieces(std::string_view line, char delimiter) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t at = line.find(delimiter); at != std::string_view::npos; at = line.find(delimiter, start)) {
        pieces.push_back(line.substr(start, at - start));
        start = at + 1;
    }
    return pieces;
}

std::string headerLine(char delimiter) {
    std::string header;
    for (const auto name : kRoutingCsvHeader) {
        header += name;
        header += delimiter;
    }
    return header;
}

}  // namespace

std::optional<RoutingRowCells> routingRowFromCsvLine(std::string_view line, char delimiter) {
    auto pieces = linePieces(line, delimiter);
    if (pieces.size() > kRoutingColumns) pieces.resize(kRoutingColumns);
    if (pieces.empty() || !readsAsWholeNumber(pieces.front())) return std::nullopt;
    RoutingRowCells cells;
    for (std::size_t c = 0; c < kRoutingColumns; ++c) cells[c] = c < pieces.size() ? std::string(pieces[c]) : "0";
    return cells;
}

// The lines are views into text, which must outlive them. Blank lines are kept, but a line end
// that closes the text adds no empty line.
std::vector<std::string_view> splitTextLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            lines.push_back(text.substr(start, i - start));
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::vector<RoutingRowCells> routingRowsFromCsvText(std::string_view text, char delimiter) {
    std::vector<RoutingRowCells> rows;
    for (const auto line : splitTextLines(text))
        if (auto row = routingRowFromCsvLine(line, delimiter)) rows.push_back(std::move(*row));
    return rows;
}

RoutingCsvImport importRoutingCsv(std::string_view text, char delimiter) {
    using Reason = RefusedRoutingLine::Reason;
    RoutingCsvImport imported;
    const std::string header = headerLine(delimiter);
    const auto lines = splitTextLines(text);
    for (std::size_t number = 1; number <= lines.size(); ++number) {
        const std::string_view line = lines[number - 1];
        if (trimBlanks(line).empty() || line == header) continue;
        const auto refuse = [&](Reason reason, std::size_t column = 0, std::string_view cell = {}) {
            imported.refused.push_back({number, reason, column, std::string(cell)});
        };
        const auto pieces = linePieces(line, delimiter);
        if (pieces.empty()) {
            refuse(Reason::noDelimiter);
            continue;
        }
        // A spreadsheet may add empty columns; a value there would be lost.
        std::size_t extra = kRoutingColumns;
        while (extra < pieces.size() && trimBlanks(pieces[extra]).empty()) ++extra;
        if (extra < pieces.size()) {
            refuse(Reason::tooManyFields, extra, pieces[extra]);
            continue;
        }
        RoutingRowCells cells;
        for (std::size_t c = 0; c < kRoutingColumns; ++c) cells[c] = c < pieces.size() ? std::string(pieces[c]) : "0";
        std::size_t bad = 0;
        if (nodeRecordFromCells(cells, &bad)) {
            imported.rows.push_back(std::move(cells));
            continue;
        }
        refuse(parseWholeNumber(cells[bad]) ? Reason::outOfRange : Reason::notWholeNumber, bad, cells[bad]);
    }
    return imported;
}

bool startsWithRoutingCsvHeader(std::string_view text, char delimiter) {
    const auto lines = splitTextLines(text);
    return !lines.empty() && lines.front() == headerLine(delimiter);
}

std::optional<std::int64_t> parseWholeNumber(std::string_view text) {
    bool negative;
    std::string_view digits;
    if (!splitWholeNumber(text, negative, digits)) return std::nullopt;
    // Accumulate as a negative number so that the most negative value fits.
    std::int64_t value = 0;
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    for (const char c : digits) {
        const int d = c - '0';
        // Division rounds toward zero, so the bound is exact: after 922337203685477580 a further 8
        // still fits as a negative number, while a 9 is refused before the multiplication can
        // overflow.
        if (value < (lowest + d) / 10) return std::nullopt;
        value = value * 10 - d;
    }
    if (negative) return value;
    // Without a minus sign this is 9223372036854775808, one more than the type holds, so it cannot
    // be negated.
    if (value == lowest) return std::nullopt;
    return -value;
}

std::optional<NodeRecord> nodeRecordFromCells(const RoutingRowCells& cells, std::size_t* badColumn) {
    std::array<std::int64_t, kRoutingColumns> v{};
    for (std::size_t c = 0; c < kRoutingColumns; ++c) {
        const auto n = parseWholeNumber(cells[c]);
        // An empty cell fails as well. badColumn gets the 0-based index of the first bad cell and
        // is left untouched on success.
        if (!n || *n < 0 || *n > 255) {
            if (badColumn != nullptr) *badColumn = c;
            return std::nullopt;
        }
        v[c] = *n;
    }
    NodeRecord node;
    node.idNodo = v[0];
    node.idTarget = v[1];
    node.systemId = v[2];
    for (std::size_t i = 0; i < 8; ++i) node.digipeater[i] = v[3 + i];
    return node;
}

}  // namespace ondaris
