#include "files/config_document.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>

#include "files/config_keys.h"
#include "listaModelli/listaModelli.h"

namespace ondaris {

namespace {

using namespace configkeys;


// Field order of a node record in a file.
constexpr std::array<std::string_view, 11> kNodeFields = {
    "idNodo",      "idTarget",    "systemId",    "digipeater1", "digipeater2", "digipeater3",
    "digipeater4", "digipeater5", "digipeater6", "digipeater7", "digipeater8",
};

// Maps an index of kNodeFields to the member holding that field, so the two orders must change
// together: 0 to 2 are the named members, 3 to 10 are digipeater[0] to digipeater[7]. The caller
// keeps i below 11. A const node gives a pointer to const, which lets the writers and the reader
// share this one function.
template <class Node>
auto* nodeField(Node& node, std::size_t i) {
    switch (i) {
        case 0: return &node.idNodo;
        case 1: return &node.idTarget;
        case 2: return &node.systemId;
        default: return &node.digipeater[i - 3];
    }
}

std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

// Builds one map entry per row number, each holding the eleven fields in the order of kNodeFields.
// writeRoutingTable also falls back on it for tables whose rows are not numbered 0, 1, 2 and so
// on.
DocMap routingTableToDocument(const RoutingTable& table) {
    DocMap rows;
    rows.reserve(table.size());
    for (const auto& [row, node] : table.rows) {
        DocMap record;
        record.reserve(kNodeFields.size());
        for (std::size_t i = 0; i < kNodeFields.size(); ++i)
            record.append(std::string(kNodeFields[i]), DocValue(*nodeField(node, i)));
        // Uses set, not append, because a table is a plain list of pairs and may hold a row number
        // twice; the later row then replaces the earlier one.
        rows.set(DocKey(row), DocValue(std::move(record)));
    }
    return rows;
}

// Reads a table strictly: each row needs an integer key and a map with exactly the eleven known
// fields. Row numbers are taken as they come, with no check for gaps, order or negative numbers.
// An empty map gives an empty table.
Loaded<RoutingTable> routingTableFromDocument(const DocMap& rows, std::string_view key) {
    RoutingTable table;
    table.rows.reserve(rows.size());
    for (const auto& [rowKey, rowValue] : rows) {
        if (!rowKey.isInt())
            return Loaded<RoutingTable>::failure("the routing table " + quoted(key) + " has a row named " +
                                                 quoted(keyToString(rowKey)) + " instead of a row number");
        const std::int64_t row = rowKey.integer();
        // Named only for a message: a sound table has thousands of rows.
        const auto where = [&] { return "row " + std::to_string(row) + " of the routing table " + quoted(key); };
        if (!rowValue.isMap()) return Loaded<RoutingTable>::failure(where() + " is not a map");
        NodeRecord node;
        std::array<bool, kNodeFields.size()> seen{};
        std::size_t expected = 0;  // files hold the fields in kNodeFields' order: tried first
        for (const auto& [fieldKey, fieldValue] : rowValue.map()) {
            const std::string_view name = fieldKey.isText() ? fieldKey.text() : std::string_view();
            const bool inOrder = fieldKey.isText() && expected < kNodeFields.size() && kNodeFields[expected] == name;
            // Starts at the expected slot when the name matches there, so the search below ends at
            // once; otherwise it searches from the first field. If no name matches, i stops at 11,
            // which is the mark of an unknown field.
            std::size_t i = inOrder ? expected : 0;
            while (fieldKey.isText() && i < kNodeFields.size() && kNodeFields[i] != name) ++i;
            // The next field is expected just after this one, wherever it was found. With idNodo,
            // systemId, idTarget the slots found are 0, 2 and 1: systemId misses slot 1 and is
            // searched for, then idTarget misses slot 3 and is searched for too. Order changes
            // only the speed, not the result.
            expected = i + 1;
            if (!fieldKey.isText() || i == kNodeFields.size())
                return Loaded<RoutingTable>::failure(where() + " has an unknown field " +
                                                     quoted(keyToString(fieldKey)));
            // Integers are stored unchanged, so 300 is kept here and left for
            // checkConfigurationValues to report. Booleans count as 1 and 0; a real is refused
            // even when it has no fraction.
            if (fieldValue.isInt())
                *nodeField(node, i) = fieldValue.integer();
            else if (fieldValue.isBool())
                *nodeField(node, i) = fieldValue.boolean() ? 1 : 0;
            else
                return Loaded<RoutingTable>::failure(where() + ": " + quoted(name) + " is a " +
                                                     std::string(fieldValue.kindName()) + ", not an integer");
            seen[i] = true;
        }
        // Without this pass a field left out of the file would silently keep the value a new
        // NodeRecord starts with.
        for (std::size_t i = 0; i < seen.size(); ++i)
            if (!seen[i]) return Loaded<RoutingTable>::failure(where() + " has no " + quoted(kNodeFields[i]));
        table.rows.emplace_back(row, node);
    }
    return Loaded<RoutingTable>{std::move(table), {}};
}

// Compares byte by byte. The casts to unsigned char are needed because std::tolower is undefined
// for negative values other than EOF, which a byte above 0x7F can be where char is signed.
bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// What radioFromDocument hands to both the single radio and the project reader. model is the
// number resolved from the model's name, while modello keeps the name and number as the file gave
// them, so the two numbers can differ.
struct RadioParts {
    ParameterSet configurazione;
    RadioModelRecord modello;
    int model = 0;
};

// The parts every radio needs, whether alone in a file or in a project; `where`
// names the radio in messages ("the file", "radio 'x'").
Loaded<RadioParts> radioFromDocument(const DocMap& map, const std::string& where) {
    RadioParts parts;
    const DocValue* configurazione = map.find(kConfigurazione);
    if (configurazione == nullptr || !configurazione->isMap())
        return Loaded<RadioParts>::failure(where + " has no " + quoted(kConfigurazione) + " map");
    // The parameter reader does not know which radio it is working on, so its error gets the
    // radio's name in front here.
    auto parameters = parameterSetFromDocument(configurazione->map());
    if (!parameters) return Loaded<RadioParts>::failure(where + ": " + parameters.error);
    parts.configurazione = std::move(*parameters.value);

    const DocValue* modello = map.find(kModello);
    if (modello == nullptr || !modello->isMap())
        return Loaded<RadioParts>::failure(where + " has no " + quoted(kModello) + " map");
    const DocValue* name = modello->map().find(kModelName);
    if (name == nullptr || !name->isText())
        return Loaded<RadioParts>::failure(where + " has no model name");
    // An unknown name fails the whole read: without a model there is no telling which rules the
    // parameters must follow.
    const auto model = modelFromListText(name->text());
    if (!model) return Loaded<RadioParts>::failure(where + " names an unknown model " + quoted(name->text()));
    parts.model = *model;
    parts.modello.modelName = name->text();
    // The number stored beside the name is never consulted: the list entry decides.
    const DocValue* number = modello->map().find(kInternalModelNumber);
    // A stored integer is carried along even if it disagrees with the name, so saving again keeps
    // it. If it is missing or of another kind, the resolved model number fills in.
    parts.modello.internalModelNumber = number != nullptr && number->isInt() ? number->integer() : *model;
    return Loaded<RadioParts>{std::move(parts), {}};
}

// A text or null (or missing) entry; false with a reason for any other kind.
bool optionalText(const DocMap& map, std::string_view key, std::optional<std::string>& out, std::string& error) {
    const DocValue* v = map.find(key);
    if (v == nullptr || v->isNull()) {
        out.reset();
        return true;
    }
    if (!v->isText()) {
        error = quoted(key) + " is a " + std::string(v->kindName()) + ", not a text";
        return false;
    }
    out = v->text();
    return true;
}

// Null and missing entries both leave the field without a value. That matches
// radioInformationToDocument, which writes null for an empty field, so such a record survives a
// save and a load.
Loaded<RadioInformationRecord> radioInformationFromDocument(const DocMap& map) {
    RadioInformationRecord info;
    std::string error;
    // The || stops at the first bad entry, so error holds the reason for that one and is not
    // overwritten by the second call.
    if (!optionalText(map, kBootloaderVer, info.bootloaderVer, error) ||
        !optionalText(map, kFirmwareVer, info.firmwareVer, error))
        return Loaded<RadioInformationRecord>::failure(error);
    if (const DocValue* type = map.find(kRadioType); type != nullptr && !type->isNull()) {
        if (type->isInt())
            info.radioType = type->integer();
        else if (type->isBool())
            info.radioType = type->boolean() ? 1 : 0;
        else
            return Loaded<RadioInformationRecord>::failure(quoted(kRadioType) + " is a " +
                                                           std::string(type->kindName()) + ", not an integer");
    }
    return {std::move(info), {}};
}

}  // namespace

// Widens each byte to the character with the same number, the reverse of utf8ToLatin1. Parameter
// texts need it because they may hold bytes above 0x7F, which are not valid UTF-8 on their own.
std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    appendLatin1AsUtf8(out, bytes);
    return out;
}

// Gives one byte per character, or nothing when the text is invalid UTF-8 or goes beyond U+00FF.
// An AES key depends on this: a key of 16 characters with one é takes 17 bytes in UTF-8, and only
// after conversion does it have the 16 bytes that the length check asks for.
std::optional<std::string> utf8ToLatin1(std::string_view text) {
    if (!isValidUtf8(text)) return std::nullopt;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (u < 0x80) {
            out += text[i];
        } else if ((u == 0xC2 || u == 0xC3) && i + 1 < text.size()) {
            // The lead byte gives the top two bits and the next byte the lower six. For é, stored
            // as C3 A9, (C3 & 03) << 6 is C0 and A9 & 3F is 29, which together make E9. The extra
            // step of i skips the second byte.
            out += static_cast<char>(((u & 0x03) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F));
            ++i;
        } else {
            return std::nullopt;  // a character above U+00FF has no single byte
        }
    }
    return out;
}

// The visitor has one overload for each kind a Value can hold, so a new kind will not compile
// until it is handled here and in writeParameterSet. An empty value becomes null and keeps its
// key.
DocMap parameterSetToDocument(const ParameterSet& parameters) {
    DocMap map;
    map.reserve(parameters.size());
    for (const auto& [key, value] : parameters) {
        struct Visitor {
            DocValue operator()(std::monostate) const { return DocValue(); }
            DocValue operator()(bool b) const { return DocValue(b); }
            DocValue operator()(std::int64_t i) const { return DocValue(i); }
            DocValue operator()(double d) const { return DocValue(d); }
            DocValue operator()(const std::string& s) const { return DocValue(latin1ToUtf8(s)); }
            DocValue operator()(const RoutingTable& t) const { return DocValue(routingTableToDocument(t)); }
        };
        map.append(key, std::visit(Visitor{}, value.storage()));
    }
    return map;
}

// Accepts any text as a key, known or not, and keeps the order of the entries. Kinds are carried
// over unchanged: a boolean stays a boolean, and a real such as 3.0 does not become an integer.
Loaded<ParameterSet> parameterSetFromDocument(const DocMap& map) {
    ParameterSet parameters;
    parameters.reserve(map.size());
    for (const auto& [key, value] : map) {
        if (!key.isText())
            return Loaded<ParameterSet>::failure("the parameter key " + keyToString(key) + " is not a text");
        const std::string_view name = key.text();
        switch (value.kind()) {
            case DocValue::Kind::Null: parameters.append(std::string(name), Value()); break;
            case DocValue::Kind::Bool: parameters.append(std::string(name), Value(value.boolean())); break;
            case DocValue::Kind::Int: parameters.append(std::string(name), Value(value.integer())); break;
            case DocValue::Kind::Real: parameters.append(std::string(name), Value(value.real())); break;
            case DocValue::Kind::Text: {
                auto bytes = utf8ToLatin1(value.text());
                if (!bytes)
                    return Loaded<ParameterSet>::failure("the text of " + quoted(name) +
                                                         " holds a character that does not fit in one byte");
                parameters.append(std::string(name), Value(std::move(*bytes)));
                break;
            }
            // A map is read as a routing table whatever its key is called, since that is the one
            // parameter value that is itself a map. The key's name serves only the error messages.
            case DocValue::Kind::Map: {
                auto table = routingTableFromDocument(value.map(), name);
                if (!table) return Loaded<ParameterSet>::failure(table.error);
                parameters.append(std::string(name), Value(std::move(*table.value)));
                break;
            }
        }
    }
    return {std::move(parameters), {}};
}

DocMap radioModelToDocument(const RadioModelRecord& model) {
    DocMap map;
    map.append(std::string(kModelName), DocValue(model.modelName));
    map.append(std::string(kInternalModelNumber), DocValue(model.internalModelNumber));
    return map;
}

// Writes all three keys every time, with null for a field that has no value. encodeSingleRadioFile
// does the same and must stay in step.
DocMap radioInformationToDocument(const RadioInformationRecord& info) {
    DocMap map;
    map.append(std::string(kBootloaderVer), info.bootloaderVer ? DocValue(*info.bootloaderVer) : DocValue());
    map.append(std::string(kFirmwareVer), info.firmwareVer ? DocValue(*info.firmwareVer) : DocValue());
    map.append(std::string(kRadioType), info.radioType ? DocValue(*info.radioType) : DocValue());
    return map;
}

DocMap singleRadioToDocument(const ParameterSet& parameters, const RadioModelRecord& model,
                             const RadioInformationRecord& info) {
    DocMap document;
    document.append(std::string(kConfigurazione), DocValue(parameterSetToDocument(parameters)));
    document.append(std::string(kModello), DocValue(radioModelToDocument(model)));
    document.append(std::string(kInformazioni), DocValue(radioInformationToDocument(info)));
    return document;
}

// Radio names are the keys of the radios map, so they must be unique; a repeated name refuses the
// project rather than losing one radio. Each entry has only a configuration and a model, without
// the additional information that a single radio carries.
Loaded<DocMap> projectToDocument(const ProjectDocument& project) {
    DocMap radios;
    radios.reserve(project.radios.size());
    // Holds views of the names inside project, which stays unchanged for the whole call, so no
    // name is copied.
    std::set<std::string_view> names;
    for (const auto& radio : project.radios) {
        if (!names.insert(radio.name).second)
            return Loaded<DocMap>::failure("two radios of the project are named " + quoted(radio.name));
        DocMap entry;
        entry.append(std::string(kConfigurazione), DocValue(parameterSetToDocument(radio.configurazione)));
        entry.append(std::string(kModello), DocValue(radioModelToDocument(radio.modello)));
        radios.append(radio.name, DocValue(std::move(entry)));
    }
    DocMap document;
    document.append(std::string(kProjectName), DocValue(project.projectName));
    document.append(std::string(kRadios), DocValue(std::move(radios)));
    return {std::move(document), {}};
}

// Only the presence of the key counts, not its value. A document whose project name is null is
// therefore treated as a project and refused by readProject, not tried as a single radio.
bool Project_DictIsProject(const DocMap& document) { return document.contains(kProjectName); }

// The lookup's answer is accepted only if the model's full display text equals the name apart from
// letter case, so a looser match inside the lookup cannot let a partial or altered name through.
std::optional<int> modelFromListText(std::string_view name) {
    const auto model = modelFromDisplayTextNoCase(name);
    if (!model || !equalNoCase(modelDisplayText(*model), name)) return std::nullopt;
    return model;
}

Loaded<SingleRadioDocument> singleRadioFromDocument(const DocMap& document) {
    auto parts = radioFromDocument(document, "the file");
    if (!parts) return Loaded<SingleRadioDocument>::failure(parts.error);
    SingleRadioDocument single;
    single.configurazione = std::move(parts.value->configurazione);
    single.modello = std::move(parts.value->modello);
    single.model = parts.value->model;
    // The additional information may be absent, and the record then keeps its initial state. If
    // the key is there it must hold a map; even null is refused.
    if (const DocValue* info = document.find(kInformazioni)) {
        if (!info->isMap())
            return Loaded<SingleRadioDocument>::failure(quoted(kInformazioni) + " is a " +
                                                        std::string(info->kindName()) + ", not a map");
        auto record = radioInformationFromDocument(info->map());
        if (!record) return Loaded<SingleRadioDocument>::failure(quoted(kInformazioni) + ": " + record.error);
        single.informazioniAggiuntive = std::move(*record.value);
    }
    return {std::move(single), {}};
}

namespace {

// owned: the same document, when the caller gives it up; each radio's maps are
// then freed as soon as the radio is read, so that the document and the project
// are never both whole in memory.
Loaded<ProjectDocument> readProject(const DocMap& document, DocMap* owned) {
    ProjectDocument project;
    const DocValue* name = document.find(kProjectName);
    if (name == nullptr || !name->isText())
        return Loaded<ProjectDocument>::failure("the project name is not a text");
    project.projectName = name->text();
    const DocValue* radios = document.find(kRadios);
    if (radios == nullptr || !radios->isMap())
        return Loaded<ProjectDocument>::failure("the project has no " + quoted(kRadios) + " map");
    project.radios.reserve(radios->map().size());
    // The pointer from find is used without a check because owned is the same document as the one
    // tested just above. Passing a different document would break that.
    DocMap* ownedRadios = owned != nullptr ? &owned->find(kRadios)->map() : nullptr;
    std::size_t position = 0;
    for (const auto& [key, value] : radios->map()) {
        if (!key.isText())
            return Loaded<ProjectDocument>::failure("the radio name " + keyToString(key) + " is not a text");
        const std::string where = "radio " + quoted(key.text());
        if (!value.isMap()) return Loaded<ProjectDocument>::failure(where + " is not a map");
        auto parts = radioFromDocument(value.map(), where);
        if (!parts) return Loaded<ProjectDocument>::failure(parts.error);
        ProjectRadio radio;
        radio.name = key.text();
        radio.configurazione = std::move(parts.value->configurazione);
        radio.modello = std::move(parts.value->modello);
        radio.model = parts.value->model;
        project.radios.push_back(std::move(radio));
        // Frees the radio just read by putting null in its place. The entry and its key stay, so
        // the map keeps its size and the loop over the same map goes on. value must not be used
        // after this line, and position must advance once per radio to match the loop. If a later
        // radio fails, the earlier ones are already emptied.
        if (ownedRadios != nullptr) ownedRadios->valueAt(position) = DocValue();
        ++position;
    }
    return {std::move(project), {}};
}

// Chooses the reader by the project key. owned matters only for a project; a single radio is read
// through the const document and leaves it as it was.
Loaded<ConfigurationDocument> readConfiguration(const DocMap& document, DocMap* owned) {
    if (Project_DictIsProject(document)) {
        auto project = readProject(document, owned);
        if (!project) return Loaded<ConfigurationDocument>::failure(project.error);
        return {ConfigurationDocument(std::move(*project.value)), {}};
    }
    auto single = singleRadioFromDocument(document);
    if (!single) return Loaded<ConfigurationDocument>::failure(single.error);
    return {ConfigurationDocument(std::move(*single.value)), {}};
}

}  // namespace

Loaded<ProjectDocument> projectFromDocument(const DocMap& document) { return readProject(document, nullptr); }

Loaded<ConfigurationDocument> configurationFromDocument(const DocMap& document) {
    return readConfiguration(document, nullptr);
}

// Passes the document twice, once to read and once to empty, so after a project is read the
// caller's document has nulls where its radios were. The const overload above leaves its document
// whole.
Loaded<ConfigurationDocument> configurationFromDocument(DocMap&& document) {
    return readConfiguration(document, &document);
}

// The files are written straight from the parameter sets and records, with
// the bytes that encodePickle gives for the documents built above.
namespace {

// Row numbers 0, 1, 2... in order: each row is its own entry. A table holding a
// row number twice is written as its document, where the last row of that
// number takes the place of the first.
void writeRoutingTable(PickleEncoder& out, const RoutingTable& table) {
    // All rows are checked before anything is written, because the choice between the two routes
    // cannot be changed once the map has begun. For row numbers 0, 1, 1 the third row fails the
    // test and the document route writes two rows. Numbering from 1 also takes that route, with no
    // row lost.
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        if (table.rows[i].first != static_cast<std::int64_t>(i)) {
            out.map(routingTableToDocument(table));
            return;
        }
    }
    // The count given to beginMap must equal the entries that follow. table.size() is right here
    // because the loop above has proved the row numbers distinct.
    out.beginMap(table.size());
    for (const auto& [row, node] : table.rows) {
        out.key(row);
        out.beginMap(kNodeFields.size());
        for (std::size_t i = 0; i < kNodeFields.size(); ++i) {
            out.key(kNodeFields[i]);
            out.integer(*nodeField(node, i));
        }
        out.endMap();
    }
    out.endMap();
}

// The streaming twin of parameterSetToDocument: same order, same kinds. Texts go through
// latin1Text, not text, because their bytes are single characters and not UTF-8.
void writeParameterSet(PickleEncoder& out, const ParameterSet& parameters) {
    out.beginMap(parameters.size());
    for (const auto& [key, value] : parameters) {
        out.key(key);
        struct Visitor {
            PickleEncoder& out;
            void operator()(std::monostate) const { out.null(); }
            void operator()(bool b) const { out.boolean(b); }
            void operator()(std::int64_t i) const { out.integer(i); }
            void operator()(double d) const { out.real(d); }
            void operator()(const std::string& s) const { out.latin1Text(s); }
            void operator()(const RoutingTable& t) const { writeRoutingTable(out, t); }
        };
        std::visit(Visitor{out}, value.storage());
    }
    out.endMap();
}

// Must write the same two keys in the same order as radioModelToDocument. The model name goes
// through text, as it is not converted from Latin-1 on either route.
void writeRadioModel(PickleEncoder& out, const RadioModelRecord& model) {
    out.beginMap(2);
    out.key(kModelName);
    out.text(model.modelName);
    out.key(kInternalModelNumber);
    out.integer(model.internalModelNumber);
    out.endMap();
}

}  // namespace

// Keys and nesting mirror singleRadioToDocument, with radioInformationToDocument's three entries
// written in place. When adding a key, change both routes and raise the count of the beginMap it
// belongs to.
PickleWriteResult encodeSingleRadioFile(const ParameterSet& parameters, const RadioModelRecord& model,
                                        const RadioInformationRecord& info) {
    PickleEncoder out;
    out.beginMap(3);
    out.key(kConfigurazione);
    writeParameterSet(out, parameters);
    out.key(kModello);
    writeRadioModel(out, model);
    out.key(kInformazioni);
    out.beginMap(3);
    out.key(kBootloaderVer);
    info.bootloaderVer ? out.text(*info.bootloaderVer) : out.null();
    out.key(kFirmwareVer);
    info.firmwareVer ? out.text(*info.firmwareVer) : out.null();
    out.key(kRadioType);
    info.radioType ? out.integer(*info.radioType) : out.null();
    out.endMap();
    out.endMap();
    return out.finish();
}

// Lists the radios in project order and leaves the check for repeated names to the overload below.
PickleWriteResult encodeProjectFile(const ProjectDocument& project) {
    std::vector<ProjectRadioRef> radios;
    radios.reserve(project.radios.size());
    for (const auto& radio : project.radios) radios.push_back({radio.name, radio.configurazione, radio.modello});
    return encodeProjectFile(project.projectName, radios);
}

// Refuses repeated names before encoding starts, with the same message as projectToDocument. The
// radios are written in the order given; only the separate list of names is sorted.
PickleWriteResult encodeProjectFile(std::string_view projectName, std::span<const ProjectRadioRef> radios) {
    std::vector<std::string_view> names;
    names.reserve(radios.size());
    for (const auto& radio : radios) names.emplace_back(radio.name);
    // Sorting puts equal names side by side, which is what adjacent_find needs to see a repeat.
    std::sort(names.begin(), names.end());
    if (const auto twice = std::adjacent_find(names.begin(), names.end()); twice != names.end())
        return PickleWriteResult::failure("two radios of the project are named " + quoted(*twice));

    PickleEncoder out;
    out.beginMap(2);
    out.key(kProjectName);
    out.text(projectName);
    out.key(kRadios);
    out.beginMap(radios.size());
    for (const auto& radio : radios) {
        out.key(radio.name);
        out.beginMap(2);
        out.key(kConfigurazione);
        writeParameterSet(out, radio.configurazione);
        out.key(kModello);
        writeRadioModel(out, radio.modello);
        out.endMap();
    }
    out.endMap();
    out.endMap();
    return out.finish();
}

// The decoded document is not needed afterwards, so moving it picks the overload that frees each
// radio of a project once it is read.
Loaded<ConfigurationDocument> decodeConfigurationFile(std::span<const std::uint8_t> bytes) {
    auto read = decodePickle(bytes);
    if (!read) return Loaded<ConfigurationDocument>::failure(read.error);
    return configurationFromDocument(std::move(*read.value));
}

// Views the same memory as unsigned bytes without copying it, so the caller's bytes must stay
// valid until the call returns.
Loaded<ConfigurationDocument> decodeConfigurationFile(std::string_view bytes) {
    return decodeConfigurationFile(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace ondaris
