// Routing-table CSV text: export lines and the import rules for each line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/routing_csv.h"

using namespace ondaris;

namespace {

// Checks that routing rows survive as CSV text in both directions: rows become delimited lines,
// lines become rows again, and cells become a node record. The expected rows are built here by
// filling the columns with "0" and overwriting from the left, so `cells({"5", "7"})` stands for 5,
// 7 and nine zeros. That filling matches what the import does with columns a line leaves out. Pass
// at most 11 values, since the index is not checked against the row's size.
RoutingRowCells cells(std::initializer_list<const char*> first) {
    RoutingRowCells c;
    c.fill("0");
    std::size_t i = 0;
    for (const char* s : first) c[i++] = s;
    return c;
}

}  // namespace

TEST(RoutingCsv, ExportWritesHeaderAndEveryFieldFollowedByTheDelimiter) {
    EXPECT_EQ(routingCsvText({}, ';', "\n"),
              "Nodo;Destinazione;CodiceSistema;Repeater1;Repeater2;Repeater3;Repeater4;Repeater5;Repeater6;Repeater7;"
              "Repeater8;\n");
    const std::vector<RoutingRowCells> rows = {cells({"1", "2", "1"}), cells({"7", "", " 9"})};
    const std::string text = routingCsvText(rows, ',', "\r\n");
    const auto lines = splitTextLines(text);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "1,2,1,0,0,0,0,0,0,0,0,");
    EXPECT_EQ(lines[2], "7,, 9,0,0,0,0,0,0,0,0,");
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // A cell's number stays a number; a text typed in a cell reaches a
    // spreadsheet as text, never as a formula.
    EXPECT_EQ(splitTextLines(routingCsvText({cells({"-3", "=1+2", "@A1", "x\ty"})}, ';', "\n"))[1],
              "-3;'=1+2;'@A1;x\\x09y;0;0;0;0;0;0;0;");
}

// The target is the second column and the system code the third, with the digipeaters last.
// Distinct values in the first three columns expose a swap.
TEST(RoutingCsv, TableCellsFollowTheGridColumns) {
    RoutingTable t;
    NodeRecord n;
    n.idNodo = 5;
    n.idTarget = 6;
    n.systemId = 7;
    n.digipeater = {1, 2, 3, 4, 5, 6, 7, 8};
    // The row's own number, 0 here, does not appear among the cells.
    t.rows.emplace_back(0, n);
    const auto rows = routingTableCells(t);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (RoutingRowCells{"5", "6", "7", "1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(nodeRecordFromCells(rows[0]), n);
}

// Only the first piece decides whether a line is a row: it must be a whole number closed by a
// delimiter. Range is not checked at this stage, so -3 is imported here although
// `nodeRecordFromCells` accepts only 0 to 255.
TEST(RoutingCsv, LineRules) {
    struct Case {
        const char* line;
        std::optional<RoutingRowCells> row;
    };
    const Case cases[] = {
        {"5;7;1", cells({"5", "7"})},  // the value without a delimiter after it is dropped
        {"5;7;", cells({"5", "7"})},
        {"1;2;1;0;0;0;0;0;0;0;0;", cells({"1", "2", "1"})},
        {"-3;1;", cells({"-3", "1"})},
        {"+4;x;", cells({"+4", "x"})},  // later pieces are not examined
        {" 12 ; a b ;", cells({" 12 ", " a b "})},
        {"1;;3;", cells({"1", "", "3"})},
        {"1;2;3;4;5;6;7;8;9;10;11;12;13;", cells({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"})},
        {"x;1;", std::nullopt},
        {";1;", std::nullopt},
        {"5", std::nullopt},
        {"", std::nullopt},
        {"1 2;3;", std::nullopt},
        {"- 3;1;", std::nullopt},
        {"Nodo;Destinazione;CodiceSistema;Repeater1;", std::nullopt},
        {"1,2,1,0,0,0,0,0,0,0,0,", std::nullopt},  // written with the other delimiter
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(routingRowFromCsvLine(c.line, ';'), c.row);
    }
}

TEST(RoutingCsv, EveryLineEndIsAccepted) {
    // Mixes all three line ends, a blank line and a last line without an end. The header and the
    // blank line give no row because neither starts with a number.
    const std::string text = "Nodo;x;\r\n1;2;\n3;4;\r5;6;\r\n\r\n7;8;";
    const auto rows = routingRowsFromCsvText(text, ';');
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], cells({"1", "2"}));
    EXPECT_EQ(rows[1], cells({"3", "4"}));
    EXPECT_EQ(rows[2], cells({"5", "6"}));
    EXPECT_EQ(rows[3], cells({"7", "8"}));
    // "\r\n" counts as one end, the bare "\n" after it makes an empty line, and the final "\r"
    // opens no new one: "a", "", "b".
    EXPECT_EQ(splitTextLines("a\r\n\nb\r").size(), 3u);
}

TEST(RoutingCsv, ExportThenImportGivesTheSameRows) {
    const std::vector<RoutingRowCells> rows = {cells({"3", "1", "1"}), cells({"1", "", "250", "9"}), cells({"2"})};
    for (const char delimiter : {';', ','}) {
        for (const char* end : {"\n", "\r\n", "\r"}) {
            EXPECT_EQ(routingRowsFromCsvText(routingCsvText(rows, delimiter, end), delimiter), rows);
            EXPECT_TRUE(routingRowsFromCsvText(routingCsvText({}, delimiter, end), delimiter).empty());
        }
    }
    // Exported with "," and imported where the delimiter is ";": nothing.
    EXPECT_TRUE(routingRowsFromCsvText(routingCsvText(rows, ',', "\n"), ';').empty());
}

// Importing an empty table and importing a file with the other delimiter both give no rows, so
// only the header can tell them apart.
TEST(RoutingCsv, TheHeaderTellsAnEmptyTableFromAnotherLocalesFile) {
    EXPECT_TRUE(startsWithRoutingCsvHeader(routingCsvText({}, ';', ""), ';'));
    for (const char* end : {"\n", "\r\n", "\r"}) {
        EXPECT_TRUE(startsWithRoutingCsvHeader(routingCsvText({}, ';', end), ';')) << end;
        EXPECT_TRUE(startsWithRoutingCsvHeader(routingCsvText({cells({"1"})}, ',', end), ',')) << end;
        EXPECT_FALSE(startsWithRoutingCsvHeader(routingCsvText({}, ',', end), ';')) << end;
    }
    EXPECT_FALSE(startsWithRoutingCsvHeader("", ';'));
    // A row that would import correctly still does not count as a header.
    EXPECT_FALSE(startsWithRoutingCsvHeader("1;2;1;0;0;0;0;0;0;0;0;\n", ';'));
    // Only the whole header counts, each name followed by the delimiter.
    EXPECT_FALSE(startsWithRoutingCsvHeader("Nodo;Destinazione;CodiceSistema;\n", ';'));
}

TEST(RoutingCsv, CellsMustBeWholeNumbersFrom0To255) {
    EXPECT_EQ(parseWholeNumber(" -3 "), -3);
    EXPECT_EQ(parseWholeNumber("+17"), 17);
    EXPECT_EQ(parseWholeNumber("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(parseWholeNumber("-9223372036854775808"), INT64_MIN);
    // One above the largest 64-bit value gives no number instead of wrapping around.
    EXPECT_EQ(parseWholeNumber("9223372036854775808"), std::nullopt);
    EXPECT_EQ(parseWholeNumber(""), std::nullopt);
    EXPECT_EQ(parseWholeNumber("1.5"), std::nullopt);
    EXPECT_EQ(parseWholeNumber("0x10"), std::nullopt);

    struct Case {
        RoutingRowCells row;
        // Counted from 0, so 10 is the last digipeater.
        std::optional<std::size_t> badColumn;
    };
    const Case cases[] = {
        {cells({"255", "0", " 1 "}), std::nullopt},
        {cells({"256"}), 0},
        {cells({"1", "-1"}), 1},
        {cells({"1", "2", ""}), 2},
        {cells({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "x"}), 10},
    };
    for (const auto& c : cases) {
        // 99 lies outside the columns 0 to 10, so a failure that leaves the column unset is
        // noticed.
        std::size_t bad = 99;
        const auto node = nodeRecordFromCells(c.row, &bad);
        EXPECT_EQ(node.has_value(), !c.badColumn.has_value());
        if (c.badColumn) {
            EXPECT_EQ(bad, *c.badColumn);
        }
    }
}

TEST(RoutingCsv, ImportTakesOnlyRowsOfBytesAndNamesEveryLineItRefuses) {
    using Reason = RefusedRoutingLine::Reason;
    struct Case {
        const char* line;
        std::optional<RoutingRowCells> row;        ///< the row taken
        std::optional<RefusedRoutingLine> refused;  ///< or the refusal (its line number is the case's)
    };
    const Case cases[] = {
        {"Nodo;Destinazione;CodiceSistema;Repeater1;Repeater2;Repeater3;Repeater4;Repeater5;Repeater6;Repeater7;"
         "Repeater8;", std::nullopt, std::nullopt},  // the header is passed over
        {"", std::nullopt, std::nullopt},
        {" ; ", std::nullopt, RefusedRoutingLine{0, Reason::notWholeNumber, 0, " "}},
        {"   ", std::nullopt, std::nullopt},
        {"5;7;1", cells({"5", "7"}), std::nullopt},  // the value without a delimiter after it is dropped
        {"255;0;1;0;0;0;0;0;0;0;0;", cells({"255", "0", "1"}), std::nullopt},
        {" 12 ;+4;", cells({" 12 ", "+4"}), std::nullopt},  // cells as the file has them
        {"1;2;3;4;5;6;7;8;9;10;11;;;", cells({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}), std::nullopt},
        {"abc;1;", std::nullopt, RefusedRoutingLine{0, Reason::notWholeNumber, 0, "abc"}},
        {"1;abc;", std::nullopt, RefusedRoutingLine{0, Reason::notWholeNumber, 1, "abc"}},
        {"300;1;", std::nullopt, RefusedRoutingLine{0, Reason::outOfRange, 0, "300"}},
        {"-3;1;", std::nullopt, RefusedRoutingLine{0, Reason::outOfRange, 0, "-3"}},
        {"1;2;1;0;0;0;0;0;0;0;256;", std::nullopt, RefusedRoutingLine{0, Reason::outOfRange, 10, "256"}},
        {"1;;3;", std::nullopt, RefusedRoutingLine{0, Reason::notWholeNumber, 1, ""}},
        {"1.5;2;", std::nullopt, RefusedRoutingLine{0, Reason::notWholeNumber, 0, "1.5"}},
        {"1;2;3;4;5;6;7;8;9;10;11;12;", std::nullopt, RefusedRoutingLine{0, Reason::tooManyFields, 11, "12"}},
        {"5", std::nullopt, RefusedRoutingLine{0, Reason::noDelimiter, 0, ""}},
        {"1,2,1,0,0,0,0,0,0,0,0,", std::nullopt, RefusedRoutingLine{0, Reason::noDelimiter, 0, ""}},
    };
    // All in one file, one case a line, with every kind of line end.
    std::string text;
    std::vector<RoutingRowCells> rows;
    std::vector<RefusedRoutingLine> refused;
    const char* const ends[] = {"\n", "\r\n", "\r"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        text += std::string(cases[i].line) + ends[i % 3];
        if (cases[i].row) rows.push_back(*cases[i].row);
        if (cases[i].refused) {
            refused.push_back(*cases[i].refused);
            refused.back().line = i + 1;
        }
    }
    const auto imported = importRoutingCsv(text, ';');
    EXPECT_EQ(imported.rows, rows);
    ASSERT_EQ(imported.refused.size(), refused.size());
    for (std::size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(refused[i].line);
        EXPECT_EQ(imported.refused[i], refused[i]);
    }
    // What Export writes is taken back whole.
    const std::vector<RoutingRowCells> table = {cells({"3", "1", "1"}), cells({"1", "9", "250", "9"})};
    const auto back = importRoutingCsv(routingCsvText(table, ',', "\r\n"), ',');
    EXPECT_EQ(back.rows, table);
    EXPECT_TRUE(back.refused.empty());
}
