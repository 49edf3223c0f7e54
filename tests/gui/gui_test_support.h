// Helpers of the window tests: a fresh settings directory per test, the main
// window driven the way the program drives it (events, control values), modal
// boxes answered through wx/testing.h, and the simulated modem.
#pragma once

#include <gtest/gtest.h>

#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>
#include <optional>
#include <string>

#include "files/config_document.h"
#include "ondaris/mainFrameGui.h"
#include "tests/support/sim_process.h"

namespace ondaris::testing {

/// Lets the window process everything that is pending (paint, layout, events).
void pump();

/// Pumps until `done` holds or `limit` passes; gives whether it held.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

/// Directory of the settings file of this test process ($ONDARIS_CONFIG_DIR).
std::string settingsDirectory();
/// Removes the settings file and writes the given keys (Language and the serial keys).
void writeSettings(const std::map<std::string, std::string>& keys);
/// The keys of the settings file as they are on disk now.
std::map<std::string, std::string> readSettings();

/// A button click as the toolkit delivers it.
void click(wxButton* button);
/// A button click queued as the toolkit queues a user's: it runs when the
/// window next processes its pending events.
void queueClick(wxButton* button);
/// A menu command (or its accelerator) of the main window, queued in the same way.
void queueMenu(mainFrameGui* window, int id);
/// A menu command of the main window, as a click gives it (a check item changes its mark).
void chooseMenu(mainFrameGui* window, int id);
/// The model drop-down set to `text` and its selection event sent.
void chooseModelInDropDown(mainFrameGui* window, const wxString& text);
/// The notebook set to page `index` through the page-changed event.
void choosePage(mainFrameGui* window, size_t index);

/// The settings file (its only key) and the interface set to `language`.
void useLanguage(const std::string& language);
/// The settings file and the interface set to `language`, then a main window
/// opened and shown, `size` given before it is shown unless it is the default.
mainFrameGui* openWindowIn(const std::string& language, const wxSize& size = wxDefaultSize);

/// A K88-A radio of system code 7 (its model's defaults otherwise) for a project file.
ProjectRadio plantRadio(const std::string& name, int address, int target, int mode = 3);
/// The ModBus gateway of a plant: radio 1 to 9, whose routing table holds node 5
/// of system code 7 once for each of `targets`, as rows 0, 1, ...
ProjectRadio gatewayRadio(const std::vector<int>& targets);

/// Every top-level window is destroyed and deleted; the interface is English again.
void closeAllWindows();
/// The main windows that exist now (not being deleted).
std::vector<mainFrameGui*> liveMainWindows();

/// Whether the system can set up the Italian locale (needed for Italian texts).
bool italianLocaleAvailable();
/// Chooses Italian in `window`'s menu and returns the window the switch rebuilt:
/// the one live main window afterwards, or null when there is not exactly one.
mainFrameGui* switchToItalian(mainFrameGui* window);

/// A message box expected with this caption and message, answered with OK.
class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
public:
    ExpectMessage(wxString caption, wxString message) : caption_(std::move(caption)), message_(std::move(message)) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        EXPECT_EQ(dialog->GetCaption().utf8_string(), caption_.utf8_string());
        EXPECT_EQ(dialog->GetMessage().utf8_string(), message_.utf8_string());
        return wxID_OK;
    }
    wxString GetDefaultDescription() const override {
        return "message box \"" + caption_ + "\": \"" + message_ + "\"";
    }

private:
    wxString caption_;
    wxString message_;
};

/// A message box expected with this caption and any message; the message is kept.
class CaptureMessage : public wxExpectModalBase<wxMessageDialog, CaptureMessage> {
public:
    CaptureMessage(wxString caption, wxString* message) : caption_(std::move(caption)), message_(message) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        EXPECT_EQ(dialog->GetCaption().utf8_string(), caption_.utf8_string());
        *message_ = dialog->GetMessage();
        return wxID_OK;
    }
    wxString GetDefaultDescription() const override { return "message box \"" + caption_ + "\""; }

private:
    wxString caption_;
    wxString* message_;
};

/// What the unsaved-changes question is answered with.
enum class Unsaved { keep, discard, save };

/// Answers the unsaved-changes question. With Save offered its buttons are
/// Save (Yes), Discard (No) and Cancel, Cancel the default; without it
/// Discard (Yes) and Cancel (No), Cancel the default.
class AnswerDiscard : public wxExpectModalBase<wxMessageDialog, AnswerDiscard> {
public:
    explicit AnswerDiscard(Unsaved answer) : answer_(answer) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        EXPECT_EQ(dialog->GetCaption(), _("Unsaved changes"));
        EXPECT_EQ(dialog->GetMessage(), _("There are unsaved changes. Save them first?"));
        const long style = dialog->GetMessageDialogStyle();
        EXPECT_TRUE(style & wxYES_NO);
        const bool saveOffered = (style & wxCANCEL) != 0;
        if (saveOffered) {
            EXPECT_TRUE(style & wxCANCEL_DEFAULT) << "Cancel must be the default";
            EXPECT_EQ(unmarked(dialog->GetYesLabel()), unmarked(_("&Save")));
            EXPECT_EQ(unmarked(dialog->GetNoLabel()), unmarked(_("&Discard")));
        } else {
            EXPECT_TRUE(style & wxNO_DEFAULT) << "Cancel must be the default";
            EXPECT_EQ(unmarked(dialog->GetYesLabel()), unmarked(_("&Discard")));
            EXPECT_EQ(unmarked(dialog->GetNoLabel()), unmarked(_("Cancel")));
            EXPECT_NE(answer_, Unsaved::save) << "Save was not offered";
        }
        switch (answer_) {
            case Unsaved::keep: return saveOffered ? wxID_CANCEL : wxID_NO;
            case Unsaved::discard: return saveOffered ? wxID_NO : wxID_YES;
            case Unsaved::save: return wxID_YES;
        }
        return wxID_CANCEL;
    }
    wxString GetDefaultDescription() const override { return "the unsaved-changes question"; }

private:
    /// A button label without its mnemonic mark (wx's '&' or GTK's '_').
    static wxString unmarked(wxString label) {
        label.Replace("&", "");
        label.Replace("_", "");
        return label;
    }
    Unsaved answer_;
};

/// The simulated modem on a pseudo-terminal, reached through a symlink.
class ModemSimulator {
public:
    /// Starts ondaris-modem-sim with --model, --firmware and any further options.
    ModemSimulator(const std::string& model, const std::string& firmware, const std::vector<std::string>& extra = {});
    ModemSimulator(const ModemSimulator&) = delete;
    ModemSimulator& operator=(const ModemSimulator&) = delete;

    bool running() const { return process_.running() && ready_; }
    /// The symlink to the simulator's port.
    const std::string& link() const { return process_.link(); }
    /// Ends the simulator at once, as an adapter pulled out: its side of the
    /// line closes and nothing more answers.
    void kill();

    /// Whether the simulator program has been built.
    static bool available();

private:
    test::SimulatorProcess process_;
    bool ready_ = false;
};

/// Fixture: a fresh settings file (English) and one shown main window.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    /// Stores port settings as the serial dialog's OK would.
    void storeSerialSettings(const std::string& port, const std::string& baud = "115200",
                             const std::string& serialType = "1", const std::string& searchSequence = "1");

    mainFrameGui* window = nullptr;
};

}  // namespace ondaris::testing

namespace ondaris::testing {

/// What the program wrote to its port and which breaks it sent.
struct PortLog {
    std::vector<std::vector<std::uint8_t>> writes;
    std::vector<std::chrono::milliseconds> breaks;
    /// Called whenever the program opens the port (the window is inside its search then).
    std::function<void()> onOpen;

    /// Whether a framed command with this code was written.
    bool sentCommand(std::uint8_t code) const;
};

/// A port factory for `commands` that hands out real ports which note every
/// write and break in `log`.
PortFactory recordingPortFactory(std::shared_ptr<PortLog> log);

}  // namespace ondaris::testing
