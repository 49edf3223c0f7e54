// The text form of a configuration document: a TOML file that a technician can
// read, review, diff and edit, and that is the exact twin of the .cfg pickle.
//
// Model of the text (the document's own entries, in the document's order):
//
//   # comment lines: what the file is, its model
//   format = "ondaris-configuration"      the kind of text, and the version of
//   version = 1                           its layout, for later readers
//   [configurazione]                      the parameter set, one line per key:
//   deviceMode = 2  # Operative Mode: 0 Mirror, 1 Low Energy, 2 ModBus, 3 Radiomodem
//   modBus_routingTable = [               the routing table: one node per line,
//     { row = 0, idNodo = 1, ... },       its row number first
//   ]
//   [modello]                             the model record
//   [informazioniAggiuntive]              the connected-radio record
//
// A project holds `projectName` and one `[[radios]]` table per radio, in order,
// each with the radio's `name`, then `[radios.configurazione]` and
// `[radios.modello]`. TOML has no null: `{}` (an empty inline table) stands
// for no value where a value would stand. TOML keeps booleans and integers
// apart, reals are written as the shortest text that reads back to the same
// double, texts escape every control character (NUL included).
//
// The reader is strict: it takes only what the writer could have written for a
// configuration, checks values as a .cfg is checked before a write (the
// parameter schema), and names every fault with its line, column and key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comunication/parameters.h"
#include "base/result.h"
#include "files/document.h"

namespace ondaris::configtext {

/// The value of `format`, and the layout version this program writes and reads.
inline constexpr std::string_view kFormatName = "ondaris-configuration";
inline constexpr std::int64_t kTextVersion = 1;
/// What --redact-key writes instead of an AES key.
inline constexpr std::string_view kRedactedKey = "<redacted>";

struct TextOptions {
    bool redactKey = false;  ///< every non-empty AES_KEY becomes "<redacted>"
};

/// The text of a configuration document, checked by reading it back: a
/// document whose text would not give the same document again (an entry
/// order TOML cannot keep, a NaN payload, a document that is no
/// configuration) is refused with the reason rather than written changed.
/// With redactKey the check allows only the keys to differ.
Result<std::string> documentToText(const DocMap& document, const TextOptions& options = {});

/// One fault of a text, at a line and column (from 1).
struct TextProblem {
    std::size_t line = 1;
    std::size_t column = 1;
    std::string key;      ///< dotted path, e.g. "radios[2].configurazione.deviceMode"; empty for a syntax error
    std::string message;  ///< English
};

struct TextReadResult {
    std::optional<DocMap> document;     ///< only when there are no problems
    std::vector<TextProblem> problems;  ///< in file order, one per fault
    bool redactedKey = false;           ///< some AES_KEY is "<redacted>"
};

/// Reads a text form: the document, or every fault found.
TextReadResult documentFromText(std::string_view text);

/// "FILE:LINE:COLUMN: KEY: message" (without "KEY: " for a syntax error).
std::string describeTextProblem(std::string_view fileName, const TextProblem& problem);
/// Every problem described, one per line, without a final newline.
std::string describeTextProblems(std::string_view fileName, const std::vector<TextProblem>& problems);

/// The document with every non-empty AES_KEY replaced by "<redacted>".
DocMap redactedKeys(const DocMap& document);

/// True when a parameter set holds a key that --redact-key replaced.
bool holdsRedactedKey(const ParameterSet& parameters);

}  // namespace ondaris::configtext
