// "Export" and "Import" under the routing grid of the ModBus page: the grid as
// a delimited text file that a spreadsheet of the user's locale opens in
// columns (`list_delimiter`), and back.
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/strconv.h>

#include <algorithm>

#include "base/atomic_file.h"
#include "base/bounded_file.h"
#include "files/config_file_io.h"
#include "files/routing_csv.h"
#include "ondaris/mainFrameGui.h"

namespace ondaris {

namespace {

const char* const kCsvWildcard = "csv files (*.csv)|*.csv";

// The file is in the platform's 8-bit text encoding. Characters it cannot hold
// (a cell can hold any text) are written in UTF-8 rather than lost.
std::string toFileText(const wxString& text) {
    const wxScopedCharBuffer local = text.mb_str(wxConvLibc);
    if (local.length() > 0 || text.empty()) return std::string(local.data(), local.length());
    return text.utf8_string();
}

wxString fromFileText(const std::string& bytes) {
    wxString text(bytes.data(), wxConvLibc, bytes.size());
    if (text.empty() && !bytes.empty()) text = wxString::FromUTF8(bytes.data(), bytes.size());
    if (text.empty() && !bytes.empty()) text = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
    return text;
}

}  // namespace

wxString mainFrameGui::SaveRoutingTable() const {
    std::vector<RoutingRowCells> rows;
    rows.reserve(static_cast<std::size_t>(routingTable->GetNumberRows()));
    for (int row = 0; row < routingTable->GetNumberRows(); ++row) {
        RoutingRowCells cells;
        for (std::size_t column = 0; column < kRoutingColumns; ++column)
            cells[column] = routingTable->GetCellValue(row, static_cast<int>(column)).utf8_string();
        rows.push_back(std::move(cells));
    }
    return wxString::FromUTF8(routingCsvText(rows, list_delimiter));
}

void mainFrameGui::SetRoutingTableFromFile(const wxString& line) {
    const auto cells = routingRowFromCsvLine(line.utf8_string(), list_delimiter);
    if (!cells) return;  // the header, a blank line, or a first field that is no number
    routingTable->AppendRows(1);
    const int row = routingTable->GetNumberRows() - 1;
    for (std::size_t column = 0; column < kRoutingColumns; ++column)
        routingTable->SetCellValue(row, static_cast<int>(column), wxString::FromUTF8((*cells)[column]));
}

void mainFrameGui::OnExportButton(wxCommandEvent& /*event*/) {
    // A cell being edited counts with what it holds now.
    if (routingTable->IsCellEditControlEnabled()) {
        routingTable->SaveEditControlValue();
        routingTable->DisableCellEditControl();
    }
    const wxString path = askFilePath(_("Save csv file"), kCsvWildcard, true);
    if (path.empty()) return;
    const auto written = writeFileAtomically(toPath(path), toFileText(SaveRoutingTable()));
    if (!written) logSaveFailure(path, written.error, written.kind);
}

void mainFrameGui::OnImportButton(wxCommandEvent& /*event*/) {
    const wxString path = askFilePath(_("Open csv file"), kCsvWildcard, false);
    if (path.empty()) return;

    // The grid changes only once the whole file has been read and has given
    // rows: a file that cannot be read, or one written with the other locale's
    // delimiter, leaves the table the user had.
    const auto bytes = readFileBounded(toPath(path), configfile::kMaxRoutingFileBytes);
    if (!bytes) {
        const wxString reason = bytes.kind == FileRefusal::tooLarge
                                    ? _("The file is too large to be a file of this program.")
                                    : _("The file cannot be read.");
        wxLogError("%s", wxString::Format(_("Cannot open file '%s'."), path) + "\n" + reason + " (" +
                             wxString::FromUTF8(bytes.error) + ")");
        return;
    }
    // LF, CR LF and CR all end a line.
    const std::string text = fromFileText(*bytes).utf8_string();
    const auto imported = importRoutingCsv(text, list_delimiter);
    const auto& rows = imported.rows;
    const bool onlyWithoutDelimiter =
        std::all_of(imported.refused.begin(), imported.refused.end(), [](const RefusedRoutingLine& refused) {
            return refused.reason == RefusedRoutingLine::Reason::noDelimiter;
        });
    // A header alone, written with this delimiter, is the file of an empty table.
    if (rows.empty() && onlyWithoutDelimiter && !startsWithRoutingCsvHeader(text, list_delimiter)) {
        wxMessageBox(wxString::Format(_("No routing rows found in '%s'. Is it separated by '%s'?"), path,
                                      wxString(list_delimiter)),
                     _("An error occurred"), wxOK | wxICON_ERROR, this);
        return;
    }
    // Lines that were refused and nothing to take: the table the user had stays.
    if (rows.empty() && !imported.refused.empty()) {
        tellRefusedRoutingLines(path, imported.refused, false);
        return;
    }

    if (routingTable->IsCellEditControlEnabled()) routingTable->DisableCellEditControl();
    routingTable->BeginBatch();
    if (routingTable->GetNumberRows() > 0) routingTable->DeleteRows(0, routingTable->GetNumberRows());
    if (!rows.empty()) routingTable->AppendRows(static_cast<int>(rows.size()));
    for (std::size_t row = 0; row < rows.size(); ++row)
        for (std::size_t column = 0; column < kRoutingColumns; ++column)
            routingTable->SetCellValue(static_cast<int>(row), static_cast<int>(column),
                                       wxString::FromUTF8(rows[row][column]));
    routingTable->EndBatch();
    if (!imported.refused.empty()) tellRefusedRoutingLines(path, imported.refused, true);
}

void mainFrameGui::tellRefusedRoutingLines(const wxString& path, const std::vector<RefusedRoutingLine>& refused,
                                           bool othersImported) {
    // Enough lines to find the fault in the file; a file of thousands of bad
    // lines would give a box taller than the screen.
    constexpr std::size_t kLinesNamed = 15;
    using Reason = RefusedRoutingLine::Reason;
    wxString text = othersImported
                        ? wxString::Format(_("These lines of '%s' were not imported:"), path)
                        : wxString::Format(_("No line of '%s' was imported; the routing table is unchanged:"), path);
    for (std::size_t i = 0; i < refused.size() && i < kLinesNamed; ++i) {
        const auto& line = refused[i];
        const int column = static_cast<int>(line.column);
        const wxString columnName = column < routingTable->GetNumberCols()
                                        ? routingTable->GetColLabelValue(column)
                                        : wxString::Format("%d", column + 1);
        const wxString cell = wxString::FromUTF8(line.text);
        wxString why;
        switch (line.reason) {
            case Reason::noDelimiter:
                why = wxString::Format(_("no field ends with '%s'"), wxString(list_delimiter));
                break;
            case Reason::notWholeNumber:
                why = cell.empty() ? wxString::Format(_("column \"%s\" is empty"), columnName)
                                   : wxString::Format(_("column \"%s\": \"%s\" is not a whole number"), columnName, cell);
                break;
            case Reason::outOfRange:
                why = wxString::Format(_("column \"%s\": %s is not from 0 to 255"), columnName, cell);
                break;
            case Reason::tooManyFields:
                why = wxString::Format(_("\"%s\" after the last column"), cell);
                break;
        }
        text += "\n" + wxString::Format(_("line %d: %s"), static_cast<int>(line.line), why);
    }
    if (refused.size() > kLinesNamed)
        text += "\n" + wxString::Format(_("and %d more lines"), static_cast<int>(refused.size() - kLinesNamed));
    wxMessageBox(text, othersImported ? _("Information") : _("An error occurred"),
                 wxOK | (othersImported ? wxICON_WARNING : wxICON_ERROR), this);
}

}  // namespace ondaris
