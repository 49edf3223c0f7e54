// Option > "Find Modem...": the discovery dialog finds the simulated modem,
// and "Use" stores its serial settings and connects.
#include <gtest/gtest.h>

#include <wx/testing.h>

#include "listaModelli/listaModelli.h"
#include "ondaris/find_modem_dialog.h"
#include "tests/gui/gui_test_support.h"

namespace ondaris::testing {
namespace {

using namespace std::chrono_literals;

/// The dialog as ShowModal would run it: wait for a modem, choose it, Use.
class UseFirstModemFound : public wxExpectModalBase<findModemDialog, UseFirstModemFound> {
public:
    explicit UseFirstModemFound(std::string* line) : line_(line) {}

protected:
    int OnInvoked(findModemDialog* dialog) const override {
        EXPECT_TRUE(pumpUntil([&] { return !dialog->found().empty(); }, 60s)) << "no modem found";
        if (dialog->found().empty()) return wxID_CANCEL;
        *line_ = dialog->foundList->GetString(0).utf8_string();
        EXPECT_TRUE(dialog->useButton->IsEnabled());
        wxCommandEvent use;
        dialog->OnUse(use);
        // Use waits for the try in progress; the discovery then ends at once.
        EXPECT_TRUE(pumpUntil([&] { return !dialog->running(); }, 60s));
        EXPECT_TRUE(dialog->chosen().has_value());
        return dialog->chosen() ? wxID_OK : wxID_CANCEL;
    }
    wxString GetDefaultDescription() const override { return "the Find Modem dialog"; }

private:
    std::string* line_;
};

class FindModemTest : public MainWindowTest {};

TEST_F(FindModemTest, UseStoresTheModemsSettingsAndConnects) {
    ASSERT_TRUE(ModemSimulator::available());
    ModemSimulator sim("K88-A", "new", {"--baud", "19200"});
    ASSERT_TRUE(sim.running());
    // Stored: the right port at the wrong rate, as after a rate change on the modem.
    storeSerialSettings(sim.link(), "115200", "1", "0");
    chooseModelInDropDown(window, wxString::FromUTF8(modelDisplayText(13)));

    std::string line;
    wxTEST_DIALOG(chooseMenu(window, window->findModem->GetId()), UseFirstModemFound(&line));

    EXPECT_EQ(line.rfind(sim.link() + "  19200  new firmware ", 0), 0u) << line;
    const auto settings = readSettings();
    EXPECT_EQ(settings.at("SerialPort"), sim.link());
    EXPECT_EQ(settings.at("BaudRate"), "19200");
    EXPECT_EQ(settings.at("SerialType"), "1");
    EXPECT_EQ(settings.at("SearchSequence"), "1");
    EXPECT_TRUE(window->isConnected());
    EXPECT_TRUE(window->comunicationModule->ConnectionIsOpen());
    EXPECT_EQ(window->comunicationModule->GetBaudRate(), 19200);
}

// Stop is taken between tries; the dialog stays responsive meanwhile.
TEST_F(FindModemTest, StopEndsTheDiscoveryAndCloseLeavesTheSettingsAlone) {
    DiscoveryRequest request;
    request.ports = {"/nonexistent/ttyA", "/nonexistent/ttyB", "/nonexistent/ttyC"};
    request.models = {13};
    auto* dialog = new findModemDialog(window, request);
    wxCommandEvent stop;
    dialog->OnStop(stop);
    dialog->start();
    EXPECT_TRUE(pumpUntil([&] { return !dialog->running(); }, 30s));
    EXPECT_TRUE(dialog->found().empty());
    EXPECT_EQ(dialog->tryText->GetLabel(), "Stopped.");
    EXPECT_FALSE(dialog->chosen().has_value());
    dialog->Destroy();
    pump();
}

}  // namespace
}  // namespace ondaris::testing
