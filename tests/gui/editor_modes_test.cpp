// Operating modes in the window: the mode page and the tool pages, what each
// mode forces, Master and Slave, the mode line, the routing grid, the
// counter's "Change" button.
#include <wx/grid.h>

#include <algorithm>

#include "comunication/parameter_schema.h"
#include "app_base/BaseApp.h"

#include "tests/gui/editor_test_support.h"
#include "tools/modem-sim/sim_state.h"

namespace ondaris::testing {
namespace {


class ModesTest : public EditorTest {
protected:
    // The index is an entry position in modeSelection, so the enum above must follow the order of
    // that list.
    void mode(int index) { choose(window->modeSelection, index); }
    // Entry 1 of masterSlaveBox is Master and entry 0 is Slave.
    void role(bool master) { choose(window->masterSlaveBox, master ? 1 : 0); }
    // The last argument of AddPage selects the page, so Link Test is the current page afterwards.
    // The Mirror test depends on this: the page that is selected is one of those taken out.
    void addToolPages() {
        window->settingsBook->AddPage(window->firmwarePage, "Firmware Update", false);
        window->settingsBook->AddPage(window->linkTestPage, "Link Test", true);
        pump();
    }
};

TEST_F(ModesTest, ModBusThenRadiomodem) {
    chooseModel(K85_A);
    mode(modBus);
    EXPECT_EQ(pageTitles(), (std::vector<wxString>{"Basic", "Advanced", "ModBus"}));
    EXPECT_FALSE(window->linkTest->IsEnabled());
    mode(radiomodem);
    EXPECT_EQ(pageTitles(), (std::vector<wxString>{"Basic", "Advanced"}));
    EXPECT_TRUE(window->broadcastingCheckBox->GetValue());
    EXPECT_FALSE(window->ackCheckBox->GetValue());
    EXPECT_FALSE(window->ackCheckBox->IsThisEnabled());
    EXPECT_EQ(window->retryNumberBox->GetValue(), "0");
    EXPECT_TRUE(window->linkTest->IsEnabled());
    EXPECT_EQ(window->modoOperativoLabel->GetLabel(), "Radiomodem");
    EXPECT_EQ(window->masterSlaveLabel->GetLabel(), "");
}

TEST_F(ModesTest, MirrorTakesTheToolPagesOut) {
    chooseModel(K85_A);
    addToolPages();
    mode(mirror);
    EXPECT_EQ(pageTitles(), (std::vector<wxString>{"Basic", "Advanced", "Mirror"}));
    EXPECT_EQ(window->settingsBook->GetSelection(), 1);
    EXPECT_FALSE(window->serialPanel->IsThisEnabled());
    EXPECT_TRUE(window->ackCheckBox->GetValue());
    EXPECT_EQ(window->retryNumberBox->GetValue(), "5");
    EXPECT_TRUE(window->cycleUpdatePanel->IsShown());
    EXPECT_FALSE(window->mirrorExtBootTimePanel->IsShown()) << "only RTU models have the sensor boot time";
}

TEST_F(ModesTest, MirrorShowsTheSensorBootTimeOfRtuModels) {
    chooseModel(K88_T);
    mode(mirror);
    EXPECT_TRUE(window->mirrorExtBootTimePanel->IsShown());
}

TEST_F(ModesTest, LowEnergyZeroesTheSafetyTimes) {
    chooseModel(K85_T);  // old firmware: no version record
    for (wxTextCtrl* time : {window->safetyValue, window->safetyValue1, window->safetyValue2, window->safetyValueAnalog})
        type(time, "17");
    choose(window->DTE_serialType, 0);
    mode(lowEnergy);
    for (wxTextCtrl* time : {window->safetyValue, window->safetyValue1, window->safetyValue2, window->safetyValueAnalog})
        EXPECT_EQ(time->GetValue(), "0");
    EXPECT_FALSE(window->safetyOptionsPanel->IsThisEnabled());
    EXPECT_FALSE(window->safetyMinutesRadioBox2->IsThisEnabled()) << "the Rele 2 timer rule ran";
    EXPECT_EQ(window->DTE_serialType->GetSelection(), 1);
    EXPECT_FALSE(window->DTE_serialType->IsThisEnabled());
    EXPECT_FALSE(window->externalNodeCommandChoice->IsThisEnabled());
    EXPECT_EQ(window->retryNumberBox->GetValue(), "5");
}

TEST_F(ModesTest, LowEnergyWithNewFirmwareKeepsTheSerialTypeFree) {
    chooseModel(K88_A);
    pretendNewFirmware();
    mode(lowEnergy);
    EXPECT_TRUE(window->DTE_serialType->IsThisEnabled());
    EXPECT_TRUE(window->externalNodeCommandChoice->IsThisEnabled());
}

TEST_F(ModesTest, SlaveInModBusHasNoRoutingGrid) {
    chooseModel(K85_A);
    mode(modBus);
    EXPECT_EQ(window->modoOperativoLabel->GetLabel(), "ModBus");
    EXPECT_EQ(window->masterSlaveLabel->GetLabel(), "Master");
    EXPECT_TRUE(window->modbusRoutingPanel->IsShown());
    role(false);
    EXPECT_FALSE(window->modbusRoutingPanel->IsShown());
    EXPECT_TRUE(window->rxAddressForTxCheckBox->GetValue());
    EXPECT_EQ(window->masterSlaveLabel->GetLabel(), "Slave");
    role(true);
    EXPECT_TRUE(window->modbusRoutingPanel->IsShown());
    EXPECT_FALSE(window->rxAddressForTxCheckBox->GetValue());
}

TEST_F(ModesTest, MirrorRolesWithNewFirmware) {
    chooseModel(K85_A);
    pretendNewFirmware();
    mode(mirror);
    EXPECT_TRUE(window->mirrorSlavePanel->IsShown());
    EXPECT_FALSE(window->mirrorSlaveSendEvent->IsThisEnabled()) << "a Master does not send events";
    tick(window->mirrorEventReceiveFromSlave, true);
    role(false);
    EXPECT_TRUE(window->mirrorSlaveSendEvent->IsThisEnabled());
    EXPECT_FALSE(window->mirrorEventReceiveFromSlave->GetValue());
    EXPECT_FALSE(window->cycleUpdatePanel->IsThisEnabled());
}

// ------------------------------------------------------------ routing grid

TEST_F(ModesTest, AddDeleteAndClearNodes) {
    chooseModel(K85_A);
    mode(modBus);
    click(window->m_button5);
    click(window->m_button5);
    const auto table = window->GetRoutingTableDict();
    ASSERT_EQ(table.size(), 2u);
    NodeRecord fresh;
    fresh.idNodo = 1;
    fresh.idTarget = 2;
    fresh.systemId = 1;
    EXPECT_EQ(table.rows[0], (std::pair<std::int64_t, NodeRecord>{0, fresh}));
    EXPECT_EQ(table.rows[1], (std::pair<std::int64_t, NodeRecord>{1, fresh}));

    // A cell alone chosen: its row goes.
    click(window->m_button5);
    for (int row = 0; row < 3; ++row) window->routingTable->SetCellValue(row, 0, std::to_string(7 + row));
    window->routingTable->SetGridCursor(1, 3);
    window->routingTable->SelectBlock(1, 3, 1, 3);
    click(window->m_button6);
    ASSERT_EQ(window->routingTable->GetNumberRows(), 2);
    EXPECT_EQ(window->routingTable->GetCellValue(0, 0), "7");
    EXPECT_EQ(window->routingTable->GetCellValue(1, 0), "9");

    // A row selected by its label goes, wherever the cursor is.
    window->routingTable->SetGridCursor(1, 0);
    window->routingTable->SelectRow(0);
    click(window->m_button6);
    ASSERT_EQ(window->routingTable->GetNumberRows(), 1);
    EXPECT_EQ(window->routingTable->GetCellValue(0, 0), "9");

    click(window->m_button21);
    EXPECT_EQ(window->routingTable->GetNumberRows(), 0);
    EXPECT_TRUE(window->GetRoutingTableDict().empty());
}

TEST_F(ModesTest, RoutingTableShownInColumnOrder) {
    chooseModel(K85_A);
    RoutingTable table;
    NodeRecord record;
    record.idNodo = 7;
    record.systemId = 3;
    record.idTarget = 9;
    // Every value in this record is different, so two swapped columns cannot go unnoticed.
    // Repeater n belongs in column n + 2, which puts repeater 8 in column 10.
    record.digipeater = {11, 12, 13, 14, 15, 16, 17, 18};
    table.rows = {{0, record}, {1, NodeRecord{}}};
    window->SetRoutingTableRow(table);
    ASSERT_EQ(window->routingTable->GetNumberRows(), 2);
    EXPECT_EQ(window->routingTable->GetCellValue(0, 0), "7");   // Node
    EXPECT_EQ(window->routingTable->GetCellValue(0, 1), "9");   // Target
    EXPECT_EQ(window->routingTable->GetCellValue(0, 2), "3");   // System Code
    EXPECT_EQ(window->routingTable->GetCellValue(0, 10), "18");  // Repeater 8
    EXPECT_EQ(window->GetRoutingTableDict(), table);
}

TEST_F(ModesTest, GridCellsTakeOnlyBytes) {
    chooseModel(K85_A);
    mode(modBus);
    click(window->m_button5);
    struct Typed {
        const char* text;
        bool allowed;
    };
    for (const Typed typed : {Typed{"255", true}, Typed{"0", true}, Typed{"256", false}, Typed{"-1", false},
                              Typed{"abc", false}, Typed{"", false}}) {
        wxGridEvent event(window->routingTable->GetId(), wxEVT_GRID_CELL_CHANGING, window->routingTable, 0, 4);
        event.SetString(typed.text);
        window->routingTable->ProcessWindowEvent(event);
        EXPECT_EQ(event.IsAllowed(), typed.allowed) << '"' << typed.text << '"';
    }
}

// The whole grid at the window's own width, in each language: every column
// (the last repeaters included) in view without scrolling, every title whole
// on at most two lines of the title font.
class RoutingGridWidthTest : public ModesTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RoutingGridWidthTest, EveryColumnIsInViewWithItsWholeTitle) {
    const std::string language = GetParam();
    if (language == "it" && !italianLocaleAvailable()) GTEST_SKIP() << "the system has no it_IT.UTF-8 locale";
    closeAllWindows();
    writeSettings({{"Language", language}});
    theBaseApp()->updateLanguage(language);
    window = new mainFrameGui(nullptr);
    window->Show();
    pump();
    chooseModel(K88_B);
    mode(modBus);
    choosePage(window, 2);
    wxGrid* grid = window->routingTable;
    ASSERT_TRUE(grid->IsShownOnScreen());
    ASSERT_EQ(grid->GetNumberCols(), 11);

    const wxFont font = grid->GetLabelFont();
    const auto width = [&](const wxString& text) {
        int w = 0;
        int h = 0;
        grid->GetTextExtent(text, &w, &h, nullptr, nullptr, &font);
        return w;
    };
    int lineHeight = 0;
    grid->GetTextExtent("Ag", nullptr, &lineHeight, nullptr, nullptr, &font);
    EXPECT_GE(grid->GetColLabelSize(), 2 * lineHeight);
    for (int c = 0; c < grid->GetNumberCols(); ++c) {
        const wxString title = grid->GetColLabelValue(c);
        // whole on one line, or on two split at one of its spaces
        bool fits = width(title) < grid->GetColSize(c);
        for (size_t space = title.find(' '); !fits && space != wxString::npos; space = title.find(' ', space + 1)) {
            fits = std::max(width(title.substr(0, space)), width(title.substr(space + 1))) < grid->GetColSize(c);
        }
        EXPECT_TRUE(fits) << "column " << c << " \"" << title << "\" in " << grid->GetColSize(c) << " px";
    }
    int columns = 0;
    for (int c = 0; c < grid->GetNumberCols(); ++c) columns += grid->GetColSize(c);
    EXPECT_LE(grid->GetRowLabelSize() + columns, grid->GetClientSize().x)
        << "window " << window->GetSize().x << " px wide";
}

INSTANTIATE_TEST_SUITE_P(Languages, RoutingGridWidthTest, ::testing::Values("en", "it"),
                         [](const auto& info) { return std::string(info.param); });

// -------------------------------------------------------------- counter

TEST_F(ModesTest, CounterChangeNeedsAConnection) {
    chooseModel(K85_T);
    mode(modBus);
    EXPECT_TRUE(window->counterPanel->IsThisEnabled());
    wxTEST_DIALOG(click(window->m_button20),
                  ExpectMessage("Information", "You need to be connected to change the value."));
}

TEST_F(ModesTest, CounterIsWrittenOnlyAfterYes) {
    if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
    const std::string state = settingsDirectory() + "/counter.state";
    std::remove(state.c_str());
    ModemSimulator modem("K85-T", "new", {"--state", state, "--no-wire-time"});
    ASSERT_TRUE(modem.running());
    chooseModel(K85_T);
    storeSerialSettings(modem.link());
    wxTEST_DIALOG(click(window->connectButton), ExpectMessage("Remember", "Did you entered the configuration mode on modem?"));
    ASSERT_TRUE(window->comunicationModule->ConnectionIsOpen());
    mode(modBus);

    const auto counterInModem = [&] {
        const auto memory = sim::loadState(state);
        return memory ? std::optional<std::uint32_t>(memory->counter()) : std::nullopt;
    };
    const auto before = counterInModem();
    type(window->counterBoxValue, "4294967295");
    wxTEST_DIALOG(click(window->m_button20), wxExpectModal<wxMessageDialog>(wxID_NO));
    EXPECT_EQ(counterInModem(), before);
    wxTEST_DIALOG(click(window->m_button20), wxExpectModal<wxMessageDialog>(wxID_YES));
    EXPECT_EQ(counterInModem(), std::optional<std::uint32_t>(4294967295u));
}

TEST_F(ModesTest, ACounterTheModemDidNotTakeIsReported) {
    if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
    // The three answers of the connection, then nothing.
    ModemSimulator modem("K85-T", "new", {"--silent-after", "3", "--no-wire-time"});
    ASSERT_TRUE(modem.running());
    chooseModel(K85_T);
    storeSerialSettings(modem.link());
    wxTEST_DIALOG(click(window->connectButton), ExpectMessage("Remember", "Did you entered the configuration mode on modem?"));
    ASSERT_TRUE(window->comunicationModule->ConnectionIsOpen());
    mode(modBus);
    // The change itself meets the silence, not the backup's read before it.
    chooseMenu(window, window->backupBeforeWrite->GetId());
    ASSERT_FALSE(window->backupBeforeWriteOn());
    type(window->counterBoxValue, "12");
    wxTEST_DIALOG(click(window->m_button20), wxExpectModal<wxMessageDialog>(wxID_YES),
                  ExpectMessage("An error occurred", "The counter was not changed: the modem did not answer."));
}

// The change is acknowledged but the modem stores another counter: the read-back
// (alone on new firmware, with the configuration on old firmware) says so.
TEST_F(ModesTest, ACounterStoredWronglyIsReported) {
    if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
    struct CounterCase {
        const char* firmware;
        const char* fault;
    };
    for (const CounterCase& c : {CounterCase{"new", "store-wrong:WRITE_INT_EEPROM:1"},
                                 CounterCase{"old", "store-wrong:OLD_COUNTER"}}) {
        SCOPED_TRACE(c.firmware);
        if (window->comunicationModule->ConnectionIsOpen()) click(window->connectButton);
        ModemSimulator modem("K85-T", c.firmware, {"--no-wire-time", "--fault", c.fault});
        ASSERT_TRUE(modem.running());
        chooseModel(K85_T);
        storeSerialSettings(modem.link(), "115200", "1", std::string(c.firmware) == "old" ? "0" : "1");
        wxTEST_DIALOG(click(window->connectButton),
                      ExpectMessage("Remember", "Did you entered the configuration mode on modem?"));
        ASSERT_TRUE(window->comunicationModule->ConnectionIsOpen());
        mode(modBus);
        type(window->counterBoxValue, "12");
        wxTEST_DIALOG(click(window->m_button20), wxExpectModal<wxMessageDialog>(wxID_YES),
                      ExpectMessage("An error occurred", "The counter was written as 12, but the modem holds 13."));
        click(window->connectButton);
    }
}

}  // namespace
}  // namespace ondaris::testing
