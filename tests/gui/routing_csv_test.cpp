// "Export" and "Import" of the routing grid: the file text, every kind of line
// an import meets (each line it refuses named in one message), round trips, a
// delimiter of another locale and files that cannot be read (both leave the
// grid as it was), files that cannot be written, and imported rows checked
// like typed ones.
#include <wx/grid.h>

#include "comunication/parameter_schema.h"
#include "tests/gui/files_test_support.h"

namespace ondaris::testing {
namespace {


using Row = std::vector<std::string>;

class RoutingCsvTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        chooseModel(K85_A);
        choose(window->modeSelection, modBus);
        window->list_delimiter = ';';
    }

    wxGrid* grid() const { return window->routingTable; }

    // Returns a copy of the cell texts, so a snapshot taken before an import can still be compared
    // after the grid has changed. A grid without rows gives an empty vector.
    std::vector<Row> rows() const {
        std::vector<Row> all;
        for (int r = 0; r < grid()->GetNumberRows(); ++r) {
            Row row;
            for (int c = 0; c < grid()->GetNumberCols(); ++c) row.push_back(grid()->GetCellValue(r, c).utf8_string());
            all.push_back(row);
        }
        return all;
    }

    // Overwrites only the leading cells and leaves the others as they were. The row must already
    // exist, so tests click "Add Node" first.
    void setRow(int row, const Row& cells) {
        for (std::size_t c = 0; c < cells.size(); ++c) grid()->SetCellValue(row, static_cast<int>(c), cells[c]);
    }

    // The answer has to be in place before the click, because the file question comes up while the
    // click is being handled.
    void exportTo(const std::string& file) {
        answerPath(file);
        click(window->m_button7);
    }
    void importFrom(const std::string& file) {
        answerPath(file);
        click(window->m_button8);
    }

    // The last name is followed by a delimiter too, as in every exported line.
    static inline const std::string kHeader =
        "Nodo;Destinazione;CodiceSistema;Repeater1;Repeater2;Repeater3;Repeater4;Repeater5;Repeater6;Repeater7;"
        "Repeater8;\n";
};

// Pads to the 11 grid columns: {"5", "7"} becomes 5, 7 and nine zeros. Empty strings already given
// stay empty.
Row zerosAfter(Row start) {
    while (start.size() < 11) start.push_back("0");
    return start;
}

TEST_F(RoutingCsvTest, ExportWritesHeaderAndCellsAsTheyAre) {
    click(window->m_button5);  // "Add Node"
    click(window->m_button5);
    setRow(1, {"5", "", "7"});
    const std::string file = path("table.csv");
    exportTo(file);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].title, "Save csv file");
    EXPECT_EQ(questions[0].wildcard, "csv files (*.csv)|*.csv");
    EXPECT_TRUE(questions[0].save);
    // The first row still holds what "Add Node" put there. In the second, the empty cell stays
    // empty between its delimiters and is not turned into 0.
    EXPECT_EQ(readBytes(file), kHeader + "1;2;1;0;0;0;0;0;0;0;0;\n" + "5;;7;0;0;0;0;0;0;0;0;\n");
    EXPECT_TRUE(takeErrors().empty());

    // With the other delimiter, every field is followed by a comma.
    window->list_delimiter = ',';
    exportTo(file);
    EXPECT_EQ(readBytes(file).substr(0, 16), "Nodo,Destinazion");
    EXPECT_NE(readBytes(file).find("\n5,,7,0,0,0,0,0,0,0,0,\n"), std::string::npos);
}

TEST_F(RoutingCsvTest, EmptyGridExportsTheHeaderAlone) {
    const std::string file = path("empty.csv");
    exportTo(file);
    EXPECT_EQ(readBytes(file), kHeader);
    // The extra row makes the import prove something: it must vanish. A file with only the header
    // is a valid empty table, so no error is expected.
    click(window->m_button5);
    importFrom(file);
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(takeErrors().empty());
}

TEST_F(RoutingCsvTest, ImportTakesEachKindOfLineAndNamesEveryLineItRefuses) {
    struct LineCase {
        std::string line;
        std::optional<Row> row;  ///< nothing: the line is passed over or refused
        const char* refused;     ///< why, as the message names it; null: not refused
    };
    const LineCase cases[] = {
        {"5;7;1", zerosAfter({"5", "7"}), nullptr},  // the value without a delimiter after it is dropped
        {"5;7;", zerosAfter({"5", "7"}), nullptr},
        {"x;1;2;", std::nullopt, "column \"Node\": \"x\" is not a whole number"},
        {";1;2;", std::nullopt, "column \"Node\" is empty"},
        {"", std::nullopt, nullptr},
        {"7", std::nullopt, "no field ends with ';'"},
        {"-3;1;", std::nullopt, "column \"Node\": -3 is not from 0 to 255"},
        {"3;300;", std::nullopt, "column \"Target\": 300 is not from 0 to 255"},
        {"3;abc;", std::nullopt, "column \"Target\": \"abc\" is not a whole number"},
        {" 4 ;8 ;", zerosAfter({" 4 ", "8 "}), nullptr},  // pieces reach the cells unchanged
        {"1;2;3;4;5;6;7;8;9;10;11;", Row{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}, nullptr},
        {"1;2;3;4;5;6;7;8;9;10;11;12;13;", std::nullopt, "\"12\" after the last column"},
        {"2;;;", std::nullopt, "column \"Target\" is empty"},
    };
    // All lines in one file, with every kind of line end, after the header.
    std::string text = kHeader;
    std::vector<Row> expected;
    const std::string file = path("lines.csv");
    std::string message = "These lines of '" + file + "' were not imported:";
    const char* const ends[] = {"\n", "\r\n", "\r"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        text += cases[i].line + ends[i % 3];
        if (cases[i].row) expected.push_back(*cases[i].row);
        if (cases[i].refused) message += "\nline " + std::to_string(i + 2) + ": " + cases[i].refused;
    }
    text += "9;9;";  // a last line without a line end still counts
    expected.push_back(zerosAfter({"9", "9"}));

    writeBytes(file, text);
    click(window->m_button5);  // the grid is emptied first
    wxTEST_DIALOG(importFrom(file), ExpectMessage("Information", message));
    EXPECT_EQ(questions.at(0).title, "Open csv file");
    EXPECT_FALSE(questions.at(0).save);
    EXPECT_EQ(rows(), expected);
    EXPECT_TRUE(takeErrors().empty());

    // A file of refused lines only leaves the table the user had.
    const auto before = rows();
    writeBytes(file, kHeader + "1;abc;\n");
    wxTEST_DIALOG(importFrom(file),
                  ExpectMessage("An error occurred", "No line of '" + file +
                                                         "' was imported; the routing table is unchanged:\nline 2: "
                                                         "column \"Target\": \"abc\" is not a whole number"));
    EXPECT_EQ(rows(), before);
}

TEST_F(RoutingCsvTest, RowsKeepTheirOrderThroughExportAndImport) {
    for (int i = 0; i < 4; ++i) click(window->m_button5);
    // The first column runs 9, 3, 12, 1, so sorting in either direction on the way would show up.
    setRow(0, {"9", "1"});
    setRow(1, {"3", "200", "4", "255"});
    setRow(2, {"12", "0", "0"});
    setRow(3, {"1", "7"});
    const auto before = rows();
    const std::string file = path("order.csv");
    exportTo(file);
    click(window->m_button21);  // "Clear Table"
    importFrom(file);
    EXPECT_EQ(rows(), before);

    // The grid as the editor collects it.
    const auto table = window->GetRoutingTableDict();
    ASSERT_EQ(table.size(), 4u);
    // Both numbers lie above 127, so passing them through a signed byte would be noticed. They
    // come from the second and fourth cells of that row.
    EXPECT_EQ(table.rows[1].second.idTarget, 200);
    EXPECT_EQ(table.rows[1].second.digipeater[0], 255);
}

TEST_F(RoutingCsvTest, FileOfAnotherLocaleLeavesTheGridAndSaysSo) {
    click(window->m_button5);
    setRow(0, {"4", "9"});
    const auto before = rows();
    window->list_delimiter = ',';
    const std::string file = path("comma.csv");
    exportTo(file);
    // With ';' expected again, no line of the comma file contains a delimiter, so not one row
    // results.
    window->list_delimiter = ';';
    wxTEST_DIALOG(importFrom(file),
                  ExpectMessage("An error occurred",
                                "No routing rows found in '" + file + "'. Is it separated by ';'?"));
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(takeErrors().empty());
}

TEST_F(RoutingCsvTest, UnreadableFileLeavesTheGridAndIsReported) {
    click(window->m_button5);
    setRow(0, {"4", "9"});
    const auto before = rows();
    const std::string file = path("missing.csv");
    importFrom(file);
    EXPECT_EQ(rows(), before);
    const auto errors = takeErrors();
    ASSERT_EQ(errors.size(), 1u);
    // Only the start is compared, leaving room for further detail after it.
    EXPECT_TRUE(errors[0].StartsWith("Cannot open file '" + wxString::FromUTF8(file) + "'.")) << errors[0];
}

TEST_F(RoutingCsvTest, CancelChangesNothing) {
    click(window->m_button5);
    // An empty path stands for a cancelled question. This one answer serves both clicks, import
    // and then export, hence two questions below.
    answerPath("");
    click(window->m_button8);
    click(window->m_button7);
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_TRUE(folderContents().empty());
}

TEST_F(RoutingCsvTest, ImportedRowsAreCheckedBeforeASave) {
    const std::string file = path("rows.csv");
    writeBytes(file, "1;2;1;\n3;4;1;\n");
    importFrom(file);
    ASSERT_EQ(rows().size(), 2u);
    grid()->SetCellValue(1, 1, "abc");

    questions.clear();
    wxTEST_DIALOG(chooseMenu(window, ID_SAVE_CONFIGURATION),
                  ExpectMessage("An error occurred",
                                "Routing table, row 2, column \"Target\": the cell must hold a whole number from 0 to 255."));
    EXPECT_TRUE(questions.empty()) << "nothing is saved";

    // The same check as for a typed cell: a number above a byte is refused too.
    grid()->SetCellValue(1, 1, "300");
    wxTEST_DIALOG(chooseMenu(window, ID_SAVE_CONFIGURATION),
                  ExpectMessage("An error occurred",
                                "Routing table, row 2, column \"Target\": the cell must hold a whole number from 0 to 255."));
    grid()->SetCellValue(1, 1, "3");
    answerPath(path("fixed.cfg"));
    chooseMenu(window, ID_SAVE_CONFIGURATION);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_TRUE(takeErrors().empty());
}

TEST_F(RoutingCsvTest, FailedExportLeavesTheOldFile) {
    const std::string file = path("table.csv");
    exportTo(file);
    const std::string old = readBytes(file);
    for (int i = 0; i < 3; ++i) click(window->m_button5);
    {
        // The old file is the header alone. Ten bytes more let the header through but not the
        // three rows, at 12 bytes or more each, so writing breaks off midway. The block lifts the
        // limit before the results are read.
        const FileSizeLimit full(old.size() + 10);
        exportTo(file);
    }
    const auto errors = takeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].StartsWith("Cannot save current data in file '" + wxString::FromUTF8(file) + "'."))
        << errors[0];
    EXPECT_EQ(readBytes(file), old);
    // No partly written file may stay behind next to the old one.
    EXPECT_EQ(folderContents(), std::vector<std::string>{"table.csv"});
}

}  // namespace
}  // namespace ondaris::testing
