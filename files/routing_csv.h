// Routing tables as delimited text: one header line, then one line per grid row
// with its 11 cells, every field followed by the delimiter. This is the text
// side of the ModBus page's Export and Import.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/system_conventions.h"
#include "comunication/parameters.h"
#include "files/csv_field.h"

namespace ondaris {

inline constexpr std::size_t kRoutingColumns = 11;

/// The 11 cell texts of one grid row, in grid column order: Node, Target,
/// System Code, Repeater 1 .. Repeater 8.
using RoutingRowCells = std::array<std::string, kRoutingColumns>;

/// Column headers of the file (never translated).
extern const std::array<std::string_view, kRoutingColumns> kRoutingCsvHeader;

/// The whole file text for the grid: header line, then each row's cells; a cell
/// that holds a whole number (or nothing) exactly as it is, any other text
/// through appendCsvField (files/csv_field.h), so that what was typed in a cell
/// reaches a spreadsheet as text, never as a formula.
std::string routingCsvText(const std::vector<RoutingRowCells>& rows, char delimiter,
                           std::string_view lineEnd = kTextLineEnd);

/// The grid cells of a routing table, in its own row order (decimal texts).
std::vector<RoutingRowCells> routingTableCells(const RoutingTable& table);

/// One line (line end cut or not) to one grid row, or nothing when the line is
/// passed over: the line is split at every delimiter, the piece after the last
/// delimiter is dropped, and the line counts only when a piece is left and the
/// first reads as a whole number. Pieces go to the cells unchanged; cells
/// without a piece get "0"; pieces beyond the 11th are ignored.
std::optional<RoutingRowCells> routingRowFromCsvLine(std::string_view line, char delimiter);

/// Splits text into lines; CR LF, LF and CR each end a line. The line ends are
/// dropped; a last line without a line end is kept.
std::vector<std::string_view> splitTextLines(std::string_view text);

/// Every row of a file's text, in file order.
std::vector<RoutingRowCells> routingRowsFromCsvText(std::string_view text, char delimiter);

/// A line an import refuses, and why.
struct RefusedRoutingLine {
    enum class Reason {
        noDelimiter,     ///< no field is followed by the delimiter (another locale's file?)
        notWholeNumber,  ///< a cell is empty or not a whole number
        outOfRange,      ///< a cell is a whole number outside 0-255
        tooManyFields,   ///< a value after the 11th field
    };
    std::size_t line = 0;    ///< from 1, as a text editor counts
    Reason reason = Reason::noDelimiter;
    std::size_t column = 0;  ///< the cell at fault, from 0 (notWholeNumber, outOfRange, tooManyFields)
    std::string text;        ///< what that cell held
    bool operator==(const RefusedRoutingLine& o) const {
        return line == o.line && reason == o.reason && column == o.column && text == o.text;
    }
};

/// What an import of a file's text takes into the grid, and every line it refuses.
struct RoutingCsvImport {
    std::vector<RoutingRowCells> rows;
    std::vector<RefusedRoutingLine> refused;
};

/// A file's text as the grid takes it: each line split as routingRowFromCsvLine
/// does, and a row only when every one of its 11 cells holds a whole number from
/// 0 to 255 (the table the modem stores). The header line as Export writes it
/// and blank lines are passed over; every other line that gives no row is
/// refused with its number and the first fault found.
RoutingCsvImport importRoutingCsv(std::string_view text, char delimiter);

/// Whether the text begins with the header line as Export writes it with this
/// delimiter: the file of an empty table, not one of another locale.
bool startsWithRoutingCsvHeader(std::string_view text, char delimiter);

/// A whole number as a person types it: blanks around, an optional sign, decimal
/// digits. Nothing for anything else or for a value outside 64 bits.
std::optional<std::int64_t> parseWholeNumber(std::string_view text);

/// A grid row as a node record: every cell must hold a whole number from 0 to 255.
/// On failure gives nothing and, when asked, the 0-based column at fault.
std::optional<NodeRecord> nodeRecordFromCells(const RoutingRowCells& cells, std::size_t* badColumn = nullptr);

}  // namespace ondaris
