// The "Link Test" page: frames, replies and signal strengths as rules, the
// page's own controls, and whole tests against the simulated modem of both
// firmware generations and of an RTU model, bytes on the wire included.
#include <wx/testing.h>

#include <thread>

#include "listaModelli/listaModelli.h"
#include "rules/tools_rules.h"
#include "tests/gui/gui_test_support.h"
#include "tests/gui/tools_test_support.h"
#include "tests/support/link_test_frames.h"

namespace ondaris::testing {
namespace {

using namespace std::chrono_literals;

wxString display(int model) { return wxString::FromUTF8(modelDisplayText(model)); }

const std::string kInitialText = "This is the transmitted string n 0";

/// A test frame: system code, 0A, 1 + k, the k digipeaters, target 2, text, FF FF.
Bytes frameOf(std::uint8_t systemCode, const Bytes& digipeaters, const std::string& text) {
    return test::expectedTestFrame(systemCode, digipeaters, 2, text);
}

/// The frame of the page with system code 1 and digipeaters 0, 5, 0, 7.
Bytes expectedFrame(const std::string& text) { return frameOf(1, {5, 7}, text); }

std::string textOf(int count) { return "This is the transmitted string n " + std::to_string(count); }

// ------------------------------------------------------- the page, no modem

class LinkTestPageTest : public MainWindowTest {
protected:
    void tickOnce() {
        wxTimerEvent event(window->linkTest_timer);
        window->ProcessWindowEvent(event);
        pump();
    }
    /// The state of a running test, without a modem behind it.
    void markRunning() {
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
    EXPECT_EQ(window->linkTest_startTestButton->GetLabel(), "Start Test");
    EXPECT_FALSE(window->linkTest_timerRunning);
    EXPECT_FALSE(window->linkTest_timer.IsRunning());
}

TEST_F(LinkTestPageTest, IntervalCountersAndDigipeaterPanel) {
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
    EXPECT_EQ(window->linkTest_sentFrameText->GetValue(), "0");
    EXPECT_EQ(window->linkTest_receivedFrameText->GetValue(), "0");
    EXPECT_EQ(window->linkTest_textToTransmit->GetValue(), textOf(12));

    chooseMenu(window, window->linkTest->GetId());
    for (const bool pressed : {true, false}) {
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

        EXPECT_EQ(window->linkTest_startTestButton->GetLabel(), "Start Test") << c.what;
        EXPECT_FALSE(window->linkTest_timerRunning) << c.what;
        EXPECT_FALSE(window->linkTest_timer.IsRunning()) << c.what;
        EXPECT_EQ(window->linkTest_sentFrameText->GetValue(), "0") << c.what;
        EXPECT_EQ(window->linkTest_textToTransmit->GetValue(), textBefore) << c.what;
    }
}

// ------------------------------------------------------ against the simulator

struct ModemCase {
    const char* name;
    int model;
    const char* code;
    const char* firmware;
};

class LinkTestModemTest : public LinkTestPageTest {
protected:
    void TearDown() override {
        modem_.reset();
        LinkTestPageTest::TearDown();
    }

    bool connect(const ModemCase& c, const std::vector<std::string>& options = {}) {
        if (!ModemSimulator::available()) return false;
        modem_ = std::make_unique<ModemSimulator>(c.code, c.firmware, options);
        if (!modem_->running()) {
            ADD_FAILURE() << "the simulator did not start";
            return false;
        }
        window->comunicationModule = std::make_unique<commands>(scriptedPortFactory(line_));
        chooseModelInDropDown(window, display(c.model));
        const bool oldFirmware = std::string(c.firmware) == "old";
        storeSerialSettings(modem_->link(), "115200", "1", oldFirmware ? "0" : "1");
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
        ASSERT_EQ(window->linkTest_startTestButton->GetLabel(), "Stop Test");
        ASSERT_TRUE(window->linkTest_timerRunning);
        // The first tick comes one interval later: the modem takes the link-test
        // request still on its way out meanwhile.
        std::this_thread::sleep_for(600ms);
    }

    std::string text(wxTextCtrl* field) const { return field->GetValue().utf8_string(); }

    std::shared_ptr<ScriptedLine> line_ = std::make_shared<ScriptedLine>();
    std::unique_ptr<ModemSimulator> modem_;
};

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
    EXPECT_EQ(window->linkTest_startTestButton->GetLabel(), "Stop Test");
    EXPECT_TRUE(window->linkTest_timer.IsRunning());

    click(window->m_button24);
    tickOnce();
    EXPECT_EQ(line_->writes.back(), expectedFrame(textOf(1)));
    EXPECT_EQ(text(window->linkTest_sentFrameText), "1");
    EXPECT_EQ(text(window->linkTest_receivedFrameText), "1");

    click(window->linkTest_startTestButton);
    EXPECT_EQ(window->linkTest_startTestButton->GetLabel(), "Start Test");
    EXPECT_FALSE(window->linkTest_timer.IsRunning());
}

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
    EXPECT_EQ(window->linkTest_startTestButton->GetLabel(), "Stop Test");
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
        auto* event = new wxCommandEvent(wxEVT_BUTTON, window->linkTest_startTestButton->GetId());
        event->SetEventObject(window->linkTest_startTestButton);
        window->linkTest_startTestButton->GetEventHandler()->QueueEvent(event);
    };
    wxTimerEvent tick(window->linkTest_timer);
    window->ProcessWindowEvent(tick);

    // The click took effect inside the tick, which then armed no further tick.
    ASSERT_TRUE(clicked);
    EXPECT_FALSE(window->linkTest_timer.IsRunning());
    EXPECT_EQ(window->linkTest_startTestButton->GetLabel(), "Start Test");
    pump();
    EXPECT_EQ(line_->writes.back(), (Bytes{1, 0x0A, 1, 2, 0xE8, ' ', 'n', ' ', '0', '1', 0xFF, 0xFF}));
    EXPECT_EQ(text(window->linkTest_sentFrameText), "1");
    EXPECT_EQ(text(window->linkTest_receivedFrameText), "1");
    EXPECT_EQ(text(window->linkTest_ReceivedText), "\xEF\xBF\xBD n 01");
    EXPECT_EQ(window->linkTest_startTestButton->GetLabel(), "Start Test");
    EXPECT_FALSE(window->linkTest_timerRunning);
    EXPECT_FALSE(window->linkTest_timer.IsRunning());
}

}  // namespace
}  // namespace ondaris::testing
