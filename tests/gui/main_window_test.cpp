// The main window: start state, model choice, connect and disconnect (against
// the simulated modem where it is needed), the status timer, the notebook.
#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/anybutton.h>
#include <wx/bookctrl.h>
#include <wx/grid.h>
#include <wx/testing.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "app_base/app_const.h"
#include "comunication/protocol.h"
#include "listaModelli/listaModelli.h"
#include "ondaris/MyDialog.h"
#include "ondaris/confirmation_dialog.h"
#include "ondaris/keyboard_access.h"
#include "ondaris/network_view_dialog.h"
#include "ondaris/project_check_dialog.h"
#include "ondaris/write_compare_dialog.h"
#include "tests/gui/editor_test_support.h"
#include "gui/accessible_names.h"
#include "res/resources.h"
#include "tests/gui/gui_test_support.h"
#include "tests/gui/real_input.h"
#include "tests/gui/tools_test_support.h"
#include "tests/support/intel_hex_records.h"

using namespace std::chrono_literals;

namespace ondaris::testing {
namespace {

// The model text is decoded explicitly as UTF-8, so the wxString compared with titles, menu labels
// and drop-down entries does not depend on the current locale.
wxString display(int model) { return wxString::FromUTF8(modelDisplayText(model)); }

// Reads the notebook afresh on each call and returns the titles in page order. The result is a
// copy, so a test that opens another page has to call this again to see it. Comparing the whole
// vector checks number, order and text of the pages at once.
std::vector<wxString> pageTitles(mainFrameGui* window) {
    std::vector<wxString> titles;
    for (size_t i = 0; i < window->settingsBook->GetPageCount(); ++i)
        titles.push_back(window->settingsBook->GetPageText(i));
    return titles;
}

// The tests read field 0 as the connection state, field 1 as the bootloader version, field 2 as
// the firmware version and field 3 as the radio type.
wxString field(mainFrameGui* window, int index) { return window->statusBar->GetStatusText(index); }

// GTEST_SKIP returns from the function it stands in, so the macro belongs directly in the test
// body and ahead of the ModemSimulator. Inside a helper it would leave only the helper, and the
// test would carry on without a modem.
#define SKIP_WITHOUT_SIMULATOR() \
    if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built"

// ---------------------------------------------------------------- keyboard

/// The letter after a label's mnemonic mark, lower-case; 0 without one.
wxUniChar markedLetter(const wxString& label) {
    for (size_t i = 0; i + 1 < label.length(); ++i) {
        if (label[i] != '&') continue;
        if (label[i + 1] == '&') {
            ++i;
            continue;
        }
        return wxString(label[i + 1]).Lower()[0];
    }
    return 0;
}

bool hasPlainLetter(const wxString& label) {
    for (const wxUniChar c : label)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return false;
}

/// Every label with a letter has a mnemonic, and no two share one.
void expectDistinctMnemonics(const std::vector<wxString>& labels, const std::string& where) {
    SCOPED_TRACE(where);
    std::map<wxUniChar, wxString> seen;
    for (const wxString& label : labels) {
        const wxUniChar letter = markedLetter(label);
        if (!hasPlainLetter(label)) continue;
        EXPECT_NE(letter, wxUniChar(0)) << "no mnemonic: " << label << " among " << [&] { wxString all; for (const auto& l : labels) all += l + "; "; return all; }();
        if (letter == wxUniChar(0)) continue;
        const auto [at, added] = seen.emplace(letter, label);
        EXPECT_TRUE(added) << "'" << label << "' and '" << at->second << "' share a letter";
    }
}

void expectMenuMnemonics(wxMenu* menu, const std::string& where) {
    std::vector<wxString> labels;
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSeparator()) continue;
        labels.push_back(item->GetItemLabel().BeforeFirst('\t'));
        if (item->GetSubMenu()) expectMenuMnemonics(item->GetSubMenu(), where + " > " + item->GetItemLabelText().utf8_string());
    }
    expectDistinctMnemonics(labels, where);
}

void collectButtons(wxWindow* window, std::vector<wxAnyButton*>& buttons) {
    for (wxWindow* child : window->GetChildren()) {
        if (child->IsTopLevel()) continue;
        if (auto* button = dynamic_cast<wxAnyButton*>(child)) buttons.push_back(button);
        collectButtons(child, buttons);
    }
}

/// The outermost notebook page holding `window` (null for the frame's own controls).
wxWindow* outermostPage(wxWindow* window) {
    wxWindow* page = nullptr;
    for (wxWindow* w = window; w && !w->IsTopLevel(); w = w->GetParent())
        if (w->GetParent() && dynamic_cast<wxBookCtrlBase*>(w->GetParent())) page = w;
    return page;
}

class KeyboardTest : public EditorTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        if (std::string(GetParam()) == "it") {
            if (!italianLocaleAvailable()) GTEST_SKIP() << "no it_IT.UTF-8 locale";
            window = switchToItalian(window);
            ASSERT_NE(window, nullptr);
        }
    }
};

// Alt and a letter reach every menu, every menu item and every button: the
// menu bar's titles, each menu's items, and the buttons that show together
// (the frame's with each page's) each have a letter of their own.
TEST_P(KeyboardTest, EveryMenuAndButtonHasAMnemonicOfItsOwn) {
    chooseMenu(window, K85_T);
    pretendNewFirmware();
    chooseMenu(window, window->linkTest->GetId());
    chooseMenu(window, ID_FIRMWARE_UPDATE);
    std::vector<wxString> titles;
    for (size_t i = 0; i < window->menuBar->GetMenuCount(); ++i) {
        titles.push_back(window->menuBar->GetMenuLabel(i));
        expectMenuMnemonics(window->menuBar->GetMenu(i), window->menuBar->GetMenuLabelText(i).utf8_string());
    }
    expectDistinctMnemonics(titles, "menu bar");

    std::vector<wxAnyButton*> buttons;
    collectButtons(window, buttons);
    std::map<wxWindow*, std::vector<wxString>> pages;
    std::vector<wxString> frame = titles;
    for (wxAnyButton* button : buttons) {
        if (wxWindow* page = outermostPage(button))
            pages[page].push_back(button->GetLabel());
        else
            frame.push_back(button->GetLabel());
    }
    ASSERT_GE(pages.size(), 3u);
    expectDistinctMnemonics(frame, "frame");
    for (auto& [page, labels] : pages) {
        labels.insert(labels.end(), frame.begin(), frame.end());
        expectDistinctMnemonics(labels, "page " + page->GetName().utf8_string());
    }

    // A button whose label changes keeps a letter of its own.
    for (const bool connected : {true, false}) {
        relabelButton(*window->connectButton, connected ? _("Disconnect") : _("Connect"));
        EXPECT_EQ(window->connectButton->GetLabelText(), connected ? _("Disconnect") : _("Connect"));
        std::vector<wxString> now = titles;
        for (wxAnyButton* button : buttons)
            if (!outermostPage(button)) now.push_back(button->GetLabel());
        expectDistinctMnemonics(now, connected ? "connected" : "disconnected");
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, KeyboardTest, ::testing::Values("en", "it"),
                         [](const auto& info) { return std::string(info.param); });

/// Escape sent to a dialog as the toolkit sends a key press.
void pressEscape(wxWindow* dialog) {
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(dialog);
    dialog->GetEventHandler()->ProcessEvent(key);
    pump();
}

// Escape closes every dialog, and as Cancel: nothing it asked is taken. Each
// opens wide enough for its title.
TEST_F(MainWindowTest, EscapeClosesEveryDialogAsCancel) {
    const struct {
        const char* name;
        std::function<wxDialog*()> make;
    } cases[] = {
        {"name prompt", [&] { return new MyDialog(window, "Project name", "Project Name"); }},
        {"compare before writing",
         [&] { return new writeCompareDialog(window, {{"Radio Address", "Advanced", "1", "2", false}}, {}); }},
        {"check project", [&] { return new projectCheckDialog(window, "Plant", {}, {}); }},
        {"network view", [&] { return new networkViewDialog(window, "Plant", wxBitmap(), {}, {}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wxWeakRef<wxDialog> dialog = c.make();
        dialog->SetReturnCode(0);
        dialog->Show();
        pump();
        ASSERT_TRUE(dialog->IsShown());
        // Wide enough for the whole title, too.
        wxFont bold = dialog->GetFont();
        bold.MakeBold();
        int title = 0;
        dialog->GetTextExtent(dialog->GetTitle(), &title, nullptr, nullptr, nullptr, &bold);
        EXPECT_GE(dialog->GetSize().x, title + 100);
        pressEscape(dialog);
        EXPECT_TRUE(!dialog || !dialog->IsShown()) << "still open";
        if (dialog) {
            EXPECT_NE(dialog->GetReturnCode(), wxID_OK) << "Escape answered OK";
            dialog->Destroy();
        }
        pump();
    }
}

// ---------------------------------------------------------------- status bar

// The bar's colour follows the operation: yellow while the modem works, green
// or red for the result and back to the system's colour when its words go;
// its text is readable on each colour, and its whole text is its tool tip.
TEST_F(MainWindowTest, StatusBarColoursFollowTheOperationAndItsTextIsReadable) {
    const wxColour normal = mainFrameGui::normalStatusColour();
    const struct {
        const char* suffix;
        wxColour colour;
        bool timerRuns;
    } steps[] = {
        {" - Reading configuration", mainFrameGui::busyStatusColour(), false},
        {" - Reading Done", mainFrameGui::successStatusColour(), true},
        {" - ERROR", mainFrameGui::failureStatusColour(), true},
    };
    window->statusBar->SetStatusText("Connected", 0);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.suffix);
        window->setStatusSuffix(step.suffix, step.colour);
        EXPECT_EQ(field(window, 0), wxString("Connected") + step.suffix);
        EXPECT_EQ(window->statusBar->GetBackgroundColour(), step.colour);
        EXPECT_EQ(window->timerVisualizzazioneOperazione.IsRunning(), step.timerRuns);
        // Contrast of at least 4.5 : 1 between text and background.
        const auto luminance = [](const wxColour& c) {
            const auto channel = [](unsigned char v) {
                const double s = v / 255.0;
                return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(c.Red()) + 0.7152 * channel(c.Green()) + 0.0722 * channel(c.Blue());
        };
        const double a = luminance(window->statusBar->GetForegroundColour()), b = luminance(step.colour);
        EXPECT_GE((std::max(a, b) + 0.05) / (std::min(a, b) + 0.05), 4.5);
        EXPECT_EQ(window->statusBar->GetToolTipText(), wxString("Connected") + step.suffix);
    }
    wxTimerEvent done(window->timerVisualizzazioneOperazione);
    window->ProcessWindowEvent(done);
    EXPECT_EQ(field(window, 0), "Connected");
    EXPECT_EQ(window->statusBar->GetBackgroundColour(), normal) << "no green or red without a result";
}

// Fields 1 to 3 are as wide as their texts, so field 0 has the rest of the bar
// and shows an operation's whole text.
TEST_F(MainWindowTest, StatusFieldsFitTheirTexts) {
    const wxString texts[] = {"Connected - Reading configuration", "Bootloader Ver: 1.2.3", "Firmware Ver: 4.5.6",
                              "Radio: RM/RD-UHF"};
    for (int i = 0; i < 4; ++i) window->statusBar->SetStatusText(texts[i], i);
    pump();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(texts[i].utf8_string());
        wxRect rect;
        ASSERT_TRUE(window->statusBar->GetFieldRect(i, rect));
        EXPECT_GE(rect.width, window->statusBar->GetTextExtent(texts[i]).x) << "cut";
    }
    EXPECT_EQ(window->statusBar->GetToolTipText(), wxString::Format("%s | %s | %s | %s", texts[0], texts[1], texts[2], texts[3]));
}

// ------------------------------------------------------------------ start

TEST_F(MainWindowTest, StartState) {
    EXPECT_EQ(window->GetTitle(), "Ondaris 2.0");
    EXPECT_EQ(pageTitles(window), (std::vector<wxString>{"Basic", "Advanced"}));
    EXPECT_EQ(window->settingsBook->GetSelection(), 0);

    // Basic shows only the model drop-down.
    EXPECT_TRUE(window->emptyBasicPanel->IsShown());
    EXPECT_FALSE(window->panelBasicType->IsShown());
    EXPECT_FALSE(window->serialPanel->IsShown());
    EXPECT_FALSE(window->advancedCommonPanel->IsShown());
    EXPECT_EQ(window->modelChoice->GetSelection(), wxNOT_FOUND);

    EXPECT_EQ(window->connectButton->GetLabelText(), "Connect");
    EXPECT_TRUE(window->connectButton->IsEnabled());
    EXPECT_FALSE(window->readConfButton->IsEnabled());
    EXPECT_FALSE(window->writeConfButton->IsEnabled());
    EXPECT_FALSE(window->setDefaults->IsEnabled());
    EXPECT_FALSE(window->addToProjectButton->IsShown());
    EXPECT_FALSE(window->linkTest->IsEnabled());
    EXPECT_FALSE(window->firmwareUpdate->IsEnabled());
    EXPECT_TRUE(window->english->IsChecked());
    EXPECT_FALSE(window->italiano->IsChecked());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(field(window, i), "") << "status field " << i;

    // The drop-down and the model menu offer the same models in the same order;
    // a menu item's id is the model number.
    ASSERT_EQ(window->modelChoice->GetCount(), listaModelli.size());
    ASSERT_EQ(window->modelSelection->GetMenuItemCount(), listaModelli.size());
    for (size_t i = 0; i < listaModelli.size(); ++i) {
        const int number = listaModelli[i].second;
        wxMenuItem* item = window->modelSelection->FindItemByPosition(i);
        EXPECT_EQ(item->GetId(), number);
        EXPECT_TRUE(item->IsRadio());
        EXPECT_EQ(item->GetItemLabelText(), window->modelChoice->GetString(static_cast<unsigned>(i)));
        EXPECT_EQ(window->modelChoice->GetString(static_cast<unsigned>(i)), display(number));
    }

    EXPECT_FALSE(window->radioInformation.bootloaderVer);
    EXPECT_FALSE(window->comunicationModule->ConnectionIsOpen());
}

// ----------------------------------------------------------- model choice

struct ModelCase {
    int model;
    // True expects the two UHF panels to be shown and the two VHF panels to be hidden; false
    // expects the reverse.
    bool uhf;
    // True expects the serial type and flow control choices to be hidden and the serial type to be
    // moved to entry 1.
    bool rs485Only;
    // True expects RTU_panel to be shown, with its counter part still disabled because nothing is
    // connected.
    bool rtu;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of ModelCase. Without it a failing case would be printed as the raw bytes of the struct instead
// of the model code.
void PrintTo(const ModelCase& c, std::ostream* out) { *out << displayCode(c.model); }

// MainWindowTest is an ordinary fixture used with TEST_F; adding WithParamInterface gives it
// GetParam, so the parameterized cases share the same window setup as the other tests.
class ModelChoiceTest : public MainWindowTest, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(ModelChoiceTest, PanelsTitleAndButtonsFollowTheModel) {
    const ModelCase c = GetParam();
    window->DTE_serialType->SetSelection(0);
    chooseModelInDropDown(window, display(c.model));

    EXPECT_EQ(window->radioModel.internalModelNumber, c.model);
    EXPECT_EQ(window->radioModel.modelName, modelDisplayText(c.model));
    EXPECT_EQ(window->GetTitle(), "Ondaris 2.0 - " + display(c.model));
    EXPECT_TRUE(window->modelSelection->FindItem(c.model)->IsChecked());

    EXPECT_TRUE(window->panelBasicType->IsShown());
    EXPECT_EQ(window->UHF_panel->IsShown(), c.uhf);
    EXPECT_EQ(window->UHF_advancedPanel->IsShown(), c.uhf);
    EXPECT_EQ(window->VHF_panel->IsShown(), !c.uhf);
    EXPECT_EQ(window->VHF_advancedPanel->IsShown(), !c.uhf);
    EXPECT_TRUE(window->modoOperativoPanel->IsShown());

    EXPECT_EQ(window->DTE_serialType->IsShown(), !c.rs485Only);
    EXPECT_EQ(window->DTE_flowControl->IsShown(), !c.rs485Only);
    EXPECT_EQ(window->DTE_serialType->GetSelection(), c.rs485Only ? 1 : 0);

    EXPECT_EQ(window->RTU_panel->IsShown(), c.rtu);
    if (c.rtu) {
        EXPECT_FALSE(window->counterPanel->IsEnabled());
    }
    // No modem has reported a bootloader: the plain safety panel, no new-firmware options.
    EXPECT_TRUE(window->safetyOptionsPanel->IsShown());
    EXPECT_FALSE(window->safetyOptionsRTUPanel->IsShown());
    EXPECT_FALSE(window->mirrorEventReceiveFromSlavePanel->IsShown());
    EXPECT_FALSE(window->lowEnergyReleEnable->IsShown());

    EXPECT_TRUE(window->advancedCommonPanel->IsShown());
    EXPECT_TRUE(window->serialPanel->IsShown());
    EXPECT_FALSE(window->emptyBasicPanel->IsShown());
    EXPECT_TRUE(window->setDefaults->IsEnabled());
    EXPECT_TRUE(window->linkTest->IsEnabled());
    EXPECT_FALSE(window->readConfButton->IsEnabled());
    EXPECT_EQ(window->connectButton->GetLabelText(), "Connect");
}

// Test name suffixes may hold only letters, digits and underscores and must be unique, so the
// lambda leaves out the fourth character of the code: "K88-B" becomes "K88B". A code shorter than
// four characters would make substr(4) throw.
INSTANTIATE_TEST_SUITE_P(Models, ModelChoiceTest,
                         ::testing::Values(ModelCase{K88_B, true, true, false}, ModelCase{K85_A, false, false, false},
                                           ModelCase{K85_T, false, true, true}, ModelCase{K88_A, true, false, false},
                                           ModelCase{K88_T, true, true, true}),
                         [](const auto& info) { return std::string(displayCode(info.param.model).substr(0, 3)) +
                                                       std::string(displayCode(info.param.model).substr(4)); });

// Option > "Compare before writing" is on until the user turns it off; the
// choice is kept in the settings file for the next window.
TEST_F(MainWindowTest, CompareBeforeWritingIsKept) {
    ASSERT_TRUE(window->compareBeforeWrite->IsCheckable());
    EXPECT_EQ(window->compareBeforeWrite->GetItemLabelText(), "Compare before writing");
    EXPECT_TRUE(window->compareBeforeWrite->IsChecked());
    EXPECT_TRUE(window->compareBeforeWriteOn());

    // Choosing a check item toggles it, so this first choice turns the option off. The settings
    // file is read while the window is still open, so the change has to be saved at once and not
    // on closing.
    chooseMenu(window, window->compareBeforeWrite->GetId());
    EXPECT_FALSE(window->compareBeforeWriteOn());
    EXPECT_EQ(readSettings()["CompareBeforeWrite"], "0");
    // The second window is created while the file holds "0", so its unchecked item can only come
    // from the stored value, as a window without one starts checked.
    auto* next = new mainFrameGui(nullptr);
    EXPECT_FALSE(next->compareBeforeWrite->IsChecked());

    chooseMenu(next, next->compareBeforeWrite->GetId());
    EXPECT_EQ(readSettings()["CompareBeforeWrite"], "1");
    EXPECT_TRUE(next->compareBeforeWriteOn());
    // A top-level window is released with Destroy and not with delete, because wxWidgets puts off
    // the deletion until its pending events are dealt with.
    next->Destroy();
}

TEST_F(MainWindowTest, ModelFromTheMenuLeavesTheDropDownAlone) {
    chooseMenu(window, K88_B);
    EXPECT_EQ(window->radioModel.internalModelNumber, K88_B);
    EXPECT_EQ(window->radioModel.modelName, modelDisplayText(K88_B));
    EXPECT_EQ(window->GetTitle(), "Ondaris 2.0 - " + display(K88_B));
    // The link between the two controls runs one way: a choice in the drop-down checks the menu
    // item, but a choice in the menu does not select a drop-down entry.
    EXPECT_EQ(window->modelChoice->GetSelection(), wxNOT_FOUND);
    EXPECT_TRUE(window->UHF_panel->IsShown());
    EXPECT_FALSE(window->DTE_serialType->IsShown());

    // A second choice has to undo the effects of the first. Going from K88_B to K85_A swaps the
    // UHF panel for the VHF one and brings back the serial type choice that the RS-485-only model
    // had hidden.
    chooseMenu(window, K85_A);
    EXPECT_EQ(window->radioModel.internalModelNumber, K85_A);
    EXPECT_TRUE(window->VHF_panel->IsShown());
    EXPECT_FALSE(window->UHF_panel->IsShown());
    EXPECT_TRUE(window->DTE_serialType->IsShown());
}

// ------------------------------------------------------ connect, failures

TEST_F(MainWindowTest, ConnectWithoutAModelOnlyAsksForOne) {
    wxTEST_DIALOG(click(window->connectButton), ExpectMessage("An error occurred", "Select a radio modem."));
    EXPECT_EQ(window->connectButton->GetLabelText(), "Connect");
    EXPECT_EQ(field(window, 0), "");
    EXPECT_EQ(window->GetTitle(), "Ondaris 2.0");
}

TEST_F(MainWindowTest, ConnectWithoutSerialSettingsDoesNotSearch) {
    auto log = std::make_shared<PortLog>();
    window->comunicationModule = std::make_unique<commands>(recordingPortFactory(log));
    chooseModelInDropDown(window, display(K88_A));
    wxTEST_DIALOG(click(window->connectButton),
                  ExpectMessage("An error occurred", "Choose a serial port in Option > Serial Configuration."));
    EXPECT_EQ(field(window, 0), "Not Connected");
    EXPECT_EQ(window->connectButton->GetLabelText(), "Connect");
    EXPECT_FALSE(window->comunicationModule->GetSerialName());
    EXPECT_TRUE(log->writes.empty());
    EXPECT_FALSE(window->readConfButton->IsEnabled());
}

TEST_F(MainWindowTest, PortThatCannotBeOpenedShowsThePlatformText) {
    storeSerialSettings("/nonexistent/ttyOndaris");
    chooseModelInDropDown(window, display(K88_A));
    window->statusBar->SetStatusText("stale", 2);
    wxString shown;
    wxTEST_DIALOG(click(window->connectButton), CaptureMessage("An error occurred", &shown));
    EXPECT_FALSE(shown.empty());
    EXPECT_NE(shown, "Radiomodem not connected or wrong model selected!");
    EXPECT_EQ(field(window, 0), "Not Connected");
    EXPECT_EQ(field(window, 2), "");
    EXPECT_EQ(window->statusBar->GetBackgroundColour(), mainFrameGui::normalStatusColour());
    EXPECT_EQ(window->connectButton->GetLabelText(), "Connect");
    EXPECT_EQ(window->GetTitle(), "Ondaris 2.0 - " + display(K88_A));
    EXPECT_FALSE(window->readConfButton->IsEnabled());
    EXPECT_FALSE(window->firmwareUpdate->IsEnabled());
    EXPECT_FALSE(window->radioInformation.bootloaderVer);
}

// ---------------------------------------------- connect to the simulated modem

// A refused port is one sentence in the user's language that says what to do,
// never the backends' English: another program holds it, it does not exist,
// it is no serial port.
TEST_F(MainWindowTest, ARefusedPortIsOneSentenceInTheUsersLanguage) {
    SKIP_WITHOUT_SIMULATOR();
    if (!italianLocaleAvailable()) GTEST_SKIP() << "the system has no it_IT.UTF-8 locale";
    ModemSimulator modem("K88-A", "new");
    ASSERT_TRUE(modem.running());
    commands other;
    ASSERT_TRUE(other.OpenConnectionNewOld(modem.link(), 115200, 1, K88_A, false).connected());
    const std::string notATerminal = settingsDirectory() + "/not-a-terminal";
    std::ofstream(notATerminal) << "x";
    window = switchToItalian(window);
    ASSERT_TRUE(window);
    chooseModelInDropDown(window, display(K88_A));

    const struct {
        std::string port, shown;
    } cases[] = {
        {modem.link(),
         "'" + modem.link() + "' è in uso da un altro programma: chiudere quel programma, poi collegarsi di nuovo."},
        {"/dev/ondaris-no-such-port", "La porta seriale '/dev/ondaris-no-such-port' non esiste: controllare che "
                                      "l'adattatore sia collegato e che il nome sia giusto."},
        {notATerminal, "'" + notATerminal + "' non è una porta seriale: scegliere la porta a cui è collegato il modem."},
    };
    for (const auto& c : cases) {
        storeSerialSettings(c.port);
        wxString shown;
        wxTEST_DIALOG(click(window->connectButton), CaptureMessage(_("An error occurred"), &shown));
        EXPECT_EQ(shown.utf8_string(), c.shown);
        EXPECT_EQ(window->connectButton->GetLabelText(), _("Connect"));
    }
    EXPECT_TRUE(other.GetConfiguration().has_value()) << "the other program lost its modem";
    std::remove(notATerminal.c_str());
}


TEST_F(MainWindowTest, NewFirmwareModemFillsTheStatusBarAndDisconnects) {
    SKIP_WITHOUT_SIMULATOR();
    ModemSimulator modem("K88-A", "new");
    ASSERT_TRUE(modem.running());
    storeSerialSettings(modem.link());
    chooseModelInDropDown(window, display(K88_A));

    click(window->connectButton);

    EXPECT_EQ(window->connectButton->GetLabelText(), "Disconnect");
    EXPECT_EQ(field(window, 0), "Connected");
    EXPECT_EQ(field(window, 1), "Bootloader Ver: 1.3");
    EXPECT_EQ(field(window, 2), "Firmware Ver: 2.5.7");
    EXPECT_EQ(field(window, 3), "Radio: RM/RD-UHF");
    EXPECT_EQ(window->statusBar->GetBackgroundColour(), mainFrameGui::normalStatusColour());
    EXPECT_EQ(window->GetTitle(), "Ondaris 2.0 [" + modem.link() + "] - " + display(K88_A));
    EXPECT_TRUE(window->readConfButton->IsEnabled());
    EXPECT_TRUE(window->writeConfButton->IsEnabled());
    EXPECT_TRUE(window->firmwareUpdate->IsEnabled());
    EXPECT_EQ(window->firmwareUpdateCurrentVersion->GetValue(), "2.5.7");
    EXPECT_EQ(window->radioInformation.bootloaderVer, "1.3");
    EXPECT_EQ(window->radioInformation.radioType, 1);
    // New firmware shows its own options.
    EXPECT_TRUE(window->mirrorEventReceiveFromSlavePanel->IsShown());
    EXPECT_TRUE(window->lowEnergyReleEnable->IsShown());
    EXPECT_TRUE(window->comunicationModule->ConnectionIsOpen());

    click(window->connectButton);

    EXPECT_EQ(window->connectButton->GetLabelText(), "Connect");
    EXPECT_EQ(field(window, 0), "Not Connected");
    for (int i = 1; i < 4; ++i) EXPECT_EQ(field(window, i), "") << "status field " << i;
    EXPECT_EQ(window->GetTitle(), "Ondaris 2.0 - " + display(K88_A));
    EXPECT_FALSE(window->readConfButton->IsEnabled());
    EXPECT_FALSE(window->writeConfButton->IsEnabled());
    EXPECT_FALSE(window->firmwareUpdate->IsEnabled());
    EXPECT_FALSE(window->updateFirmwareButton->IsEnabled());
    EXPECT_FALSE(window->comunicationModule->ConnectionIsOpen());
    // The editor keeps the panels of the last modem.
    EXPECT_EQ(window->radioInformation.bootloaderVer, "1.3");
    EXPECT_TRUE(window->mirrorEventReceiveFromSlavePanel->IsShown());
}

TEST_F(MainWindowTest, OldFirmwareModemShowsNotAvailable) {
    SKIP_WITHOUT_SIMULATOR();
    ModemSimulator modem("K85-A", "old");
    ASSERT_TRUE(modem.running());
    storeSerialSettings(modem.link());
    chooseModelInDropDown(window, display(K85_A));

    click(window->connectButton);

    EXPECT_EQ(window->connectButton->GetLabelText(), "Disconnect");
    EXPECT_EQ(field(window, 0), "Connected");
    EXPECT_EQ(field(window, 1), "Bootloader Ver: Not available");
    EXPECT_EQ(field(window, 2), "Firmware Ver: Not available");
    EXPECT_EQ(field(window, 3), "Radio: Not available");
    EXPECT_TRUE(window->readConfButton->IsEnabled());
    EXPECT_FALSE(window->firmwareUpdate->IsEnabled());
    EXPECT_FALSE(window->radioInformation.bootloaderVer);
    EXPECT_FALSE(window->radioInformation.radioType);
    EXPECT_TRUE(window->comunicationModule->oldFirmwareComunication());
}

TEST_F(MainWindowTest, RtuModelIsRemindedGetsNoBreakAndIsResetOnDisconnect) {
    SKIP_WITHOUT_SIMULATOR();
    ModemSimulator modem("K85-T", "new");
    ASSERT_TRUE(modem.running());
    auto log = std::make_shared<PortLog>();
    window->comunicationModule = std::make_unique<commands>(recordingPortFactory(log));
    storeSerialSettings(modem.link());
    chooseModelInDropDown(window, display(K85_T));

    wxTEST_DIALOG(click(window->connectButton),
                  ExpectMessage("Remember", "Did you entered the configuration mode on modem?"));

    EXPECT_TRUE(log->breaks.empty());
    EXPECT_EQ(window->connectButton->GetLabelText(), "Disconnect");
    EXPECT_EQ(field(window, 3), "Radio: RTU-VHF");
    EXPECT_TRUE(window->safetyOptionsRTUPanel->IsShown());
    EXPECT_FALSE(window->safetyOptionsPanel->IsShown());
    EXPECT_FALSE(log->sentCommand(wire::RESET_DEVICE));

    click(window->connectButton);

    EXPECT_TRUE(log->sentCommand(wire::RESET_DEVICE));
    EXPECT_EQ(window->connectButton->GetLabelText(), "Connect");
    EXPECT_TRUE(window->safetyOptionsRTUPanel->IsShown());
}

TEST_F(MainWindowTest, OtherModelsGetTheConfigurationBreak) {
    SKIP_WITHOUT_SIMULATOR();
    ModemSimulator modem("K88-A", "new");
    ASSERT_TRUE(modem.running());
    auto log = std::make_shared<PortLog>();
    window->comunicationModule = std::make_unique<commands>(recordingPortFactory(log));
    storeSerialSettings(modem.link(), "115200", "1");
    chooseModelInDropDown(window, display(K88_A));

    click(window->connectButton);

    // The count is asserted first because breaks[0] must not be read from an empty list. Exactly
    // one entry also means that the search sent its break once.
    ASSERT_EQ(log->breaks.size(), 1u);
    EXPECT_EQ(log->breaks[0], 1000ms);  // RS-232
    click(window->connectButton);
    // The counterpart of the RTU test: the disconnect has run, yet this model gets no reset
    // command.
    EXPECT_FALSE(log->sentCommand(wire::RESET_DEVICE));
}

TEST_F(MainWindowTest, SearchRunsOnYellowWithTheWindowBlocked) {
    SKIP_WITHOUT_SIMULATOR();
    ModemSimulator modem("K88-A", "new");
    ASSERT_TRUE(modem.running());
    auto log = std::make_shared<PortLog>();
    wxString statusDuringSearch;
    wxColour colourDuringSearch;
    // Starts as true, the opposite of the expected value, so the check fails if the callback never
    // ran.
    bool enabledDuringSearch = true;
    // The busy state exists only inside the click: by the time click returns, the colour and the
    // enabled flag have been put back. The callback takes its samples when the port is opened. It
    // writes to locals by reference, so these have to outlive the click.
    log->onOpen = [&] {
        statusDuringSearch = window->statusBar->GetStatusText(0);
        colourDuringSearch = window->statusBar->GetBackgroundColour();
        enabledDuringSearch = window->IsEnabled();
    };
    window->comunicationModule = std::make_unique<commands>(recordingPortFactory(log));
    storeSerialSettings(modem.link());
    chooseModelInDropDown(window, display(K88_A));

    click(window->connectButton);

    EXPECT_EQ(statusDuringSearch, "Connecting...");
    EXPECT_EQ(colourDuringSearch, mainFrameGui::busyStatusColour());
    EXPECT_FALSE(enabledDuringSearch);
    EXPECT_TRUE(window->IsEnabled());
    EXPECT_EQ(window->statusBar->GetBackgroundColour(), mainFrameGui::normalStatusColour());
}

TEST_F(MainWindowTest, FirmwareButtonFollowsTheConnectionWhenAFileIsChosen) {
    SKIP_WITHOUT_SIMULATOR();
    ModemSimulator modem("K88-A", "new");
    ASSERT_TRUE(modem.running());
    storeSerialSettings(modem.link());
    chooseModelInDropDown(window, display(K88_A));
    click(window->connectButton);
    ASSERT_TRUE(window->firmwareUpdate->IsEnabled());
    chooseMenu(window, ID_FIRMWARE_UPDATE);
    const auto titles = pageTitles(window);
    ASSERT_NE(std::find(titles.begin(), titles.end(), "Firmware Update"), titles.end());
    // The path is set while still connected, so the disconnect below has to disable the button
    // although a file is chosen, and the reconnection finds the file already there.
    window->filePickerFirmware->SetPath(wxString::FromUTF8(settingsDirectory() + "/image.hex"));

    click(window->connectButton);
    EXPECT_FALSE(window->updateFirmwareButton->IsEnabled());
    EXPECT_FALSE(window->firmwareUpdate->IsEnabled());

    // The page holds a file: a new-firmware connection enables the button.
    click(window->connectButton);
    EXPECT_TRUE(window->updateFirmwareButton->IsEnabled());
}

TEST_F(MainWindowTest, ModemOfTheOtherFamilyIsReportedAndStaysConnected) {
    SKIP_WITHOUT_SIMULATOR();
    ModemSimulator modem("K88-A", "new");
    ASSERT_TRUE(modem.running());
    storeSerialSettings(modem.link());
    chooseModelInDropDown(window, display(K85_A));

    wxTEST_DIALOG(click(window->connectButton),
                  ExpectMessage("An error occurred", "The selected model does not match with the connected one"));

    EXPECT_EQ(window->connectButton->GetLabelText(), "Disconnect");
    EXPECT_EQ(field(window, 0), "Connected");
    EXPECT_EQ(field(window, 3), "Radio: RM/RD-UHF");
    EXPECT_TRUE(window->comunicationModule->ConnectionIsOpen());
    EXPECT_TRUE(window->firmwareUpdate->IsEnabled());
}

TEST_F(MainWindowTest, NoModemOnThePortIsReported) {
    SKIP_WITHOUT_SIMULATOR();
    // A modem that never answers, of a model with an access sequence: neither
    // protocol finds it.
    ModemSimulator modem("K88-A", "new", {"--silent-after", "0"});
    ASSERT_TRUE(modem.running());
    storeSerialSettings(modem.link());
    chooseModelInDropDown(window, display(K88_A));

    wxTEST_DIALOG(click(window->connectButton),
                  ExpectMessage("An error occurred", "Radiomodem not connected or wrong model selected!"));

    EXPECT_EQ(window->connectButton->GetLabelText(), "Connect");
    EXPECT_EQ(field(window, 0), "Not Connected");
    EXPECT_EQ(window->statusBar->GetBackgroundColour(), mainFrameGui::normalStatusColour());
    EXPECT_FALSE(window->readConfButton->IsEnabled());
    EXPECT_FALSE(window->comunicationModule->ConnectionIsOpen());
}

// The port goes away (an adapter pulled out): the simulator closes its
// pseudo-terminal on the first command after the connection, or is killed while
// the window is connected and idle. The first exchange that fails ends the
// connection: the window runs its disconnect steps and says only that the
// connection was lost (no "retry", no silent modem, no advice about comparing
// before writing), and a new connection can be made.
TEST_F(MainWindowTest, APortLostDuringAnOperationDisconnectsTheWindow) {
    SKIP_WITHOUT_SIMULATOR();
    enum class Pulled { atTheFirstCommand, whileIdle };
    struct LostCase {
        const char* operation;
        Pulled pulled;
        std::function<void(mainFrameGui*)> run;  ///< the user's clicks; the lost connection is the one message
        bool asksFirst = false;                  ///< the operation asks "Are you sure?" first (answered Yes)
    };
    const auto compareFirst = [](mainFrameGui* w, bool on) {
        if (w->compareBeforeWrite->IsChecked() != on) chooseMenu(w, w->compareBeforeWrite->GetId());
    };
    const std::vector<LostCase> cases = {
        {"read", Pulled::atTheFirstCommand, [](mainFrameGui* w) { click(w->readConfButton); }},
        {"write", Pulled::atTheFirstCommand,
         [&](mainFrameGui* w) {
             click(w->setDefaults);
             // The write itself meets the lost port, not the comparison's or the backup's read before it.
             compareFirst(w, false);
             if (w->backupBeforeWrite->IsChecked()) chooseMenu(w, w->backupBeforeWrite->GetId());
             click(w->writeConfButton);
         }},
        {"write, comparing first, simulator killed", Pulled::whileIdle,
         [&](mainFrameGui* w) {
             click(w->setDefaults);
             compareFirst(w, true);
             click(w->writeConfButton);
         }},
        {"read, simulator killed", Pulled::whileIdle, [](mainFrameGui* w) { click(w->readConfButton); }},
        {"counter", Pulled::atTheFirstCommand,
         [](mainFrameGui* w) {
             w->counterBoxValue->ChangeValue("12");
             if (w->backupBeforeWrite->IsChecked()) chooseMenu(w, w->backupBeforeWrite->GetId());
             click(w->m_button20);
         },
         true},
    };
    chooseModelInDropDown(window, display(K88_A));
    for (const LostCase& c : cases) {
        SCOPED_TRACE(c.operation);
        // The connection takes three answers; the operation's first command finds the line hung up.
        ModemSimulator modem("K88-A", "new",
                             c.pulled == Pulled::atTheFirstCommand ? std::vector<std::string>{"--hang-up-after", "3"}
                                                                   : std::vector<std::string>{});
        ASSERT_TRUE(modem.running());
        storeSerialSettings(modem.link());
        click(window->connectButton);
        ASSERT_EQ(window->connectButton->GetLabelText(), "Disconnect");
        if (c.pulled == Pulled::whileIdle) modem.kill();

        const wxString lost = "The connection to " + modem.link() + " was lost.";
        if (c.asksFirst) {
            wxTEST_DIALOG(c.run(window), wxExpectModal<wxMessageDialog>(wxID_YES),
                          ExpectMessage("An error occurred", lost));
        } else {
            wxTEST_DIALOG(c.run(window), ExpectMessage("An error occurred", lost));
        }

        EXPECT_EQ(window->connectButton->GetLabelText(), "Connect");
        EXPECT_EQ(field(window, 0), "Not Connected");
        for (int i = 1; i < 4; ++i) EXPECT_EQ(field(window, i), "") << "status field " << i;
        EXPECT_EQ(window->statusBar->GetBackgroundColour(), mainFrameGui::normalStatusColour());
        EXPECT_EQ(window->GetTitle(), "Ondaris 2.0 - " + display(K88_A));
        EXPECT_FALSE(window->readConfButton->IsEnabled());
        EXPECT_FALSE(window->writeConfButton->IsEnabled());
        EXPECT_FALSE(window->firmwareUpdate->IsEnabled());
        EXPECT_FALSE(window->comunicationModule->ConnectionIsOpen());
    }
}

TEST_F(MainWindowTest, ModelChangeFromTheMenuWhileConnectedDisconnectsFirst) {
    SKIP_WITHOUT_SIMULATOR();
    ModemSimulator modem("K85-T", "new");
    ASSERT_TRUE(modem.running());
    auto log = std::make_shared<PortLog>();
    window->comunicationModule = std::make_unique<commands>(recordingPortFactory(log));
    storeSerialSettings(modem.link());
    chooseModelInDropDown(window, display(K85_T));
    wxTEST_DIALOG(click(window->connectButton),
                  ExpectMessage("Remember", "Did you entered the configuration mode on modem?"));
    ASSERT_EQ(window->connectButton->GetLabelText(), "Disconnect");

    chooseMenu(window, K85_A);

    // The record already named the K85-A when the disconnect ran: no reset.
    EXPECT_FALSE(log->sentCommand(wire::RESET_DEVICE));
    EXPECT_EQ(window->connectButton->GetLabelText(), "Connect");
    EXPECT_FALSE(window->comunicationModule->ConnectionIsOpen());
    EXPECT_EQ(field(window, 0), "Not Connected");
    EXPECT_EQ(window->GetTitle(), "Ondaris 2.0 - " + display(K85_A));
    EXPECT_FALSE(window->RTU_panel->IsShown());
}

TEST_F(MainWindowTest, InputDuringTheSearchStartsNothing) {
    SKIP_WITHOUT_SIMULATOR();
    ModemSimulator modem("K88-A", "new");
    ASSERT_TRUE(modem.running());
    auto log = std::make_shared<PortLog>();
    window->comunicationModule = std::make_unique<commands>(recordingPortFactory(log));
    storeSerialSettings(modem.link());
    chooseModelInDropDown(window, display(K88_A));

    // A second Connect and a model change queued up; they arrive at the
    // search's first yield.
    wxCommandEvent secondClick(wxEVT_BUTTON, window->connectButton->GetId());
    secondClick.SetEventObject(window->connectButton);
    window->connectButton->GetEventHandler()->AddPendingEvent(secondClick);
    wxCommandEvent modelChange(wxEVT_MENU, K85_A);
    window->GetEventHandler()->AddPendingEvent(modelChange);

    click(window->connectButton);

    EXPECT_EQ(log->breaks.size(), 1u);  // one search
    EXPECT_EQ(window->connectButton->GetLabelText(), "Disconnect");
    EXPECT_EQ(window->radioModel.internalModelNumber, K88_A);
    EXPECT_TRUE(window->comunicationModule->ConnectionIsOpen());
    EXPECT_EQ(window->modemActivity(), ModemActivity::idle) << "the search is over";
}

/// A button click handed to the button, without letting the window run what is pending afterwards.
void press(wxButton* button) {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

/// Says Yes to the firmware update's confirmation.
class ConfirmFirmwareUpdate : public wxExpectModalBase<ondaris::ConfirmationDialog, ConfirmFirmwareUpdate> {
protected:
    int OnInvoked(ondaris::ConfirmationDialog*) const override { return wxID_YES; }
};

// What the user clicks while an exchange runs (the window may even be disabled
// for it) is dropped: it must not run once the exchange is over, when the
// toolkit would hand it on.
TEST_F(MainWindowTest, InputGivenDuringAnExchangeIsDroppedNotRunAfterIt) {
    SKIP_WITHOUT_SIMULATOR();
    ModemSimulator modem("K88-A", "new");
    ASSERT_TRUE(modem.running());
    auto line = std::make_shared<ScriptedLine>();
    window->comunicationModule = std::make_unique<commands>(scriptedPortFactory(line));
    storeSerialSettings(modem.link());
    window->gestioneParametri->SetParameter("CompareBeforeWrite", "0");  // Write asks nothing first
    chooseModelInDropDown(window, display(K88_A));
    const std::filesystem::path saved = settingsDirectory() + "/given-meanwhile.cfg";
    window->chooseFilePath = [&](const mainFrameGui::FileQuestion&) { return wxString(saved.string()); };
    const std::string image = settingsDirectory() + "/given-meanwhile.hex";
    std::ofstream(image) << ondaris::test::hexRecord(0, 0x2000, {1, 2, 5}) << "\n" << ondaris::test::hexRecord(4, 0, {0, 0x20}) << "\n"
                         << ondaris::test::hexRecord(0, 0, {1, 2, 5}) << "\n" << ondaris::test::kHexEndOfFile << "\n";

    const struct {
        const char* operation;
        std::function<void()> prepare;
        std::function<void()> run;
    } cases[] = {
        {"connect", [] {}, [&] { press(window->connectButton); }},
        {"read", [] {}, [&] { press(window->readConfButton); }},
        {"write", [] {}, [&] { press(window->writeConfButton); }},
        {"firmware update",
         [&] {
             chooseMenu(window, ID_FIRMWARE_UPDATE);
             window->filePickerFirmware->SetPath(image);
             wxFileDirPickerEvent chosen(wxEVT_FILEPICKER_CHANGED, window->filePickerFirmware,
                                         window->filePickerFirmware->GetId(), image);
             window->filePickerFirmware->ProcessWindowEvent(chosen);
             ASSERT_TRUE(window->updateFirmwareButton->IsEnabled());
         },
         [&] {
             wxTEST_DIALOG(press(window->updateFirmwareButton), ConfirmFirmwareUpdate());
         }},
        {"link-test tick",
         [&] {
             chooseMenu(window, window->linkTest->GetId());
             window->linkTest_timerValueText->SetValue("60000");  // the test gives the tick itself
             click(window->linkTest_startTestButton);
             ASSERT_EQ(window->linkTest_startTestButton->GetLabelText(), "Stop Test");
         },
         [&] {
             wxTimerEvent tick(window->linkTest_timer);
             window->ProcessWindowEvent(tick);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        if (std::string(c.operation) != "connect" && !window->comunicationModule->ConnectionIsOpen())
            click(window->connectButton);
        c.prepare();
        // At the exchange's first write the user clicks Connect/Disconnect (with
        // the mouse, and as a command), clicks Read Configuration and saves with Ctrl+S.
        bool given = false;
        line->afterWrite = [&](std::span<const std::uint8_t>) {
            if (given) return;
            given = true;
            EXPECT_TRUE(realClickDelivered(window->connectButton));
            queueClick(window->connectButton);
            queueClick(window->readConfButton);
            queueMenu(window, ID_SAVE_CONFIGURATION);
        };

        c.run();
        ASSERT_TRUE(given);
        line->afterWrite = nullptr;
        const std::size_t writesOfTheExchange = line->writes.size();
        pump();

        EXPECT_EQ(window->modemActivity(), ModemActivity::idle);
        EXPECT_TRUE(window->IsEnabled());
        EXPECT_EQ(window->connectButton->GetLabelText(), "Disconnect");
        EXPECT_TRUE(window->comunicationModule->ConnectionIsOpen());
        EXPECT_EQ(line->writes.size(), writesOfTheExchange) << "nothing was sent after the exchange";
        EXPECT_FALSE(std::filesystem::exists(saved)) << "nothing was saved";
    }
    click(window->linkTest_startTestButton);
}

// ------------------------------------------------------------ status timer

TEST_F(MainWindowTest, StatusTimerStripsTheSuffixAfterFiveSeconds) {
    window->statusBar->SetStatusText("Connected - Reading Done", 0);
    window->setStatusBackground(mainFrameGui::successStatusColour());
    const auto start = std::chrono::steady_clock::now();
    window->timerVisualizzazioneOperazione.StartOnce(5000);

    ASSERT_TRUE(pumpUntil([&] { return field(window, 0) == "Connected"; }, 9s));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, 4900ms);
    EXPECT_FALSE(window->timerVisualizzazioneOperazione.IsRunning());
    EXPECT_EQ(window->statusBar->GetBackgroundColour(), mainFrameGui::normalStatusColour());
}

TEST_F(MainWindowTest, LinkTestTicksNeverReachTheStatusHandler) {
    window->statusBar->SetStatusText("Not Connected - Writing Failed", 0);

    // The ticks are built by hand and sent straight to the window, so no waiting is needed. Both
    // timers report to the same window, and the id carried by the event is what tells them apart.
    wxTimerEvent tick(window->linkTest_timer);
    ASSERT_EQ(tick.GetId(), ID_LINKTEST_TIMER);
    window->ProcessWindowEvent(tick);
    EXPECT_EQ(field(window, 0), "Not Connected - Writing Failed");

    // The cross-check for the first half: the same kind of event with the status timer's id does
    // strip the suffix, so the unchanged text above was not due to an event that reached nobody.
    wxTimerEvent statusTick(window->timerVisualizzazioneOperazione);
    window->ProcessWindowEvent(statusTick);
    EXPECT_EQ(field(window, 0), "Not Connected");
}

// ------------------------------------------------------- About and Exit

TEST_F(MainWindowTest, AboutShowsTheVersionAndTheMakersPage) {
    // The information is read without opening the dialog. Its version text is separate from the
    // "2.0" in the window title.
    const wxAboutDialogInfo info = window->aboutInfo();
    EXPECT_EQ(info.GetVersion(), "0.2.05");
    EXPECT_EQ(info.GetWebSiteURL(), kMakerWebsite);
    EXPECT_FALSE(info.GetDescription().empty());
}

TEST_F(MainWindowTest, ExitClosesTheWindow) {
    chooseMenu(window, ID_EXIT);
    // Exit closes the window, so the pointer is cleared before events run and nothing can use it
    // once the window is deleted.
    window = nullptr;
    // The deletion is deferred to the event loop, so the list of live windows is checked only
    // after pending events have run.
    pump();
    EXPECT_TRUE(liveMainWindows().empty());
}

/// The text on the clipboard, or "(nothing)".
std::string clipboardText() {
    std::string text = "(nothing)";
    if (!wxTheClipboard->Open()) return text;
    wxTextDataObject data;
    if (wxTheClipboard->GetData(data)) text = data.GetText().utf8_string();
    wxTheClipboard->Close();
    return text;
}

// Ctrl+X, typed as a user types it (the menu's accelerator then competes for
// it), cuts where text is edited and is Exit anywhere else.
TEST_F(MainWindowTest, CtrlXCutsInTextFieldsAndGridCellsAndExitsElsewhere) {
    chooseModelInDropDown(window, display(K88_A));
    choose(window->modeSelection, 2);  // ModBus: the routing grid's page
    click(window->m_button5);          // a node row
    wxGrid* grid = window->routingTable;
    const struct {
        const char* place;
        std::function<void()> focus;
        std::string cut;
        std::function<void()> check;
    } cases[] = {
        {"text field",
         [&] {
             choosePage(window, 1);
             window->systemCode->SetFocus();
             window->systemCode->SetValue("123");
             window->systemCode->SelectAll();
         },
         "123", [&] { EXPECT_NE(window->systemCode->GetValue(), "123"); }},
        {"routing grid cell",
         [&] {
             choosePage(window, window->settingsBook->GetPageCount() - 1);
             grid->SetCellValue(0, 1, "42");
             grid->SetGridCursor(0, 1);
             grid->GetGridWindow()->SetFocus();
         },
         "42", [&] { EXPECT_EQ(grid->GetCellValue(0, 1), "0") << "a routing cell is never left empty"; }},
        {"routing grid cell editor",
         [&] {
             grid->SetCellValue(0, 2, "7");
             grid->SetGridCursor(0, 2);
             grid->EnableCellEditControl();
             wxGridCellEditor* editor = grid->GetCellEditor(0, 2);
             auto* field = wxDynamicCast(editor->GetControl(), wxTextCtrl);
             editor->DecRef();
             ASSERT_NE(field, nullptr);
             field->SetFocus();
             field->SelectAll();
         },
         "7", [&] { grid->DisableCellEditControl(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        c.focus();
        pump();
        ASSERT_TRUE(realKeyDelivered('X', wxMOD_CONTROL));
        pump();
        ASSERT_EQ(liveMainWindows().size(), 1u) << "Ctrl+X ended the program";
        EXPECT_EQ(clipboardText(), c.cut);
        c.check();
    }

    // Anywhere else it is Exit (here with the question over the unsaved edits).
    window->connectButton->SetFocus();
    pump();
    wxTEST_DIALOG(
        {
            ASSERT_TRUE(realKeyDelivered('X', wxMOD_CONTROL));
            pump();
        },
        AnswerDiscard(Unsaved::discard));
    window = nullptr;
    pump();
    EXPECT_TRUE(liveMainWindows().empty());
}

// ---------------------------------------------------------------- notebook

TEST_F(MainWindowTest, AddToProjectOnlyOnTheAdvancedPageOnceAModelIsChosen) {
    // Being on the Advanced page is not enough by itself: the button needs both that page and a
    // chosen model, so the test covers the page without a model first.
    choosePage(window, 1);
    EXPECT_FALSE(window->addToProjectButton->IsShown());
    choosePage(window, 0);

    chooseModelInDropDown(window, display(K88_A));
    choosePage(window, 1);
    EXPECT_TRUE(window->addToProjectButton->IsShown());
    choosePage(window, 0);
    EXPECT_FALSE(window->addToProjectButton->IsShown());
}

// ---------------------------------------------------------- list delimiter

// ------------------------------------------------------- screen size

/// What a 1366 x 768 laptop screen leaves a window: a 40-pixel panel, and a
/// window manager's title bar and borders of 30 and 5 pixels.
const wxSize kLaptopRoom(1366 - 2 * 5, 768 - 40 - 30 - 5);

/// Whether the page shows all its controls at once, or scrolls to each of them.
::testing::AssertionResult fitsOrScrolls(wxWindow* page) {
    const wxSize need = page->GetSizer()->CalcMin();
    const wxSize shown = page->GetClientSize();
    if (need.x <= shown.x && need.y <= shown.y) return ::testing::AssertionSuccess();
    auto* scrolled = dynamic_cast<wxScrolledWindow*>(page);
    const auto failure = [&] {
        return ::testing::AssertionFailure() << "needs " << need.x << "x" << need.y << ", shows " << shown.x << "x"
                                             << shown.y << ": ";
    };
    if (scrolled == nullptr) return failure() << "does not scroll";
    int stepX = 0, stepY = 0;
    scrolled->GetScrollPixelsPerUnit(&stepX, &stepY);
    const wxSize extent = scrolled->GetVirtualSize();
    if ((need.x > shown.x && (stepX == 0 || extent.x < need.x)) || (need.y > shown.y && (stepY == 0 || extent.y < need.y)))
        return failure() << "scrolls over " << extent.x << "x" << extent.y << " only";
    return ::testing::AssertionSuccess();
}

class ScreenSizeTest : public EditorTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ScreenSizeTest, WindowFitsALaptopScreenAndEveryPageFitsOrScrolls) {
    if (std::string(GetParam()) == "it") {
        if (!italianLocaleAvailable()) GTEST_SKIP() << "no it_IT.UTF-8 locale";
        window = switchToItalian(window);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->connectButton->GetLabelText(), "Connetti");
    }
    const auto checkEveryPage = [this](const std::string& where) {
        SCOPED_TRACE(where);
        const wxSize frame = window->GetSize();
        EXPECT_LE(frame.x, kLaptopRoom.x);
        EXPECT_LE(frame.y, kLaptopRoom.y);
        EXPECT_TRUE(window->statusBar->IsShown());
        for (size_t page = 0; page < window->settingsBook->GetPageCount(); ++page) {
            choosePage(window, page);
            EXPECT_TRUE(fitsOrScrolls(window->settingsBook->GetPage(page)))
                << "page \"" << window->settingsBook->GetPageText(page) << "\"";
        }
    };
    checkEveryPage("start");
    // The densest panels: new firmware (relay notebook of the RTU models), the
    // digipeaters shown, each operating mode, and both tool pages.
    for (const int model : {K85_A, K85_T, K88_A, K88_T}) {
        chooseMenu(window, model);
        pretendNewFirmware();
        toggle(window->digipeatersButton, true);
        for (const int mode : {0, 1, 2, 3}) {
            choose(window->modeSelection, mode);
            if (mode == 3) chooseMenu(window, window->linkTest->GetId());
            chooseMenu(window, ID_FIRMWARE_UPDATE);
            checkEveryPage(std::string(displayCode(model)) + " mode " + std::to_string(mode));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ScreenSizeTest, ::testing::Values("en", "it"),
                         [](const auto& info) { return std::string(info.param); });

// On a bigger screen the window may grow and the pages take the room; it never
// shrinks below the size that shows every page's controls.
TEST_F(MainWindowTest, WindowGrowsAndThePagesTakeTheRoomButItDoesNotShrink) {
    EXPECT_TRUE(window->HasFlag(wxRESIZE_BORDER));
    EXPECT_TRUE(window->HasFlag(wxMAXIMIZE_BOX));
    const wxSize start = window->GetClientSize();
    EXPECT_EQ(window->GetMinClientSize(), start);
    const wxSize book = window->settingsBook->GetSize();
    window->SetClientSize(start + wxSize(200, 60));
    window->Layout();
    pump();
    EXPECT_EQ(window->GetClientSize(), start + wxSize(200, 60));
    EXPECT_GE(window->settingsBook->GetSize().x, book.x + 150);
    EXPECT_GE(window->settingsBook->GetSize().y, book.y + 50);
}

// A screen reader announces each field by its label, not as a bare "edit
// text": the names are in the toolkit's accessibility objects (ATK), and the
// chart, which is a drawing, reads out its figures.
void collectInputs(wxWindow* root, std::vector<wxWindow*>& out) {
    for (wxWindow* child : root->GetChildren()) {
        if (dynamic_cast<wxTextCtrl*>(child) || dynamic_cast<wxChoice*>(child)) out.push_back(child);
        collectInputs(child, out);
    }
}

TEST_F(MainWindowTest, FieldsAreAnnouncedByTheirLabelsAndTheChartByItsFigures) {
    chooseModelInDropDown(window, wxString::FromUTF8(modelDisplayText(K88_B)));
    const struct {
        wxWindow* control;
        const char* name;
    } cases[] = {
        {window->modelChoice, "Select a radio model"},
        {window->systemCode, "System Code"},
        {window->radioAddress, "Radio Address"},
        {window->modeSelection, "Operative Mode"},
        {window->DTE_baudRate, "Baud rate"},
        {window->linkTest_SystemCodeText, "System Code"},
        {window->linkTest_textToTransmit, "Text to transmit"},
    };
    for (const auto& c : cases) EXPECT_EQ(layout::accessibleName(c.control), c.name);
    EXPECT_TRUE(layout::accessibleName(window->linkTest_chartPanel).StartsWith("Signal history: Sent 0 "))
        << layout::accessibleName(window->linkTest_chartPanel);

    // Every field and choice of the editor's pages has a name.
    std::vector<wxWindow*> inputs;
    for (wxWindow* page : {static_cast<wxWindow*>(window->basicPanel), static_cast<wxWindow*>(window->advancedPanel),
                           static_cast<wxWindow*>(window->additionalOptions)})
        collectInputs(page, inputs);
    ASSERT_GT(inputs.size(), 20u);
    for (wxWindow* input : inputs)
        EXPECT_FALSE(layout::accessibleName(input).empty())
            << input->GetClassInfo()->GetClassName() << " with the tool tip \"" << input->GetToolTipText() << "\"";
}

// Tab goes through a page as it is read: among the controls of one panel or
// box, each next one stands further right on the same row, on a lower row, or
// at the top of the next column of a list laid out in columns. (A panel's own
// controls are checked inside it.)
void checkTabOrderIsReadingOrder(wxWindow* container, const std::string& where) {
    std::vector<wxWindow*> focusable;
    for (wxWindow* child : container->GetChildren()) {
        if (child->IsTopLevel()) continue;
        if (child->AcceptsFocusFromKeyboard() && child->IsShown() && !child->GetChildren().size())
            focusable.push_back(child);
        if (child->IsShown()) checkTabOrderIsReadingOrder(child, where);
    }
    for (std::size_t i = 1; i < focusable.size(); ++i) {
        const wxRect a = focusable[i - 1]->GetScreenRect(), b = focusable[i]->GetScreenRect();
        // Side by side: their heights overlap. A list laid out in columns is
        // read down each column, then from the top of the next one.
        const bool sameRow = a.y < b.GetBottom() && b.y < a.GetBottom();
        const bool nextColumn = b.x > a.GetRight() && b.y < a.y;
        const bool readOn = sameRow ? b.x > a.x : b.y > a.y || nextColumn;
        EXPECT_TRUE(readOn) << where << ": " << focusable[i - 1]->GetClassInfo()->GetClassName() << " \""
                            << layout::accessibleName(focusable[i - 1]) << "\" at " << a.x << "," << a.y << " then "
                            << focusable[i]->GetClassInfo()->GetClassName() << " \"" << layout::accessibleName(focusable[i])
                            << "\" at " << b.x << "," << b.y;
    }
}

TEST_F(MainWindowTest, TabGoesThroughEachPageInReadingOrder) {
    for (const int model : {K85_A, K88_B, K88_T}) {
        chooseModelInDropDown(window, wxString::FromUTF8(modelDisplayText(model)));
        for (size_t page = 0; page < window->settingsBook->GetPageCount(); ++page) {
            choosePage(window, page);
            checkTabOrderIsReadingOrder(window->settingsBook->GetPage(page),
                                        std::string(displayCode(model)) + " " +
                                            window->settingsBook->GetPageText(page).utf8_string());
        }
    }
}

// At 200 % the page logo is drawn from artwork made for that size, not the
// small one enlarged (which looks blurred or blocky).
TEST(Artwork, TheLogoHasItsOwnPictureForScreensAtTwiceTheScale) {
    const wxBitmapBundle logo = logoBundle();
    EXPECT_EQ(logo.GetDefaultSize(), wxSize(153, 75));
    const wxImage large = logo.GetBitmap(wxSize(306, 150)).ConvertToImage();
    ASSERT_TRUE(large.IsOk());
    ASSERT_EQ(large.GetSize(), wxSize(306, 150));
    const wxImage enlarged = logoBitmap().ConvertToImage().Scale(306, 150, wxIMAGE_QUALITY_NEAREST);
    // Drawn anew, the edges of every stroke differ from a blown-up copy.
    int differing = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 306; ++x)
            differing += std::abs(int(large.GetAlpha(x, y)) - int(enlarged.GetAlpha(x, y))) > 40 ? 1 : 0;
    EXPECT_GT(differing, 500);
}

TEST(ListDelimiter, FollowsTheUsersDecimalSeparator) {
    // With a decimal comma, "1,5" would fall apart into two list entries if the comma also
    // separated entries, so the semicolon is used there.
    EXPECT_EQ(listDelimiterFor(","), ';');
    EXPECT_EQ(listDelimiterFor("."), ',');

    // The value is copied into a string because setenv may invalidate the pointer that getenv
    // returned. Afterwards the pointer serves only to tell whether the variable was set at all.
    const char* kept = std::getenv("LC_ALL");
    const std::string keptValue = kept ? kept : "";
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(userDecimalSeparator(), ".");
    if (italianLocaleAvailable()) {
        setenv("LC_ALL", "it_IT.UTF-8", 1);
        EXPECT_EQ(userDecimalSeparator(), ",");
        // The interface language is set to English while the locale is Italian, so the semicolon
        // below has to come from the number format and not from the language of the program.
        writeSettings({{"Language", "en"}});
        auto* window = new mainFrameGui(nullptr);
        EXPECT_EQ(window->list_delimiter, ';');
        window->Destroy();
    }
    // An absent variable is removed again instead of being set to an empty string, so later tests
    // in this process find the environment as it was.
    if (kept) setenv("LC_ALL", keptValue.c_str(), 1); else unsetenv("LC_ALL");
    // The process's own numbers keep the decimal point.
    EXPECT_EQ(wxString::Format("%.1f", 1.5), "1.5");
    // This is a plain TEST without the window fixture, so it has to close what it opened and let
    // the pending destruction finish.
    closeAllWindows();
}

}  // namespace
}  // namespace ondaris::testing
