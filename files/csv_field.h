// The one writer of text fields in every CSV file the program writes (the
// commissioning log, the link-test CSV, the routing table's cells that are not
// numbers). A spreadsheet opening such a file must show what was written, not
// run it: a text that begins with '=', '+', '-', '@', a tab or a carriage
// return would be taken for a formula, so it gets a leading "'" (the usual
// advice, and what spreadsheets themselves write); control characters (a
// modem's reply can carry ESC, BEL, CR, NUL) are written as \xNN, so a field
// stays on its line and a terminal that shows the file is not driven by it.
// Numbers are not text fields: their writers append them as they are, so "-3"
// and "-77,2" stay numbers.
#pragma once

#include <string>
#include <string_view>

namespace ondaris {

/// Appends one text field of a delimited line: control characters (0x00-0x1F,
/// 0x7F) as \xNN with two lower-case hex digits; a leading "'" when the text
/// begins with '=', '+', '-', '@', TAB or CR; then, when the field holds the
/// delimiter or a quote, the whole field quoted with its quotes doubled.
void appendCsvField(std::string& line, std::string_view text, char delimiter);

/// Appends text with its control characters written as appendCsvField writes
/// them, and nothing else changed: for a comment line, which is no field.
void appendWithoutControls(std::string& line, std::string_view text);

}  // namespace ondaris
