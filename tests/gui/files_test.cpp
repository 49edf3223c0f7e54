// File > "Save Configuration" and "Open Configuration" in the window: round
// trips of one radio of each kind (the file bytes included), the model and
// radio records a file brings, files that are refused without changing
// anything, and saves that fail without touching the file already there.
#include <wx/stdpaths.h>
#include <wx/treectrl.h>

#include <filesystem>

#include <memory>

#include "comunication/parameter_schema.h"
#include "files/config_file_io.h"
#include "files/config_format.h"
#include "files/document.h"
#include "files/pickle.h"
#include "tests/gui/files_test_support.h"

namespace ondaris::testing {
namespace {


// `name` goes into the file names of the round trip as well as into the trace, so it must be
// unique and valid in a path. `newFirmware` decides whether the radio record is filled before
// saving or left as it was reset.
struct RoundTripCase {
    const char* name;
    int model;
    bool newFirmware;
    ParameterSet shown;  ///< what the form shows before saving
};

// Row 0 sets a first digipeater and row 1 leaves that field at its default, so the round trip
// covers a filled and an unfilled digipeater list in one table.
RoutingTable twoRows() {
    RoutingTable table;
    NodeRecord a;
    a.idNodo = 3;
    a.idTarget = 9;
    a.systemId = 1;
    a.digipeater = {4, 0, 0, 0, 0, 0, 0, 0};
    NodeRecord b;
    b.idNodo = 7;
    b.idTarget = 2;
    b.systemId = 1;
    table.rows = {{0, a}, {1, b}};
    return table;
}

std::vector<RoundTripCase> roundTripCases() {
    auto vhf = defaultParameters(K85_A);
    vhf.set("systemCode", 17);
    vhf.set("deviceAddress", 5);
    vhf.set("activeChannels", 20);
    vhf.set("AES", true);
    vhf.set("AES_KEY", std::string("0123456789ab\xe9\xe8\xff!", 16));

    auto uhf = defaultParameters(K88_B);
    uhf.set("activeChannels", 1);  // link off: a transmit frequency of its own
    uhf.set("freq_A_rx", 869.4375);
    uhf.set("freq_A_tx", 869.6125);
    uhf.set("broadcasting", true);

    auto rtu = defaultParameters(K85_T);
    rtu.set("deviceMode", modBus);
    rtu.set("slaveMaster", 1);
    rtu.set("modBus_routingTable", twoRows());
    rtu.set("internalNodeAddress", 12);
    rtu.set("externalNodeBootTime", 30);
    rtu.set("safeOutTimer", 45);
    rtu.set("safe_Tbase", true);
    rtu.set("safeOutTimer2", 8);

    return {{"VHF K85-A", K85_A, false, vhf}, {"UHF K88-B", K88_B, false, uhf}, {"RTU K85-T", K85_T, true, rtu}};
}

TEST_F(FilesTest, SingleRadioRoundTrip) {
    for (const auto& c : roundTripCases()) {
        SCOPED_TRACE(c.name);
        const std::string first = path(std::string(c.name) + " first.cfg");
        const std::string second = path(std::string(c.name) + " second.cfg");

        chooseModel(c.model);
        window->radioInformation = {};
        if (c.newFirmware) pretendNewFirmware();
        ASSERT_TRUE(show(c.shown));
        const ParameterSet saved = collect();
        const RadioModelRecord savedModel = window->radioModel;
        const RadioInformationRecord savedInfo = window->radioInformation;

        questions.clear();
        save(first);
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_TRUE(questions[0].save);
        EXPECT_EQ(questions[0].title, "Save configuration file");
        EXPECT_EQ(questions[0].wildcard,
                  "Configuration files (*.cfg;*.toml)|*.cfg;*.toml|Configuration files (*.cfg)|*.cfg|"
                  "Configuration files as text (*.toml)|*.toml");
        questions.clear();

        // The file holds the collected set, the model and the radio record.
        const auto decoded = configfile::decodeConfiguration(readBytes(first));
        ASSERT_TRUE(decoded) << decoded.detail;
        const auto& single = std::get<SingleRadioDocument>(decoded.document);
        EXPECT_EQ(single.configurazione, saved);
        EXPECT_EQ(single.modello.modelName, modelDisplayText(c.model));
        EXPECT_EQ(single.modello.internalModelNumber, c.model);
        ASSERT_TRUE(single.informazioniAggiuntive.has_value());
        EXPECT_EQ(single.informazioniAggiuntive->bootloaderVer, savedInfo.bootloaderVer);
        EXPECT_EQ(single.informazioniAggiuntive->radioType.has_value(), savedInfo.radioType.has_value());

        // Another model, other values and no radio record; then the file again.
        chooseMenu(window, c.model == K88_A ? K85_A : K88_A);
        window->radioInformation = {};
        wxCommandEvent none;
        // The other model is a change of the editor: the defaults ask first.
        wxTEST_DIALOG(window->OnSetDefault(none), AnswerDiscard(Unsaved::discard));
        pump();

        open(first);
        EXPECT_TRUE(takeErrors().empty());
        EXPECT_EQ(questions.at(0).title, "Open configuration file");
        EXPECT_FALSE(questions.at(0).save);
        EXPECT_EQ(window->radioModel.modelName, savedModel.modelName);
        EXPECT_EQ(window->radioModel.internalModelNumber, c.model);
        EXPECT_EQ(window->modelSelection->FindItem(c.model)->IsChecked(), true);
        EXPECT_EQ(window->GetTitle(), std::string(c.name) + " first.cfg - Ondaris 2.0 - " + savedModel.modelName);
        EXPECT_EQ(window->radioInformation.bootloaderVer, savedInfo.bootloaderVer) << "taken from the file";
        EXPECT_EQ(window->radioInformation.radioType, savedInfo.radioType);
        if (isRtuModel(c.model)) {
            EXPECT_EQ(window->safetyOptionsRTUPanel->IsShown(), c.newFirmware);
        }
        EXPECT_EQ(collect(), saved);

        // Saved again, the file is the same byte for byte.
        save(second);
        EXPECT_EQ(readBytes(second), readBytes(first));
        EXPECT_TRUE(takeErrors().empty());
    }
}

// A name ending in .toml saves the text form of the same file, and opens as the .cfg does.
TEST_F(FilesTest, TextFormIsSavedAndOpenedLikeTheCfg) {
    for (const auto& c : roundTripCases()) {
        SCOPED_TRACE(c.name);
        const std::string cfg = path(std::string(c.name) + ".cfg");
        const std::string text = path(std::string(c.name) + ".TOML");
        chooseModel(c.model);
        window->radioInformation = {};
        if (c.newFirmware) pretendNewFirmware();
        ASSERT_TRUE(show(c.shown));
        const ParameterSet saved = collect();
        save(cfg);
        save(text);
        EXPECT_TRUE(takeErrors().empty());
        const auto expected = configfile::bytesForPath("x.toml", PickleWriteResult::success(readBytes(cfg)));
        ASSERT_TRUE(expected) << expected.error;
        EXPECT_EQ(readBytes(text), *expected);
        EXPECT_EQ(readBytes(text).rfind("# Ondaris 2.0 configuration of one radio", 0), 0u);

        chooseMenu(window, c.model == K88_A ? K85_A : K88_A);
        wxCommandEvent none;
        // The other model is a change of the editor: the defaults ask first.
        wxTEST_DIALOG(window->OnSetDefault(none), AnswerDiscard(Unsaved::discard));
        pump();
        open(text);
        EXPECT_TRUE(takeErrors().empty());
        EXPECT_EQ(window->radioModel.internalModelNumber, c.model);
        EXPECT_EQ(collect(), saved);
    }

    // A text with a fault is refused with its place, and nothing changes.
    const std::string bad = path("bad.toml");
    std::string faulty = readBytes(path("VHF K85-A.TOML"));
    faulty.replace(faulty.find("\nsystemCode = 17"), 16, "\nsystemCode = 300");
    writeBytes(bad, faulty);
    const ParameterSet form = collect();
    open(bad);
    const auto errors = takeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].Find(wxString::FromUTF8(bad) + ":"), wxNOT_FOUND) << errors[0];
    EXPECT_NE(errors[0].Find(": configurazione.systemCode: 300 is not a whole number from 0 to 255"), wxNOT_FOUND)
        << errors[0];
    EXPECT_EQ(collect(), form);
}

TEST_F(FilesTest, ModelNameInOtherLetterCaseSelectsTheListEntry) {
    chooseModel(K88_A);
    const std::string file = path("case.cfg");
    // Written by hand: the name in small letters, a number that names another model.
    const auto encoded = encodeSingleRadioFile(defaultParameters(K85_T), {"k85-t [ rtu - 169 mhz ]", 13}, {});
    ASSERT_TRUE(encoded);
    writeBytes(file, *encoded);

    open(file);
    EXPECT_TRUE(takeErrors().empty());
    // The name decides, not the number: the file carries 13, yet the window ends up with K85_T.
    // The stored name is the list's own spelling, not the small letters from the file.
    EXPECT_EQ(window->radioModel.internalModelNumber, K85_T);
    EXPECT_EQ(window->radioModel.modelName, modelDisplayText(K85_T));
    EXPECT_EQ(window->modelChoice->GetStringSelection().utf8_string(), modelDisplayText(K85_T));
    EXPECT_TRUE(window->VHF_panel->IsShown());
    EXPECT_TRUE(window->RTU_panel->IsShown());
}

TEST_F(FilesTest, CancelChangesNothing) {
    chooseModel(K85_A);
    type(window->systemCode, "33");
    const std::string file = path("kept.cfg");
    writeBytes(file, "old");
    answerPath("");
    chooseMenu(window, ID_SAVE_CONFIGURATION);
    chooseMenu(window, ID_OPEN_CONFIGURATION);
    // Two questions prove that both commands got as far as asking for a path, so nothing changed
    // because of the cancelled answer and not because a command stopped earlier.
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(readBytes(file), "old");
    EXPECT_EQ(window->systemCode->GetValue(), "33");
    EXPECT_TRUE(takeErrors().empty());
}

TEST_F(FilesTest, ASavedNameGetsItsExtensionAndDialogsStartInTheFolderLastUsed) {
    chooseModel(K85_A);
    choose(window->modeSelection, modBus);  // the routing grid's Export
    const wxString documents = wxStandardPaths::Get().GetDocumentsDir();
    const wxString scratch = wxString::FromUTF8(std::filesystem::path(path("x")).parent_path().string());

    struct SaveCase {
        const char* typed;
        bool routingCsv;  ///< Export under the grid; otherwise Save As
        const char* written;
    };
    const SaveCase cases[] = {
        {"k88a-modbus", false, "k88a-modbus.cfg"},
        {"SITE.CFG", false, "SITE.CFG"},
        {"table", true, "table.csv"},
        {"table.cfg", true, "table.cfg.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        questions.clear();
        answerPath(path(c.typed));
        if (c.routingCsv)
            click(window->m_button7);
        else
            chooseMenu(window, window->saveAs->GetId());
        ASSERT_EQ(questions.size(), 1u);
        // The first dialog of a fresh settings file starts in the documents
        // folder, every later one where the last file was chosen.
        EXPECT_EQ(questions[0].folder, &c == &cases[0] ? documents : scratch);
        EXPECT_TRUE(std::filesystem::is_regular_file(path(c.written)));
        if (std::string(c.typed) != c.written) {
            EXPECT_FALSE(std::filesystem::exists(path(c.typed)));
        }
    }
    EXPECT_TRUE(takeErrors().empty());
    // What was saved without the extension typed opens under its full name.
    open(path("k88a-modbus.cfg"));
    EXPECT_TRUE(takeErrors().empty());

    // The dialog asked about the name as typed: a file of the completed name is asked about before it is replaced.
    const std::string before = readBytes(path("table.csv"));
    click(window->m_button5);  // "Add Node"
    wxString asked;
    answerPath(path("table"));
    wxTEST_DIALOG(click(window->m_button7), CaptureMessage("Save csv file", &asked));
    EXPECT_EQ(asked, "'" + wxString::FromUTF8(path("table.csv")) + "' already exists. Replace it?");
    EXPECT_EQ(readBytes(path("table.csv")), before) << "not answered Yes";

    // The folder is kept in the settings: a new window starts there too, and
    // in the documents folder again once that folder is gone.
    EXPECT_EQ(wxString::FromUTF8(readSettings()["LastFolder"]), scratch);
    window->Destroy();
    window = new mainFrameGui(nullptr);
    window->Show();
    pump();
    questions.clear();
    answerPath("");
    chooseMenu(window, ID_OPEN_CONFIGURATION);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].folder, scratch);
    window->gestioneParametri->SetParameter("LastFolder", scratch + "/gone");
    chooseMenu(window, ID_OPEN_CONFIGURATION);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[1].folder, documents);
}

// ---------------------------------------------------------------- refused files

/// A document written by hand: only the given entries.
std::string pickleOf(const DocMap& document) {
    const auto encoded = encodePickle(document);
    // An ASSERT macro cannot be used in a function that returns a value. A failed encoding
    // therefore marks the test as failed and an empty string is returned.
    EXPECT_TRUE(encoded);
    return encoded.value.value_or("");
}

// Copies whole numbers, booleans, reals and texts. An entry of another kind, such as a routing
// table, is left out without notice, so the result can be smaller than the set.
DocMap simpleParameters(const ParameterSet& set) {
    DocMap map;
    for (const auto& [key, value] : set) {
        if (value.isInt()) map.append(key, DocValue(*value.toInt()));
        if (value.isBool()) map.append(key, DocValue(value.truthy()));
        if (value.isReal()) map.append(key, DocValue(*value.toReal()));
        if (value.isText()) map.append(key, DocValue(value.text()));
    }
    return map;
}

/// A K88-A whose CH1 receive frequency no frequency word can hold.
ParameterSet tooHighFrequency() {
    auto set = defaultParameters(K88_A);
    set.set("freq_A_rx", 1e308);
    return set;
}

// The name "missing" is what keeps a file from being written, not the lack of bytes: the "empty"
// case has no bytes either, but gets a file of length zero.
struct RefusedCase {
    const char* name;
    std::string bytes;  ///< empty: no file at all
};

TEST_F(FilesTest, RefusedFilesChangeNothing) {
    const std::string good = *encodeSingleRadioFile(defaultParameters(K85_A),
                                                            {modelDisplayText(K85_A), K85_A}, {"1.0", "2.0", 0})
                                  .value;
    std::string framePastEnd = good;
    framePastEnd[3] = static_cast<char>(framePastEnd[3] + 100);
    auto withoutMode = defaultParameters(K85_A);
    withoutMode.erase("deviceMode");

    const RefusedCase cases[] = {
        {"missing", ""},
        {"empty", std::string()},
        {"class lookup", std::string("\x80\x04" "cos\nsystem\n(S'true'\ntR.", 24)},
        {"truncated", good.substr(0, good.size() - 9)},
        {"frame past the end", framePastEnd},
        {"routing text", "Nodo;Destinazione;CodiceSistema;\n"},
        {"no modello", pickleOf(DocMap{{"configurazione", DocValue(simpleParameters(defaultParameters(K85_A)))}})},
        {"no modelName",
         pickleOf(DocMap{{"configurazione", DocValue(simpleParameters(defaultParameters(K85_A)))},
                         {"modello", DocValue(DocMap{{"internalModelNumber", DocValue(10)}})}})},
        {"unknown model",
         *encodeSingleRadioFile(defaultParameters(K85_A), {"K99-Z [ none ]", 10}, {})},
        {"no deviceMode", *encodeSingleRadioFile(withoutMode, {modelDisplayText(K85_A), K85_A}, {})},
        {"project radio without deviceMode",
         *encodeProjectFile({"P", {{"r", withoutMode, {modelDisplayText(K85_A), K85_A}, K85_A}}})},
        {"too large", std::string((64u << 20) + 1, '\0')},
        {"frequency beyond its word", *encodeSingleRadioFile(tooHighFrequency(), {modelDisplayText(K88_A), K88_A}, {})},
    };

    // A project is open and the form shows a UHF radio: none of it may change.
    chooseModel(K88_B);
    type(window->systemCode, "44");
    choosePage(window, 1);
    wxTEST_DIALOG(click(window->addToProjectButton), AnswerName("Project name", "RadioProject"),
                  AnswerName("Radio name", "radio 1 -K88-B [ RD - 868 MHz ]"));
    const wxSize size = window->GetSize();
    const ParameterSet form = collect();
    const wxString title = window->GetTitle();
    window->radioInformation.firmwareVer = "kept";

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(std::string(c.name) + ".cfg");
        if (std::string(c.name) != "missing") writeBytes(file, c.bytes);
        open(file);
        const auto errors = takeErrors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errors[0].StartsWith("Cannot open file '" + wxString::FromUTF8(file) + "'.\n")) << errors[0];
        EXPECT_EQ(collect(), form);
        EXPECT_EQ(window->GetTitle(), title);
        EXPECT_EQ(window->radioModel.internalModelNumber, K88_B);
        EXPECT_EQ(window->radioInformation.firmwareVer, std::optional<std::string>("kept"));
        EXPECT_TRUE(window->projectManager->IsShown());
        EXPECT_EQ(window->projectManager->GetChildrenCount(window->projectRoot), 1u);
        EXPECT_EQ(window->GetSize(), size);
    }
}

TEST_F(FilesTest, ReasonOfARefusalIsNamed) {
    chooseModel(K85_A);
    const std::string file = path("model.cfg");
    writeBytes(file, *encodeSingleRadioFile(defaultParameters(K85_A), {"K99-Z [ none ]", 10}, {}));
    open(file);
    const auto errors = takeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].Find("The file does not hold a configuration that this program can use."), wxNOT_FOUND)
        << errors[0];
    EXPECT_NE(errors[0].Find("K99-Z"), wxNOT_FOUND) << errors[0];
}

// The window opens what ondaris-cli check calls fine and refuses, in check's
// words, what check refuses.
TEST_F(FilesTest, WindowTakesWhatCheckTakes) {
    RoutingTable table;
    NodeRecord node;
    node.idNodo = 4;
    table.rows = {{0, node}};
    auto modbus = defaultParameters(K85_A);
    modbus.set("deviceMode", modBus);
    modbus.set("modBus_routingTable", table);
    modbus.erase("internalNodeAddress");  // the encoder sends 0 in its place
    const RadioModelRecord k85a{modelDisplayText(K85_A), K85_A};
    const ProjectRadioRef radios[] = {{"pozzo 1", modbus, k85a}};
    const std::string project = path("script.cfg");
    writeBytes(project, *encodeProjectFile("Acquedotto", radios));
    chooseModel(K85_A);
    window->internalNodeBox->SetValue("9");
    open(project);
    EXPECT_TRUE(takeErrors().empty());
    EXPECT_EQ(window->projectManager->GetChildrenCount(window->projectRoot), 1u);
    EXPECT_EQ(window->internalNodeBox->GetValue(), "0");

    const std::string single = path("frequency.cfg");
    writeBytes(single, *encodeSingleRadioFile(tooHighFrequency(), {modelDisplayText(K88_A), K88_A}, {}));
    open(single);
    const auto errors = takeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].Find("freq_A_rx: 1e+308 MHz does not fit the 24-bit frequency word (0 to 2047.9998 MHz)"),
              wxNOT_FOUND)
        << errors[0];
}

TEST_F(FilesTest, RefusalIsToldInTheUsersLanguage) {
    if (!italianLocaleAvailable()) GTEST_SKIP() << "the system has no it_IT.UTF-8 locale";
    window = switchToItalian(window);
    ASSERT_TRUE(window);
    chooseModel(K85_A);

    const std::string file = path("model.cfg");
    writeBytes(file, *encodeSingleRadioFile(defaultParameters(K85_A), {"K99-Z [ none ]", 10}, {}));
    open(file);
    const auto errors = takeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].StartsWith("Impossibile aprire il file '" + wxString::FromUTF8(file) + "'.\n" +
                                     wxString::FromUTF8("Il file non contiene una configurazione")))
        << errors[0];
    EXPECT_EQ(questions.at(0).title, "Apri file di configurazione");
    EXPECT_TRUE(questions.at(0).wildcard.StartsWith("File di configurazione (*.cfg;*.toml)|*.cfg;*.toml|"))
        << questions.at(0).wildcard;
}

// ---------------------------------------------------------------- failed saves

TEST_F(FilesTest, FailedSaveLeavesTheOldFile) {
    chooseModel(K85_A);
    const std::string file = path("radio.cfg");
    save(file);
    const std::string old = readBytes(file);
    ASSERT_FALSE(old.empty());

    // The edit makes the second save differ from the first; otherwise an overwritten file would
    // look the same as an untouched one.
    type(window->systemCode, "99");
    {
        // The disk fills up while the new file is written.
        const FileSizeLimit full(64);
        // The limit applies while `full` exists. The block closes straight after the save so that
        // the checks run without it.
        save(file);
    }
    const auto errors = takeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].StartsWith("Cannot save current data in file '" + wxString::FromUTF8(file) + "'.")) << errors[0];
    EXPECT_EQ(readBytes(file), old);
    EXPECT_EQ(folderContents(), std::vector<std::string>{"radio.cfg"}) << "no half-written file is left behind";
}

TEST_F(FilesTest, ValueThatCannotBeWrittenIsNotSaved) {
    chooseModel(K85_A);
    const std::string file = path("radio.cfg");
    writeBytes(file, "old");
    // A path is ready although none should be asked for: if the value check came after the
    // question, the save would go on to "radio.cfg" and the checks below would fail.
    answerPath(file);
    // 256 is the first value above the permitted range of 0 to 255.
    type(window->radioTarget, "256");
    wxTEST_DIALOG(chooseMenu(window, ID_SAVE_CONFIGURATION),
                  ExpectMessage("An error occurred", "\"Radio Target\" must hold a whole number from 0 to 255."));
    EXPECT_TRUE(questions.empty()) << "no path is asked for a configuration that cannot be saved";
    EXPECT_EQ(readBytes(file), "old");
}

TEST_F(FilesTest, SaveWithoutModelIsRefused) {
    answerPath(path("none.cfg"));
    wxTEST_DIALOG(chooseMenu(window, ID_SAVE_CONFIGURATION), ExpectMessage("An error occurred", "Select a radio modem."));
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(folderContents().empty());
}

// ------------------------------------------------------- connected modem record

TEST_F(FilesTest, ConnectedModemKeepsItsRecord) {
    if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
    ModemSimulator modem("K85-A", "new");
    ASSERT_TRUE(modem.running());
    chooseModel(K85_A);
    storeSerialSettings(modem.link());
    click(window->connectButton);
    ASSERT_TRUE(window->comunicationModule->ConnectionIsOpen());
    const RadioInformationRecord connected = window->radioInformation;
    ASSERT_TRUE(connected.bootloaderVer.has_value());

    const std::string file = path("other.cfg");
    auto set = defaultParameters(K85_A);
    set.set("systemCode", 61);
    writeBytes(file, *encodeSingleRadioFile(set, {modelDisplayText(K85_A), K85_A}, {"0.1", "0.2", 1}));
    open(file);
    EXPECT_TRUE(takeErrors().empty());
    EXPECT_EQ(window->systemCode->GetValue(), "61");
    EXPECT_EQ(window->radioInformation.bootloaderVer, connected.bootloaderVer);
    EXPECT_EQ(window->radioInformation.radioType, connected.radioType);
    EXPECT_TRUE(window->comunicationModule->ConnectionIsOpen()) << "loading a file sends nothing and stays connected";
    EXPECT_EQ(window->connectButton->GetLabelText(), "Disconnect");
    EXPECT_EQ(window->GetTitle(), "other.cfg - Ondaris 2.0 [" + modem.link() + "] - " + modelDisplayText(K85_A))
        << "connected, the title keeps the port";

    click(window->connectButton);  // disconnected, the file's record is taken
    open(file);
    EXPECT_EQ(window->radioInformation.bootloaderVer, std::optional<std::string>("0.1"));
    EXPECT_EQ(window->radioInformation.radioType, std::optional<int>(1));
}

// Save writes the file last opened or saved again without asking; Save As
// asks. The title names that file, with "*" while the editor holds work the
// file does not.
TEST_F(FilesTest, SaveWritesTheFileInTheTitleAndTheTitleMarksUnsavedWork) {
    chooseModel(K88_A);
    const std::string model = modelDisplayText(K88_A);
    EXPECT_EQ(window->GetTitle(), "Ondaris 2.0 - " + model) << "no file yet";

    save(path("site.cfg"));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(window->GetTitle(), "site.cfg - Ondaris 2.0 - " + model);

    type(window->radioAddress, "42");
    pump();
    EXPECT_EQ(window->GetTitle(), "*site.cfg - Ondaris 2.0 - " + model);

    questions.clear();
    answerPath(path("not asked.cfg"));
    chooseMenu(window, ID_SAVE_CONFIGURATION);
    EXPECT_TRUE(questions.empty()) << "Save asked for a file it already has";
    EXPECT_FALSE(std::filesystem::exists(path("not asked.cfg")));
    EXPECT_EQ(window->GetTitle(), "site.cfg - Ondaris 2.0 - " + model);
    const auto decoded = configfile::decodeConfiguration(readBytes(path("site.cfg")));
    ASSERT_TRUE(decoded) << decoded.detail;
    EXPECT_EQ(std::get<SingleRadioDocument>(decoded.document).configurazione, collect());

    // Typed back, the work is the file's again.
    type(window->radioAddress, "7");
    pump();
    EXPECT_EQ(window->GetTitle(), "*site.cfg - Ondaris 2.0 - " + model);
    type(window->radioAddress, "42");
    pump();
    EXPECT_EQ(window->GetTitle(), "site.cfg - Ondaris 2.0 - " + model);

    save(path("copy.cfg"));
    EXPECT_EQ(questions.size(), 1u) << "Save As always asks";
    EXPECT_EQ(window->GetTitle(), "copy.cfg - Ondaris 2.0 - " + model);
    EXPECT_TRUE(takeErrors().empty());
}

// "Open Recent": the last eight files opened or saved, newest first, each once,
// kept in the settings file and numbered in the menu.
TEST_F(FilesTest, RecentFilesAreTheLastEightNewestFirst) {
    chooseModel(K85_A);
    for (int i = 1; i <= 9; ++i) save(path(wxString::Format("f%d.cfg", i).utf8_string()));
    open(path("f4.cfg"));

    const struct {
        std::size_t position;
        const char* file;
    } expected[] = {{0, "f4.cfg"}, {1, "f9.cfg"}, {2, "f8.cfg"}, {3, "f7.cfg"},
                    {4, "f6.cfg"}, {5, "f5.cfg"}, {6, "f3.cfg"}, {7, "f2.cfg"}};
    const std::vector<wxString> recent = window->recentFileList();
    ASSERT_EQ(recent.size(), 8u) << "f1.cfg is the ninth";
    ASSERT_EQ(window->recentFiles->GetMenuItemCount(), 8u);
    const auto settings = readSettings();
    for (const auto& c : expected) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(recent[c.position], wxString::FromUTF8(path(c.file)));
        EXPECT_EQ(settings.at(wxString::Format("RecentFile%zu", c.position + 1).utf8_string()), path(c.file));
        const wxMenuItem* item = window->recentFiles->FindItemByPosition(c.position);
        EXPECT_EQ(item->GetItemLabel(), wxString::Format("&%zu %s", c.position + 1, c.file));
    }

    // Chosen from the menu, a recent file opens (and moves to the front).
    questions.clear();
    chooseMenu(window, wxID_FILE3);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(window->GetTitle(), "f8.cfg - Ondaris 2.0 - " + modelDisplayText(K85_A));
    EXPECT_EQ(window->recentFileList().front(), wxString::FromUTF8(path("f8.cfg")));

    // One that is gone is said so and leaves the list.
    std::filesystem::remove(path("f9.cfg"));
    ASSERT_EQ(window->recentFileList()[2], wxString::FromUTF8(path("f9.cfg")));
    wxTEST_DIALOG(chooseMenu(window, wxID_FILE3),
                  ExpectMessage("An error occurred",
                                "'" + wxString::FromUTF8(path("f9.cfg")) +
                                    "' no longer exists; it was removed from the recent files."));
    EXPECT_EQ(window->recentFileList().size(), 7u);
    EXPECT_EQ(window->recentFiles->GetMenuItemCount(), 7u);
    EXPECT_EQ(window->GetTitle(), "f8.cfg - Ondaris 2.0 - " + modelDisplayText(K85_A)) << "nothing else changed";
}

}  // namespace
}  // namespace ondaris::testing
