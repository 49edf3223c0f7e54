// The serial settings dialog: what it shows when it opens, what OK and Cancel store.
#include <gtest/gtest.h>

#include <wx/testing.h>

#include <cstdlib>
#include <fstream>

#include "comunication/serial_ports.h"
#include "listaModelli/listaModelli.h"
#include "ondaris/serialFrameMain.h"
#include "tests/gui/gui_test_support.h"

namespace ondaris::testing {
namespace {

/// Two existing paths that the port list includes through ONDARIS_EXTRA_PORTS.
class SerialDialogTest : public MainWindowTest {
protected:
    // The two files and the environment variable must exist before the base SetUp runs, so that
    // whatever it builds already sees the extended port list.
    void SetUp() override {
        portA = settingsDirectory() + "/ttyTestA";
        portB = settingsDirectory() + "/ttyTestB";
        std::ofstream(portA).put('\n');
        std::ofstream(portB).put('\n');
        const char* kept = std::getenv("ONDARIS_EXTRA_PORTS");
        // The text is copied because a later setenv may invalidate the pointer getenv gave. An
        // empty optional stands for "was not set", which differs from set to an empty text.
        keptPorts = kept ? std::optional<std::string>(kept) : std::nullopt;
        setenv("ONDARIS_EXTRA_PORTS", (portA + ":" + portB).c_str(), 1);
        MainWindowTest::SetUp();
    }
    // The base class takes the windows down first, while the test ports still exist. Then the
    // variable goes back to its earlier state, unset included, so later tests in the process are
    // not affected.
    void TearDown() override {
        MainWindowTest::TearDown();
        if (keptPorts)
            setenv("ONDARIS_EXTRA_PORTS", keptPorts->c_str(), 1);
        else
            unsetenv("ONDARIS_EXTRA_PORTS");
        std::remove(portA.c_str());
        std::remove(portB.c_str());
    }

    /// Opens the dialog through the menu and gives it.
    serialFrameMain* openDialog() {
        // The dialogs already open are noted first, so the one returned is the one this menu
        // command created. If the command creates none, the result is null, and callers assert on
        // it before using it.
        const auto before = openDialogs();
        chooseMenu(window, ID_SERIAL_CONFIGURATION);
        for (serialFrameMain* dialog : openDialogs())
            if (std::find(before.begin(), before.end(), dialog) == before.end()) return dialog;
        return nullptr;
    }
    // wxWidgets does not delete a closed top-level window at once: it stays in wxTopLevelWindows
    // until a later idle moment. Skipping windows marked for deletion makes a dialog count as gone
    // as soon as it is destroyed, which the tests for OK and Cancel rely on.
    static std::vector<serialFrameMain*> openDialogs() {
        std::vector<serialFrameMain*> found;
        for (wxWindow* top : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<serialFrameMain*>(top); dialog && !dialog->IsBeingDeleted())
                found.push_back(dialog);
        return found;
    }

    std::string portA, portB;
    std::optional<std::string> keptPorts;
};

TEST_F(SerialDialogTest, FreshInstallationShowsTheStateAsBuilt) {
    serialFrameMain* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(dialog->GetTitle(), "Serial Port Selection");
    EXPECT_NE(dialog->serialPortChoice->FindString(wxString::FromUTF8(portA), true), wxNOT_FOUND);
    EXPECT_NE(dialog->serialPortChoice->FindString(wxString::FromUTF8(portB), true), wxNOT_FOUND);
    // Both test ports are in the list, yet none is preselected: with no stored port the user has
    // to choose.
    EXPECT_EQ(dialog->serialPortChoice->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(dialog->baudRateChoice->GetStringSelection(), "115200");
    EXPECT_TRUE(dialog->RS232_Selected->GetValue());
    // The hidden box still has a selection that matters: OK stores it as SearchSequence, "1" in
    // the next test.
    EXPECT_EQ(dialog->radioBoxSearchSequence->GetSelection(), 1);
    EXPECT_FALSE(dialog->radioBoxSearchSequence->IsShown());
    // The main window stays usable.
    EXPECT_TRUE(window->IsEnabled());
}

// The dialog opens centred on the main window, wherever that is.
TEST_F(SerialDialogTest, OpensCentredOnTheMainWindow) {
    window->Move(20, 30);
    pump();
    serialFrameMain* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    pump();
    const wxRect frame = window->GetScreenRect();
    const wxRect shown = dialog->GetScreenRect();
    const wxPoint frameCentre(frame.x + frame.width / 2, frame.y + frame.height / 2);
    const wxPoint dialogCentre(shown.x + shown.width / 2, shown.y + shown.height / 2);
    EXPECT_NEAR(dialogCentre.x, frameCentre.x, 40);
    EXPECT_NEAR(dialogCentre.y, frameCentre.y, 40);
}

TEST_F(SerialDialogTest, OkStoresTheChoiceAndTheNextDialogShowsIt) {
    serialFrameMain* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // These setters send no wx events, so the test passes only if the OK handler reads the values
    // from the controls themselves.
    dialog->serialPortChoice->SetStringSelection(wxString::FromUTF8(portB));
    dialog->baudRateChoice->SetStringSelection("19200");
    dialog->RS485_Selected->SetValue(true);
    click(dialog->okButton);

    const auto stored = readSettings();
    EXPECT_EQ(stored.at("SerialPort"), portB);
    EXPECT_EQ(stored.at("BaudRate"), "19200");
    // RS485 is stored as "0"; the tests that store "1" expect RS232 to be selected.
    EXPECT_EQ(stored.at("SerialType"), "0");
    EXPECT_EQ(stored.at("SearchSequence"), "1");
    EXPECT_TRUE(openDialogs().empty());

    // A second dialog is opened to show that the values come back from the settings and not from
    // controls left over from the first.
    serialFrameMain* again = openDialog();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->serialPortChoice->GetStringSelection(), wxString::FromUTF8(portB));
    EXPECT_EQ(again->baudRateChoice->GetStringSelection(), "19200");
    EXPECT_TRUE(again->RS485_Selected->GetValue());
}

// Adapters told apart by what the system knows of them; the stable by-id name
// stands beside the kernel's and may be chosen, stored and shown as it is.
TEST_F(SerialDialogTest, PortsShowWhatIsKnownOfThemAndTheirStableNameCanBeChosen) {
    const std::string ftdiById = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0";
    const std::vector<PortDescription> ports = {
        {"/dev/ttyACM0", "", "Arduino Uno", "", "", 0x2341, 0x0043},
        {"/dev/ttyS0", "", "", "", "", std::nullopt, std::nullopt},
        {"/dev/ttyUSB0", ftdiById, "FT232R USB UART", "FTDI", "A10K1234", 0x0403, 0x6001},
    };
    storeSerialSettings(ftdiById, "57600", "1");
    serialFrameMain* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->fill(ports, std::nullopt, 0);

    const std::vector<std::string> entries = {"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyUSB0", ftdiById};
    ASSERT_EQ(dialog->serialPortChoice->GetCount(), entries.size());
    for (unsigned int i = 0; i < entries.size(); ++i)
        EXPECT_EQ(dialog->serialPortChoice->GetString(i).utf8_string(), entries[i]);
    const std::string ftdi = "FT232R USB UART (FTDI)\nUSB 0403:6001, serial number A10K1234\n";
    EXPECT_EQ(dialog->serialPortChoice->GetStringSelection().utf8_string(), ftdiById);
    EXPECT_EQ(dialog->portDetails->GetLabel().utf8_string(), ftdi + "Device: /dev/ttyUSB0");

    const struct {
        std::string entry, details;
    } cases[] = {
        {"/dev/ttyUSB0", ftdi + "Stable name: " + ftdiById},
        {"/dev/ttyACM0", "Arduino Uno\nUSB 2341:0043"},
        {"/dev/ttyS0", ""},
        {ftdiById, ftdi + "Device: /dev/ttyUSB0"},
    };
    for (const auto& c : cases) {
        const int index = dialog->serialPortChoice->FindString(wxString::FromUTF8(c.entry), true);
        ASSERT_NE(index, wxNOT_FOUND) << c.entry;
        dialog->serialPortChoice->SetSelection(index);
        wxCommandEvent event(wxEVT_CHOICE, dialog->serialPortChoice->GetId());
        event.SetEventObject(dialog->serialPortChoice);
        event.SetInt(index);
        dialog->serialPortChoice->ProcessWindowEvent(event);
        pump();
        EXPECT_EQ(dialog->portDetails->GetLabel().utf8_string(), c.details) << c.entry;
        EXPECT_EQ(dialog->portDetails->IsShown(), !c.details.empty()) << c.entry;
    }
    click(dialog->okButton);
    EXPECT_EQ(readSettings().at("SerialPort"), ftdiById);
}

TEST_F(SerialDialogTest, StoredPortThatIsGoneIsNotSelected) {
    // Only the port is missing from the list. The rate and the serial type must still be taken
    // from the settings.
    storeSerialSettings("/dev/ttyGoneForever", "57600", "1");
    serialFrameMain* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->serialPortChoice->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(dialog->baudRateChoice->GetStringSelection(), "57600");
    EXPECT_TRUE(dialog->RS232_Selected->GetValue());
}

TEST_F(SerialDialogTest, OkWithoutAPortStoresNothingAndSaysWhy) {
    serialFrameMain* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // A precondition: if a port were preselected, OK would have something to store and the message
    // below would not be expected.
    ASSERT_EQ(dialog->serialPortChoice->GetSelection(), wxNOT_FOUND);
    wxTEST_DIALOG(click(dialog->okButton),
                  ExpectMessage("Information", "Choose a serial port and a baud rate, then press OK."));
    const auto stored = readSettings();
    // The rate has a default selection, but it must not be stored alone: either the whole choice
    // is kept or none of it.
    EXPECT_EQ(stored.count("SerialPort"), 0u);
    EXPECT_EQ(stored.count("BaudRate"), 0u);
    EXPECT_EQ(stored.count("SearchSequence"), 0u);
    EXPECT_EQ(openDialogs().size(), 1u);  // still open for a choice
}

TEST_F(SerialDialogTest, CancelStoresNothing) {
    serialFrameMain* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // A port is chosen so that Cancel has something to discard; otherwise the check below would
    // pass trivially.
    dialog->serialPortChoice->SetStringSelection(wxString::FromUTF8(portA));
    click(dialog->cancelButton);
    EXPECT_EQ(readSettings().count("SerialPort"), 0u);
    EXPECT_TRUE(openDialogs().empty());
}

TEST_F(SerialDialogTest, AfterAConnectionAttemptTheLinksPortAndRateAreShown) {
    if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
    // A silent modem of a model with an access sequence: the failed new-first
    // search tries 115200, and the link goes back to the 19200 configured, so
    // the dialog offers what OK would store again.
    ModemSimulator modem("K88-A", "new", {"--silent-after", "0"});
    ASSERT_TRUE(modem.running());
    // This replaces the list made in SetUp, adding the simulator's port so that the dialog can
    // select it. No cleanup is needed here, as TearDown restores the value from before SetUp.
    setenv("ONDARIS_EXTRA_PORTS", (portA + ":" + portB + ":" + modem.link()).c_str(), 1);
    storeSerialSettings(modem.link(), "19200", "0");
    chooseModelInDropDown(window, wxString::FromUTF8(modelDisplayText(K88_A)));
    wxTEST_DIALOG(click(window->connectButton),
                  ExpectMessage("An error occurred", "Radiomodem not connected or wrong model selected!"));
    // The stored port is changed after the attempt, so settings and link now disagree. Seeing the
    // modem's port in the dialog proves that it came from the link.
    window->gestioneParametri->SetParameter("SerialPort", wxString::FromUTF8(portA));

    serialFrameMain* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->serialPortChoice->GetStringSelection(), wxString::FromUTF8(modem.link()));
    EXPECT_EQ(dialog->baudRateChoice->GetStringSelection(), "19200");
    EXPECT_TRUE(dialog->RS485_Selected->GetValue());
}

TEST_F(SerialDialogTest, OpeningWhileConnectedDisconnectsFirst) {
    if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
    ModemSimulator modem("K88-A", "new");
    ASSERT_TRUE(modem.running());
    storeSerialSettings(modem.link());
    chooseModelInDropDown(window, wxString::FromUTF8(modelDisplayText(K88_A)));
    click(window->connectButton);
    ASSERT_EQ(window->connectButton->GetLabelText(), "Disconnect");

    ASSERT_NE(openDialog(), nullptr);
    EXPECT_EQ(window->connectButton->GetLabelText(), "Connect");
    EXPECT_FALSE(window->comunicationModule->ConnectionIsOpen());
    EXPECT_EQ(window->statusBar->GetStatusText(0), "Not Connected");
}

}  // namespace
}  // namespace ondaris::testing
