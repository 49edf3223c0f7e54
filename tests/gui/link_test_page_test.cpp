// The "Link Test" page: frames, replies and signal strengths as rules, the
// page's own controls, and whole tests against the simulated modem of both
// firmware generations and of an RTU model, bytes on the wire included.
#include <cstring>
#include <wx/testing.h>

#include <wx/image.h>
#include <wx/mstream.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "rules/link_test_csv.h"
#include "listaModelli/listaModelli.h"
#include "ondaris/link_test_chart.h"
#include "rules/tools_rules.h"
#include "tests/gui/editor_test_support.h"
#include "tests/gui/files_test_support.h"
#include "tests/gui/gui_test_support.h"
#include "tests/gui/tools_test_support.h"
#include "tests/support/link_test_frames.h"

namespace ondaris::testing {
namespace {

using namespace std::chrono_literals;

// The drop-down is searched by the text it shows, so tests pass a model number through here first.
wxString display(int model) { return wxString::FromUTF8(modelDisplayText(model)); }

// The same as textOf(0). A tick puts the raised counter into the text before it sends, so the
// first frame carries n 1 and never n 0.
const std::string kInitialText = "This is the transmitted string n 0";

/// A test frame: system code, 0A, 1 + k, the k digipeaters, target 2, text, FF FF.
Bytes frameOf(std::uint8_t systemCode, const Bytes& digipeaters, const std::string& text) {
    // The target is fixed at 2, the value the page has in these tests. With system code 1 and
    // digipeaters 5 and 7 the frame begins 01 0A 03 05 07 02; without digipeaters it begins 01 0A
    // 01 02.
    return test::expectedTestFrame(systemCode, digipeaters, 2, text);
}

/// The frame of the page with system code 1 and digipeaters 0, 5, 0, 7.
Bytes expectedFrame(const std::string& text) { return frameOf(1, {5, 7}, text); }

// The number is appended without padding, so the text grows by one character from 9 to 10.
std::string textOf(int count) { return "This is the transmitted string n " + std::to_string(count); }

// ------------------------------------------------------- the page, no modem

class LinkTestPageTest : public MainWindowTest {
protected:
    // Sends the timer's event by hand, so a test decides when a tick happens. The handler has
    // finished when ProcessWindowEvent returns; the pump then runs what it left queued.
    void tickOnce() {
        wxTimerEvent event(window->linkTest_timer);
        window->ProcessWindowEvent(event);
        pump();
    }
    /// The state of a running test, without a modem behind it.
    void markRunning() {
        // Sets only the two marks the page goes by, the label and the flag. The timer stays off,
        // so a test that needs it running starts it itself.
        window->linkTest_startTestButton->SetLabel("Stop Test");
        window->linkTest_timerRunning = true;
    }
    void type(wxTextCtrl* field, const wxString& text) {
        field->SetValue(text);  // raises the text event as typing does
        pump();
    }
};

TEST_F(LinkTestPageTest, StartWithoutConnectionOnlyTellsTheUser) {
    chooseModelInDropDown(window, display(K88_A));
    wxTEST_DIALOG(click(window->linkTest_startTestButton),
                  ExpectMessage("Information", "You need to open the connection before starting the test"));
    EXPECT_EQ(window->linkTest_startTestButton->GetLabelText(), "Start Test");
    EXPECT_FALSE(window->linkTest_timerRunning);
    EXPECT_FALSE(window->linkTest_timer.IsRunning());
}

TEST_F(LinkTestPageTest, IntervalCountersAndDigipeaterPanel) {
    // Anything but a whole number is put back to 1000 by the text event itself, without waiting
    // for a start.
    for (const char* typed : {"", "abc", "12x", "1.5"}) {
        type(window->linkTest_timerValueText, typed);
        EXPECT_EQ(window->linkTest_timerValueText->GetValue(), "1000") << typed;
    }
    type(window->linkTest_timerValueText, "250");
    EXPECT_EQ(window->linkTest_timerValueText->GetValue(), "250");

    window->linkTest_sentFrameText->SetValue("12");
    window->linkTest_receivedFrameText->SetValue("7");
    window->linkTest_textToTransmit->SetValue(textOf(12));
    click(window->m_button24);
    // The reset clears both counters but leaves the text alone, which keeps its number 12 until
    // the next tick.
    EXPECT_EQ(window->linkTest_sentFrameText->GetValue(), "0");
    EXPECT_EQ(window->linkTest_receivedFrameText->GetValue(), "0");
    EXPECT_EQ(window->linkTest_textToTransmit->GetValue(), textOf(12));

    chooseMenu(window, window->linkTest->GetId());
    for (const bool pressed : {true, false}) {
        // SetValue raises no event on a toggle button, so the event is sent separately, with the
        // new state as its number.
        window->digipeatersButtonLinkTest->SetValue(pressed);
        wxCommandEvent event(wxEVT_TOGGLEBUTTON, window->digipeatersButtonLinkTest->GetId());
        event.SetEventObject(window->digipeatersButtonLinkTest);
        event.SetInt(pressed);
        window->digipeatersButtonLinkTest->ProcessWindowEvent(event);
        pump();
        EXPECT_EQ(window->digipeatersPanelLinkTest->IsShown(), pressed);
    }
}

TEST_F(LinkTestPageTest, TickThatCannotBuildOrSendItsFrameStopsTheTest) {
    const wxString stopped = "The link test has stopped.\n";
    const struct {
        const char* what;
        std::function<void(mainFrameGui*)> spoil;
        wxString message;
    } cases[] = {
        {"system code", [](mainFrameGui* w) { w->linkTest_SystemCodeText->SetValue("x"); },
         "\"System Code\" must hold a whole number from 0 to 255."},
        {"target", [](mainFrameGui* w) { w->linkTest_targetIdText->SetValue("256"); },
         "\"Radio target\" must hold a whole number from 0 to 255."},
        {"digipeater", [](mainFrameGui* w) { w->digipeater3LinkTest->SetValue("-1"); },
         "\"Digipeater 3\" must hold a whole number from 0 to 255."},
        {"text", [](mainFrameGui* w) { w->linkTest_textToTransmit->SetValue(wxString::FromUTF8("\xC4\x80 n 0")); },
         "The text to transmit holds a character that cannot be sent: a frame carries only character codes 0 to 255."},
        {"closed port", [](mainFrameGui*) {}, "The serial port is closed or has failed."},
    };
    for (const auto& c : cases) {
        window->linkTest_SystemCodeText->SetValue("1");
        window->linkTest_targetIdText->SetValue("2");
        window->digipeater3LinkTest->SetValue("0");
        window->linkTest_textToTransmit->SetValue(kInitialText);
        c.spoil(window);
        const wxString textBefore = window->linkTest_textToTransmit->GetValue();
        markRunning();

        wxTEST_DIALOG(tickOnce(), ExpectMessage("An error occurred", stopped + c.message));

        EXPECT_EQ(window->linkTest_startTestButton->GetLabelText(), "Start Test") << c.what;
        EXPECT_FALSE(window->linkTest_timerRunning) << c.what;
        EXPECT_FALSE(window->linkTest_timer.IsRunning()) << c.what;
        EXPECT_EQ(window->linkTest_sentFrameText->GetValue(), "0") << c.what;
        EXPECT_EQ(window->linkTest_textToTransmit->GetValue(), textBefore) << c.what;
    }
}

TEST_F(LinkTestPageTest, ModeChangeStopsARunningTestBeforeItsPageGoes) {
    chooseModelInDropDown(window, display(K88_A));
    for (const int mode : {0, 3}) {  // Mirror, and Radiomodem chosen again: both take the page away
        SCOPED_TRACE(mode);
        chooseMenu(window, window->linkTest->GetId());
        markRunning();
        window->linkTest_timer.StartOnce(60000);

        choose(window->modeSelection, mode);

        for (size_t page = 0; page < window->settingsBook->GetPageCount(); ++page)
            EXPECT_NE(window->settingsBook->GetPageText(page), "Link Test");
        EXPECT_EQ(window->linkTest_startTestButton->GetLabelText(), "Start Test");
        EXPECT_FALSE(window->linkTest_timerRunning);
        EXPECT_FALSE(window->linkTest_timer.IsRunning());
    }
}

// ------------------------------------------------------ against the simulator

struct ModemCase {
    const char* name;
    int model;
    // The model as the simulator's --model option wants it; the number above is the same model as
    // the window knows it.
    const char* code;
    const char* firmware;
};

class LinkTestModemTest : public LinkTestPageTest {
protected:
    void TearDown() override {
        // The simulator ends before the windows are destroyed, so closing them meets a line with
        // nobody at the other end.
        modem_.reset();
        LinkTestPageTest::TearDown();
    }

    // Gives false without recording a failure when the simulator is not built, so tests ask for
    // that first and skip themselves.
    bool connect(const ModemCase& c, const std::vector<std::string>& options = {}) {
        if (!ModemSimulator::available()) return false;
        modem_ = std::make_unique<ModemSimulator>(c.code, c.firmware, options);
        if (!modem_->running()) {
            ADD_FAILURE() << "the simulator did not start";
            return false;
        }
        // The window's own link is replaced before connecting, so the scripted line sees the
        // connection from its first byte.
        window->comunicationModule = std::make_unique<commands>(scriptedPortFactory(line_));
        chooseModelInDropDown(window, display(c.model));
        const bool oldFirmware = std::string(c.firmware) == "old";
        // The stored search sequence has to suit the simulated firmware: "0" for old, "1" for new.
        storeSerialSettings(modem_->link(), "115200", "1", oldFirmware ? "0" : "1");
        // RTU models ask a question on connecting. The box has to be expected just for them: one
        // nobody expects is reported as a failure, and so is an expected one that does not come.
        if (isRtuModel(c.model)) {
            wxTEST_DIALOG(click(window->connectButton),
                          ExpectMessage("Remember", "Did you entered the configuration mode on modem?"));
        } else {
            click(window->connectButton);
        }
        EXPECT_TRUE(window->comunicationModule->ConnectionIsOpen());
        return window->comunicationModule->ConnectionIsOpen();
    }

    void start(const ModemCase& c) {
        const bool rtuOld = isRtuModel(c.model) && std::string(c.firmware) == "old";
        if (rtuOld) {
            wxTEST_DIALOG(click(window->linkTest_startTestButton),
                          ExpectMessage("Information", "Did you entered the link test mode as described on manual"));
        } else {
            click(window->linkTest_startTestButton);
        }
        ASSERT_EQ(window->linkTest_startTestButton->GetLabelText(), "Stop Test");
        ASSERT_TRUE(window->linkTest_timerRunning);
        // The first tick comes one interval later: the modem takes the link-test
        // request still on its way out meanwhile.
        std::this_thread::sleep_for(600ms);
    }

    std::string text(wxTextCtrl* field) const { return field->GetValue().utf8_string(); }

    std::shared_ptr<ScriptedLine> line_ = std::make_shared<ScriptedLine>();
    std::unique_ptr<ModemSimulator> modem_;
};

// Takes the parameter through WithParamInterface, because the fixture already derives from Test
// and TestWithParam would bring in a second one.
class LinkTestGenerationTest : public LinkTestModemTest, public ::testing::WithParamInterface<ModemCase> {};

TEST_P(LinkTestGenerationTest, NumberedFramesGoOutByteForByteAndRepliesAreCounted) {
    if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
    const ModemCase& c = GetParam();
    ASSERT_TRUE(connect(c));
    chooseMenu(window, window->linkTest->GetId());
    const auto digipeaters = window->digipeaterFieldsLinkTest();
    const char* values[8] = {"0", "5", "0", "7", "0", "0", "0", "0"};
    for (int i = 0; i < 8; ++i) digipeaters[static_cast<std::size_t>(i)]->SetValue(values[i]);
    window->linkTest_timerValueText->SetValue("60000");  // the test drives the ticks itself

    start(c);

    const bool newFirmware = std::string(c.firmware) == "new";
    const auto bytesOf = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    if (newFirmware) {
        EXPECT_TRUE(line_->sentCommand(wire::RESET_DEVICE));
        EXPECT_TRUE(line_->wrote(bytesOf("#UrvpGmwo@")));
        // The configuration was read first, and the read brought the page back.
        EXPECT_EQ(window->settingsBook->GetPageText(static_cast<size_t>(window->settingsBook->GetSelection())),
                  "Link Test");
    } else if (!isRtuModel(c.model)) {
        EXPECT_TRUE(line_->wrote(bytesOf("LINK")));
    } else {
        EXPECT_FALSE(line_->wrote(bytesOf("LINK")));
        EXPECT_EQ(window->comunicationModule->GetBaudRate(), wire::kOldLinkTestBaud);
    }

    for (int count = 1; count <= 10; ++count) {
        tickOnce();
        ASSERT_FALSE(line_->writes.empty());
        EXPECT_EQ(line_->writes.back(), expectedFrame(textOf(count))) << "frame " << count;
        if (count == 1 || count == 9 || count == 10) {
            EXPECT_EQ(text(window->linkTest_textToTransmit), textOf(count));
            EXPECT_EQ(text(window->linkTest_sentFrameText), std::to_string(count));
        }
    }
    EXPECT_EQ(text(window->linkTest_receivedFrameText), "10");
    EXPECT_EQ(text(window->linkTest_ReceivedText), textOf(10));
    EXPECT_EQ(text(window->linkTest_remoteRSSIText), "-77.2");  // the simulator's -77.25 dBm
    EXPECT_EQ(text(window->linkTest_localRSSIText), "-60.0");
    EXPECT_EQ(window->linkTest_startTestButton->GetLabelText(), "Stop Test");
    EXPECT_TRUE(window->linkTest_timer.IsRunning());

    click(window->m_button24);
    tickOnce();
    EXPECT_EQ(line_->writes.back(), expectedFrame(textOf(1)));
    EXPECT_EQ(text(window->linkTest_sentFrameText), "1");
    EXPECT_EQ(text(window->linkTest_receivedFrameText), "1");

    click(window->linkTest_startTestButton);
    EXPECT_EQ(window->linkTest_startTestButton->GetLabelText(), "Start Test");
    EXPECT_FALSE(window->linkTest_timer.IsRunning());
}

// Both firmware generations for one model of each kind, which covers every branch of connect and
// start above.
INSTANTIATE_TEST_SUITE_P(Modems, LinkTestGenerationTest,
                         ::testing::Values(ModemCase{"K88A_new", K88_A, "K88-A", "new"},
                                           ModemCase{"K88A_old", K88_A, "K88-A", "old"},
                                           ModemCase{"K85T_new", K85_T, "K85-T", "new"},
                                           ModemCase{"K85T_old", K85_T, "K85-T", "old"}),
                         [](const auto& info) { return std::string(info.param.name); });

const ModemCase kNewK88{"K88A_new", K88_A, "K88-A", "new"};

TEST_F(LinkTestModemTest, SilentRemoteCountsAsSentNotReceivedAndTheTestGoesOn) {
    if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
    ASSERT_TRUE(connect(kNewK88, {"--rssi", "-77.75,-0.0625"}));
    window->linkTest_timerValueText->SetValue("100");
    start(kNewK88);
    EXPECT_EQ(text(window->linkTest_timerValueText), "500");  // the floor of a start

    // The timer drives the test: answered frames first, then frames for a
    // network nobody answers.
    ASSERT_TRUE(pumpUntil([&] { return text(window->linkTest_receivedFrameText) != "0"; }, 10s));
    EXPECT_EQ(text(window->linkTest_remoteRSSIText), "-77.8");  // -77.75 dBm
    EXPECT_EQ(text(window->linkTest_localRSSIText), "-0.1");    // raw -1
    const std::string received = text(window->linkTest_receivedFrameText);
    const std::string lastText = text(window->linkTest_ReceivedText);
    window->linkTest_SystemCodeText->SetValue("9");
    const int sent = std::stoi(text(window->linkTest_sentFrameText));
    ASSERT_TRUE(pumpUntil([&] { return std::stoi(text(window->linkTest_sentFrameText)) >= sent + 2; }, 10s));

    const std::string count = text(window->linkTest_sentFrameText);
    EXPECT_EQ(line_->writes.back(), frameOf(9, {}, textOf(std::stoi(count))));
    EXPECT_EQ(text(window->linkTest_receivedFrameText), received);
    EXPECT_EQ(text(window->linkTest_ReceivedText), lastText);
    EXPECT_EQ(text(window->linkTest_remoteRSSIText), "-77.8");
    EXPECT_EQ(window->linkTest_startTestButton->GetLabelText(), "Stop Test");
    EXPECT_TRUE(window->linkTest_timerRunning);

    click(window->linkTest_startTestButton);
    EXPECT_FALSE(window->linkTest_timer.IsRunning());
}

TEST_F(LinkTestModemTest, StopPressedDuringATickEndsTheTestAfterIt) {
    if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
    ASSERT_TRUE(connect(kNewK88));
    window->linkTest_timerValueText->SetValue("60000");
    start(kNewK88);

    // "Stop Test" is clicked while the frame is on its way; a text that is not
    // UTF-8 on the way back is shown with a replacement character.
    window->linkTest_textToTransmit->SetValue(wxString::FromUTF8("\xC3\xA8 n 0"));  // è, sent as the byte E8
    bool clicked = false;
    line_->afterWrite = [&](std::span<const std::uint8_t> bytes) {
        if (clicked || bytes.size() < 3 || bytes[1] != 0x0A) return;
        clicked = true;
        queueClick(window->linkTest_startTestButton);
    };
    wxTimerEvent tick(window->linkTest_timer);
    window->ProcessWindowEvent(tick);

    // The click took effect inside the tick, which then armed no further tick.
    ASSERT_TRUE(clicked);
    EXPECT_FALSE(window->linkTest_timer.IsRunning());
    EXPECT_EQ(window->linkTest_startTestButton->GetLabelText(), "Start Test");
    pump();
    EXPECT_EQ(line_->writes.back(), (Bytes{1, 0x0A, 1, 2, 0xE8, ' ', 'n', ' ', '0', '1', 0xFF, 0xFF}));
    EXPECT_EQ(text(window->linkTest_sentFrameText), "1");
    EXPECT_EQ(text(window->linkTest_receivedFrameText), "1");
    EXPECT_EQ(text(window->linkTest_ReceivedText), "\xEF\xBF\xBD n 01");
    EXPECT_EQ(window->linkTest_startTestButton->GetLabelText(), "Start Test");
    EXPECT_FALSE(window->linkTest_timerRunning);
    EXPECT_FALSE(window->linkTest_timer.IsRunning());
}

TEST_F(LinkTestModemTest, FirstStartEndsWithTheReadsMessageWhenTheConfigurationCannotBeRead) {
    if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
    // The connection reads the radio type; every read after it goes unanswered.
    ASSERT_TRUE(connect(kNewK88, {"--fault", "drop:READ_INT_EEPROM:1000:2"}));
    chooseMenu(window, window->linkTest->GetId());

    wxTEST_DIALOG(click(window->linkTest_startTestButton),
                  ExpectMessage("An error occurred", "Error while reading the configuration, retry."));

    // Nothing after the read: no reset, no link-test request at a rate nobody read.
    EXPECT_FALSE(line_->sentCommand(wire::RESET_DEVICE));
    EXPECT_FALSE(line_->wrote(Bytes{'#', 'U', 'r', 'v', 'p', 'G', 'm', 'w', 'o', '@'}));
    EXPECT_EQ(window->linkTest_startTestButton->GetLabelText(), "Start Test");
    EXPECT_FALSE(window->linkTest_timerRunning);
    EXPECT_FALSE(window->linkTest_timer.IsRunning());
    EXPECT_TRUE(window->linkTest_firsRunning);  // the next start reads again
}

// The first start of a new-firmware modem reads it into the editor: with edits
// held there the user is asked first, and the start ends on the Link Test page
// although the modem's mode (ModBus) brings its own page.
TEST_F(LinkTestModemTest, FirstStartAsksBeforeTheReadReplacesEditsAndEndsOnTheLinkTestPage) {
    if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
    const struct {
        const char* answer;
        Unsaved button;
    } cases[] = {{"Cancel", Unsaved::keep}, {"Discard", Unsaved::discard}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        ASSERT_TRUE(connect(kNewK88, {"--modbus-nodes", "2"}));
        window->radioAddress->SetValue("77");  // an edit the read would throw away
        chooseMenu(window, window->linkTest->GetId());
        window->linkTest_timerValueText->SetValue("60000");  // the test drives the ticks itself
        const std::size_t writesBefore = line_->writes.size();

        wxTEST_DIALOG(click(window->linkTest_startTestButton),
                      AnswerDiscard(c.button));

        const int page = window->settingsBook->GetSelection();
        ASSERT_GE(page, 0);
        EXPECT_EQ(window->settingsBook->GetPageText(static_cast<size_t>(page)), "Link Test");
        if (c.button == Unsaved::keep) {
            EXPECT_EQ(line_->writes.size(), writesBefore) << "nothing was sent";
            EXPECT_EQ(window->radioAddress->GetValue(), "77");
            EXPECT_EQ(window->linkTest_startTestButton->GetLabelText(), "Start Test");
            EXPECT_TRUE(window->linkTest_firsRunning);
        } else {
            EXPECT_EQ(window->modeSelection->GetSelection(), 2) << "the modem's ModBus mode was read";
            EXPECT_NE(window->radioAddress->GetValue(), "77");
            EXPECT_EQ(window->linkTest_startTestButton->GetLabelText(), "Stop Test");
            click(window->linkTest_startTestButton);
        }
        click(window->connectButton);  // disconnects
    }
}

// The port goes away (the simulator hangs its line up instead of answering, as
// an adapter pulled out) under the start's reset or under a tick: the window
// ends the connection as after any other operation, and a tick says so once.
TEST_F(LinkTestModemTest, APortLostAtTheStartOrDuringATickEndsTheConnection) {
    if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
    const wxString failed = "An error occurred";
    const struct {
        const char* when;
        const char* answersBefore;  // connection 3, configuration read 2, reset 1
        std::function<void(const wxString& lost)> run;
    } cases[] = {
        {"the reset of the start", "5",
         [&](const wxString& lost) {
             // The port is the reason, and the only one told.
             wxTEST_DIALOG(click(window->linkTest_startTestButton), ExpectMessage(failed, lost));
         }},
        {"a tick", "6",
         [&](const wxString& lost) {
             start(kNewK88);
             wxTEST_DIALOG(tickOnce(), ExpectMessage(failed, lost));
             EXPECT_EQ(window->linkTestSession().ticks().size(), 1u) << "the frame went out, unanswered";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        ASSERT_TRUE(connect(kNewK88, {"--hang-up-after", c.answersBefore}));
        chooseMenu(window, window->linkTest->GetId());
        window->linkTest_timerValueText->SetValue("60000");  // the test drives the ticks itself

        c.run("The connection to " + modem_->link() + " was lost.");

        EXPECT_EQ(window->connectButton->GetLabelText(), "Connect");
        EXPECT_EQ(window->statusBar->GetStatusText(0), "Not Connected");
        EXPECT_FALSE(window->readConfButton->IsEnabled());
        EXPECT_FALSE(window->comunicationModule->ConnectionIsOpen());
        EXPECT_EQ(window->linkTest_startTestButton->GetLabelText(), "Start Test");
        EXPECT_FALSE(window->linkTest_timerRunning);
        EXPECT_FALSE(window->linkTest_timer.IsRunning());
        EXPECT_EQ(window->modemActivity(), ModemActivity::idle);
    }
}

TEST_F(LinkTestModemTest, CommandsGivenDuringATickAreDroppedNotRunAfterIt) {
    if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
    ASSERT_TRUE(connect(kNewK88));
    window->linkTest_timerValueText->SetValue("60000");  // the test drives the ticks itself
    start(kNewK88);
    tickOnce();
    const std::filesystem::path saved =
        std::filesystem::temp_directory_path() / ("ondaris-linktest-deferred-" + std::to_string(::getpid()) + ".cfg");
    std::filesystem::remove(saved);
    window->chooseFilePath = [&](const mainFrameGui::FileQuestion&) { return wxString(saved.string()); };

    // While frame 2 is on its way the user resets the counters, saves the
    // configuration (Ctrl+S) and clicks Read Configuration.
    bool given = false;
    line_->afterWrite = [&](std::span<const std::uint8_t> bytes) {
        if (given || bytes.size() < 3 || bytes[1] != 0x0A) return;
        given = true;
        queueClick(window->m_button24);
        queueClick(window->readConfButton);
        queueMenu(window, ID_SAVE_CONFIGURATION);
    };
    wxTimerEvent tick(window->linkTest_timer);
    window->ProcessWindowEvent(tick);
    ASSERT_TRUE(given);

    // Nothing of it ran inside the tick.
    EXPECT_EQ(text(window->linkTest_sentFrameText), "2");
    EXPECT_EQ(window->linkTestSession().ticks().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(saved));
    const std::size_t writesAfterTheTick = line_->writes.size();

    pump();
    // Nor after it: the counters and the history stay, nothing was saved or read.
    EXPECT_EQ(text(window->linkTest_sentFrameText), "2");
    EXPECT_EQ(window->linkTestSession().ticks().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(saved));
    EXPECT_EQ(line_->writes.size(), writesAfterTheTick);
    EXPECT_EQ(window->linkTest_startTestButton->GetLabelText(), "Stop Test");
    EXPECT_TRUE(window->linkTest_timer.IsRunning());
    std::filesystem::remove(saved);

    click(window->linkTest_startTestButton);
}

// ------------------------------------------------------------ signal history

/// Ticks one second apart with a constant signal; the frames in `lost` get no reply.
std::vector<LinkTestTick> constantSignal(int count, int local16, int remote16, std::pair<int, int> lost) {
    std::vector<LinkTestTick> ticks;
    const LocalTimestamp start{std::chrono::sys_days{std::chrono::year{2026} / 12 / 15} + 9h, 60};
    for (int n = 1; n <= count; ++n) {
        LinkTestTick tick;
        tick.number = static_cast<std::uint64_t>(n);
        tick.sentAt = start;
        tick.sentAt.instant += std::chrono::seconds(n - 1);
        // Both ends of the range count as lost. Frames are numbered from 1, so the range {0, 0}
        // loses none.
        tick.answered = n < lost.first || n > lost.second;
        if (tick.answered) {
            tick.roundTripMs = 40;
            // In sixteenths of a dBm: -60 dBm is passed in as -960. A lost frame leaves all three
            // values empty.
            tick.localRssi16 = local16;
            tick.remoteRssi16 = remote16;
        }
        ticks.push_back(tick);
    }
    return ticks;
}

/// Rows of pixel column x, inside rows [top, bottom), whose colour is close to `colour`.
std::vector<int> rowsOfColour(const wxImage& image, int x, int top, int bottom, const wxColour& colour) {
    std::vector<int> rows;
    // Kept inside the picture, so a caller may ask for a band that reaches past its edge, as the
    // one around the time axis does.
    for (int y = std::max(0, top); y < std::min(bottom, image.GetHeight()); ++y) {
        // The differences of the three channels are added up; a limit of 60 lets slightly blended
        // pixels at the edge of a line count as its colour.
        const int distance = std::abs(image.GetRed(x, y) - colour.Red()) +
                             std::abs(image.GetGreen(x, y) - colour.Green()) +
                             std::abs(image.GetBlue(x, y) - colour.Blue());
        if (distance < 60) rows.push_back(y);
    }
    return rows;
}

// Draws a signal that never changes, so the row of each line can be worked out and the picture
// compared with it pixel by pixel, once for the last five minutes and once for the whole session.
TEST(LinkTestChart, ConstantSignalIsDrawnAtItsRowsAndLostFramesOnTheTimeAxis) {
    // -60 dBm local, -80 dBm remote; frames 41 to 45 lost.
    const auto ticks = constantSignal(100, -60 * 16, -80 * 16, {41, 45});
    const wxSize size(800, 300);
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "whole session" : "last 5 minutes");
        const wxImage image = linkTestChartBitmap(ticks, size, whole).ConvertToImage();
        ASSERT_EQ(image.GetSize(), size);
        // Built from the same ticks, size and view as the picture, so its positions hold for the
        // pixels examined below.
        const LinkTestChartLayout layout(ticks, size, whole);
        const wxRect2DDouble plot = layout.plot();
        const int top = static_cast<int>(plot.m_y), bottom = static_cast<int>(plot.m_y + plot.m_height);
        // The axis ranges itself around the values with a margin, not around a fixed scale.
        EXPECT_LT(layout.highDbm(), -50);
        EXPECT_GT(layout.highDbm(), -60);
        EXPECT_GT(layout.lowDbm(), -90);
        EXPECT_LT(layout.lowDbm(), -80);

        // Positions are in seconds from the first frame; frames are one second apart, so frame n
        // sits at n - 1.
        const int answeredX = static_cast<int>(layout.xOf(20));  // frame 21
        const auto local = rowsOfColour(image, answeredX, top, bottom, linkTestLocalColour());
        const auto remote = rowsOfColour(image, answeredX, top, bottom, linkTestRemoteColour());
        ASSERT_FALSE(local.empty());
        ASSERT_FALSE(remote.empty());
        for (const int row : local) EXPECT_NEAR(row, layout.yOf(-60), 2.0);
        for (const int row : remote) EXPECT_NEAR(row, layout.yOf(-80), 2.0);
        // Rows come in rising order and row 0 is at the top, so this compares the lowest local
        // pixel with the highest remote one.
        EXPECT_LT(local.back(), remote.front());  // the stronger signal higher up

        // Red marks on the time axis where frames were lost, and only there.
        const int lostX = static_cast<int>(layout.xOf(42));  // frame 43
        // Looked for within 8 pixels on either side of the axis, so the check does not depend on
        // the exact size of a mark.
        EXPECT_FALSE(rowsOfColour(image, lostX, bottom - 8, bottom + 8, linkTestLostColour()).empty());
        EXPECT_TRUE(rowsOfColour(image, answeredX, bottom - 8, bottom + 8, linkTestLostColour()).empty());
        // The last frame (99 s) sits at the right edge of the whole session, and a
        // third of the way along the first five minutes.
        const double lastX = layout.xOf(99);
        EXPECT_NEAR(lastX, whole ? plot.m_x + plot.m_width : plot.m_x + plot.m_width * 99 / 300, 1.0);
    }
}

TEST(LinkTestChart, TenThousandTicksAreThinnedToThePixelColumns) {
    // A signal that swings every frame: the chart keeps its extremes.
    auto ticks = constantSignal(10000, -60 * 16, -80 * 16, {0, 0});
    // Odd indexes get -50 dBm and even ones -70. At most 640 columns for 10000 ticks puts more
    // than 15 into each, so every column holds both values, and averaging them would draw a line
    // near -60 instead.
    for (std::size_t i = 0; i < ticks.size(); ++i) ticks[i].localRssi16 = (i % 2 ? -50 : -70) * 16;
    const wxSize size(640, 240);
    const LinkTestChartLayout layout(ticks, size, true);
    const wxImage image = linkTestChartBitmap(ticks, size, true).ConvertToImage();
    const int x = static_cast<int>(layout.plot().m_x + layout.plot().m_width / 2);
    const auto local = rowsOfColour(image, x, static_cast<int>(layout.plot().m_y),
                                    static_cast<int>(layout.plot().m_y + layout.plot().m_height), linkTestLocalColour());
    ASSERT_FALSE(local.empty());
    // The first row is the top of the stroke and the last its bottom, so both extremes have to
    // survive in a single column.
    EXPECT_NEAR(local.front(), layout.yOf(-50), 2.0);
    EXPECT_NEAR(local.back(), layout.yOf(-70), 2.0);
}

// Adds a scratch folder for exported files and answers the window's question for a file name with
// a path inside it.
class LinkTestHistoryTest : public LinkTestModemTest {
protected:
    void SetUp() override {
        LinkTestModemTest::SetUp();
        // Held as an optional, so that the folder exists only from here until TearDown empties it.
        scratch_.emplace(std::filesystem::temp_directory_path() /
                         ("ondaris-linktest-history-" + std::to_string(::getpid())));
    }
    void TearDown() override {
        scratch_.reset();
        LinkTestModemTest::TearDown();
    }
    void answerPath(const std::filesystem::path& chosen) {
        // The path is captured by value, because the window calls this long after answerPath has
        // returned.
        window->chooseFilePath = [chosen](const mainFrameGui::FileQuestion&) { return wxString(chosen.string()); };
    }
    static wxImage readPng(const std::filesystem::path& file) {
        const std::string bytes = ScratchFolder::readBytes(file);
        // The stream reads from the string's memory without copying it, so the string has to live
        // until the picture is loaded.
        wxMemoryInputStream stream(bytes.data(), bytes.size());
        wxImage image;
        image.LoadFile(stream, wxBITMAP_TYPE_PNG);
        return image;
    }

    std::optional<ScratchFolder> scratch_;
};

TEST_F(LinkTestHistoryTest, TicksAreRecordedExportedAndDrawnUntilCountersReset) {
    if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
    ASSERT_TRUE(connect(kNewK88, {"--rssi-walk", "5"}));
    window->linkTest_timerValueText->SetValue("60000");  // the test drives the ticks itself
    start(kNewK88);
    for (int i = 0; i < 5; ++i) tickOnce();
    window->linkTest_SystemCodeText->SetValue("9");  // a network nobody answers
    tickOnce();

    const auto& ticks = window->linkTestSession().ticks();
    ASSERT_EQ(ticks.size(), 6u);
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_EQ(ticks[i].number, i + 1);
        EXPECT_EQ(ticks[i].textSent, textOf(static_cast<int>(i + 1)));
        EXPECT_EQ(ticks[i].answered, i < 5);
    }
    // The last answered tick holds what the page shows.
    EXPECT_EQ(rssiText(*ticks[4].localRssi16), text(window->linkTest_localRSSIText));
    EXPECT_EQ(rssiText(*ticks[4].remoteRssi16), text(window->linkTest_remoteRSSIText));
    EXPECT_EQ(ticks[4].replyText, textOf(5));
    const std::string line = window->linkTest_statisticsText->GetLabel().utf8_string();
    EXPECT_EQ(line.rfind("Sent 6 \u00b7 answered 5 (83.3 %) \u00b7 local ", 0), 0u) << line;
    EXPECT_NE(line.find(" \u00b7 longest gap 1 \u00b7 round trip median "), std::string::npos) << line;

    // Export CSV...: the session in the user's list delimiter, written whole,
    // under comment lines that say where it was taken and how the link did.
    answerPath(scratch_->folder() / "link.csv");
    click(window->linkTest_exportCsvButton);
    const std::string csv = ScratchFolder::readBytes(scratch_->folder() / "link.csv");
    const std::string table = linkTestCsvText(ticks, window->list_delimiter);
    ASSERT_GT(csv.size(), table.size());
    EXPECT_EQ(csv.substr(csv.size() - table.size()), table);
    const std::string comments = csv.substr(0, csv.size() - table.size());
    EXPECT_EQ(comments.rfind("# Ondaris link test" + std::string(kTextLineEnd) + "# saved: ", 0), 0u) << comments;
    for (const std::string& line : {"# port: " + window->comunicationModule->GetSerialName().value_or("?"),
                                   std::string("# model: K88-A"), std::string("# system code: 9"),
                                   "# local address: " + text(window->radioAddress),
                                   "# target address: " + text(window->linkTest_targetIdText),
                                   std::string("# sent 6, received 5, loss ")})
        EXPECT_NE(comments.find(line), std::string::npos) << line << "\n" << comments;

    // Save Chart...: a PNG of the chart's size, or of 1600 x 900, with a title
    // block above the chart: the chart under it is exactly the one of the size left.
    answerPath(scratch_->folder() / "shown.png");
    click(window->linkTest_saveChartButton);
    const wxImage shown = readPng(scratch_->folder() / "shown.png");
    ASSERT_TRUE(shown.IsOk());
    const wxSize shownSize = window->linkTest_chartPanel->GetClientSize();
    EXPECT_EQ(shown.GetSize(), shownSize);
    const auto titleLines = window->linkTestTitleLines(window->linkTestSite());
    ASSERT_EQ(titleLines.size(), 3u);
    EXPECT_TRUE(titleLines[0].StartsWith("Link Test"));
    EXPECT_NE(titleLines[1].Find("Model: K88-A"), wxNOT_FOUND);
    EXPECT_EQ(titleLines[2], window->linkTest_statisticsText->GetLabel());
    const int block = linkTestTitleBlockHeight(titleLines, shownSize.GetWidth());
    ASSERT_GT(block, 0);
    ASSERT_LT(block, shownSize.GetHeight() / 2);
    const wxImage chartOnly =
        linkTestChartBitmap(ticks, wxSize(shownSize.GetWidth(), shownSize.GetHeight() - block),
                            window->linkTest_wholeSessionCheck->GetValue())
            .ConvertToImage();
    const wxImage under = shown.GetSubImage(wxRect(0, block, shownSize.GetWidth(), shownSize.GetHeight() - block));
    EXPECT_EQ(std::memcmp(under.GetData(), chartOnly.GetData(),
                          static_cast<std::size_t>(chartOnly.GetWidth()) * chartOnly.GetHeight() * 3),
              0);
    int darkInBlock = 0;
    for (int y = 0; y < block; ++y)
        for (int x = 0; x < shownSize.GetWidth(); ++x) darkInBlock += shown.GetRed(x, y) < 128 ? 1 : 0;
    EXPECT_GT(darkInBlock, 100);  // the title's text is there
    window->linkTest_pictureSizeChoice->SetSelection(1);
    answerPath(scratch_->folder() / "report.png");
    click(window->linkTest_saveChartButton);
    const wxImage report = readPng(scratch_->folder() / "report.png");
    ASSERT_TRUE(report.IsOk());
    EXPECT_EQ(report.GetSize(), wxSize(1600, 900));
    EXPECT_TRUE(scratch_->takeErrors().empty());

    // A file that cannot be written is told, and nothing is left behind.
    // (The name is given its kind's extension, and the message names the file as written.)
    for (const auto& [button, written] :
         {std::pair{window->linkTest_exportCsvButton, "file.csv"}, std::pair{window->linkTest_saveChartButton, "file.png"}}) {
        answerPath(scratch_->folder() / "missing" / "file");
        click(button);
        const auto errors = scratch_->takeErrors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errors[0].StartsWith("Cannot save current data in file '" + (scratch_->folder() / "missing" / written).string() + "'."));
    }
    EXPECT_FALSE(std::filesystem::exists(scratch_->folder() / "missing"));

    // "Counters Reset" starts a new session: the chart and the statistics empty.
    click(window->m_button24);
    EXPECT_TRUE(window->linkTestSession().empty());
    EXPECT_EQ(window->linkTest_statisticsText->GetLabel().utf8_string().rfind("Sent 0 \u00b7 answered 0 (0.0 %)", 0), 0u);
    tickOnce();
    ASSERT_EQ(window->linkTestSession().ticks().size(), 1u);
    EXPECT_EQ(window->linkTestSession().ticks()[0].number, 1u);

    click(window->linkTest_startTestButton);
}

}  // namespace
}  // namespace ondaris::testing
