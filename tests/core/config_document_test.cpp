// Single-radio and project files: what goes into the document, what comes back,
// and which documents are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <variant>

#include "files/config_document.h"
#include "files/config_file_io.h"
#include "listaModelli/listaModelli.h"

using namespace ondaris;

namespace {

// Row i gets idNodo 10+i, idTarget 2+i and digipeater values k*i, so rows differ and a mix-up of
// rows shows up. Row 2, for example, holds 12, 4 and digipeaters 0, 2, ... 14. Long tables run
// past 255 (row 999 has idNodo 1009), which suits these tests because writing a document does not
// range-check the cells.
RoutingTable sampleTable(int rows) {
    RoutingTable t;
    for (int i = 0; i < rows; ++i) {
        NodeRecord n;
        n.idNodo = 10 + i;
        n.systemId = 1;
        n.idTarget = 2 + i;
        // k stays an int for the product and is cast only for the index; slot k is written to the
        // document as digipeater k+1.
        for (int k = 0; k < 8; ++k) n.digipeater[static_cast<std::size_t>(k)] = k * i;
        t.rows.emplace_back(i, n);
    }
    return t;
}

// One value of each kind a set can hold: integers, booleans, a real, a text, a table and a null.
// The key literal is split after \xFF because the letters A to F would otherwise be read as more
// digits of that escape, and the length 16 is passed because the leading NUL would end the text at
// once.
ParameterSet sampleParameters() {
    // 16 bytes as a modem may hold them: NUL, bytes above 127, one that is not UTF-8 on its own.
    const std::string key("\x00\x01\x7F\x80\xE9\xFF"
                          "ABCDEFGHIJ",
                          16);
    // The entries are deliberately not sorted by name, so a writer that reorders them fails the
    // layout test. 4294967295 does not fit a signed 32-bit integer and -1 needs a sign, so both
    // ends of integer handling are covered.
    return ParameterSet{{"canalization", 1},     {"deviceMode", 2},   {"slaveMaster", true},
                        {"AES", false},          {"AES_KEY", key},    {"freq_A_rx", 869.4125},
                        {"counter", std::int64_t{4294967295LL}}, {"bandInUse", -1},
                        {"modBus_routingTable", sampleTable(3)}, {"lowEnergyEnableRL1", Value()}};
}

// The text must be a full entry of the model list, since loading finds the model by this text and
// not by the number beside it.
const RadioModelRecord kK85A{"K85-A [ RM - 169 MHz ]", K85_A};

}  // namespace

// Checks positions as well as contents: a DocMap keeps the order in which entries were added, and
// that order ends up in the file.
TEST(ConfigDocument, SingleRadioDocumentLayout) {
    const RadioInformationRecord info{"1.0.3", "2.1.5", 0};
    const DocMap doc = singleRadioToDocument(sampleParameters(), kK85A, info);
    ASSERT_EQ(doc.size(), 3u);
    EXPECT_EQ(doc.at(0).first, DocKey("configurazione"));
    EXPECT_EQ(doc.at(1).first, DocKey("modello"));
    EXPECT_EQ(doc.at(2).first, DocKey("informazioniAggiuntive"));
    // 10 is the value of K85_A; the document stores the plain number next to the display text.
    EXPECT_EQ(doc.at(1).second, DocValue(DocMap{{"modelName", "K85-A [ RM - 169 MHz ]"}, {"internalModelNumber", 10}}));
    EXPECT_EQ(doc.at(2).second,
              DocValue(DocMap{{"bootloaderVer", "1.0.3"}, {"firmwareVer", "2.1.5"}, {"radioType", 0}}));

    // A reference into doc, so doc has to outlive every check below.
    const DocMap& conf = doc.at(0).second.map();
    // The parameter set's own order, its kinds, and the key bytes as characters.
    ASSERT_EQ(conf.size(), sampleParameters().size());
    // The size check above must stop the test on a mismatch, because i walks conf by position in
    // step with the parameter set.
    std::size_t i = 0;
    for (const auto& [key, value] : sampleParameters()) EXPECT_EQ(conf.at(i++).first, DocKey(key));
    EXPECT_EQ(*conf.find("slaveMaster"), DocValue(true));
    EXPECT_EQ(*conf.find("freq_A_rx"), DocValue(869.4125));
    EXPECT_EQ(*conf.find("lowEnergyEnableRL1"), DocValue());
    // Each key byte becomes one character: the three below 128 stay single, 80, E9 and FF take two
    // bytes each, and the ten letters stay single, so 16 bytes grow to 3 + 6 + 10 = 19.
    EXPECT_EQ(conf.find("AES_KEY")->text(), std::string("\x00\x01\x7F\xC2\x80\xC3\xA9\xC3\xBF"
                                                         "ABCDEFGHIJ",
                                                         19));
    const DocMap& rows = conf.find("modBus_routingTable")->map();
    ASSERT_EQ(rows.size(), 3u);
    // Rows are keyed by their integer row number, not by a text; a text key is refused on loading.
    EXPECT_EQ(rows.at(2).first, DocKey(std::int64_t{2}));
    const DocMap& record = rows.at(2).second.map();
    // The document's field order differs from the order in which sampleTable fills the record:
    // idTarget comes before systemId here.
    const char* order[] = {"idNodo",      "idTarget",    "systemId",    "digipeater1", "digipeater2", "digipeater3",
                           "digipeater4", "digipeater5", "digipeater6", "digipeater7", "digipeater8"};
    ASSERT_EQ(record.size(), 11u);
    for (std::size_t k = 0; k < 11; ++k) EXPECT_EQ(record.at(k).first, DocKey(order[k]));
    // Row 2 of sampleTable: idNodo 10+2 = 12, idTarget 2+2 = 4, and digipeater8 is slot 7, so 7*2
    // = 14.
    EXPECT_EQ(*record.find("idNodo"), DocValue(12));
    EXPECT_EQ(*record.find("idTarget"), DocValue(4));
    EXPECT_EQ(*record.find("digipeater8"), DocValue(14));
}

// Two of the three information entries are absent on purpose: they must come back as absent, not
// as an empty text or 0.
TEST(ConfigDocument, SingleRadioFileRoundTrip) {
    const RadioInformationRecord info{std::nullopt, "0.9.1", std::nullopt};
    const auto file = encodeSingleRadioFile(sampleParameters(), kK85A, info);
    ASSERT_TRUE(file) << file.error;
    const auto loaded = decodeConfigurationFile(*file);
    ASSERT_TRUE(loaded) << loaded.error;
    // The decoder returns either kind of document; get_if gives null when the other kind was
    // loaded, so the check below must end the test before single is used. The pointer reaches into
    // loaded.
    const auto* single = std::get_if<SingleRadioDocument>(&*loaded.value);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->configurazione, sampleParameters());
    EXPECT_EQ(single->modello, kK85A);
    EXPECT_EQ(single->model, K85_A);
    EXPECT_EQ(single->informazioniAggiuntive, info);
}

// The radios are listed as 3, 1, 2, so sorting them by name anywhere on the way out or back would
// be noticed. Each has another model and a table of i rows, which makes the first table empty.
TEST(ConfigDocument, ProjectFileRoundTripKeepsRadioOrder) {
    ProjectDocument project;
    project.projectName = "Impianto \xC3\xA8st";
    const char* names[] = {"radio 3 -K88-T", "radio 1 -K85-A", "radio 2 -K88-A"};
    const int models[] = {K88_T, K85_A, K88_A};
    for (int i = 0; i < 3; ++i) {
        ProjectRadio r;
        r.name = names[i];
        r.configurazione = defaultParameters(models[i]);
        // Replaces whatever table the defaults carry, so each radio can be told from the others by
        // its row count.
        r.configurazione.set("modBus_routingTable", sampleTable(i));
        r.modello = {modelDisplayText(models[i]), models[i]};
        r.model = models[i];
        project.radios.push_back(r);
    }
    const auto file = encodeProjectFile(project);
    ASSERT_TRUE(file) << file.error;
    const auto loaded = decodeConfigurationFile(*file);
    ASSERT_TRUE(loaded) << loaded.error;
    const auto* back = std::get_if<ProjectDocument>(&*loaded.value);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->projectName, project.projectName);
    ASSERT_EQ(back->radios.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back->radios[i].name, project.radios[i].name);
        EXPECT_EQ(back->radios[i].configurazione, project.radios[i].configurazione);
        EXPECT_EQ(back->radios[i].modello, project.radios[i].modello);
        EXPECT_EQ(back->radios[i].model, models[i]);
    }
    // A project document has no informazioniAggiuntive anywhere.
    const DocMap doc = *projectToDocument(project).value;
    EXPECT_EQ(doc.at(0).first, DocKey("projectName"));
    EXPECT_EQ(doc.at(1).first, DocKey("radios"));
    // Each radio is an entry keyed by its name, and its map holds exactly these two parts in this
    // order.
    for (const auto& [name, radio] : doc.at(1).second.map()) {
        ASSERT_EQ(radio.map().size(), 2u);
        EXPECT_EQ(radio.map().at(0).first, DocKey("configurazione"));
        EXPECT_EQ(radio.map().at(1).first, DocKey("modello"));
    }
}

// Radio names are the keys of the radios map, so two equal names cannot both be kept. The whole
// project is refused, and the error has to name the repeated one.
TEST(ConfigDocument, ProjectWithTwoRadiosOfOneNameIsNotWritten) {
    ProjectDocument project{"p", {{"same", {}, kK85A, K85_A}, {"same", {}, kK85A, K85_A}}};
    const auto r = encodeProjectFile(project);
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find("same"), std::string::npos);
}

// The document carries the keys of both kinds, with projectName neither first nor alone; its
// presence decides. An empty radios map is accepted and gives a project without radios.
TEST(ConfigDocument, AnyDocumentWithProjectNameIsAProject) {
    const DocMap both{{"configurazione", DocValue(DocMap{})},
                      {"projectName", "P"},
                      {"radios", DocValue(DocMap{})},
                      {"modello", DocValue(DocMap{{"modelName", "K85-A [ RM - 169 MHz ]"}})}};
    EXPECT_TRUE(Project_DictIsProject(both));
    EXPECT_FALSE(Project_DictIsProject(DocMap{{"configurazione", DocValue(DocMap{})}}));
    const auto loaded = configurationFromDocument(both);
    ASSERT_TRUE(loaded) << loaded.error;
    const auto* project = std::get_if<ProjectDocument>(&*loaded.value);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->projectName, "P");
    EXPECT_TRUE(project->radios.empty());
}

// The whole list text has to match apart from case: the short name alone, or the right name with
// other text in the brackets, gives no model.
TEST(ConfigDocument, ModelNameIsMatchedWithoutRegardToCase) {
    EXPECT_EQ(modelFromListText("k88-b [ rd - 868 mhz ]"), K88_B);
    EXPECT_EQ(modelFromListText("K85-T [ RTU - 169 MHz ]"), K85_T);
    EXPECT_EQ(modelFromListText("K85-A [ something else ]"), std::nullopt);
    EXPECT_EQ(modelFromListText("K85-A"), std::nullopt);
    EXPECT_EQ(modelFromListText("K85-N [ ETH - 169 MHz ]"), std::nullopt);

    const DocMap doc{{"configurazione", DocValue(DocMap{{"deviceMode", 3}})},
                     {"modello", DocValue(DocMap{{"modelName", "K88-A [ rm - 868 MHZ ]"}, {"internalModelNumber", 4}})}};
    const auto loaded = singleRadioFromDocument(doc);
    ASSERT_TRUE(loaded) << loaded.error;
    EXPECT_EQ(loaded.value->model, K88_A);  // the stored number is not consulted
    // Without the entry the record itself is absent; an entry holding an empty map gives a record
    // whose three fields are absent, as the next test shows.
    EXPECT_FALSE(loaded.value->informazioniAggiuntive.has_value());
}

// A null and a missing entry both load as an absent field, while a value of the wrong kind refuses
// the document.
TEST(ConfigDocument, RadioInformationTakesTextsNullsAndMissingEntries) {
    // Builds a document that is good except perhaps for info, so a refusal can only come from that
    // part.
    auto withInfo = [](DocMap info) {
        return DocMap{{"configurazione", DocValue(DocMap{})},
                      {"modello", DocValue(DocMap{{"modelName", "K85-A [ RM - 169 MHz ]"}})},
                      {"informazioniAggiuntive", DocValue(std::move(info))}};
    };
    auto a = singleRadioFromDocument(withInfo({{"bootloaderVer", DocValue()}, {"firmwareVer", "3"}, {"radioType", 1}}));
    ASSERT_TRUE(a) << a.error;
    EXPECT_EQ(a.value->informazioniAggiuntive, (RadioInformationRecord{std::nullopt, "3", 1}));
    auto b = singleRadioFromDocument(withInfo({}));
    ASSERT_TRUE(b) << b.error;
    EXPECT_EQ(b.value->informazioniAggiuntive, RadioInformationRecord{});
    EXPECT_FALSE(singleRadioFromDocument(withInfo({{"radioType", "UHF"}})));
    EXPECT_FALSE(singleRadioFromDocument(withInfo({{"firmwareVer", 5}})));
}

// Each case spoils one thing in an otherwise good document, and the error must contain the text
// that leads the user to it: the key, the field, the radio or the rejected value.
TEST(ConfigDocument, RefusedDocuments) {
    const DocValue goodModel(DocMap{{"modelName", "K85-A [ RM - 169 MHz ]"}, {"internalModelNumber", 10}});
    const DocValue goodConf(DocMap{{"deviceMode", 3}});
    // Wraps one record as row 0 of a routing table, inside a configuration that holds nothing
    // else.
    auto routing = [](DocMap record) {
        DocMap rows;
        rows.append(DocKey(std::int64_t{0}), DocValue(std::move(record)));
        DocMap conf;
        conf.append("modBus_routingTable", DocValue(std::move(rows)));
        return DocValue(std::move(conf));
    };
    DocMap fullRecord;
    for (const char* f : {"idNodo", "idTarget", "systemId", "digipeater1", "digipeater2", "digipeater3", "digipeater4",
                          "digipeater5", "digipeater6", "digipeater7", "digipeater8"})
        fullRecord.append(f, DocValue(1));
    // The loop stops one short of the end, so it copies 10 of the 11 fields and leaves out
    // digipeater8, the name its case expects in the error.
    DocMap missingField;
    for (std::size_t k = 0; k + 1 < fullRecord.size(); ++k) missingField.append(fullRecord.at(k).first, fullRecord.at(k).second);
    DocMap extraField = fullRecord;
    extraField.append("idNodo2", DocValue(1));
    // set replaces the existing entry, so the record still has its 11 fields and only the kind of
    // systemId is wrong.
    DocMap textField = fullRecord;
    textField.set("systemId", DocValue("1"));

    struct Case {
        const char* what;
        DocMap doc;
        const char* reasonPart;
    };
    // The numbers 7 and 1 used as keys must be integers for their cases to work, just as the row
    // key "0" must be a text. The three-byte key character lies above 255, so it has no single
    // byte to go back to.
    const Case cases[] = {
        {"no modello", DocMap{{"configurazione", goodConf}}, "modello"},
        {"modello without modelName", DocMap{{"configurazione", goodConf}, {"modello", DocValue(DocMap{{"internalModelNumber", 10}})}}, "model name"},
        {"modelName not a text", DocMap{{"configurazione", goodConf}, {"modello", DocValue(DocMap{{"modelName", 10}})}}, "model name"},
        {"unknown model", DocMap{{"configurazione", goodConf}, {"modello", DocValue(DocMap{{"modelName", "K99-Z [ x ]"}})}}, "K99-Z"},
        {"no configurazione", DocMap{{"modello", goodModel}}, "configurazione"},
        {"configurazione not a map", DocMap{{"configurazione", 5}, {"modello", goodModel}}, "configurazione"},
        {"integer parameter key", DocMap{{"configurazione", DocValue(DocMap{{DocKey(std::int64_t{7}), 1}})}, {"modello", goodModel}}, "7"},
        {"key character beyond one byte", DocMap{{"configurazione", DocValue(DocMap{{"AES_KEY", "\xE2\x82\xAC"}})}, {"modello", goodModel}}, "AES_KEY"},
        {"routing row without a field", DocMap{{"configurazione", routing(missingField)}, {"modello", goodModel}}, "digipeater8"},
        {"routing row with an unknown field", DocMap{{"configurazione", routing(extraField)}, {"modello", goodModel}}, "idNodo2"},
        {"routing field that is a text", DocMap{{"configurazione", routing(textField)}, {"modello", goodModel}}, "systemId"},
        {"routing row named by a text",
         DocMap{{"configurazione", DocValue(DocMap{{"modBus_routingTable", DocValue(DocMap{{"0", DocValue(fullRecord)}})}})}, {"modello", goodModel}},
         "row"},
        {"informazioniAggiuntive not a map", DocMap{{"configurazione", goodConf}, {"modello", goodModel}, {"informazioniAggiuntive", 1}}, "informazioniAggiuntive"},
        {"project name not a text", DocMap{{"projectName", 1}, {"radios", DocValue(DocMap{})}}, "project name"},
        {"project without radios", DocMap{{"projectName", "p"}}, "radios"},
        {"project radio with an unknown model",
         DocMap{{"projectName", "p"},
                {"radios", DocValue(DocMap{{"r1", DocValue(DocMap{{"configurazione", goodConf}, {"modello", DocValue(DocMap{{"modelName", "nope"}})}})}})}},
         "r1"},
        {"project radio named by an integer",
         DocMap{{"projectName", "p"},
                {"radios", DocValue(DocMap{{DocKey(std::int64_t{1}), DocValue(DocMap{{"configurazione", goodConf}, {"modello", goodModel}})}})}},
         "1"},
    };
    // Expectations here do not stop the loop, so one run reports every case that fails, each
    // labelled by its trace.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = configurationFromDocument(c.doc);
        EXPECT_FALSE(r);
        EXPECT_NE(r.error.find(c.reasonPart), std::string::npos) << r.error;
    }
    // The same record with every field in place loads.
    EXPECT_TRUE(configurationFromDocument(DocMap{{"configurazione", routing(fullRecord)}, {"modello", goodModel}}));
}

// Every byte must survive the way to UTF-8 and back. Values below 128 keep one byte and the rest
// take two: E9 becomes C3 A9.
TEST(ConfigDocument, KeyTextsAsCharactersOfOneByte) {
    // b is an int because a char could not reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        const std::string text = latin1ToUtf8(one);
        EXPECT_TRUE(isValidUtf8(text));
        EXPECT_EQ(text.size(), b < 128 ? 1u : 2u);
        EXPECT_EQ(utf8ToLatin1(text), one);
    }
    EXPECT_EQ(utf8ToLatin1("\xC3\xA9t\xC3\xA9"), "\xE9t\xE9");
    EXPECT_EQ(utf8ToLatin1("\xC4\x80"), std::nullopt);      // U+0100
    EXPECT_EQ(utf8ToLatin1("\xF0\x9F\x98\x80"), std::nullopt);  // an emoji
    EXPECT_EQ(utf8ToLatin1("\xC3"), std::nullopt);          // not UTF-8
}

// The reader's own reason must reach the caller: it names the GLOBAL instruction, which refers to
// something by module and name instead of holding plain data.
TEST(ConfigDocument, BrokenFileGivesTheReadersReason) {
    const auto r = decodeConfigurationFile(std::string_view("\x80\x04\x63os\nsystem\n.", 14));
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find("GLOBAL"), std::string::npos) << r.error;
}

// Two routes to the same file are compared: records written directly, and records turned into a
// document that encodePickle then writes. A change to either the layout or the direct writer has
// to keep both in step.
TEST(ConfigDocument, FilesWrittenStraightFromTheRecordsHaveTheBytesOfTheirDocuments) {
    // Row numbers out of order and given twice, a table of 1,000 rows (a full
    // group of entries), and a project of 1,001 radios (two groups).
    RoutingTable shuffled = sampleTable(4);
    // Whole entries are swapped, each keeping its row number, so the numbers now run 2, 1, 0, 3.
    std::swap(shuffled.rows[0], shuffled.rows[2]);
    RoutingTable twice = sampleTable(3);
    twice.rows.push_back(twice.rows[1]);
    // Row numbers are now 0, 1, 2, 1, and the second row 1 differs from the first. The direct
    // writer must therefore settle a repeated number just as the document does.
    twice.rows.back().second.idNodo = 99;
    const RoutingTable tables[] = {sampleTable(0), sampleTable(1), shuffled, twice, sampleTable(1000)};
    const RadioInformationRecord infos[] = {{}, {"1.2", "3.4", 1}, {std::nullopt, "\xC3\xA8", 0}};
    for (std::size_t t = 0; t < std::size(tables); ++t) {
        SCOPED_TRACE("table " + std::to_string(t));
        ParameterSet parameters = sampleParameters();
        parameters.set("modBus_routingTable", tables[t]);
        // The remainder reuses the three records over five tables: table 3 takes the first again
        // and table 4 the second.
        const auto& info = infos[t % std::size(infos)];
        const auto direct = encodeSingleRadioFile(parameters, kK85A, info);
        const auto viaDocument = encodePickle(singleRadioToDocument(parameters, kK85A, info));
        ASSERT_TRUE(direct) << direct.error;
        EXPECT_EQ(*direct, *viaDocument);
    }
    ProjectDocument project;
    project.projectName = "Impianto";
    for (int i = 0; i < 1001; ++i) {
        ProjectRadio r;
        r.name = "radio " + std::to_string(i);
        r.configurazione = i % 2 ? sampleParameters() : defaultParameters(K88_A);
        // Parameters alternate every 2 radios and tables repeat every 5, so the first ten radios
        // already cover each pairing, and the rest serve to pass the group size.
        r.configurazione.set("modBus_routingTable", tables[static_cast<std::size_t>(i) % std::size(tables)]);
        r.modello = i % 2 ? kK85A : RadioModelRecord{modelDisplayText(K88_A), K88_A};
        project.radios.push_back(std::move(r));
    }
    const auto direct = encodeProjectFile(project);
    ASSERT_TRUE(direct) << direct.error;
    // The project becomes a document first and may be refused there, hence the extra step to its
    // value before encoding.
    EXPECT_EQ(*direct, *encodePickle(*projectToDocument(project).value));
    // A radio name that is not UTF-8 is refused like any text of a document.
    project.radios[5].name = "\xFF";
    EXPECT_FALSE(encodeProjectFile(project));
}

// A plant of 20,000 radios, each with a routing table, is a file of some 15 MB:
// it opens whole, and only a file past the largest size opened is refused as
// too large (before anything is read into memory).
TEST(ConfigDocument, PlantOfTwentyThousandRadiosOpensAndOnlyLargerFilesAreRefused) {
    ProjectDocument plant{"Acquedotto", {}};
    ParameterSet parameters = defaultParameters(K85_A);
    parameters.set("modBus_routingTable", sampleTable(8));
    for (int i = 0; i < 20000; ++i) plant.radios.push_back({"Pozzo " + std::to_string(i + 1), parameters, kK85A, K85_A});
    const auto bytes = encodeProjectFile(plant);
    ASSERT_TRUE(bytes) << bytes.error;
    ASSERT_GT(bytes->size(), std::size_t{8} << 20);
    ASSERT_LT(bytes->size(), configfile::kMaxConfigurationFileBytes);

    const auto folder = std::filesystem::temp_directory_path() / ("ondaris-plant-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    const auto write = [&](const char* name, std::string_view content) {
        std::ofstream(folder / name, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
        return folder / name;
    };
    const auto opened = configfile::openConfigurationFile(write("plant.cfg", *bytes));
    ASSERT_TRUE(opened) << opened.detail;
    const auto* project = std::get_if<ProjectDocument>(&opened.document);
    ASSERT_NE(project, nullptr);
    ASSERT_EQ(project->radios.size(), plant.radios.size());
    EXPECT_EQ(project->radios.back().name, "Pozzo 20000");
    EXPECT_EQ(project->radios.back().configurazione, parameters);

    const struct {
        std::uintmax_t size;
        configfile::Refusal refusal;
    } sizes[] = {{configfile::kMaxConfigurationFileBytes, configfile::Refusal::notConfiguration},
                 {configfile::kMaxConfigurationFileBytes + 1, configfile::Refusal::tooLarge}};
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.size);
        const auto refused = configfile::openConfigurationFile(write("zeros.cfg", std::string(c.size, '\0')));
        EXPECT_EQ(refused.refusal, c.refusal) << refused.detail;
    }
    std::filesystem::remove_all(folder);
}
