// Output of ondaris-cli: documents and parameter sets as readable text and as
// JSON (nlohmann::ordered_json keeps the order of the file).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "comunication/commands.h"
#include "comunication/parameters.h"
#include "files/document.h"

namespace ondaris::cli {

using Json = nlohmann::ordered_json;

/// A document value as JSON. A map whose keys are all texts becomes an object;
/// a map with an integer key (routing-table rows) becomes an array of
/// [key, value] pairs, so that every key keeps its kind and its place; texts are
/// strings (the AES key is a text whose characters U+0000-U+00FF are its bytes);
/// a real that is not finite becomes null.
Json documentToJson(const DocValue& value);
Json documentToJson(const DocMap& map);

/// A document as an indented tree, one entry a line ("key: value"); maps under
/// integer keys (routing rows) on one line each.
std::string formatDocument(const DocMap& map);

/// A parameter set as "key = value" lines, in the set's order. Texts of printable
/// ASCII are quoted, other texts (a key read from a modem) shown as hex bytes;
/// a routing table as its row count followed by one indented line per row.
std::string formatParameterSet(const ParameterSet& parameters);

/// A value as `read` prints it after "key = ".
std::string parameterValueText(const Value& value);

/// A text safe to print on a terminal, whatever a file or a command line put in
/// it: control characters (U+0000-U+001F, U+007F-U+009F) become escapes (\n, \t,
/// \u001b), bytes that are not UTF-8 become U+FFFD. Every text the CLI prints
/// from a file goes through here.
std::string escapeControls(std::string_view utf8);
/// escapeControls(utf8) appended to out.
void appendEscaped(std::string& out, std::string_view utf8);

/// A text as a JSON string literal: quotes, backslashes and control characters escaped.
std::string quotedText(std::string_view utf8);

/// A real in its shortest form that reads back the same, with ".0" when whole.
std::string realText(double value);

/// What every JSON object on stdout carries first: "format": "ondaris-cli" and
/// the "version" of the fields. A field keeps its name and meaning within a
/// version; a change to either gives a new version number.
inline constexpr std::string_view kJsonFormat = "ondaris-cli";
inline constexpr int kJsonVersion = 1;

/// The object with "format" and "version" before its own fields.
Json withEnvelope(const Json& object);

/// "RM/RD-UHF" and the like: the kind of board and radio a new-firmware modem
/// reports; null without its version record (old firmware).
Json radioKindJson(const VersionRecord* version);

/// Writes a JSON object to stdout (envelope first), indented, with a final line end.
void printJson(const Json& object);
/// Writes a list as one object whose `field` holds it, e.g. {"format": ..., "ports": [...]}.
void printJsonList(std::string_view field, Json list);
/// One object on one line (JSON Lines), envelope first.
void printJsonLine(const Json& object);
/// Whether this run has written a JSON object on stdout.
bool jsonPrinted();

/// Progress of a long operation on stderr: "LABEL [####....]  42%" redrawn in
/// place on a terminal, a line every 10 % otherwise.
class ProgressBar {
public:
    /// `shown` false (-q): the bar stays silent.
    explicit ProgressBar(std::string label, bool shown = true);
    void update(long done, long total);
    /// Ends the bar's line on a terminal.
    void finish();

private:
    std::string label_;
    bool terminal_;
    int shown_ = -1;
    bool hidden_;
};

}  // namespace ondaris::cli
