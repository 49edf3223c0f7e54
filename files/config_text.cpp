#include "files/config_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

// toml++ is used in its header-only form and without exceptions, so that a
// syntax error comes back as a value with its position like every other fault.
#define TOML_EXCEPTIONS 0
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

#include "comunication/parameter_schema.h"
#include "files/config_checks.h"
#include "files/config_document.h"
#include "files/config_keys.h"
#include "files/pickle.h"
#include "listaModelli/listaModelli.h"

namespace ondaris::configtext {

namespace {

using namespace configkeys;

constexpr std::string_view kRadioName = "name";
constexpr std::string_view kRow = "row";
constexpr std::string_view kRoutingKey = "modBus_routingTable";
constexpr std::string_view kAesKey = "AES_KEY";

// The fields of a routing row, as the window writes them.
constexpr std::string_view kNodeFields[] = {"idNodo",      "idTarget",    "systemId",    "digipeater1",
                                            "digipeater2", "digipeater3", "digipeater4", "digipeater5",
                                            "digipeater6", "digipeater7", "digipeater8"};

// The connected-radio record: each a text, a text, an integer, or no value.
struct RecordField {
    std::string_view key;
    bool text;
};
constexpr RecordField kInformationFields[] = {{"bootloaderVer", true}, {"firmwareVer", true}, {"radioType", false}};

// ---------------------------------------------------------------- writing

bool isBareKey(std::string_view key) {
    if (key.empty()) return false;
    return std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

/// A TOML basic string. Every control character is escaped, the C1 controls
/// too (an AES key holds any byte, and a file should show them), and so is
/// DEL; everything else stays as it is.
void appendString(std::string& out, std::string_view utf8) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '"';
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        unsigned code = 0x100;  // none
        if (c < 0x20 || c == 0x7F) code = c;
        // U+0080..U+009F: C2 80..C2 9F.
        if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0 &&
            static_cast<unsigned char>(utf8[i + 1]) >= 0x80)
            code = static_cast<unsigned char>(utf8[++i]);
        switch (code) {
            case 0x100:
                if (c == '"' || c == '\\') out += '\\';
                out += static_cast<char>(c);
                break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                out += "\\u00";
                out += kHex[code >> 4];
                out += kHex[code & 0xF];
        }
    }
    out += '"';
}

void appendKey(std::string& out, std::string_view key) {
    if (isBareKey(key))
        out += key;
    else
        appendString(out, key);
}

/// The shortest text that reads back to the same double, always a TOML float.
void appendReal(std::string& out, double value) {
    if (std::isnan(value)) {
        out += std::signbit(value) ? "-nan" : "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value);
    std::string_view number(text, static_cast<std::size_t>(written.ptr - text));
    out += number;
    if (number.find_first_of(".e") == std::string_view::npos) out += ".0";
}

/// A scalar value; false for a map (which has its own layout where it may stand).
bool appendScalar(std::string& out, const DocValue& value) {
    switch (value.kind()) {
        case DocValue::Kind::Null: out += "{}"; return true;
        case DocValue::Kind::Bool: out += value.boolean() ? "true" : "false"; return true;
        case DocValue::Kind::Int: out += std::to_string(value.integer()); return true;
        case DocValue::Kind::Real: appendReal(out, value.real()); return true;
        case DocValue::Kind::Text: appendString(out, value.text()); return true;
        case DocValue::Kind::Map: break;
    }
    return false;
}

/// A label of the window without its trailing colon: "Operative Mode :" -> "Operative Mode".
std::string labelPart(const char* text) {
    std::string s(text);
    while (!s.empty() && (s.back() == ' ' || s.back() == ':')) s.pop_back();
    return s;
}

/// "Operative Mode: 0 Mirror, 1 Low Energy, 2 ModBus, 3 Radiomodem", from the schema.
std::string commentFor(const schema::Parameter& p, bool uhf) {
    std::string label;
    for (const char* part : p.label.path)
        if (part) label += (label.empty() ? "" : " > ") + labelPart(part);
    if (label.empty()) label = "no control of its own";
    std::string what;
    const auto& texts = p.texts.of(uhf);
    if (p.choicesFor(uhf) > 0 && texts[0]) {
        for (std::size_t i = 0; i < texts.size() && texts[i]; ++i)
            what += (i ? ", " : "") + std::to_string(i) + " " + texts[i];
    } else {
        switch (p.kind) {
            case schema::ValueKind::flag: what = "true or false"; break;
            case schema::ValueKind::whole:
            case schema::ValueKind::choice:
                if (p.max > p.min) what = std::to_string(p.min) + "-" + std::to_string(p.max);
                break;
            case schema::ValueKind::frequency: break;
            case schema::ValueKind::aesKey: what = "16 characters, or \"\" for none"; break;
            case schema::ValueKind::routingTable:
                what = "one node per line: row, idNodo, idTarget, systemId, digipeater1-8, each 0-255; {} for none";
                break;
        }
    }
    std::string comment = label;
    if (p.unit) comment += ", " + std::string(p.unit);
    if (!what.empty()) comment += ": " + what;
    return comment;
}

/// The model a document's modello record names, for the comments (169 MHz texts when none).
std::optional<int> modelOf(const DocMap& radio) {
    const DocValue* modello = radio.find(kModello);
    if (!modello || !modello->isMap()) return std::nullopt;
    const DocValue* name = modello->map().find(kModelName);
    if (!name || !name->isText()) return std::nullopt;
    return modelFromListText(name->text());
}

void appendRoutingTable(std::string& out, const DocMap& rows, const std::string& comment) {
    out += rows.empty() ? "[]" : "[";
    out += "  # " + comment + "\n";
    if (rows.empty()) return;
    for (const auto& [rowKey, rowValue] : rows) {
        out += "  { ";
        out += kRow;
        out += " = ";
        // A row named by a text is no routing row: written as {}, the reading back refuses it.
        out += rowKey.isInt() ? std::to_string(rowKey.integer()) : std::string("{}");
        if (rowValue.isMap()) {
            for (const auto& [fieldKey, fieldValue] : rowValue.map()) {
                out += ", ";
                appendKey(out, keyToString(fieldKey));
                out += " = ";
                if (!appendScalar(out, fieldValue)) out += "{}";
            }
        }
        out += " },\n";
    }
    out += "]\n";
}

/// The entries of a parameter set, one line each.
void appendParameters(std::string& out, const DocMap& parameters, bool uhf) {
    for (const auto& [key, value] : parameters) {
        const std::string name = keyToString(key);
        appendKey(out, name);
        out += " = ";
        const schema::Parameter* p = key.isText() ? schema::find(key.text()) : nullptr;
        const std::string comment = p ? commentFor(*p, uhf) : std::string("not a parameter of this program");
        if (value.isMap()) {
            appendRoutingTable(out, value.map(), comment);
            continue;
        }
        appendScalar(out, value);
        out += "  # " + comment + "\n";
    }
}

/// A record of scalars (modello, informazioniAggiuntive), one line each.
void appendRecord(std::string& out, const DocMap& record) {
    for (const auto& [key, value] : record) {
        appendKey(out, keyToString(key));
        out += " = ";
        if (!appendScalar(out, value)) out += "{}";
        out += '\n';
    }
}

/// A table of a radio: its header, then its entries.
void appendRadioTable(std::string& out, std::string_view prefix, const DocKey& key, const DocValue& value, bool uhf) {
    const std::string name = keyToString(key);
    out += "\n[";
    out += prefix;
    appendKey(out, name);
    out += "]\n";
    if (!value.isMap()) return;  // the reading back refuses it
    if (key.isText() && key.text() == kConfigurazione)
        appendParameters(out, value.map(), uhf);
    else
        appendRecord(out, value.map());
}

void appendHeader(std::string& out, std::string_view what) {
    out += "# Ondaris 2.0 ";
    out += what;
    out +=
        "\n# One line per parameter: key = value, then the window's label and the allowed values."
        "\n# {} stands for no value. Keep the keys and their order; edit the values.\n";
    out += "format = ";
    appendString(out, kFormatName);
    out += "\nversion = " + std::to_string(kTextVersion) + "\n";
}

std::string modelComment(const DocMap& radio) {
    const DocValue* modello = radio.find(kModello);
    const DocValue* name = modello && modello->isMap() ? modello->map().find(kModelName) : nullptr;
    return name && name->isText() ? std::string(name->text()) : std::string("none");
}

std::string singleRadioText(const DocMap& document) {
    std::string out;
    appendHeader(out, "configuration of one radio, model " + modelComment(document));
    const bool uhf = isUhfModel(modelOf(document).value_or(0));
    for (const auto& [key, value] : document) appendRadioTable(out, "", key, value, uhf);
    return out;
}

std::string projectText(const DocMap& document) {
    std::string out;
    const DocValue* radios = document.find(kRadios);
    const std::size_t count = radios && radios->isMap() ? radios->map().size() : 0;
    appendHeader(out, "project of " + std::to_string(count) + (count == 1 ? " radio" : " radios"));
    // Plain entries first: TOML puts every key of the top table before its tables.
    for (const auto& [key, value] : document) {
        if (key.isText() && key.text() == kRadios && value.isMap() && !value.map().empty()) continue;
        if (value.isMap() && !(key.isText() && key.text() == kRadios)) continue;
        appendKey(out, keyToString(key));
        out += " = ";
        if (value.isMap()) out += "[]";  // a project without radios
        else appendScalar(out, value);
        out += '\n';
    }
    const bool uhfOfFile = isUhfModel(modelOf(document).value_or(0));
    for (const auto& [key, value] : document) {
        if (!value.isMap()) continue;
        if (!(key.isText() && key.text() == kRadios)) {
            appendRadioTable(out, "", key, value, uhfOfFile);
            continue;
        }
        for (const auto& [radioName, radio] : value.map()) {
            out += "\n[[radios]]\n";
            out += kRadioName;
            out += " = ";
            appendString(out, keyToString(radioName));
            if (!radio.isMap()) {
                out += '\n';
                continue;
            }
            out += "  # model " + modelComment(radio.map()) + "\n";
            const bool uhf = isUhfModel(modelOf(radio.map()).value_or(0));
            for (const auto& [partKey, part] : radio.map()) appendRadioTable(out, "radios.", partKey, part, uhf);
        }
    }
    return out;
}

/// The document with every non-empty AES key replaced.
DocValue redacted(const DocValue& value) {
    if (!value.isMap()) return value;
    DocMap copy;
    for (const auto& [key, entry] : value.map()) {
        if (key.isText() && key.text() == kAesKey && entry.isText() && !entry.text().empty())
            copy.append(key, DocValue(kRedactedKey));
        else
            copy.append(key, redacted(entry));
    }
    return DocValue(std::move(copy));
}

// ---------------------------------------------------------------- reading

using Entries = std::vector<std::pair<std::string_view, const toml::node*>>;

bool before(const toml::source_position& a, const toml::source_position& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
}

/// A table's entries in file order: toml++ holds them sorted by key, and gives
/// every key where it was defined.
Entries inFileOrder(const toml::table& table) {
    std::vector<std::pair<const toml::key*, const toml::node*>> keyed;
    for (auto&& [key, node] : table) keyed.emplace_back(&key, &node);
    std::sort(keyed.begin(), keyed.end(),
              [](const auto& a, const auto& b) { return before(a.first->source().begin, b.first->source().begin); });
    Entries entries;
    for (const auto& [key, node] : keyed) entries.emplace_back(key->str(), node);
    return entries;
}

/// Where a node stands. Tables made implicitly by a dotted header have no place
/// of their own; the caller's place is used then.
struct Place {
    std::size_t line = 1;
    std::size_t column = 1;
};

Place placeOf(const toml::node& node, Place fallback) {
    const auto& begin = node.source().begin;
    if (begin.line == 0) return fallback;
    return {begin.line, begin.column};
}

const char* typeName(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::table: return "a table";
        case toml::node_type::array: return "an array";
        case toml::node_type::string: return "a text";
        case toml::node_type::integer: return "an integer";
        case toml::node_type::floating_point: return "a real";
        case toml::node_type::boolean: return "a boolean";
        case toml::node_type::date:
        case toml::node_type::time:
        case toml::node_type::date_time: return "a date or time";
        case toml::node_type::none: break;
    }
    return "nothing";
}

bool isNoValue(const toml::node& node) {
    const toml::table* table = node.as_table();
    return table && table->is_inline() && table->empty();
}

class Reader {
public:
    std::vector<TextProblem> problems;
    bool redactedKey = false;

    void problem(Place at, std::string key, std::string message) {
        if (problems.size() >= kMaxProblems) return;
        problems.push_back({at.line, at.column, std::move(key), std::move(message)});
    }

    std::optional<DocMap> document(const toml::table& root) {
        const Entries entries = inFileOrder(root);
        const bool project = root.contains(kProjectName);
        const toml::node* format = root.get(std::string_view("format"));
        const toml::node* version = root.get(std::string_view("version"));
        if (!format) problem({1, 1}, "format", "missing; the first keys are format = \"" + std::string(kFormatName) +
                                                   "\" and version = " + std::to_string(kTextVersion));
        else if (!format->is_string() || format->as_string()->get() != kFormatName)
            problem(placeOf(*format, {}), "format", "not an Ondaris configuration text (format = \"" +
                                                        std::string(kFormatName) + "\")");
        if (!version) problem({1, 1}, "version", "missing");
        else if (!version->is_integer())
            problem(placeOf(*version, {}), "version", std::string(typeName(*version)) + ", not an integer");
        else if (const auto v = version->as_integer()->get(); v != kTextVersion)
            problem(placeOf(*version, {}), "version",
                    "version " + std::to_string(v) + " of the text form; this program reads version " +
                        std::to_string(kTextVersion) + (v > kTextVersion ? " (a newer program wrote it)" : ""));

        DocMap document;
        bool sawConfigurazione = false, sawModello = false, sawName = false, sawRadios = false;
        for (const auto& [key, node] : entries) {
            const Place at = placeOf(*node, {});
            const std::string path(key);
            if (key == "format" || key == "version") continue;
            if (key == kConfigurazione || key == kModello || key == kInformazioni) {
                const toml::table* table = node->as_table();
                if (!table || isNoValue(*node)) {
                    problem(at, path, std::string(typeName(*node)) + ", not a table");
                    continue;
                }
                std::optional<DocMap> part;
                if (key == kConfigurazione) {
                    sawConfigurazione = true;
                    part = parameters(*table, path, at, project ? std::nullopt : modelOfTable(root));
                } else if (key == kModello) {
                    sawModello = true;
                    part = modelRecord(*table, path, at);
                } else {
                    part = information(*table, path, at);
                }
                if (part) document.append(DocKey(key), DocValue(std::move(*part)));
                continue;
            }
            if (project && key == kProjectName) {
                sawName = true;
                if (!node->is_string()) problem(at, path, std::string(typeName(*node)) + ", not a text");
                else document.append(DocKey(key), DocValue(node->as_string()->get()));
                continue;
            }
            if (project && key == kRadios) {
                sawRadios = true;
                if (auto radios = radioList(*node, at)) document.append(DocKey(key), DocValue(std::move(*radios)));
                continue;
            }
            problem(at, path, project ? "unknown key; a project holds projectName and [[radios]]"
                                      : "unknown key; a radio holds [configurazione], [modello] and "
                                        "[informazioniAggiuntive]");
        }
        if (project) {
            if (!sawName) problem({1, 1}, std::string(kProjectName), "missing");
            if (!sawRadios) problem({1, 1}, std::string(kRadios), "missing: one [[radios]] table per radio, or radios = []");
        } else {
            if (!sawConfigurazione) problem({1, 1}, std::string(kConfigurazione), "missing");
            if (!sawModello) problem({1, 1}, std::string(kModello), "missing");
        }
        if (!problems.empty()) return std::nullopt;
        return document;
    }

private:
    static constexpr std::size_t kMaxProblems = 100;

    /// The model a radio's [modello] names, for the value checks of its parameters.
    static std::optional<int> modelOfTable(const toml::table& radio) {
        const toml::table* modello = radio.get_as<toml::table>(kModello);
        if (!modello) return std::nullopt;
        const auto* name = modello->get_as<std::string>(kModelName);
        if (!name) return std::nullopt;
        return modelFromListText(name->get());
    }

    std::optional<DocMap> modelRecord(const toml::table& table, const std::string& path, Place at) {
        DocMap record;
        bool sawName = false, sawNumber = false;
        for (const auto& [key, node] : inFileOrder(table)) {
            const Place here = placeOf(*node, at);
            const std::string keyPath = path + "." + std::string(key);
            if (key == kModelName) {
                sawName = true;
                if (!node->is_string()) {
                    problem(here, keyPath, std::string(typeName(*node)) + ", not a text");
                    continue;
                }
                const std::string& name = node->as_string()->get();
                if (!modelFromListText(name)) problem(here, keyPath, "'" + name + "' is not a model of the model list");
                record.append(DocKey(key), DocValue(name));
            } else if (key == kInternalModelNumber) {
                sawNumber = true;
                if (!node->is_integer()) problem(here, keyPath, std::string(typeName(*node)) + ", not an integer");
                else record.append(DocKey(key), DocValue(static_cast<long long>(node->as_integer()->get())));
            } else {
                problem(here, keyPath, "unknown key; the model record holds modelName and internalModelNumber");
            }
        }
        if (!sawName) problem(at, path + "." + std::string(kModelName), "missing");
        if (!sawNumber) problem(at, path + "." + std::string(kInternalModelNumber), "missing");
        return record;
    }

    std::optional<DocMap> information(const toml::table& table, const std::string& path, Place at) {
        DocMap record;
        for (const auto& [key, node] : inFileOrder(table)) {
            const Place here = placeOf(*node, at);
            const std::string keyPath = path + "." + std::string(key);
            const std::string_view name = key;  // (a structured binding cannot be captured before C++20)
            const auto* field = std::find_if(std::begin(kInformationFields), std::end(kInformationFields),
                                             [name](const RecordField& f) { return f.key == name; });
            if (field == std::end(kInformationFields)) {
                problem(here, keyPath, "unknown key; the record holds bootloaderVer, firmwareVer and radioType");
                continue;
            }
            if (isNoValue(*node)) record.append(DocKey(key), DocValue());
            else if (field->text && node->is_string()) record.append(DocKey(key), DocValue(node->as_string()->get()));
            else if (!field->text && node->is_integer())
                record.append(DocKey(key), DocValue(static_cast<long long>(node->as_integer()->get())));
            else
                problem(here, keyPath, std::string(typeName(*node)) + (field->text ? ", not a text" : ", not an integer") +
                                           " or {} (no value)");
        }
        return record;
    }

    std::optional<DocMap> radioList(const toml::node& node, Place at) {
        const toml::array* array = node.as_array();
        if (!array) {
            problem(at, std::string(kRadios), std::string(typeName(node)) + ", not [[radios]] tables");
            return std::nullopt;
        }
        DocMap radios;
        std::map<std::string, Place> names;
        for (std::size_t i = 0; i < array->size(); ++i) {
            const toml::node& element = *array->get(i);
            const std::string path = std::string(kRadios) + "[" + std::to_string(i + 1) + "]";
            const Place here = placeOf(element, at);
            const toml::table* radio = element.as_table();
            if (!radio) {
                problem(here, path, std::string(typeName(element)) + ", not a table of a radio");
                continue;
            }
            std::optional<std::string> name;
            DocMap entry;
            bool sawConfigurazione = false, sawModello = false;
            for (const auto& [key, part] : inFileOrder(*radio)) {
                const Place partAt = placeOf(*part, here);
                const std::string partPath = path + "." + std::string(key);
                if (key == kRadioName) {
                    if (!part->is_string()) {
                        problem(partAt, partPath, std::string(typeName(*part)) + ", not a text");
                        continue;
                    }
                    name = part->as_string()->get();
                    if (const auto [earlier, fresh] = names.emplace(*name, partAt); !fresh)
                        problem(partAt, partPath,
                                "a radio named '" + *name + "' comes earlier, at line " +
                                    std::to_string(earlier->second.line) + "; radio names must differ");
                    continue;
                }
                const toml::table* table = part->as_table();
                if ((key == kConfigurazione || key == kModello) && (!table || isNoValue(*part))) {
                    problem(partAt, partPath, std::string(typeName(*part)) + ", not a table");
                    continue;
                }
                if (key == kConfigurazione) {
                    sawConfigurazione = true;
                    if (auto set = parameters(*table, partPath, partAt, modelOfTable(*radio)))
                        entry.append(DocKey(key), DocValue(std::move(*set)));
                } else if (key == kModello) {
                    sawModello = true;
                    if (auto record = modelRecord(*table, partPath, partAt))
                        entry.append(DocKey(key), DocValue(std::move(*record)));
                } else {
                    problem(partAt, partPath, "unknown key; a radio holds name, [radios.configurazione] and "
                                              "[radios.modello]");
                }
            }
            if (!name) problem(here, path + "." + std::string(kRadioName), "missing");
            if (!sawConfigurazione) problem(here, path + "." + std::string(kConfigurazione), "missing");
            if (!sawModello) problem(here, path + "." + std::string(kModello), "missing");
            if (name && !radios.find(DocKey(*name))) radios.append(DocKey(*name), DocValue(std::move(entry)));
        }
        return radios;
    }

    /// A parameter set. `model`: the radio's model, for the checks that depend on
    /// it; none for the parameters a project file may carry beside its radios.
    std::optional<DocMap> parameters(const toml::table& table, const std::string& path, Place at,
                                     std::optional<int> model) {
        DocMap set;
        std::map<std::string, Place> places;  // key, or "key row N", to its place
        std::set<std::string> faulty;          // keys already named: not named again below
        const std::size_t before = problems.size();
        const bool uhf = model && isUhfModel(*model);
        for (const auto& [key, node] : inFileOrder(table)) {
            const Place here = placeOf(*node, at);
            const std::string keyPath = path + "." + std::string(key);
            places[std::string(key)] = here;
            const schema::Parameter* p = schema::find(key);
            auto value = p ? parameterValue(*p, *node, keyPath, here, places) : std::nullopt;
            if (!p) problem(here, keyPath, "unknown key; not a parameter of this program");
            if (!value) {
                faulty.insert(std::string(key));
                continue;
            }
            set.append(DocKey(key), std::move(*value));
        }
        // The value checks of a write, for the model the radio names, over the
        // keys whose kind is right (the others are named already).
        if (!model) return problems.size() == before ? std::optional<DocMap>(std::move(set)) : std::nullopt;
        auto held = parameterSetFromDocument(set);
        if (!held) {
            problem(at, path, held.error);
            return std::nullopt;
        }
        for (const ValueProblem& fault : checkConfigurationValues(*held, *model)) {
            const std::string key = fault.key.substr(0, fault.key.find(' '));
            if (faulty.count(key)) continue;
            const auto place = places.find(fault.key);
            if (place != places.end() && fault.key == kAesKey && holdsRedactedKey(*held)) continue;
            problem(place == places.end() ? at : place->second, path + "." + fault.key, fault.message);
        }
        // Keys the write does not take from the set still hold what their row allows.
        for (const auto& [key, value] : *held) {
            const schema::Parameter* p = schema::find(key);
            if (!p || (p->encodedFromSet() && p->inFamily(uhf)) || p->kind == schema::ValueKind::aesKey) continue;
            const auto number = value.toInt();
            if (p->kind == schema::ValueKind::frequency || !number || p->max <= p->min) continue;
            if (*number < p->min || *number > p->max)
                problem(places[key], path + "." + key,
                        std::to_string(*number) + " is not a whole number from " + std::to_string(p->min) + " to " +
                            std::to_string(p->max));
        }
        if (problems.size() != before) return std::nullopt;
        return set;
    }

    std::optional<DocValue> parameterValue(const schema::Parameter& p, const toml::node& node, const std::string& path,
                                           Place at, std::map<std::string, Place>& places) {
        const auto wrong = [&](const char* wanted) {
            problem(at, path, std::string(typeName(node)) + ", not " + wanted);
            return std::nullopt;
        };
        switch (p.kind) {
            case schema::ValueKind::flag:
                if (node.is_boolean()) return DocValue(node.as_boolean()->get());
                if (node.is_integer()) return DocValue(static_cast<long long>(node.as_integer()->get()));
                return wrong("true, false, 0 or 1");
            case schema::ValueKind::whole:
            case schema::ValueKind::choice:
                // Booleans stand for 0 and 1 here too (files hold radioVhfUhf as one).
                if (node.is_integer()) return DocValue(static_cast<long long>(node.as_integer()->get()));
                if (node.is_boolean()) return DocValue(node.as_boolean()->get());
                return wrong("an integer");
            case schema::ValueKind::frequency:
                if (node.is_floating_point()) return DocValue(node.as_floating_point()->get());
                if (node.is_integer()) return DocValue(static_cast<long long>(node.as_integer()->get()));
                return wrong("a frequency in MHz");
            case schema::ValueKind::aesKey: {
                if (!node.is_string()) return wrong("a text");
                const std::string& text = node.as_string()->get();
                if (text == kRedactedKey) redactedKey = true;
                else if (!utf8ToLatin1(text)) {
                    problem(at, path, "the key holds a character above U+00FF; one byte per character");
                    return std::nullopt;
                }
                return DocValue(text);
            }
            case schema::ValueKind::routingTable:
                if (isNoValue(node)) return DocValue();
                if (!node.is_array()) return wrong("an array of routing rows, or {}");
                return routingRows(*node.as_array(), path, at, places);
        }
        return wrong("a value");
    }

    std::optional<DocValue> routingRows(const toml::array& array, const std::string& path, Place at,
                                        std::map<std::string, Place>& places) {
        DocMap rows;
        bool ok = true;
        std::map<std::int64_t, Place> numbers;
        for (std::size_t i = 0; i < array.size(); ++i) {
            const toml::node& element = *array.get(i);
            const Place here = placeOf(element, at);
            const std::string rowPath = path + "[" + std::to_string(i + 1) + "]";
            const toml::table* row = element.as_table();
            if (!row || isNoValue(element)) {
                problem(here, rowPath, std::string(typeName(element)) + ", not a routing row { row = ..., idNodo = ..., ... }");
                ok = false;
                continue;
            }
            std::optional<std::int64_t> number;
            DocMap record;
            std::array<bool, std::size(kNodeFields)> seen{};
            for (const auto& [key, node] : inFileOrder(*row)) {
                const Place fieldAt = placeOf(*node, here);
                const std::string fieldPath = rowPath + "." + std::string(key);
                if (key == kRow) {
                    if (!node->is_integer()) {
                        problem(fieldAt, fieldPath, std::string(typeName(*node)) + ", not an integer");
                        ok = false;
                        continue;
                    }
                    number = node->as_integer()->get();
                    if (const auto [earlier, fresh] = numbers.emplace(*number, fieldAt); !fresh) {
                        problem(fieldAt, fieldPath, "row " + std::to_string(*number) + " comes earlier, at line " +
                                                        std::to_string(earlier->second.line));
                        ok = false;
                    }
                    continue;
                }
                const auto* field = std::find(std::begin(kNodeFields), std::end(kNodeFields), key);
                if (field == std::end(kNodeFields)) {
                    problem(fieldAt, fieldPath, "unknown key; a routing row holds row, idNodo, idTarget, systemId and "
                                                "digipeater1 to digipeater8");
                    ok = false;
                    continue;
                }
                seen[static_cast<std::size_t>(field - std::begin(kNodeFields))] = true;
                if (node->is_integer()) {
                    const auto value = node->as_integer()->get();
                    if (value < 0 || value > 255) {
                        problem(fieldAt, fieldPath, std::to_string(value) + " is not a whole number from 0 to 255");
                        ok = false;
                    }
                    record.append(DocKey(key), DocValue(static_cast<long long>(value)));
                } else if (node->is_boolean()) {
                    record.append(DocKey(key), DocValue(node->as_boolean()->get()));
                } else {
                    problem(fieldAt, fieldPath, std::string(typeName(*node)) + ", not an integer");
                    ok = false;
                }
            }
            if (!number) {
                problem(here, rowPath + "." + std::string(kRow), "missing");
                ok = false;
                continue;
            }
            for (std::size_t f = 0; f < seen.size(); ++f)
                if (!seen[f]) {
                    problem(here, rowPath + "." + std::string(kNodeFields[f]), "missing");
                    ok = false;
                }
            places[std::string(kRoutingKey) + " row " + std::to_string(*number)] = here;
            if (ok) rows.append(DocKey(*number), DocValue(std::move(record)));
        }
        if (!ok) return std::nullopt;
        return DocValue(std::move(rows));
    }
};

/// A text as toml++ is given it: ASCII only, with the same meaning.
///
/// toml++ 3.3.0 must not see a character above ASCII where it tests for
/// whitespace: for U+00A1 to U+0499 that test reaches a branch it marks
/// unreachable, which is undefined behaviour (the fuzz target found it, with an
/// accented letter after a key and after a number). So every such character of
/// a text becomes its \u escape, a literal text a basic one, and one in a
/// comment a '?'; one anywhere else is refused here (TOML allows none there).
/// Whatever this gets wrong in a broken file, toml++ sees ASCII only. The
/// columns of the result are mapped back to those of the given text.
struct AsciiText {
    std::string text;
    std::vector<std::vector<std::size_t>> columns;  ///< per line: the given column of each column of `text`
    std::optional<Place> outside;                   ///< a character above ASCII outside a text and a comment

    Place original(std::size_t line, std::size_t column) const {
        if (line == 0 || line > columns.size()) return {line, column};
        const auto& map = columns[line - 1];
        if (map.empty()) return {line, column};
        if (column == 0 || column > map.size()) return {line, map.back() + (column - map.size())};
        return {line, map[column - 1]};
    }
};

AsciiText asciiText(std::string_view in) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    enum class In { plain, comment, basic, literal, multiBasic, multiLiteral } state = In::plain;
    AsciiText out;
    out.text.reserve(in.size() + in.size() / 8);
    out.columns.emplace_back();
    std::size_t line = 1, column = 0;
    const auto emit = [&](std::string_view bytes) {
        out.text += bytes;
        for (std::size_t k = 0; k < bytes.size(); ++k) out.columns.back().push_back(column);
    };
    for (std::size_t i = 0; i < in.size();) {
        // One character: its bytes (the text is UTF-8) and its code.
        const auto lead = static_cast<unsigned char>(in[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::uint32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length && i + k < in.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(in[i + k]) & 0x3F);
        const std::string_view character = in.substr(i, length);
        const char c = length == 1 ? in[i] : '\0';
        ++column;
        const auto run = [&](char quote) {  // quotes in a row from here
            std::size_t n = 0;
            while (i + n < in.size() && in[i + n] == quote) ++n;
            return n;
        };
        const auto escaped = [&] {
            std::string e = code > 0xFFFF ? "\\U" : "\\u";
            for (int shift = code > 0xFFFF ? 28 : 12; shift >= 0; shift -= 4) e += kHex[(code >> shift) & 0xF];
            return e;
        };
        i += length;
        if (c == '\n') {
            out.text += '\n';
            out.columns.emplace_back();
            ++line;
            column = 0;
            if (state != In::multiBasic && state != In::multiLiteral) state = In::plain;
            continue;
        }
        switch (state) {
            case In::plain:
                if (length > 1) {
                    out.outside = Place{line, column};
                    return out;
                }
                if (c == '#') state = In::comment;
                if (c == '"' || c == '\'') {
                    const std::size_t quotes = (--i, run(c));
                    const bool multi = quotes >= 3;
                    state = c == '"' ? (multi ? In::multiBasic : In::basic) : (multi ? In::multiLiteral : In::literal);
                    emit(multi ? "\"\"\"" : "\"");
                    i += multi ? 3 : 1;
                    column += multi ? 2 : 0;
                    continue;
                }
                emit(character);
                break;
            case In::comment:
                emit(length > 1 ? std::string_view("?") : character);
                break;
            case In::basic:
            case In::multiBasic:
                if (c == '\\' && i < in.size()) {
                    // An escape: its next character as it is, unless it is above ASCII (then no escape).
                    const bool ascii = static_cast<unsigned char>(in[i]) < 0x80;
                    emit("\\");
                    if (ascii && in[i] != '\n') {
                        ++column;
                        emit(in.substr(i++, 1));
                    } else if (!ascii) {
                        emit("?");  // a fault either way: toml++ names it
                    }
                    break;
                }
                if (c == '"') {
                    const std::size_t quotes = (--i, run('"'));
                    if (state == In::basic || quotes >= 3) {
                        // The closing quotes, with up to two quotes of the text before them.
                        const std::size_t take = state == In::basic ? 1 : std::min<std::size_t>(quotes, 5);
                        emit(in.substr(i, take));
                        column += take - 1;
                        i += take;
                        state = In::plain;
                        continue;
                    }
                    emit(in.substr(i, quotes));
                    column += quotes - 1;
                    i += quotes;
                    continue;
                }
                emit(length > 1 ? std::string_view(escaped()) : character);
                break;
            case In::literal:
            case In::multiLiteral:
                if (c == '\'') {
                    const std::size_t quotes = (--i, run('\''));
                    if (state == In::literal || quotes >= 3) {
                        const std::size_t content = state == In::literal ? 0 : std::min<std::size_t>(quotes, 5) - 3;
                        for (std::size_t k = 0; k < content; ++k) emit("'");
                        emit(state == In::literal ? "\"" : "\"\"\"");
                        const std::size_t take = state == In::literal ? 1 : content + 3;
                        column += take - 1;
                        i += take;
                        state = In::plain;
                        continue;
                    }
                    for (std::size_t k = 0; k < quotes; ++k) emit("'");
                    column += quotes - 1;
                    i += quotes;
                    continue;
                }
                // A literal text has no escapes: its backslashes and quotes are escaped in the basic one.
                if (c == '\\') emit("\\\\");
                else if (c == '"') emit("\\\"");
                else emit(length > 1 ? std::string_view(escaped()) : character);
                break;
        }
    }
    return out;
}

}  // namespace

TextReadResult documentFromText(std::string_view text) {
    TextReadResult result;
    if (!isValidUtf8(text)) {
        result.problems.push_back({1, 1, {}, "the text is not UTF-8"});
        return result;
    }
    const AsciiText ascii = asciiText(text);
    if (ascii.outside) {
        result.problems.push_back(
            {ascii.outside->line, ascii.outside->column, {}, "a character other than ASCII outside a text and a comment"});
        return result;
    }
    auto parsed = toml::parse(std::string_view(ascii.text), std::string_view{});
    if (!parsed) {
        const auto& error = parsed.error();
        const Place at = ascii.original(error.source().begin.line, error.source().begin.column);
        result.problems.push_back({at.line, at.column, {}, std::string(error.description())});
        return result;
    }
    Reader reader;
    result.document = reader.document(parsed.table());
    result.problems = std::move(reader.problems);
    for (auto& problem : result.problems) {
        const Place at = ascii.original(problem.line, problem.column);
        problem.line = at.line;
        problem.column = at.column;
    }
    std::stable_sort(result.problems.begin(), result.problems.end(), [](const TextProblem& a, const TextProblem& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    result.redactedKey = reader.redactedKey;
    if (!result.problems.empty()) result.document.reset();
    return result;
}

Result<std::string> documentToText(const DocMap& document, const TextOptions& options) {
    const DocValue shown = options.redactKey ? redacted(DocValue(document)) : DocValue(document);
    const DocMap& written = shown.map();
    std::string text = Project_DictIsProject(written) ? projectText(written) : singleRadioText(written);

    // The proof: the text gives the document back, to the byte of its pickle.
    const TextReadResult back = documentFromText(text);
    if (!back.document) {
        std::string faults;
        for (std::size_t i = 0; i < back.problems.size() && i < 3; ++i)
            faults += (i ? "; " : "") + back.problems[i].key + ": " + back.problems[i].message;
        if (back.problems.size() > 3) faults += "; and " + std::to_string(back.problems.size() - 3) + " more";
        return Result<std::string>::failure("the text form cannot hold this file: " + faults);
    }
    const auto expected = encodePickle(written);
    const auto again = encodePickle(*back.document);
    if (!expected || !again || *expected != *again)
        return Result<std::string>::failure(
            "the text form cannot hold this file exactly (an order of entries or a value TOML does not keep)");
    return Result<std::string>::success(std::move(text));
}

std::string describeTextProblem(std::string_view fileName, const TextProblem& problem) {
    std::string line = std::string(fileName) + ":" + std::to_string(problem.line) + ":" + std::to_string(problem.column) + ": ";
    if (!problem.key.empty()) line += problem.key + ": ";
    return line + problem.message;
}

std::string describeTextProblems(std::string_view fileName, const std::vector<TextProblem>& problems) {
    std::string lines;
    for (const auto& problem : problems) lines += (lines.empty() ? "" : "\n") + describeTextProblem(fileName, problem);
    return lines;
}

DocMap redactedKeys(const DocMap& document) { return redacted(DocValue(document)).map(); }

bool holdsRedactedKey(const ParameterSet& parameters) {
    const Value* key = parameters.find(kAesKey);
    return key && key->isText() && key->text() == kRedactedKey;
}

}  // namespace ondaris::configtext
