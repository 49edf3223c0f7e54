// Option > "Production Station...": the dialog closes the window's own
// connection, refuses what cannot run, and commissions a unit on each of two
// simulated ports with its rows and counts showing it.
#include <gtest/gtest.h>

#include <wx/testing.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "listaModelli/listaModelli.h"
#include "ondaris/station_dialog.h"
#include "tests/gui/gui_test_support.h"

namespace ondaris::testing {
namespace {

using namespace std::chrono_literals;

/// The dialog as the menu shows it: looked at, then closed.
class LookAndClose : public wxExpectModalBase<stationDialog, LookAndClose> {
public:
    LookAndClose(mainFrameGui* window, std::string port) : window_(window), port_(std::move(port)) {}

protected:
    int OnInvoked(stationDialog* dialog) const override {
        EXPECT_FALSE(window_->comunicationModule->ConnectionIsOpen()) << "the window's link is still open";
        EXPECT_FALSE(window_->isConnected());
        EXPECT_NE(dialog->portList->FindString(wxString::FromUTF8(port_)), wxNOT_FOUND)
            << "the serial dialog's ports are offered";
        EXPECT_TRUE(dialog->startButton->IsEnabled());
        EXPECT_FALSE(dialog->stopButton->IsEnabled());
        return wxID_CLOSE;
    }
    wxString GetDefaultDescription() const override { return "the Production Station dialog"; }

private:
    mainFrameGui* window_;
    std::string port_;
};

class StationDialogTest : public MainWindowTest {
protected:
    std::filesystem::path copyExample(const std::string& name) {
        folder_ = std::filesystem::temp_directory_path() / ("ondaris-station-gui-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        const auto copy = folder_ / name;
        std::filesystem::copy_file(std::string(ONDARIS_SOURCE_DIR) + "/examples/" + name, copy,
                                   std::filesystem::copy_options::overwrite_existing);
        return copy;
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    std::filesystem::path folder_;
};

TEST_F(StationDialogTest, TheMenuClosesTheWindowsConnectionWhileTheDialogIsOpen) {
    ModemSimulator sim("K88-A", "new");
    ASSERT_TRUE(sim.running());
    ::setenv("ONDARIS_EXTRA_PORTS", sim.link().c_str(), 1);
    storeSerialSettings(sim.link());
    chooseModelInDropDown(window, wxString::FromUTF8(modelDisplayText(13)));
    click(window->connectButton);
    ASSERT_TRUE(pumpUntil([&] { return window->isConnected(); }, 30s));

    wxTEST_DIALOG(chooseMenu(window, window->productionStation->GetId()), LookAndClose(window, sim.link()));
    ::unsetenv("ONDARIS_EXTRA_PORTS");
}

TEST_F(StationDialogTest, StartRefusesWhatCannotRun) {
    const auto project = copyExample("plant.cfg");
    const auto single = copyExample("k88a.cfg");
    struct Case {
        const char* what;
        std::filesystem::path file;
        bool checkPort;
        wxString message;
    };
    const Case cases[] = {
        {"no project", {}, true, "Choose a project file."},
        {"no port", project, false, "Check at least one port."},
        {"a single radio", single, true, wxString::Format("'%s' is not a project.", single.string())},
    };
    for (const auto& c : cases) {
        auto* dialog = new stationDialog(window, {"/nonexistent/ttyA"}, StationLine{});
        dialog->projectPicker->SetPath(c.file.string());
        dialog->portList->Check(0, c.checkPort);
        wxCommandEvent start;
        dialog->OnStart(start);
        EXPECT_FALSE(dialog->running()) << c.what;
        EXPECT_EQ(dialog->messageText->GetLabel(), c.message) << c.what;
        dialog->Destroy();
        pump();
    }
}

TEST_F(StationDialogTest, ThreePortsCommissionAUnitEachAndShowIt) {
    ModemSimulator first("K88-A", "new");
    ModemSimulator second("K88-A", "new");
    ModemSimulator third("K88-A", "new");
    ASSERT_TRUE(first.running() && second.running() && third.running());
    const auto project = copyExample("plant.cfg");
    auto* dialog =
        new stationDialog(window, {first.link(), "/nonexistent/ttyB", second.link(), third.link()}, StationLine{});
    dialog->projectPicker->SetPath(project.string());
    dialog->portList->Check(0);
    dialog->portList->Check(2);
    dialog->portList->Check(3);
    wxCommandEvent start;
    dialog->OnStart(start);
    ASSERT_TRUE(dialog->running()) << dialog->messageText->GetLabel();
    EXPECT_FALSE(dialog->startButton->IsEnabled());
    EXPECT_TRUE(dialog->stopButton->IsEnabled());
    ASSERT_EQ(dialog->portRows->GetItemCount(), 3) << "one row per port checked";

    const auto resultOf = [&](long row) { return dialog->portRows->GetItemText(row, 3); };
    EXPECT_TRUE(pumpUntil(
        [&] { return resultOf(0) == "verified" && resultOf(1) == "verified" && resultOf(2) == "verified"; }, 60s));
    // Each unit stays on its port: the station waits for it to be taken away.
    EXPECT_EQ(dialog->portRows->GetItemText(0, 1), "remove the modem");
    const std::set<wxString> radios = {dialog->portRows->GetItemText(0, 2), dialog->portRows->GetItemText(1, 2),
                                       dialog->portRows->GetItemText(2, 2)};
    EXPECT_EQ(radios, (std::set<wxString>{"control-room", "pump-1", "pump-2"}));
    EXPECT_EQ(dialog->portRows->GetItemText(0, 0), wxString::FromUTF8(first.link()));
    EXPECT_EQ(dialog->countText->GetLabel(), "Done: 3, left: 3");

    wxCommandEvent stop;
    dialog->OnStop(stop);
    ASSERT_TRUE(pumpUntil([&] { return !dialog->running(); }, 30s));
    ASSERT_TRUE(dialog->summary().has_value());
    EXPECT_EQ(dialog->summary()->verified, 3);
    EXPECT_EQ(dialog->messageText->GetLabel(), "Stopped: 3 verified, 0 failed.");
    EXPECT_TRUE(dialog->startButton->IsEnabled());
    EXPECT_TRUE(std::filesystem::exists(folder_ / "plant.commissioning.csv"));
    dialog->Destroy();
    pump();
}

}  // namespace
}  // namespace ondaris::testing
