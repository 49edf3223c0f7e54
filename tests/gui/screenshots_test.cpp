// Pictures of the window as a user sees it, for looking at the layout:
//   ONDARIS_SCREENSHOT_DIR=/tmp/shots xvfb-run -a -s "-screen 0 1280x1024x24"
//       gui_tests --gtest_also_run_disabled_tests --gtest_filter='*Screenshots*'
// (from <build>/ondaris). Disabled in the normal run: it proves nothing by itself.
#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/testing.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app_base/BaseApp.h"
#include "comunication/serial_ports.h"
#include "listaModelli/listaModelli.h"
#include "files/config_file_io.h"
#include "ondaris/MyDialog.h"
#include "ondaris/confirmation_dialog.h"
#include "ondaris/write_compare_dialog.h"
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
    auto* window = openWindowIn(language);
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
    for (const std::string language : {"en", "it"}) {
        auto* window = openWindowIn(language);
        chooseMenu(window, ID_SERIAL_CONFIGURATION);
        for (wxWindow* top : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<serialFrameMain*>(top)) capture(dialog, language + "_serial_dialog");
        closeAllWindows();
    }
    useLanguage("en");
}

// The serial dialog with adapters it can tell apart (a made-up list: a build
// machine has no USB adapters), the FTDI one chosen by its stable name.
TEST(Screenshots, DISABLED_SerialDialog) {
    if (!std::getenv("ONDARIS_SCREENSHOT_DIR")) GTEST_SKIP() << "set ONDARIS_SCREENSHOT_DIR";
    const std::string ftdiById = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0";
    const std::vector<PortDescription> ports = {
        {"/dev/ttyACM0", "/dev/serial/by-id/usb-Arduino__www.arduino.cc__0043-if00", "Arduino Uno", "", "", 0x2341,
         0x0043},
        {"/dev/ttyS0", "", "", "", "", std::nullopt, std::nullopt},
        {"/dev/ttyUSB0", ftdiById, "FT232R USB UART", "FTDI", "A10K1234", 0x0403, 0x6001},
    };
    for (const std::string language : {"en", "it"}) {
        writeSettings({{"Language", language}, {"SerialPort", ftdiById}, {"BaudRate", "19200"},
                       {"SerialType", "0"}, {"SearchSequence", "1"}});
        theBaseApp()->updateLanguage(language);
        auto* window = new mainFrameGui(nullptr);
        window->Show();
        auto* dialog = new serialFrameMain(window, *window->gestioneParametri);
        dialog->fill(ports, std::nullopt, 0);
        dialog->Show();
        capture(dialog, language + "_serial_dialog_adapters");
        closeAllWindows();
    }
    useLanguage("en");
}

// The Link Test page after a minute of a test against a simulated modem whose
// signal moves and which loses a few replies: the picture in the README.
//   ONDARIS_SCREENSHOT_DIR=/tmp/shots xvfb-run -a -s "-screen 0 1280x1024x24"
//       gui_tests --gtest_also_run_disabled_tests --gtest_filter='*LinkTestPage*'
TEST(Screenshots, DISABLED_LinkTestPage) {
    if (!std::getenv("ONDARIS_SCREENSHOT_DIR")) GTEST_SKIP() << "set ONDARIS_SCREENSHOT_DIR";
    if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
    for (const std::string language : {"en", "it"}) {
        auto* window = openWindowIn(language, wxSize(1000, 860));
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
        capture(window->linkTestPage, language + "_link_test");
        click(window->connectButton);
        closeAllWindows();
    }
    useLanguage("en");
}

/// The whole screen as the window manager shows it (title bars included), saved as <name>.png.
void captureScreen(const std::string& name) {
    pumpUntil([] { return false; }, std::chrono::milliseconds(800));
    const std::string path = std::string(std::getenv("ONDARIS_SCREENSHOT_DIR")) + "/" + name + ".png";
    const std::string command = "import -window root '" + path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// The window's dialogs, title and status bar on a whole screen with a window
// manager, for looking at them as a user would:
//   Xvfb :5 -screen 0 1366x768x24 & DISPLAY=:5 openbox &
//   DISPLAY=:5 ONDARIS_SCREENSHOT_DIR=/tmp/shots gui_tests --gtest_also_run_disabled_tests
//       --gtest_filter='*DialogsOnScreen*'      (from <build>/ondaris)
TEST(Screenshots, DISABLED_DialogsOnScreen) {
    if (!std::getenv("ONDARIS_SCREENSHOT_DIR")) GTEST_SKIP() << "set ONDARIS_SCREENSHOT_DIR";
    for (const std::string language : {"en", "it"}) {
        auto* window = openWindowIn(language);
        chooseModelInDropDown(window, wxString::FromUTF8(modelDisplayText(K88_A)));

        const std::string file = std::string(std::getenv("ONDARIS_SCREENSHOT_DIR")) + "/compressor station north.cfg";
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << *encodeProjectFile({"Compressor station north, plant A",
                                       {gatewayRadio({44, 44}), plantRadio("pump", 2, 1, 2), plantRadio("valve", 3, 1, 1)}});
        }
        window->OpenConfigurationFile(wxString::FromUTF8(file));
        pump();
        window->radioAddress->SetValue("12");
        window->statusBar->SetStatusText(_("Not Connected"), 0);
        window->setStatusSuffix(_(" - Reading Done"), mainFrameGui::successStatusColour());
        pump();
        captureScreen(language + "_title_status");

        wxCommandEvent none;
        window->Project_OnCheck(none);
        if (window->projectCheckWindow) window->projectCheckWindow->findingList->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        captureScreen(language + "_check_project");
        if (window->projectCheckWindow) window->projectCheckWindow->Destroy();

        window->Project_OnNetworkView(none);
        pumpUntil([&] { return window->networkViewWindow && window->networkViewWindow->saveButton->IsEnabled(); },
                  std::chrono::seconds(20));
        captureScreen(language + "_network_view");
        if (window->networkViewWindow) window->networkViewWindow->Destroy();

        auto* compare = new writeCompareDialog(
            window,
            {{_("Radio Address"), _("Advanced"), "1", "12", false},
             {_("Analog supply"), _("Advanced"), "1", "0", true},
             {_("Led logic"), _("Advanced"), "1", "0", true}},
            {{wxString::Format(_("Routing table, node %lld"), 5LL), _("ModBus"),
              "Target 2, System Code 7, Repeaters 0 0 0 0 0 0 0 0", "Target 44, System Code 7, Repeaters 3 0 0 0 0 0 0 0"}});
        compare->Show();
        captureScreen(language + "_compare");
        compare->Destroy();

        auto* prompt = new MyDialog(window, _("Project name"), _("Project Name"));
        prompt->Show();
        captureScreen(language + "_name_prompt");
        prompt->Destroy();

        window->statusBar->SetStatusText(_("Not Connected"), 0);
        window->setStatusSuffix(_(" - ERROR"), mainFrameGui::failureStatusColour());
        captureScreen(language + "_status_error");
        closeAllWindows();
    }
}

// The station dialog running on three simulated ports, in both languages.
//   ONDARIS_SCREENSHOT_DIR=/tmp/shots xvfb-run -a -s "-screen 0 1366x768x24"
//       gui_tests --gtest_also_run_disabled_tests --gtest_filter='*StationDialog*'
TEST(Screenshots, DISABLED_StationDialog) {
    if (!std::getenv("ONDARIS_SCREENSHOT_DIR")) GTEST_SKIP() << "set ONDARIS_SCREENSHOT_DIR";
    if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
    for (const std::string language : {"en", "it"}) {
        auto* window = openWindowIn(language);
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
