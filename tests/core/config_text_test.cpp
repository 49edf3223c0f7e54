// The text form of configurations: every kind of document through
// .cfg -> text -> .cfg to the byte and text -> .cfg -> text to the character,
// and hostile texts refused with the line, column and key of the fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/config_document.h"
#include "files/config_text.h"
#include "files/pickle.h"
#include "listaModelli/listaModelli.h"

using namespace ondaris;

namespace {

RoutingTable routingRows(int rows) {
    RoutingTable t;
    for (int i = 0; i < rows; ++i) {
        NodeRecord n;
        n.idNodo = (i * 7) % 256;
        n.systemId = 1 + i % 3;
        n.idTarget = 255 - i;
        for (int k = 0; k < 8; ++k) n.digipeater[static_cast<std::size_t>(k)] = (k * i) % 256;
        t.rows.emplace_back(i, n);
    }
    return t;
}

ParameterSet radio(int model, int mode, std::optional<RoutingTable> table = std::nullopt) {
    ParameterSet p = defaultParameters(model);
    p.set("deviceMode", mode);
    if (table) p.set("modBus_routingTable", *table);
    return p;
}

RadioModelRecord modelRecord(int model) { return {modelDisplayText(model), model}; }

struct Case {
    const char* name;
    std::string cfg;  // the .cfg bytes as our programs write them
};

std::vector<Case> cases() {
    std::vector<Case> all;
    const auto single = [&](const char* name, const ParameterSet& p, int model, const RadioInformationRecord& info) {
        auto bytes = encodeSingleRadioFile(p, modelRecord(model), info);
        EXPECT_TRUE(bytes) << name << ": " << bytes.error;
        all.push_back({name, *bytes});
    };
    const RadioInformationRecord newFirmware{"1.0.3", "2.1.5", 0};
    const RadioInformationRecord newUhf{"1.0.4", "3.0.0", 1};
    const RadioInformationRecord oldFirmware{};

    single("k85a_radiomodem_new_firmware", radio(K85_A, 3), K85_A, newFirmware);
    single("k85t_mirror_old_firmware", radio(K85_T, 0), K85_T, oldFirmware);
    single("k85a_lowenergy", radio(K85_A, 1), K85_A, newFirmware);
    single("k88a_modbus_empty_table", radio(K88_A, 2, RoutingTable{}), K88_A, newUhf);
    single("k88b_modbus_255_rows", radio(K88_B, 2, routingRows(255)), K88_B, newUhf);
    {
        ParameterSet p = radio(K88_T, 3);
        // Reals that have no short binary form, a key of any bytes, a counter of 32 bits.
        p.set("freq_A_rx", 869.4125);
        p.set("freq_A_tx", 0.1);
        p.set("freq_B_rx", 869.0);
        p.set("AES", true);
        p.set("AES_KEY", std::string("\x00\x01\x7F\x80\x9F\xE9\xFF\"\\\t\nABCDE", 16));
        p.set("counter", std::int64_t{4294967295LL});
        p.set("use485", 1);  // an integer flag stays an integer
        p.set("K3Mode", false);
        single("k88t_texts_and_reals", p, K88_T, oldFirmware);
    }
    {
        // What `read -o` saves: the device-side set, with its null routing table.
        ParameterSet p = initialDeviceParameters();
        single("device_side_set", p, K85_A, RadioInformationRecord{std::nullopt, std::string("2.0"), std::nullopt});
    }
    {
        ProjectDocument project{"Plant \"North\"", {}};
        project.radios.push_back({"radio 1 -K85-A [ RM - 169 MHz ]", radio(K85_A, 3), modelRecord(K85_A), K85_A});
        project.radios.push_back({"Pump 3", radio(K88_A, 2, routingRows(4)), modelRecord(K88_A), K88_A});
        project.radios.push_back({"pompa è\x01", radio(K85_T, 0), modelRecord(K85_T), K85_T});
        auto bytes = encodeProjectFile(project);
        EXPECT_TRUE(bytes) << bytes.error;
        all.push_back({"project_of_three", *bytes});
        auto empty = encodeProjectFile(ProjectDocument{"Empty", {}});
        all.push_back({"project_without_radios", *empty});
    }
    return all;
}

DocMap decoded(const std::string& bytes) {
    auto doc = decodePickle(bytes);
    EXPECT_TRUE(doc) << doc.error;
    return doc ? std::move(*doc.value) : DocMap{};
}

std::string problemsOf(const configtext::TextReadResult& read) {
    return configtext::describeTextProblems("t.toml", read.problems);
}

}  // namespace

TEST(ConfigText, EveryDocumentRoundTripsToTheByteAndTheCharacter) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        auto text = configtext::documentToText(decoded(c.cfg));
        ASSERT_TRUE(text) << text.error;
        const auto read = configtext::documentFromText(*text);
        ASSERT_TRUE(read.document) << problemsOf(read) << "\n" << *text;
        const auto cfg = encodePickle(*read.document);
        ASSERT_TRUE(cfg);
        EXPECT_EQ(*cfg, c.cfg) << *text;
        // And from the text: text -> .cfg -> text gives the same characters.
        auto again = configtext::documentToText(decoded(*cfg));
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, *text);
    }
}

TEST(ConfigText, TextShowsTheSchemaBesideEachValue) {
    ParameterSet p = radio(K85_A, 2, routingRows(2));
    const auto bytes = encodeSingleRadioFile(p, modelRecord(K85_A), {});
    const auto text = configtext::documentToText(decoded(*bytes));
    ASSERT_TRUE(text) << text.error;
    for (const char* line : {
             "format = \"ondaris-configuration\"\nversion = 1\n",
             "\ndeviceMode = 2  # Operative Mode: 0 Mirror, 1 Low Energy, 2 ModBus, 3 Radiomodem\n",
             "\ntimeDTX = 15  # Time DTX, ms: 0-255\n",
             "\nslaveMaster = true  # Mode: 0 Slave, 1 Master\n",
             "\nsafeOutTimer2 = 0  # Safety options > Rele 2 > Time, minutes or hours, by safe_Tbase2: 0-255\n",
             "\n  { row = 1, idNodo = 7, idTarget = 254, systemId = 2, digipeater1 = 0, digipeater2 = 1,",
             "\n[modello]\nmodelName = \"K85-A [ RM - 169 MHz ]\"\ninternalModelNumber = 10\n",
             "\n[informazioniAggiuntive]\nbootloaderVer = {}\nfirmwareVer = {}\nradioType = {}\n",
         })
        EXPECT_NE(text->find(line), std::string::npos) << line << "\n" << *text;
    EXPECT_EQ(text->find("# Ondaris 2.0 configuration of one radio, model K85-A [ RM - 169 MHz ]\n"), 0u) << *text;
}

TEST(ConfigText, RedactedKeyIsWrittenAndReadBackMarked) {
    ParameterSet p = radio(K88_A, 3);
    p.set("AES_KEY", std::string("0123456789abcdef"));
    const auto bytes = encodeSingleRadioFile(p, modelRecord(K88_A), {});
    const auto text = configtext::documentToText(decoded(*bytes), {.redactKey = true});
    ASSERT_TRUE(text) << text.error;
    EXPECT_EQ(text->find("0123456789abcdef"), std::string::npos);
    EXPECT_NE(text->find("\nAES_KEY = \"<redacted>\"  #"), std::string::npos);
    const auto read = configtext::documentFromText(*text);
    ASSERT_TRUE(read.document) << problemsOf(read);
    EXPECT_TRUE(read.redactedKey);
    auto single = singleRadioFromDocument(*read.document);
    ASSERT_TRUE(single);
    EXPECT_TRUE(configtext::holdsRedactedKey(single->configurazione));
    EXPECT_FALSE(configtext::holdsRedactedKey(p));
}

TEST(ConfigText, HostileTextsAreRefusedAtTheirPlace) {
    // A sound file to break one line of: K88-A in Radiomodem mode.
    const auto bytes = encodeSingleRadioFile(radio(K88_A, 3), modelRecord(K88_A), {});
    const std::string good = *configtext::documentToText(decoded(*bytes));
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        const auto at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? s : s.replace(at, from.size(), to);
    };
    const auto lineOf = [&](const std::string& what) {
        return static_cast<std::size_t>(std::count(good.begin(), good.begin() + static_cast<long>(good.find(what)), '\n') + 1);
    };
    const std::string project = "format = \"ondaris-configuration\"\nversion = 1\nprojectName = \"P\"\n"
                                "[[radios]]\nname = \"a\"\n[radios.configurazione]\n[radios.modello]\n"
                                "modelName = \"K85-A [ RM - 169 MHz ]\"\ninternalModelNumber = 10\n"
                                "[[radios]]\nname = \"a\"\n[radios.configurazione]\n[radios.modello]\n"
                                "modelName = \"K85-A [ RM - 169 MHz ]\"\ninternalModelNumber = 10\n";
    std::string deep = "format = \"ondaris-configuration\"\nversion = 1\nx = ";
    for (int i = 0; i < 2000; ++i) deep += "[";
    std::string huge = replaced("modBus_routingTable = {}", "modBus_routingTable = [");
    huge.insert(huge.find("modBus_routingTable = [") + 23, [] {
        std::string rows;
        for (int i = 0; i < 300; ++i)
            rows += "{ row = " + std::to_string(i) + ", idNodo = 1, idTarget = 2, systemId = 1, digipeater1 = 0, digipeater2 = 0, "
                    "digipeater3 = 0, digipeater4 = 0, digipeater5 = 0, digipeater6 = 0, digipeater7 = 0, digipeater8 = 0 },\n";
        return rows + "]";
    }());
    huge.erase(huge.find("]  # Routing") + 1, 0);

    struct Hostile {
        const char* name;
        std::string text;
        std::size_t line;  // 0: not checked
        std::size_t column;
        const char* key;      // in the message
        const char* message;  // in the message
    };
    const std::vector<Hostile> table = {
        {"syntax error", replaced("deviceMode = 3", "deviceMode = = 3"), lineOf("deviceMode = 3"), 14, "", ""},
        {"unknown key", replaced("deviceMode = 3", "deviceMode = 3\ndeviceMod = 3"), lineOf("deviceMode = 3") + 1, 13,
         "configurazione.deviceMod", "unknown key"},
        {"text for an integer", replaced("deviceMode = 3", "deviceMode = \"3\""), lineOf("deviceMode = 3"), 14,
         "configurazione.deviceMode", "a text, not an integer"},
        {"integer for a flag is kept, but 2 is out of range", replaced("ACK = false", "ACK = 2"), lineOf("ACK = false"), 7,
         "configurazione.ACK", "not true, false, 0 or 1"},
        {"choice out of range", replaced("deviceMode = 3", "deviceMode = 4"), lineOf("deviceMode = 3"), 14,
         "configurazione.deviceMode", "not one of the choices 0 to 3"},
        {"byte out of range", replaced("timeDTX = 15", "timeDTX = 256"), lineOf("timeDTX = 15"), 11,
         "configurazione.timeDTX", "256 is not a whole number from 0 to 255"},
        {"missing required key", replaced("canalization = 0", ""), 0, 0, "configurazione.canalization", "missing"},
        {"missing model record", replaced("[modello]", "[modelx]"), lineOf("[modello]"), 1, "modelx", "unknown key"},
        {"model not in the list", replaced("modelName = \"K88-A", "modelName = \"K99-A"), lineOf("modelName"), 13,
         "modello.modelName", "not a model of the model list"},
        {"newer version", replaced("version = 1", "version = 2"), lineOf("version = 1"), 11, "version",
         "a newer program wrote it"},
        {"not our format", replaced("format = \"ondaris-configuration\"", "format = \"other\""), 0, 0, "format",
         "not an Ondaris configuration text"},
        {"key too long", replaced("AES_KEY = \"\"", "AES_KEY = \"0123456789abcdefg\""), lineOf("AES_KEY"), 11,
         "configurazione.AES_KEY", "17 characters"},
        {"key with a wide character", replaced("AES_KEY = \"\"", "AES_KEY = \"\\u20ac\""), lineOf("AES_KEY"), 11,
         "configurazione.AES_KEY", "above U+00FF"},
        {"duplicate key", replaced("deviceMode = 3", "deviceMode = 3\ndeviceMode = 2"), lineOf("deviceMode = 3") + 1, 0,
         "", "deviceMode"},
        {"duplicate radio name", project, 11, 8, "radios[2].name", "a radio named 'a' comes earlier, at line 5"},
        {"routing table too long", huge, 0, 0, "configurazione.modBus_routingTable", "300 rows"},
        {"routing field out of range", replaced("modBus_routingTable = {}",
                                                "modBus_routingTable = [{ row = 0, idNodo = 256 }]"),
         lineOf("modBus_routingTable"), 0, "configurazione.modBus_routingTable[1].idNodo", "256 is not"},
        {"deep nesting", deep, 0, 0, "", ""},
        {"date value", replaced("timeDTX = 15", "timeDTX = 1979-05-27"), lineOf("timeDTX"), 11,
         "configurazione.timeDTX", "a date or time, not an integer"},
        // toml++ 3.3.0 must not see it: its whitespace test is undefined there.
        {"accented letter in a key", replaced("deviceMode = 3", "deviceModè = 3"), lineOf("deviceMode = 3"), 10, "",
         "other than ASCII outside a text"},
        {"accented letter after a number", replaced("timeDTX = 15", "timeDTX = 15\"\u00e9\""), lineOf("timeDTX = 15"), 0, "", ""},
        {"accented letter in a number", replaced("timeDTX = 15", "timeDTX = 1è"), lineOf("timeDTX = 15"), 12, "",
         "other than ASCII outside a text"},
        {"not UTF-8", replaced("modelName = \"K88", "modelName = \"\xff"), 1, 1, "", "not UTF-8"},
        {"empty", "", 0, 0, "format", "missing"},
    };
    for (const Hostile& h : table) {
        SCOPED_TRACE(h.name);
        const auto read = configtext::documentFromText(h.text);
        EXPECT_FALSE(read.document);
        ASSERT_FALSE(read.problems.empty());
        const std::string all = problemsOf(read);
        bool found = false;
        for (const auto& problem : read.problems) {
            const std::string line = configtext::describeTextProblem("t.toml", problem);
            if (line.find(h.key) == std::string::npos || line.find(h.message) == std::string::npos) continue;
            found = true;
            if (h.line) {
                EXPECT_EQ(problem.line, h.line) << line;
            }
            if (h.column) {
                EXPECT_EQ(problem.column, h.column) << line;
            }
            EXPECT_EQ(line.rfind("t.toml:" + std::to_string(problem.line) + ":" + std::to_string(problem.column) + ": ", 0), 0u);
        }
        EXPECT_TRUE(found) << all;
    }
}

TEST(ConfigText, DocumentsTheTextCannotHoldAreRefusedNotChanged) {
    // A project whose name comes after its radios: TOML puts plain keys first.
    DocMap radios{{"a", DocMap{{"configurazione", parameterSetToDocument(radio(K85_A, 3))}, {"modello", DocMap{{"modelName", "K85-A [ RM - 169 MHz ]"},
                                                                                 {"internalModelNumber", 10}}}}}};
    const DocMap late{{"radios", radios}, {"projectName", "P"}};
    const auto inOrder = configtext::documentToText(DocMap{{"projectName", "P"}, {"radios", radios}});
    EXPECT_TRUE(inOrder) << inOrder.error;
    EXPECT_NE(configtext::documentToText(late).error.find("cannot hold"), std::string::npos);
    // A key that is no parameter.
    DocMap parameters = parameterSetToDocument(radio(K85_A, 3));
    parameters.append("nonsense", 1);
    const DocMap unknown{{"configurazione", parameters},
                         {"modello", DocMap{{"modelName", "K85-A [ RM - 169 MHz ]"}, {"internalModelNumber", 10}}}};
    EXPECT_NE(configtext::documentToText(unknown).error.find("nonsense"), std::string::npos);
}

// Texts above ASCII in every kind of TOML string (toml++ is given them as
// escapes), read as TOML defines them.
TEST(ConfigText, TextsAboveAsciiReadAsTomlDefinesThem) {
    const std::pair<std::string, std::string> cases[] = {
        {"\"Stazione \u00e8\\u00e8 \\\"n\\\"\"", "Stazione \u00e8\u00e8 \"n\""},
        {"'Stazione \u00e8 \\ \"n\"'", "Stazione \u00e8 \\ \"n\""},
        {"'''\u00e8\n\u00ff'''''", "\u00e8\n\u00ff''"},
        {"\"\"\"a\"\"\u00e8\"\"\"\"", "a\"\"\u00e8\""},
        {"\"\"\"a \\\n   \u00e8\"\"\"", "a \u00e8"},
        {"\"P\"  # \u00e8 \u4e2d \U0001F4E1 'x \"", "P"},
        {"'\U0001F4E1'", "\U0001F4E1"},
    };
    for (const auto& [written, meant] : cases) {
        SCOPED_TRACE(written);
        const std::string text = "format = \"ondaris-configuration\"\nversion = 1\nprojectName = " + written + "\nradios = []\n";
        const auto read = configtext::documentFromText(text);
        ASSERT_TRUE(read.document) << problemsOf(read);
        EXPECT_EQ(read.document->find("projectName")->text(), meant);
    }
    // A fault after such a text is named at its column in the given text.
    const auto late = configtext::documentFromText("format = \"\u00e8\u00e8\u00e8\" x\n");
    ASSERT_EQ(late.problems.size(), 1u);
    EXPECT_EQ(late.problems[0].line, 1u);
    EXPECT_EQ(late.problems[0].column, 16u) << late.problems[0].message;
}
