// Pictures of the window as a user sees it, for looking at the layout:
//   ONDARIS_SCREENSHOT_DIR=/tmp/shots xvfb-run -a -s "-screen 0 1280x1024x24"
//       gui_tests --gtest_also_run_disabled_tests --gtest_filter='*Screenshots*'
// (from <build>/ondaris). Disabled in the normal run: it proves nothing by itself.
#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/testing.h>

#include <cstdlib>
#include <filesystem>

#include "app_base/BaseApp.h"
#include "listaModelli/listaModelli.h"
#include "ondaris/confirmation_dialog.h"
#include "ondaris/serialFrameMain.h"
#include "ondaris/station_dialog.h"
#include "tests/gui/drawn_image.h"
#include "tests/gui/gui_test_support.h"

namespace ondaris::testing {
namespace {

/// The window as GTK draws it now, saved as <name>.png.
void capture(wxWindow* window, const std::string& name) {
    window->Raise();
    window->Refresh();
    // GTK animates state changes (a button becoming sensitive again fades in).
    pumpUntil([] { return false; }, std::chrono::milliseconds(800));
    const wxImage image = drawnImage(window);
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(image.GetSize(), window->GetSize());
    const std::string path = std::string(std::getenv("ONDARIS_SCREENSHOT_DIR")) + "/" + name + ".png";
    EXPECT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_PNG)) << path;
}

void photograph(const std::string& language, const std::string& modelCode, int model, bool withModem) {
    writeSettings({{"Language", language}});
    theBaseApp()->updateLanguage(language);
    auto* window = new mainFrameGui(nullptr);
    window->Show();
    pump();
    const std::string prefix = language + "_" + modelCode;
    if (model == 0) {
        capture(window, prefix + "_start");
        closeAllWindows();
        return;
    }
    std::unique_ptr<ModemSimulator> modem;
    if (withModem) {
        modem = std::make_unique<ModemSimulator>(modelCode, "new");
        window->gestioneParametri->SetParameter("SerialPort", wxString::FromUTF8(modem->link()));
        window->gestioneParametri->SetParameter("BaudRate", "115200");
        window->gestioneParametri->SetParameter("SerialType", "1");
        window->gestioneParametri->SetParameter("SearchSequence", "1");
    }
    chooseModelInDropDown(window, wxString::FromUTF8(modelDisplayText(model)));
    if (withModem) {
        if (isRtuModel(model)) {
            wxTEST_DIALOG(click(window->connectButton), wxExpectModal<wxMessageDialog>(wxID_OK));
        } else {
            click(window->connectButton);
        }
    }
    capture(window, prefix + "_basic");
    choosePage(window, 1);
    capture(window, prefix + "_advanced");
    window->digipeatersButton->SetValue(true);
    wxCommandEvent pressed(wxEVT_TOGGLEBUTTON, window->digipeatersButton->GetId());
    pressed.SetInt(1);
    window->digipeatersButton->ProcessWindowEvent(pressed);
    pump();
    capture(window, prefix + "_advanced_digipeaters");
    // The mode pages: the routing grid of ModBus, the long list of Low Energy.
    for (const auto& [mode, name] : {std::pair{2, "modbus"}, std::pair{1, "lowenergy"}}) {
        window->modeSelection->SetSelection(mode);
        wxCommandEvent chosen(wxEVT_CHOICE, window->modeSelection->GetId());
        chosen.SetInt(mode);
        window->modeSelection->ProcessWindowEvent(chosen);
        pump();
        choosePage(window, 2);
        capture(window, prefix + "_" + name);
        choosePage(window, 1);
    }
    // The tool pages (the link test only in radiomodem mode).
    window->modeSelection->SetSelection(3);
    wxCommandEvent radiomodem(wxEVT_CHOICE, window->modeSelection->GetId());
    radiomodem.SetInt(3);
    window->modeSelection->ProcessWindowEvent(radiomodem);
    pump();
    chooseMenu(window, window->linkTest->GetId());
    capture(window, prefix + "_linktest");
    chooseMenu(window, ID_FIRMWARE_UPDATE);
    capture(window, prefix + "_firmware");
    if (model == K88_T) {
        // Half-way through an update: the window disabled, the gauge half full.
        window->updateFirmwareGauge->SetValue(50);
        window->Disable();
        capture(window, prefix + "_firmware_busy");
        window->Enable();
        window->updateFirmwareGauge->SetValue(0);
        auto* ask = new ConfirmationDialog(window, _("Firmware update"), _("Are you sure?"),
                                           wxString::Format(_("The firmware %s of '%s' replaces the modem's firmware "
                                                              "%s. Keep the modem powered and connected until the "
                                                              "update ends."),
                                                            "3.7.11", "image.hex", "2.5.7"));
        ask->Show();
        capture(ask, prefix + "_firmware_question");
        ask->Destroy();
    }
    if (withModem) click(window->connectButton);
    closeAllWindows();
}

TEST(Screenshots, DISABLED_Window) {
    if (!std::getenv("ONDARIS_SCREENSHOT_DIR")) GTEST_SKIP() << "set ONDARIS_SCREENSHOT_DIR";
    const bool modem = ModemSimulator::available();
    for (const std::string language : {"en", "it"}) {
        photograph(language, "none", 0, false);
        photograph(language, "K85-A", K85_A, modem);
        photograph(language, "K88-B", K88_B, modem);
        photograph(language, "K85-T", K85_T, modem);
        photograph(language, "K88-T", K88_T, modem);
    }
    writeSettings({{"Language", "en"}});
    auto* window = new mainFrameGui(nullptr);
    window->Show();
    chooseMenu(window, ID_SERIAL_CONFIGURATION);
    for (wxWindow* top : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<serialFrameMain*>(top)) capture(dialog, "en_serial_dialog");
    closeAllWindows();
}

// The Link Test page after a minute of a test against a simulated modem whose
// signal moves and which loses a few replies: the picture in the README.
//   ONDARIS_SCREENSHOT_DIR=/tmp/shots xvfb-run -a -s "-screen 0 1280x1024x24"
//       gui_tests --gtest_also_run_disabled_tests --gtest_filter='*LinkTestPage*'
TEST(Screenshots, DISABLED_LinkTestPage) {
    if (!std::getenv("ONDARIS_SCREENSHOT_DIR")) GTEST_SKIP() << "set ONDARIS_SCREENSHOT_DIR";
    if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
    writeSettings({{"Language", "en"}});
    auto* window = new mainFrameGui(nullptr);
    window->SetSize(wxSize(1000, 860));
    window->Show();
    pump();
    ModemSimulator modem("K88-A", "new", {"--rssi-walk", "7", "--loss", "4", "--seed", "3", "--latency", "30,20"});
    window->gestioneParametri->SetParameter("SerialPort", wxString::FromUTF8(modem.link()));
    window->gestioneParametri->SetParameter("BaudRate", "115200");
    window->gestioneParametri->SetParameter("SerialType", "1");
    window->gestioneParametri->SetParameter("SearchSequence", "1");
    chooseModelInDropDown(window, wxString::FromUTF8(modelDisplayText(K88_A)));
    click(window->connectButton);
    chooseMenu(window, window->linkTest->GetId());
    window->linkTest_timerValueText->SetValue("60000");  // the picture drives the ticks itself
    window->linkTest_wholeSessionCheck->SetValue(true);
    click(window->linkTest_startTestButton);
    pumpUntil([] { return false; }, std::chrono::milliseconds(600));
    for (int i = 0; i < 90; ++i) {
        wxTimerEvent tick(window->linkTest_timer);
        window->ProcessWindowEvent(tick);
        pumpUntil([] { return false; }, std::chrono::milliseconds(150));
    }
    click(window->linkTest_startTestButton);
    capture(window->linkTestPage, "en_link_test");
    click(window->connectButton);
    closeAllWindows();
}

// The station dialog running on three simulated ports, in both languages.
//   ONDARIS_SCREENSHOT_DIR=/tmp/shots xvfb-run -a -s "-screen 0 1366x768x24"
//       gui_tests --gtest_also_run_disabled_tests --gtest_filter='*StationDialog*'
TEST(Screenshots, DISABLED_StationDialog) {
    if (!std::getenv("ONDARIS_SCREENSHOT_DIR")) GTEST_SKIP() << "set ONDARIS_SCREENSHOT_DIR";
    if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
    for (const std::string language : {"en", "it"}) {
        writeSettings({{"Language", language}});
        theBaseApp()->updateLanguage(language);
        auto* window = new mainFrameGui(nullptr);
        window->Show();
        pump();
        ModemSimulator first("K88-A", "new"), second("K88-A", "new"), third("K88-A", "new");
        const auto folder = std::filesystem::temp_directory_path() / ("ondaris-station-shot-" + language);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(std::string(ONDARIS_SOURCE_DIR) + "/examples/plant.cfg", folder / "plant.cfg");
        auto* dialog = new stationDialog(window, {first.link(), second.link(), third.link()}, StationLine{},
                                         (folder / "plant.cfg").string());
        dialog->Show();
        for (unsigned i = 0; i < 3; ++i) dialog->portList->Check(i);
        capture(dialog, language + "_station_dialog_ready");
        wxCommandEvent start;
        dialog->OnStart(start);
        pumpUntil([&] { return dialog->countText->GetLabel().Contains("3"); }, std::chrono::seconds(60));
        capture(dialog, language + "_station_dialog");
        if (const char* root = std::getenv("ONDARIS_SCREENSHOT_ROOT")) {
            // The whole screen, as the window manager shows it.
            const std::string command = "import -window root " + std::string(root) + "/" + language + "_station_screen.png";
            EXPECT_EQ(std::system(command.c_str()), 0);
        }
        wxCommandEvent stop;
        dialog->OnStop(stop);
        pumpUntil([&] { return !dialog->running(); }, std::chrono::seconds(30));
        dialog->Destroy();
        closeAllWindows();
        std::filesystem::remove_all(folder);
    }
    theBaseApp()->updateLanguage("en");
}

}  // namespace
}  // namespace ondaris::testing
