// Helper for the Python oracles: writes our .cfg files with a description of
// each document, reads files written by Python, and reports how a HEX file is
// checked and what the programmer would send from it.
//
//   oracle_tool write DIR        DIR/<case>.cfg and DIR/<case>.json for every case
//   oracle_tool read FILE        the document of FILE as a description, or ERROR: reason
//   oracle_tool read-config FILE the configuration of FILE (parameter texts as bytes)
//   oracle_tool hex FILE         the firmware check and the records as the programmer reads them
//
// Description of a value: null, true, false, {"i": "decimal"}, {"r": "16 hex digits
// of the IEEE bits"}, {"s": "text"}, {"m": [[key, value], ...]}; a key is {"i": ...} or {"s": ...}.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "comunication/intel_hex.h"
#include "base/atomic_file.h"
#include "base/bounded_file.h"
#include "files/config_document.h"
#include "files/config_format.h"
#include "files/pickle.h"
#include "listaModelli/listaModelli.h"

using namespace ondaris;

namespace {

/// The oracles write files of a few MiB at most.
constexpr std::uintmax_t kLargestOracleFile = std::uintmax_t{256} << 20;

std::string jsonString(std::string_view s) {
    std::string out = "\"";
    for (const char c : s) {
        // Where char is signed, a byte such as 0xC3 is negative and would pass the test for
        // control characters below; the cast prevents that.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string hexString(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    // The loop variable is unsigned so that the shift gives an index from 0 to 15 for bytes of
    // 0x80 and above too: 0xE9 gives "e9".
    for (const unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The integer is written as quoted decimal text, so a JSON reader that holds numbers as doubles
// cannot round a 64-bit value. The "s" and "i" tags keep the text key "1" apart from the integer
// key 1.
std::string describeKey(const DocKey& key) {
    if (key.isText()) return "{\"s\": " + jsonString(key.text()) + "}";
    return "{\"i\": \"" + std::to_string(key.integer()) + "\"}";
}

// Appends to one shared string while it recurses through nested maps, instead of joining temporary
// strings at each level.
void describe(std::string& out, const DocValue& v) {
    switch (v.kind()) {
        case DocValue::Kind::Null: out += "null"; break;
        case DocValue::Kind::Bool: out += v.boolean() ? "true" : "false"; break;
        case DocValue::Kind::Int: out += "{\"i\": \"" + std::to_string(v.integer()) + "\"}"; break;
        // The bit pattern is compared, not a decimal form, so -0.0, infinities and NaN payloads
        // stay exact. For example -2.5 gives c004000000000000.
        case DocValue::Kind::Real: {
            char buf[24];
            std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(v.real())));
            out += "{\"r\": \"" + std::string(buf) + "\"}";
            break;
        }
        case DocValue::Kind::Text: out += "{\"s\": " + jsonString(v.text()) + "}"; break;
        // A map becomes a list of pairs and not a JSON object: this keeps the order of the entries
        // and allows integer keys.
        case DocValue::Kind::Map: {
            out += "{\"m\": [";
            bool first = true;
            for (const auto& [key, value] : v.map()) {
                if (!first) out += ", ";
                first = false;
                out += "[" + describeKey(key) + ", ";
                describe(out, value);
                out += "]";
            }
            out += "]}";
        }
    }
}

std::string describe(const DocMap& m) {
    std::string out;
    describe(out, DocValue(m));
    return out;
}

// ------------------------------------------------------------ the cases

// Deterministic everywhere: our own arithmetic over mt19937_64, no library distributions.
struct Rng {
    std::mt19937_64 g;
    explicit Rng(std::uint64_t seed) : g(seed) {}
    // Gives 0 to n - 1, so n must not be zero. The slight bias of the remainder does not matter
    // here; the same sequence on every platform does.
    std::uint64_t below(std::uint64_t n) { return g() % n; }
    bool chance(int percent) { return below(100) < static_cast<std::uint64_t>(percent); }
};

const char* const kPieces[] = {"a", "b", "z", "\xC3\xA8", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x93\xA1", " ", "0", "\x01"};

// The limits are in bytes but whole pieces are added, so the text can pass the target by up to
// three bytes. A text of one character then gets "xy": target 1 with the euro sign gives three
// bytes, then five.
std::string randomText(Rng& rng, std::size_t minBytes, std::size_t maxBytes) {
    const std::size_t target = minBytes + rng.below(maxBytes - minBytes + 1);
    std::string s;
    while (s.size() < target) s += kPieces[rng.below(std::size(kPieces))];
    std::size_t characters = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx, so counting the bytes that do not match
    // counts characters.
    for (const char c : s) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (characters < 2) s += "xy";
    return s;
}

// The bit width is drawn first, from 1 to 64, so short and long encodings come up equally often. A
// plain 64-bit draw would almost never give a small number.
std::int64_t randomInt(Rng& rng) {
    const int bits = static_cast<int>(rng.below(64)) + 1;
    std::uint64_t v = rng.g();
    // A width of 64 is left out because shifting by the full width is undefined. A width of 3
    // gives the mask 7, hence values 0 to 7.
    if (bits < 64) v &= (std::uint64_t{1} << bits) - 1;
    auto i = static_cast<std::int64_t>(v);
    // Below 64 bits the value is at most 2^63 - 1, so the negation cannot overflow. At 64 bits the
    // cast alone already yields negative values, among them the minimum, which cannot be negated.
    if (bits < 64 && rng.chance(40)) i = -i;
    return i;
}

// Value texts are never shorter than two characters: CPython keeps one object for
// the empty text and for each one-character text up to U+00FF, so its pickler
// would write a repeated short value as a memo reference (see the "singletons" case).
DocMap randomMap(Rng& rng, int depth, std::size_t maxEntries, bool bigTexts) {
    static const std::vector<std::string> keyPool = {"idNodo", "systemId", "AES_KEY", "configurazione", "k", "\xC3\xA8", "x1", "x2",
                                                     "x3", "x4", "chiave lunga con spazi", "modelName"};
    DocMap m;
    // This is the number of draws. The pool has twelve names, so a larger map draws some keys more
    // than once. Zero draws give an empty map.
    const std::size_t n = rng.below(maxEntries + 1);
    for (std::size_t i = 0; i < n; ++i) {
        DocKey key;
        // About 30% of the keys are integers, 56% come from the pool (80% of the remaining 70%)
        // and 14% are random texts. Repeated pool names exercise references to earlier texts.
        if (rng.chance(30))
            key = randomInt(rng);
        else if (rng.chance(80))
            key = keyPool[rng.below(keyPool.size())];
        else
            key = randomText(rng, 1, 20);
        DocValue v;
        // The eighth choice, a nested map, is offered only below depth 6. This ends the recursion:
        // starting from depth 1, maps nest at most six levels.
        switch (rng.below(depth < 6 ? 8 : 7)) {
            case 0: v = DocValue(); break;
            case 1: v = DocValue(rng.chance(50)); break;
            case 2:
            case 3: v = DocValue(randomInt(rng)); break;
            // Any 64-bit pattern is accepted as a double, so NaNs and subnormals occur too.
            case 4: v = DocValue(std::bit_cast<double>(rng.g())); break;
            case 5:
                // The long texts have sizes around 65536 bytes, the size at which CPython's
                // pickler closes a frame.
                v = DocValue(bigTexts && rng.chance(3) ? randomText(rng, 65530, 65540) : randomText(rng, 2, 300));
                break;
            case 6: v = DocValue(randomText(rng, 2, 12)); break;
            // The entry limit shrinks with depth to keep the document bounded: 300, 101, 34, 12,
            // 5, 2.
            default: v = DocValue(randomMap(rng, depth + 1, maxEntries / 3 + 1, bigTexts)); break;
        }
        m.set(std::move(key), std::move(v));
    }
    return m;
}

// The fields use different multipliers so that swapped columns show up, and the remainder keeps
// each one within a byte. Row 40 has idNodo 40, systemId 24, idTarget 8 and digipeaters 40 to 47.
// The row key itself is not reduced: row 1000 keeps key 1000 with idNodo 232.
RoutingTable routingTable(int rows) {
    RoutingTable t;
    for (int i = 0; i < rows; ++i) {
        NodeRecord n;
        n.idNodo = i % 256;
        n.systemId = (i * 7) % 256;
        n.idTarget = (i * 13) % 256;
        for (int k = 0; k < 8; ++k) n.digipeater[static_cast<std::size_t>(k)] = (i + k) % 256;
        t.rows.emplace_back(i, n);
    }
    return t;
}

// Starts from the model's defaults, so the set has its usual parameters, and then replaces three
// of them with values that differ from case to case.
ParameterSet radioParameters(int model, int rows, std::string aesKey) {
    ParameterSet p = defaultParameters(model);
    p.set("deviceMode", 2);
    p.set("AES_KEY", std::move(aesKey));
    p.set("modBus_routingTable", routingTable(rows));
    return p;
}

// Builds exactly 16 bytes: 4 of prefix, 4 digits, 5 special bytes and 3 letters of padding. The
// digits stay four as long as i is between 0 and 8999.
std::string aesKeyFor(int i) {
    std::string key = "KEY-";
    key += std::to_string(1000 + i);
    // The explicit length is needed because the first byte is NUL and would end the literal. The
    // bytes from 0x80 up are not valid UTF-8, so these keys test texts that are really raw bytes.
    key += std::string("\x00\x7F\x80\xE9\xFF", 5);
    while (key.size() < 16) key += static_cast<char>('a' + i % 26);
    return key;
}

struct Case {
    std::string name;
    DocMap document;
    bool pythonSingletons = false;  ///< Python's bytes differ by memo references to short value texts
};

std::vector<Case> allCases() {
    std::vector<Case> cases;
    // The name also becomes the file name in writeCases, so it must be unique: a second case with
    // the same name would overwrite the first one's files.
    auto add = [&](std::string name, DocMap doc, bool singletons = false) {
        cases.push_back({std::move(name), std::move(doc), singletons});
    };

    {
        // The values lie on both sides of the points where an integer needs another byte: 255 and
        // 256, 65535 and 65536, then the signed limits, such as 2^39 - 1 and 2^39 for five bytes.
        const std::int64_t values[] = {0, 1, 127, 128, 255, 256, 65535, 65536, 16777215, 16777216, 2147483647,
                                       2147483648LL, 4294967295LL, 4294967296LL, 549755813887LL, 549755813888LL,
                                       140737488355327LL, 140737488355328LL, 36028797018963967LL, 36028797018963968LL,
                                       std::numeric_limits<std::int64_t>::max()};
        DocMap ints;
        int n = 0;
        for (const std::int64_t v : values) {
            ints.append("p" + std::to_string(n++), DocValue(v));
            // Zero has no negative, so -1 takes its place. The counter is shared with the line
            // above, which makes the keys p0, n1, p2, n3 and so on.
            ints.append("n" + std::to_string(n++), DocValue(v == 0 ? std::int64_t{-1} : -v));
            ints.append(DocKey(v), DocValue(n));
            // Using -v - 1 reaches the negative side of each signed limit, 127 giving -128, and
            // turns the largest value into the smallest without overflow.
            ints.append(DocKey(-v - 1), DocValue(-n));
        }
        ints.append("min", DocValue(std::numeric_limits<std::int64_t>::min()));
        ints.append("min+1", DocValue(std::numeric_limits<std::int64_t>::min() + 1));
        add("integers", std::move(ints));
    }
    {
        // 200 characters here are 400 bytes. A writer that took the length in characters would
        // wrongly choose the one-byte length form.
        std::string accented200, accented127a, accented128;
        for (int i = 0; i < 200; ++i) accented200 += "\xC3\xA8";
        for (int i = 0; i < 127; ++i) accented127a += "\xC3\xA9";
        accented127a += "a";
        // The first 254 bytes are 127 whole two-byte characters; one more makes 256 bytes.
        // Together with the 255 bytes of accented127a this tests both sides of the one-byte length
        // limit.
        accented128 = accented127a.substr(0, 254) + "\xC3\xA9";
        add("texts", DocMap{{"x255", DocValue(std::string(255, 'x'))},
                            {"x256", DocValue(std::string(256, 'x'))},
                            {"accented200", DocValue(accented200)},
                            {"bytes255", DocValue(accented127a)},
                            {"bytes256", DocValue(accented128)},
                            {"cl\xC3\xA9", DocValue("\xE2\x82\xAC" "uro \xF0\x9F\x93\xA1")},
                            {"nul", DocValue(std::string("a\0b", 3))},
                            {"x65535", DocValue(std::string(65535, 'y'))},
                            {"x65536", DocValue(std::string(65536, 'z'))},
                            {"after", DocValue("still framed")}});
        // A full frame, then a key too long for any frame: the frame is closed
        // and the key written outside one, with no empty frame between them.
        add("long_key", DocMap{{"x65535", DocValue(std::string(65535, 'y'))},
                               {DocKey(std::string(65536, 'k')), DocValue(1)},
                               {DocKey(std::string(65536, 'k') + "2"), DocValue("after")}});
    }
    {
        // Covers both zeros, the smallest subnormal, the largest finite value and the infinities.
        const double values[] = {0.0, -0.0, 869.4125, 869.5, 1e-300, 5e-324, 1.7976931348623157e308,
                                 std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), -2.5};
        DocMap reals;
        int n = 0;
        for (const double v : values) reals.append("r" + std::to_string(n++), DocValue(v));
        add("reals", std::move(reals));
    }
    {
        // Pickle has separate opcodes for setting one item and for setting several, so maps of
        // zero, one and two entries take different paths.
        DocMap maps{{"empty", DocValue(DocMap{})}, {"one", DocValue(DocMap{{"k", 1}})}, {"two", DocValue(DocMap{{"k", 1}, {"j", 2}})}};
        add("small_maps", std::move(maps));
        add("empty", DocMap{});
        add("one_entry", DocMap{{"solo", DocValue("value")}});
        // CPython's pickler writes dictionary items in batches of 1000; these sizes lie at and
        // around the ends of the first and second batch.
        for (int n : {999, 1000, 1001, 2000, 2001}) {
            DocMap big;
            for (int i = 0; i < n; ++i) big.append(DocKey(std::int64_t{i}), DocValue(i % 3 == 0 ? DocValue(i) : DocValue(DocValue())));
            add("map_" + std::to_string(n), std::move(big));
        }
    }
    {
        DocMap inner;
        // Built from the inside out: 99 wrappings of an empty map give 100 nested maps. The
        // outermost key is "d1".
        for (int depth = 99; depth >= 1; --depth) inner = DocMap{{"d" + std::to_string(depth % 3), DocValue(std::move(inner))}};
        add("deep_100", std::move(inner));
    }
    {
        DocMap memo;
        // 300 keys and 300 values exceed the 256 memo entries that a one-byte reference can
        // address. With slot 0 for the map and one slot for each text in order, key i is at 1 +
        // 2i: key126 at 253, key133 at 267.
        for (int i = 0; i < 300; ++i) memo.append("key" + std::to_string(i), DocValue("value" + std::to_string(i)));
        DocMap again;
        // Repeats every seventh key, so the second map refers back to texts on both sides of that
        // limit.
        for (int i = 0; i < 300; i += 7) again.append("key" + std::to_string(i), DocValue(i));
        memo.append("again", DocValue(std::move(again)));
        add("memo_long_binget", std::move(memo));
    }
    {
        const RadioInformationRecord info{"1.0.3", "2.1.5", 1};
        add("single_radio", singleRadioToDocument(radioParameters(K88_A, 3, aesKeyFor(0)), {modelDisplayText(K88_A), K88_A}, info));
        add("single_radio_old_firmware",
            singleRadioToDocument(defaultParameters(K85_T), {modelDisplayText(K85_T), K85_T}, RadioInformationRecord{}));
        // No rows, one row, and the 1000 edge of the map cases again, this time inside a routing
        // table.
        for (int rows : {0, 1, 1000, 1001}) {
            add("routing_" + std::to_string(rows),
                singleRadioToDocument(radioParameters(K85_A, rows, aesKeyFor(rows)), {modelDisplayText(K85_A), K85_A},
                                      RadioInformationRecord{"1.0.0", "1.0.0", 0}));
        }
    }
    auto project = [](int radios, int rows) {
        ProjectDocument p;
        p.projectName = "Impianto idrico \xC3\xA8 sud";
        for (int i = 0; i < radios; ++i) {
            // The models are taken in turn and start again at the end of the list, so the number
            // of radios may exceed the number of models.
            const int model = listaModelli[static_cast<std::size_t>(i) % listaModelli.size()].second;
            ProjectRadio r;
            r.name = "radio " + std::to_string(i + 1) + " -" + modelDisplayText(model);
            // Each radio has one row more than the one before, and its own key, so mixed-up radios
            // are noticed. In project_big the tables have 250 to 279 rows.
            r.configurazione = radioParameters(model, rows + i, aesKeyFor(i));
            r.modello = {modelDisplayText(model), model};
            p.radios.push_back(std::move(r));
        }
        return *projectToDocument(p).value;
    };
    add("project_5", project(5, 2));
    add("project_big", project(30, 250));  // several frames
    add("project_empty", project(0, 0));
    add("project_one", project(1, 1));
    {
        // Default parameter sets hold an empty AES_KEY: repeated across radios,
        // Python's pickler refers back to its single empty text object.
        ProjectDocument p;
        p.projectName = "defaults";
        for (int i = 0; i < 3; ++i) {
            const int model = listaModelli[static_cast<std::size_t>(i)].second;
            p.radios.push_back({"r" + std::to_string(i), defaultParameters(model), {modelDisplayText(model), model}, model});
        }
        add("singletons", *projectToDocument(p).value, true);
    }
    // Each case has its own generator, so changing one does not alter the others. Every fifth seed
    // allows 300 entries and every fourth allows long texts; seeds 20 and 40 combine both.
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        Rng rng(seed);
        add("random_" + std::to_string(seed), randomMap(rng, 1, seed % 5 == 0 ? 300 : 40, seed % 4 == 0));
    }
    return cases;
}

// The pickle and its description come from the same DocMap, so any difference Python finds lies in
// the encoding. The first failure ends the run with 1 and leaves the files already written in
// place.
int writeCases(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    for (const auto& c : allCases()) {
        const auto bytes = encodePickle(c.document);
        if (!bytes) {
            std::cerr << c.name << ": " << bytes.error << "\n";
            return 1;
        }
        const std::string json = "{\"name\": " + jsonString(c.name) + ", \"pythonSingletons\": " +
                                 (c.pythonSingletons ? "true" : "false") + ", \"document\": " + describe(c.document) + "}\n";
        // Binary mode prevents newline translation, which would corrupt the pickle on some
        // platforms.
        std::ofstream cfg(dir / (c.name + ".cfg"), std::ios::binary);
        cfg << *bytes;
        std::ofstream description(dir / (c.name + ".json"), std::ios::binary);
        description << json;
        // Output is buffered, so a full disk may show only when the data is flushed; checking
        // without the flush could miss it.
        if (!cfg.flush() || !description.flush()) {
            std::cerr << "cannot write " << c.name << "\n";
            return 1;
        }
    }
    return 0;
}

// The exit code tells the two failures apart: 2 if the file cannot be read, 1 if its content is
// refused. The ERROR line goes to standard output, where the caller also expects the description.
int readDocument(const std::filesystem::path& file) {
    const auto read = readFileBounded(file, kLargestOracleFile);
    if (!read) {
        std::cout << "ERROR: " << read.error << "\n";
        return 2;
    }
    const std::string& bytes = *read;
    const auto r = decodePickle(bytes);
    if (!r) {
        std::cout << "ERROR: " << r.error << "\n";
        return 1;
    }
    std::cout << describe(*r.value) << "\n";
    return 0;
}

// Texts are given in hex because a parameter may hold arbitrary bytes, such as the AES keys above,
// which JSON text cannot carry. A routing table is reduced to its row count, and any other value
// only to the fact that it is present.
std::string describeParameters(const ParameterSet& p) {
    std::string out = "[";
    bool first = true;
    for (const auto& [key, value] : p) {
        if (!first) out += ", ";
        first = false;
        out += "[" + jsonString(key) + ", ";
        if (value.isText())
            out += "{\"bytes\": \"" + hexString(value.text()) + "\"}";
        else if (value.isRoutingTable())
            out += "{\"rows\": " + std::to_string(value.routingTable().size()) + "}";
        else
            out += "{\"other\": true}";
        out += "]";
    }
    return out + "]";
}

// Unlike readDocument, this goes through the decoder for whole configurations, so a well-formed
// pickle that is not a configuration can still end in an error. The exit codes are the same.
int readConfiguration(const std::filesystem::path& file) {
    const auto read = readFileBounded(file, kLargestOracleFile);
    if (!read) {
        std::cout << "ERROR: " << read.error << "\n";
        return 2;
    }
    const std::string& bytes = *read;
    const auto r = decodeConfigurationFile(bytes);
    if (!r) {
        std::cout << "ERROR: " << r.error << "\n";
        return 1;
    }
    if (const auto* single = std::get_if<SingleRadioDocument>(&*r.value)) {
        std::cout << "{\"kind\": \"single\", \"model\": " << single->model
                  << ", \"parameters\": " << describeParameters(single->configurazione) << "}\n";
    } else {
        // Reached only when the document is not a single radio. std::get throws if the variant
        // holds anything but a project, so a new kind of document needs its own branch before this
        // one.
        const auto& project = std::get<ProjectDocument>(*r.value);
        std::cout << "{\"kind\": \"project\", \"name\": " << jsonString(project.projectName) << ", \"radios\": [";
        for (std::size_t i = 0; i < project.radios.size(); ++i)
            std::cout << (i ? ", " : "") << "{\"name\": " << jsonString(project.radios[i].name)
                      << ", \"model\": " << project.radios[i].model
                      << ", \"parameters\": " << describeParameters(project.radios[i].configurazione) << "}";
        std::cout << "]}\n";
    }
    return 0;
}

// The records as the programmer reads them: data records go to the flash at their
// 16-bit address, except the one after a non-zero extended address.
int checkHex(const std::filesystem::path& file) {
    const auto read = readFileBounded(file, kLargestOracleFile);
    if (!read) {
        std::cout << "ERROR: " << read.error << "\n";
        return 2;
    }
    const std::string& text = *read;
    const auto check = checkFirmwareFile(text);
    std::string flash, config;
    std::uint32_t pending = 0;
    bool parsedAll = true;
    for (const auto& line : splitHexLines(text)) {
        const auto rec = parseHexLine(line);
        if (!rec) {
            // Parsing stops at the first bad line, but the records before it are still printed,
            // with parsedAll false.
            parsedAll = false;
            break;
        }
        const std::string data = hexString(std::string_view(reinterpret_cast<const char*>(rec->data.data()), rec->data.size()));
        if (rec->type == 4) {
            std::uint32_t v = 0;
            // The first data byte is the lowest, at most four bytes count, and the result is moved
            // up by eight bits. Data 00 01 gives 256 and then 65536.
            for (std::size_t i = 0; i < rec->data.size() && i < 4; ++i) v |= static_cast<std::uint32_t>(rec->data[i]) << (8 * i);
            pending = v << 8;
        } else if (rec->type == 0) {
            // With 65536 pending, a record at address 16 is listed under config as 65552. The
            // reset below sends the next data record to flash at its own address. Record types
            // other than 0 and 4 are passed over and leave the pending address as it is.
            std::string& list = pending ? config : flash;
            if (!list.empty()) list += ", ";
            list += "[" + std::to_string(pending + rec->address) + ", \"" + data + "\"]";
            pending = 0;
        }
    }
    std::cout << "{\"ok\": " << (check.ok ? "true" : "false") << ", \"badLine\": " << check.badLine
              << ", \"reason\": " << jsonString(check.reason) << ", \"parsedAll\": " << (parsedAll ? "true" : "false")
              << ", \"flash\": [" << flash << "], \"config\": [" << config << "]}\n";
    return 0;
}

/// A configuration file in the form OUT's name gives (the text form for .toml).
int convertFile(const std::filesystem::path& in, const std::filesystem::path& out) {
    const auto read = readFileBounded(in, kLargestOracleFile);
    if (!read) {
        std::cout << "ERROR: " << read.error << "\n";
        return 2;
    }
    const auto document = configfile::documentFromBytes(in, *read);
    auto bytes = document ? configfile::bytesForPath(out, *document) : Result<std::string>::failure(document.error);
    if (!bytes) {
        std::cout << "ERROR: " << bytes.error << "\n";
        return 1;
    }
    std::ofstream(out, std::ios::binary) << *bytes;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "convert") return convertFile(argv[2], argv[3]);
    if (argc == 3) {
        const std::string command = argv[1];
        if (command == "write") return writeCases(argv[2]);
        if (command == "read") return readDocument(argv[2]);
        if (command == "read-config") return readConfiguration(argv[2]);
        if (command == "hex") return checkHex(argv[2]);
    }
    std::cerr << "usage: oracle_tool write DIR | read FILE | read-config FILE | hex FILE | convert IN OUT\n";
    return 64;
}
