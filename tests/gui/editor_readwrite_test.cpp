// Read Configuration and Write Configuration against the simulated modem of
// every offered model, in both firmware generations: what the window shows,
// and the bytes that end up in the modem's memory.
#include <wx/choicdlg.h>
#include <wx/listbox.h>
#include <wx/grid.h>

#include <cstdio>
#include <memory>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "comunication/parameter_schema.h"
#include "comunication/protocol.h"
#include "files/backups.h"
#include "comunication/parameter_schema.h"
#include "ondaris/editor_widgets.h"
#include "ondaris/write_compare_dialog.h"
#include "tests/gui/editor_test_support.h"
#include "tools/modem-sim/sim_state.h"

namespace ondaris::testing {
namespace {


struct ModemCase {
    int model;
    const char* code;
    const char* firmware;
};

std::string caseName(const ::testing::TestParamInfo<ModemCase>& info) {
    std::string name = std::string(info.param.code) + "_" + info.param.firmware;
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
}

/// A window connected to a simulated modem whose memory is kept in a state file.
class ModemEditorTest : public EditorTest {
protected:
    void TearDown() override {
        modem_.reset();
        EditorTest::TearDown();
    }

    /// Starts the simulator and connects to it; false (with a failure) when that does not work.
    bool connect(int model, const std::string& code, const std::string& firmware,
                 const std::vector<std::string>& faults = {}, bool freshMemory = true) {
        if (!ModemSimulator::available()) return false;
        state_ = settingsDirectory() + "/" + code + "-" + firmware + ".state";
        // Every test starts from the factory memory, unless it restarts its own modem.
        if (freshMemory) std::remove(state_.c_str());
        std::vector<std::string> options = {"--state", state_};
        options.insert(options.end(), faults.begin(), faults.end());
        modem_ = std::make_unique<ModemSimulator>(code, firmware, options);
        if (!modem_->running()) {
            ADD_FAILURE() << "the simulator did not start";
            return false;
        }
        chooseModel(model);
        // Old firmware is found faster when it is looked for first.
        storeSerialSettings(modem_->link(), "115200", "1", firmware == "old" ? "0" : "1");
        if (isRtuModel(model)) {
            wxTEST_DIALOG(click(window->connectButton),
                          ExpectMessage("Remember", "Did you entered the configuration mode on modem?"));
        } else {
            click(window->connectButton);
        }
        EXPECT_TRUE(window->comunicationModule->ConnectionIsOpen());
        return window->comunicationModule->ConnectionIsOpen();
    }

    /// Stops the simulator; its memory stays in the state file.
    void stopModem() {
        if (window->comunicationModule->ConnectionIsOpen()) window->comunicationModule->CloseConnection();
        modem_.reset();
    }

    sim::MemoryImage memory() const {
        auto image = sim::loadState(state_);
        EXPECT_TRUE(image.has_value()) << "no state file " << state_;
        return image.value_or(sim::MemoryImage{});
    }

    wxString status() const { return window->statusBar->GetStatusText(0); }

    /// Option > "Compare before writing" set to `on` through its menu item.
    void compareBeforeWriting(bool on) {
        if (window->compareBeforeWrite->IsChecked() != on) chooseMenu(window, window->compareBeforeWrite->GetId());
        ASSERT_EQ(window->compareBeforeWrite->IsChecked(), on);
    }

    std::unique_ptr<ModemSimulator> modem_;
    std::string state_;
};

/// The compare dialog: its lines are kept and it is answered with `answer`
/// (wxID_OK is "Write"). Cancel must be its default button.
class AnswerCompare : public wxExpectModalBase<writeCompareDialog, AnswerCompare> {
public:
    AnswerCompare(int answer, std::vector<WriteChangeLine>* lines = nullptr, std::size_t* values = nullptr,
                  std::vector<WriteChangeLine>* unshown = nullptr)
        : answer_(answer), lines_(lines), values_(values), unshown_(unshown) {}

protected:
    int OnInvoked(writeCompareDialog* dialog) const override {
        EXPECT_EQ(dialog->GetTitle(), "Compare before writing");
        EXPECT_EQ(dialog->GetDefaultItem(), dialog->FindWindow(wxID_CANCEL)) << "Cancel is the default";
        // The modem waits for the user meanwhile: the bar is not on the busy yellow.
        const auto* window = dynamic_cast<const mainFrameGui*>(dialog->GetParent());
        EXPECT_TRUE(window && window->statusBar->GetBackgroundColour() != mainFrameGui::busyStatusColour());
        EXPECT_EQ(dialog->changeList->GetItemCount(), static_cast<int>(dialog->lines().size()));
        if (lines_) *lines_ = dialog->lines();
        if (values_) *values_ = dialog->valueCount();
        if (unshown_) *unshown_ = dialog->unshownLines();
        EXPECT_EQ(dialog->unshownList->GetItemCount(), static_cast<int>(dialog->unshownLines().size()));
        EXPECT_EQ(dialog->unshownHeading->IsShown(), !dialog->unshownLines().empty());
        // Every column is as wide as its widest text: nothing is cut.
        for (wxListCtrl* list : {dialog->changeList, dialog->unshownList})
            for (int row = 0; row < list->GetItemCount(); ++row)
                for (int column = 0; column < list->GetColumnCount(); ++column)
                    EXPECT_GE(list->GetColumnWidth(column), list->GetTextExtent(list->GetItemText(row, column)).x)
                        << list->GetItemText(row, column);
        return answer_;
    }
    wxString GetDefaultDescription() const override { return "the compare-before-writing dialog"; }

private:
    int answer_;
    std::vector<WriteChangeLine>* lines_;
    std::size_t* values_;
    std::vector<WriteChangeLine>* unshown_;
};

class ReadWriteEveryModel : public ModemEditorTest, public ::testing::WithParamInterface<ModemCase> {};

void setRow(wxGrid* grid, int row, std::initializer_list<int> cells) {
    int column = 0;
    for (int cell : cells) grid->SetCellValue(row, column++, wxString::Format("%d", cell));
}

TEST_P(ReadWriteEveryModel, ReadEditWriteAndReadBack) {
    const auto& modemCase = GetParam();
    if (!connect(modemCase.model, modemCase.code, modemCase.firmware)) {
        if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
        return;
    }

    click(window->readConfButton);
    EXPECT_EQ(status(), "Connected - Reading Done");
    EXPECT_EQ(window->statusBar->GetBackgroundColour(), mainFrameGui::successStatusColour());

    // Several options, the mode among them, and a routing table whose rows
    // are not in node order.
    type(window->systemCode, "7");
    type(window->radioAddress, "3");
    type(window->radioTarget, "9");
    type(window->DTE_TimeDTX, "40");
    choose(window->DTE_baudRate, 5);
    toggle(window->digipeatersButton, true);
    type(window->digipeater3, "4");
    choose(window->modeSelection, modBus);
    choose(window->masterSlaveBox, 1);
    type(window->internalNodeBox, "12");
    click(window->m_button21);
    for (int i = 0; i < 3; ++i) click(window->m_button5);
    setRow(window->routingTable, 0, {9, 1, 7, 11, 12, 13, 14, 15, 16, 17, 18});
    setRow(window->routingTable, 1, {2, 3, 7, 0, 0, 0, 0, 0, 0, 0, 0});
    setRow(window->routingTable, 2, {5, 4, 8, 21, 0, 0, 0, 0, 0, 0, 22});
    if (isUhfModel(modemCase.model)) click(window->UHF_plusCH1_Button);

    const auto written = collect();
    // What differs from the factory memory is shown first, then written on "Write" and read back.
    wxTEST_DIALOG(click(window->writeConfButton), AnswerCompare(wxID_OK));
    EXPECT_EQ(status(), "Connected - Writing Done");

    // The block in the modem is the block of the collected set.
    const auto image = memory();
    const auto block = window->comunicationModule->DictToString(written);
    ASSERT_TRUE(block.ok()) << block.missingKey;
    EXPECT_EQ(std::vector<std::uint8_t>(image.internalEeprom.begin(), image.internalEeprom.begin() + block.block.size()),
              block.block);
    // The routing table, in ascending node order: count, node numbers, node data.
    EXPECT_EQ(image.internalEeprom[wire::ADDRESS_INTERNAL_EEPROM_MODBUS_NODE_QUANTITY], 3);
    EXPECT_EQ(image.internalEeprom[256], 2);
    EXPECT_EQ(image.internalEeprom[257], 5);
    EXPECT_EQ(image.internalEeprom[258], 9);
    const std::vector<std::vector<std::uint8_t>> nodeData = {
        {7, 0, 0, 0, 0, 0, 0, 0, 0, 3}, {8, 21, 0, 0, 0, 0, 0, 0, 22, 4}, {7, 11, 12, 13, 14, 15, 16, 17, 18, 1}};
    for (int k = 0; k < 3; ++k) {
        const auto at = image.externalEeprom.begin() + wire::externalNodeAddress(k);
        EXPECT_EQ(std::vector<std::uint8_t>(at, at + 10), nodeData[static_cast<size_t>(k)]) << "node " << k;
    }

    // Reading it back shows what was written (the modem keeps its rows in node order).
    choose(window->modeSelection, radiomodem);
    type(window->systemCode, "1");
    click(window->readConfButton);
    EXPECT_EQ(status(), "Connected - Reading Done");
    EXPECT_EQ(window->systemCode->GetValue(), "7");
    EXPECT_EQ(window->modeSelection->GetSelection(), modBus);
    ASSERT_EQ(window->routingTable->GetNumberRows(), 3);
    EXPECT_EQ(window->routingTable->GetCellValue(0, 0), "2");
    auto readBack = collect();
    auto expected = written;
    RoutingTable sorted;
    for (const auto& record : rowsInStorageOrder(written.find("modBus_routingTable")->routingTable()))
        sorted.rows.emplace_back(static_cast<std::int64_t>(sorted.rows.size()), record);
    expected.set("modBus_routingTable", sorted);
    for (const auto& [key, value] : expected) {
        const Value* got = readBack.find(key);
        ASSERT_NE(got, nullptr) << key;
        EXPECT_EQ(*got, value) << key;
    }
}

INSTANTIATE_TEST_SUITE_P(Modems, ReadWriteEveryModel,
                         ::testing::Values(ModemCase{K85_A, "K85-A", "new"}, ModemCase{K85_A, "K85-A", "old"},
                                           ModemCase{K85_T, "K85-T", "new"}, ModemCase{K85_T, "K85-T", "old"},
                                           ModemCase{K88_A, "K88-A", "new"}, ModemCase{K88_A, "K88-A", "old"},
                                           ModemCase{K88_B, "K88-B", "new"}, ModemCase{K88_B, "K88-B", "old"},
                                           ModemCase{K88_T, "K88-T", "new"}, ModemCase{K88_T, "K88-T", "old"}),
                         caseName);

// ------------------------------------------------------------- failures

// The old-firmware configuration read has an answer of its own, which the
// connection never asks for: the fault hits the read and nothing else.
TEST_F(ModemEditorTest, ReadThatFailsOnceEndsDone) {
    if (!connect(K88_A, "K88-A", "old", {"--fault", "drop:OLD_READ:1:2"})) {
        if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
        return;
    }
    click(window->readConfButton);  // no message box: an unexpected one fails the test
    EXPECT_EQ(status(), "Connected - Reading Done");
    EXPECT_EQ(window->statusBar->GetBackgroundColour(), mainFrameGui::successStatusColour());
}

TEST_F(ModemEditorTest, ReadThatFailsTwiceLeavesTheForm) {
    if (!connect(K88_A, "K88-A", "old", {"--fault", "drop:OLD_READ:2:2"})) {
        if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
        return;
    }
    type(window->systemCode, "77");
    choose(window->modeSelection, modBus);
    const auto before = collect();
    wxTEST_DIALOG(click(window->readConfButton),
                  ExpectMessage("An error occurred", "Error while reading the configuration, retry."));
    EXPECT_EQ(status(), "Connected - ERROR");
    EXPECT_EQ(window->statusBar->GetBackgroundColour(), mainFrameGui::failureStatusColour());
    EXPECT_EQ(window->settingsBook->GetSelection(), 0);
    EXPECT_EQ(collect(), before);
    EXPECT_EQ(window->modemActivity(), ModemActivity::idle) << "a failed read frees the modem for the next exchange";
}

TEST_F(ModemEditorTest, WriteThatFailsIsReported) {
    if (!connect(K85_A, "K85-A", "new", {"--fault", "drop:WRITE_INT_EEPROM:1"})) {
        if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
        return;
    }
    compareBeforeWriting(false);  // the write itself is what fails here
    // It says where the modem's configuration before the write is kept.
    wxString message;
    wxTEST_DIALOG(click(window->writeConfButton), CaptureMessage("An error occurred", &message));
    const wxString kept = "Error while writing the configuration, retry.\nThe modem's configuration before the write is "
                          "kept in '" + wxString(std::getenv("XDG_DATA_HOME")) + "/ondaris/backups/";
    EXPECT_TRUE(message.StartsWith(kept)) << message;
    EXPECT_EQ(status(), "Connected - ERROR");
    EXPECT_EQ(window->modemActivity(), ModemActivity::idle) << "a failed write frees the modem for the next exchange";
}

TEST_F(ModemEditorTest, RefusedValueSendsNothing) {
    if (!connect(K85_A, "K85-A", "new")) {
        if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
        return;
    }
    const auto before = sim::loadState(state_);
    type(window->radioTarget, "256");
    wxTEST_DIALOG(click(window->writeConfButton),
                  ExpectMessage("An error occurred", "\"Radio Target\" must hold a whole number from 0 to 255."));
    EXPECT_EQ(status(), "Connected") << "no write started";
    EXPECT_EQ(sim::loadState(state_), before) << "the modem's memory was not changed";
}

TEST_F(ModemEditorTest, UhfBandByteZeroIsAnotherModel) {
    if (!connect(K88_A, "K88-A", "new")) {
        if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
        return;
    }
    // A write puts the whole memory into the state file; then the band byte is spoilt.
    compareBeforeWriting(false);
    click(window->writeConfButton);
    stopModem();
    auto image = memory();
    image.internalEeprom[5] = 0;
    ASSERT_TRUE(sim::saveState(state_, image));
    click(window->connectButton);  // the window still thinks it is connected: this disconnects
    ASSERT_TRUE(connect(K88_A, "K88-A", "new", {}, false));

    wxTEST_DIALOG(click(window->readConfButton),
                  ExpectMessage("An error occurred", "The selected model does not match with the connected one"));
    EXPECT_EQ(status(), "Connected - Reading Done");
    EXPECT_EQ(window->UHF_bandSelector->GetSelection(), wxNOT_FOUND);
    // No band: nothing can be written until one is chosen.
    wxString message;
    wxTEST_DIALOG(click(window->writeConfButton), CaptureMessage("An error occurred", &message));
    EXPECT_NE(message.Find("Band Selector"), wxNOT_FOUND) << message;
}

TEST_F(ModemEditorTest, ReadKeepsTheModePageSelected) {
    if (!connect(K85_A, "K85-A", "new", {"--modbus-nodes", "2"})) {
        if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
        return;
    }
    click(window->readConfButton);
    ASSERT_EQ(pageTitles(), (std::vector<wxString>{"Basic", "Advanced", "ModBus"}));
    EXPECT_EQ(window->routingTable->GetNumberRows(), 2);
    choosePage(window, 2);
    click(window->readConfButton);
    EXPECT_EQ(window->settingsBook->GetSelection(), 2);
}

TEST_F(ModemEditorTest, ReadFromAToolPageEndsOnBasic) {
    if (!connect(K85_A, "K85-A", "new")) {
        if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
        return;
    }
    // A Radiomodem configuration: the mode rule takes the tool page out, so
    // the page that was selected is gone when the read ends.
    window->settingsBook->AddPage(window->firmwarePage, "Firmware Update", true);
    pump();
    ASSERT_EQ(window->settingsBook->GetSelection(), 2);
    click(window->readConfButton);
    EXPECT_EQ(pageTitles(), (std::vector<wxString>{"Basic", "Advanced"}));
    EXPECT_EQ(window->settingsBook->GetSelection(), 0);
}

TEST_F(ModemEditorTest, ReadForTheLinkTestEndsOnItsPage) {
    if (!connect(K85_A, "K85-A", "new")) {
        if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
        return;
    }
    // The test is started from its own page, opened through its menu entry.
    chooseMenu(window, window->linkTest->GetId());
    ASSERT_EQ(pageTitles(), (std::vector<wxString>{"Basic", "Advanced", "Link Test"}));
    choosePage(window, 2);
    wxCommandEvent none;
    window->ReadConfiguration(none, true);
    pump();
    EXPECT_EQ(pageTitles(), (std::vector<wxString>{"Basic", "Advanced", "Link Test"}));
    const int selected = window->settingsBook->GetSelection();
    ASSERT_NE(selected, wxNOT_FOUND);
    EXPECT_EQ(window->settingsBook->GetPageText(static_cast<size_t>(selected)), "Link Test");
}

// ------------------------------------------------------- proof of a write

struct FirmwareCase {
    const char* firmware;
};

std::string firmwareName(const ::testing::TestParamInfo<FirmwareCase>& info) { return info.param.firmware; }

class WriteProof : public ModemEditorTest, public ::testing::WithParamInterface<FirmwareCase> {};

// Connected as a K85-A, the editor shows a K88-A (as after opening a K88-A
// file): the set would be laid out for the wrong block, so neither Write nor
// the counter's Change sends anything.
TEST_P(WriteProof, AnotherModelThanTheLinkIsRefused) {
    struct RefusedCase {
        int linkModel;
        const char* linkCode;
        int shownModel;
        const char* shownCode;
        wxButton* mainFrame::*button;
    };
    const std::vector<RefusedCase> cases = {
        {K85_A, "K85-A", K88_A, "K88-A", &mainFrame::writeConfButton},
        {K85_T, "K85-T", K88_T, "K88-T", &mainFrame::writeConfButton},
        {K85_T, "K85-T", K88_T, "K88-T", &mainFrame::m_button20},  // the counter's "Change"
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(std::string(c.linkCode) + " shown as " + c.shownCode);
        if (window->comunicationModule->ConnectionIsOpen()) click(window->connectButton);
        if (!connect(c.linkModel, c.linkCode, GetParam().firmware)) {
            if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
            return;
        }
        click(window->readConfButton);
        const auto before = sim::loadState(state_);
        ASSERT_TRUE(before.has_value());
        chooseModel(c.shownModel);
        ASSERT_TRUE(window->comunicationModule->ConnectionIsOpen()) << "the model choice keeps the connection";
        if (c.button == &mainFrame::m_button20) {
            choose(window->modeSelection, modBus);
            type(window->counterBoxValue, "12");
        }
        wxTEST_DIALOG(click(window->*c.button),
                      ExpectMessage("An error occurred",
                                    wxString::Format("The configuration shown is for %s, but the modem was connected "
                                                     "as %s. Connect again with the right model.",
                                                     c.shownCode, c.linkCode)));
        EXPECT_EQ(sim::loadState(state_), before) << "the modem's memory was not changed";
        EXPECT_EQ(window->modemActivity(), ModemActivity::idle);
    }
}

// Two fields and one routing row edited: the dialog lists exactly those. Cancel
// sends nothing; Write writes them and the read-back finds them.
// Before Write, what the modem held is kept (the comparison's read is the
// backup); a backup that cannot be kept stops the write before its first byte.
TEST_P(WriteProof, WriteKeepsABackupOrSendsNothing) {
    if (!connect(K85_A, "K85-A", GetParam().firmware)) {
        if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
        return;
    }
    ASSERT_TRUE(window->backupBeforeWrite->IsChecked()) << "on unless turned off";
    const char* data = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(data, nullptr);
    const std::string kept = data;
    const std::filesystem::path folder = kept + "/ondaris/backups";
    std::filesystem::remove_all(folder);
    click(window->readConfButton);
    const auto before = memory();
    type(window->systemCode, before.internalEeprom[6] == 33 ? "34" : "33");
    wxTEST_DIALOG(click(window->writeConfButton), AnswerCompare(wxID_OK));
    ASSERT_EQ(status(), "Connected - Writing Done");
    const auto list = backups::listBackups(folder);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].systemCode, before.internalEeprom[6]) << "the modem's value before the write";
    EXPECT_EQ(list[0].port, modem_->link());
    EXPECT_EQ(list[0].model, K85_A);

    // The backup folder cannot be made: nothing is sent.
    const std::string blocker = settingsDirectory() + "/not-a-folder";
    std::ofstream(blocker) << "x";
    ::setenv("XDG_DATA_HOME", blocker.c_str(), 1);
    const auto written = memory();
    type(window->systemCode, "35");
    wxString message;
    wxTEST_DIALOG(click(window->writeConfButton), AnswerCompare(wxID_OK), CaptureMessage("An error occurred", &message));
    EXPECT_TRUE(message.StartsWith("The modem's configuration could not be kept as a backup before writing:\n"))
        << message;
    EXPECT_NE(message.Find("turn off \"Keep a backup before writing\""), wxNOT_FOUND) << message;
    EXPECT_TRUE(memory() == written);

    // Turned off, the write goes through without one.
    chooseMenu(window, window->backupBeforeWrite->GetId());
    EXPECT_FALSE(window->backupBeforeWriteOn());
    wxTEST_DIALOG(click(window->writeConfButton), AnswerCompare(wxID_OK));
    EXPECT_EQ(status(), "Connected - Writing Done");
    EXPECT_EQ(memory().internalEeprom[6], 35);
    ::setenv("XDG_DATA_HOME", kept.c_str(), 1);
    chooseMenu(window, window->backupBeforeWrite->GetId());
}

/// The list of Restore Backup...: its lines are kept and the first is chosen.
class ChooseFirstBackup : public wxExpectModalBase<wxSingleChoiceDialog, ChooseFirstBackup> {
public:
    explicit ChooseFirstBackup(wxArrayString* lines) : lines_(lines) {}

protected:
    int OnInvoked(wxSingleChoiceDialog* dialog) const override {
        EXPECT_EQ(dialog->GetTitle(), "Restore Backup");
        for (wxWindow* child : dialog->GetChildren())
            if (auto* list = dynamic_cast<wxListBox*>(child)) *lines_ = list->GetStrings();
        dialog->SetSelection(0);
        return wxID_OK;
    }
    wxString GetDefaultDescription() const override { return "the list of backups"; }

private:
    wxArrayString* lines_;
};

// Option > "Restore Backup..." writes the chosen backup back, after the compare dialog.
TEST_P(WriteProof, RestoreBackupWritesTheNewestBackBack) {
    if (!connect(K85_A, "K85-A", GetParam().firmware)) {
        if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
        return;
    }
    std::filesystem::remove_all(std::string(std::getenv("XDG_DATA_HOME")) + "/ondaris/backups");
    click(window->readConfButton);
    const auto original = memory();
    const int before = original.internalEeprom[6];
    type(window->systemCode, before == 33 ? "34" : "33");
    wxTEST_DIALOG(click(window->writeConfButton), AnswerCompare(wxID_OK));
    ASSERT_NE(memory().internalEeprom[6], before);

    wxArrayString lines;
    std::vector<WriteChangeLine> changes;
    wxTEST_DIALOG(chooseMenu(window, window->restoreBackup->GetId()), ChooseFirstBackup(&lines),
                  AnswerCompare(wxID_OK, &changes));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].EndsWith(", " + modem_->link() + ", system code " + std::to_string(before) + ", address " +
                                  std::to_string(original.internalEeprom[7])))
        << lines[0];
    EXPECT_FALSE(changes.empty());
    EXPECT_EQ(status(), "Connected - Writing Done");
    EXPECT_EQ(memory().internalEeprom[6], before);
}

TEST_P(WriteProof, CompareListsExactlyTheEdits) {
    if (!connect(K85_A, "K85-A", GetParam().firmware, {"--modbus-nodes", "2"})) {
        if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
        return;
    }
    ASSERT_TRUE(window->compareBeforeWrite->IsChecked()) << "on unless turned off";
    click(window->readConfButton);
    ASSERT_EQ(window->routingTable->GetNumberRows(), 2);
    // The factory memory holds values that this model's editor does not set
    // (they are written as the encoder's defaults), so the first write changes
    // those, listed apart from what the pages show; after it, the modem holds
    // exactly what the editor shows.
    std::vector<WriteChangeLine> shown, unshown;
    std::size_t shownValues = 0;
    wxTEST_DIALOG(click(window->writeConfButton), AnswerCompare(wxID_OK, &shown, &shownValues, &unshown));
    ASSERT_EQ(status(), "Connected - Writing Done");
    EXPECT_EQ(shownValues, 0u) << "nothing shown was edited";
    EXPECT_FALSE(unshown.empty());
    const ParameterSet editor = collect();
    for (const WriteChangeLine& line : unshown) {
        SCOPED_TRACE(line.field.utf8_string());
        EXPECT_TRUE(line.setByEveryWrite);
        // Not a field of the editor's own set: no control of this model's pages holds it.
        for (const auto& [key, value] : editor) {
            const schema::Parameter* parameter = schema::find(key);
            if (parameter && !parameter->label.empty()) {
                EXPECT_NE(line.field, labelText(parameter->label)) << key;
            }
        }
    }
    click(window->readConfButton);
    // Nothing edited: the modem already holds it, and nothing is written.
    const auto baseline = sim::loadState(state_);
    ASSERT_TRUE(baseline.has_value());
    wxTEST_DIALOG(click(window->writeConfButton),
                  ExpectMessage("Information", "The modem already holds this configuration."));
    EXPECT_EQ(status(), "Connected");
    EXPECT_EQ(sim::loadState(state_), baseline);

    const wxString address = window->radioAddress->GetValue();
    const wxString newAddress = address == "17" ? "18" : "17";
    const int baud = window->DTE_baudRate->GetSelection();
    const int newBaud = baud == 5 ? 6 : 5;
    const wxString node = window->routingTable->GetCellValue(1, 0);
    const wxString target = window->routingTable->GetCellValue(1, 1);
    const wxString newTarget = target == "40" ? "41" : "40";
    type(window->radioAddress, newAddress);
    choose(window->DTE_baudRate, newBaud);
    window->routingTable->SetCellValue(1, 1, newTarget);

    const std::vector<WriteChangeLine> expectedValues = {
        {"Radio Address", "Advanced", address, newAddress},
        {"Baud rate", "Basic", window->DTE_baudRate->GetString(static_cast<unsigned>(baud)),
         window->DTE_baudRate->GetString(static_cast<unsigned>(newBaud))},
    };
    const auto before = sim::loadState(state_);
    ASSERT_TRUE(before.has_value());
    std::vector<WriteChangeLine> lines;
    std::size_t values = 0;
    wxTEST_DIALOG(click(window->writeConfButton), AnswerCompare(wxID_CANCEL, &lines, &values));
    EXPECT_EQ(sim::loadState(state_), before) << "Cancel writes nothing";
    EXPECT_EQ(status(), "Connected");
    ASSERT_EQ(values, expectedValues.size());
    ASSERT_EQ(lines.size(), expectedValues.size() + 1) << "the two values and one routing row";
    for (std::size_t i = 0; i < values; ++i) {
        EXPECT_EQ(lines[i].field, expectedValues[i].field) << i;
        EXPECT_EQ(lines[i].page, expectedValues[i].page) << i;
        EXPECT_EQ(lines[i].modemValue, expectedValues[i].modemValue) << i;
        EXPECT_EQ(lines[i].newValue, expectedValues[i].newValue) << i;
    }
    const WriteChangeLine& row = lines.back();
    EXPECT_EQ(row.field, "Routing table, node " + node);
    EXPECT_EQ(row.page, "ModBus");
    EXPECT_TRUE(row.modemValue.StartsWith("Target " + target + ", System Code ")) << row.modemValue;
    EXPECT_TRUE(row.newValue.StartsWith("Target " + newTarget + ", System Code ")) << row.newValue;

    const auto written = collect();
    wxTEST_DIALOG(click(window->writeConfButton), AnswerCompare(wxID_OK));
    EXPECT_EQ(status(), "Connected - Writing Done") << "written and read back";
    EXPECT_EQ(window->statusBar->GetBackgroundColour(), mainFrameGui::successStatusColour());
    const auto image = memory();
    EXPECT_EQ(image.internalEeprom[7], std::stoi(newAddress.utf8_string()));
    EXPECT_NE(sim::loadState(state_), before);
    // Now the modem holds it: a second Write finds nothing to do.
    wxTEST_DIALOG(click(window->writeConfButton),
                  ExpectMessage("Information", "The modem already holds this configuration."));
    EXPECT_EQ(collect(), written);
}

// The comparison cannot read the modem: nothing is written, and the user learns
// how to write without comparing.
TEST_F(ModemEditorTest, CompareThatCannotReadWritesNothing) {
    if (!connect(K88_A, "K88-A", "old", {"--fault", "drop:OLD_READ:2:2"})) {
        if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
        return;
    }
    type(window->systemCode, "77");
    const auto before = sim::loadState(state_);
    wxTEST_DIALOG(click(window->writeConfButton),
                  ExpectMessage("An error occurred",
                                "Error while reading the configuration, retry.\nNothing was written. To write without "
                                "comparing first, turn off \"Compare before writing\" in the Option menu."));
    EXPECT_EQ(status(), "Connected - ERROR");
    EXPECT_EQ(window->statusBar->GetBackgroundColour(), mainFrameGui::failureStatusColour());
    EXPECT_EQ(sim::loadState(state_), before) << "nothing was written";
    EXPECT_EQ(window->modemActivity(), ModemActivity::idle);
}

// The modem acknowledges every write but stores one byte wrongly: the read-back
// names the field (or the routing row) with what was sent and what is stored.
TEST_F(ModemEditorTest, AWriteStoredWronglyIsNamed) {
    struct WrongCase {
        const char* firmware;
        std::vector<std::string> options;
        const char* expected;  ///< a line of the report
    };
    const std::vector<WrongCase> cases = {
        {"new", {"--fault", "store-wrong:WRITE_INT_EEPROM:1"}, "\nRadio Address (Advanced): sent 5, stored 6"},
        {"old", {"--fault", "store-wrong:OLD_WRITE"}, "\nRadio Address (Advanced): sent 5, stored 6"},
        // The system code of the second row, in the external memory.
        {"new", {"--modbus-nodes", "2", "--fault", "store-wrong:WRITE_I2C:1:2"}, "\nRouting table, node "},
    };
    for (const WrongCase& c : cases) {
        SCOPED_TRACE(c.options.back());
        if (window->comunicationModule->ConnectionIsOpen()) click(window->connectButton);
        if (!connect(K85_A, "K85-A", c.firmware, c.options)) {
            if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
            return;
        }
        click(window->readConfButton);
        type(window->radioAddress, "5");
        wxString message;
        wxTEST_DIALOG(click(window->writeConfButton), AnswerCompare(wxID_OK),
                      CaptureMessage("An error occurred", &message));
        EXPECT_TRUE(message.StartsWith(
            "The modem does not hold the configuration that was written. These values differ:"))
            << message;
        EXPECT_NE(message.Find(c.expected), wxNOT_FOUND) << message;
        EXPECT_EQ(message.Freq('\n'), 1) << "one field differs: " << message;
        EXPECT_EQ(status(), "Connected - ERROR");
        EXPECT_EQ(window->statusBar->GetBackgroundColour(), mainFrameGui::failureStatusColour());
        EXPECT_EQ(window->modemActivity(), ModemActivity::idle);
    }
}

// The write goes through, but the modem does not answer the read-back.
TEST_F(ModemEditorTest, AWriteThatCannotBeReadBackIsNotDone) {
    if (!connect(K88_A, "K88-A", "old", {"--fault", "drop:OLD_READ:2:2"})) {
        if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
        return;
    }
    compareBeforeWriting(false);  // the two dropped reads are the read-back's
    chooseMenu(window, window->backupBeforeWrite->GetId());  // and not the backup's
    ASSERT_FALSE(window->backupBeforeWriteOn());
    type(window->systemCode, "77");
    wxTEST_DIALOG(click(window->writeConfButton),
                  ExpectMessage("An error occurred",
                                "The configuration was written, but the modem could not be read back to verify it."));
    EXPECT_EQ(status(), "Connected - ERROR");
    EXPECT_EQ(window->statusBar->GetBackgroundColour(), mainFrameGui::failureStatusColour());
    EXPECT_EQ(memory().internalEeprom[6], 77) << "written all the same";
}

INSTANTIATE_TEST_SUITE_P(Firmware, WriteProof, ::testing::Values(FirmwareCase{"new"}, FirmwareCase{"old"}),
                         firmwareName);

}  // namespace
}  // namespace ondaris::testing
