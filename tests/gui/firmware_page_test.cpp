// The "Firmware Update" page against the simulated modem: the version a file
// carries, a whole update of an image written by srec_cat, and the ways an
// update ends badly (corrupted transfer, silent modem, failing port, bad file).
#include <wx/statbmp.h>
#include <wx/testing.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#include "listaModelli/listaModelli.h"
#include "rules/tools_rules.h"
#include "ondaris/confirmation_dialog.h"
#include "tests/gui/drawn_image.h"
#include "tests/gui/gui_test_support.h"
#include "tests/gui/tools_test_support.h"
#include "tests/support/intel_hex_records.h"
#include "tools/modem-sim/sim_state.h"

namespace ondaris::testing {
namespace {

using ondaris::test::hexRecord;
using ondaris::test::kHexEndOfFile;

wxString display(int model) { return wxString::FromUTF8(modelDisplayText(model)); }

/// A file whose fourth line from the end carries 01 02 05 (minor 1, major 2, build 5).
std::string versionFile() {
    // The version is found by its place, the fourth line from the end, so the first record has to
    // stay exactly there. The type 4 record then moves the base to 0x0020 << 16 = 0x200000, where
    // the third line repeats the same three bytes.
    return hexRecord(0, 0x2000, {0x01, 0x02, 0x05}) + "\n" + hexRecord(4, 0, {0x00, 0x20}) + "\n" +
           hexRecord(0, 0, {0x01, 0x02, 0x05}) + "\n" + kHexEndOfFile + "\n";
}

/// Whether the dialog shows a picture (the information icon) among its controls.
bool showsAnIcon(wxWindow* dialog) {
    for (wxWindow* child : dialog->GetChildren()) {
        if (auto* picture = dynamic_cast<wxStaticBitmap*>(child)) {
            if (picture->IsShown() && picture->GetBitmap().IsOk() && picture->GetSize().y >= 16) return true;
        }
        if (showsAnIcon(child)) return true;
    }
    return false;
}

/// Answers the "Firmware update" confirmation, and checks that it shows the
/// information icon and says which firmware replaces which.
class AnswerConfirmation : public wxExpectModalBase<ConfirmationDialog, AnswerConfirmation> {
public:
    explicit AnswerConfirmation(int answer, std::string replaces = {})
        : answer_(answer), replaces_(std::move(replaces)) {}

protected:
    int OnInvoked(ConfirmationDialog* dialog) const override {
        EXPECT_EQ(dialog->GetTitle(), "Firmware update");
        EXPECT_EQ(dialog->question(), "Are you sure?");
        wxWindow* no = dialog->FindWindow(wxID_NO);
        EXPECT_NE(no, nullptr);
        EXPECT_EQ(dialog->GetDefaultItem(), no) << "No must be the default";
        EXPECT_TRUE(showsAnIcon(dialog)) << "the information icon is drawn";
        if (!replaces_.empty()) {
            EXPECT_EQ(dialog->details().utf8_string(), replaces_);
        }
        return answer_;
    }
    wxString GetDefaultDescription() const override { return "the firmware update confirmation"; }

private:
    int answer_;
    std::string replaces_;
};

class FirmwarePageTest : public MainWindowTest {
protected:
    void TearDown() override {
        // The simulator goes before the base fixture takes down the window and its settings.
        modem_.reset();
        MainWindowTest::TearDown();
    }

    /// A K88-A with new firmware on the simulator, memory in a state file, connected through a ScriptedPort.
    bool connect(const std::vector<std::string>& faults = {}) {
        // Returns false without recording a failure; CONNECT_OR_SKIP asks the same question first
        // and turns it into a skip.
        if (!ModemSimulator::available()) return false;
        state_ = settingsDirectory() + "/firmware-page.state";
        // Memory left by an earlier test must not pass for the result of this one. A file that
        // does not exist is fine, so the result is ignored.
        std::remove(state_.c_str());
        std::vector<std::string> options = {"--state", state_};
        options.insert(options.end(), faults.begin(), faults.end());
        modem_ = std::make_unique<ModemSimulator>("K88-A", "new", options);
        if (!modem_->running()) {
            ADD_FAILURE() << "the simulator did not start";
            return false;
        }
        // Has to be replaced before the click on Connect, or the traffic would not pass through
        // `line_` and nothing could be counted or refused.
        window->comunicationModule = std::make_unique<commands>(scriptedPortFactory(line_));
        chooseModelInDropDown(window, display(K88_A));
        storeSerialSettings(modem_->link());
        click(window->connectButton);
        EXPECT_TRUE(window->comunicationModule->ConnectionIsOpen());
        // The expectation above only records the failure; returning the state lets the ASSERT in
        // CONNECT_OR_SKIP end the test.
        return window->comunicationModule->ConnectionIsOpen();
    }

    std::string writeFile(const std::string& name, const std::string& text) {
        const std::string path = settingsDirectory() + "/" + name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is handed out.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }

    /// Random application bytes from 8192 on and the version bytes at 0x200000,
    /// written as Intel HEX by srec_cat: an extended-address record before the
    /// version record, and an odd-length last flash record.
    std::string writeImage(std::size_t size) {
        // Seeded afresh, so the bytes differ from run to run: tests compare with `image_` and
        // never with fixed values or checksums.
        std::mt19937 random(std::random_device{}());
        image_.resize(size);
        for (auto& byte : image_) byte = static_cast<std::uint8_t>(random());
        const std::string application = writeFile("app.bin", std::string(image_.begin(), image_.end()));
        const std::string version = writeFile("version.bin", std::string(kVersion.begin(), kVersion.end()));
        const std::string hex = settingsDirectory() + "/image.hex";
        // Offset 0x2000 is 8192, so `image_[0]` lands on the first application address. The
        // version at 0x200000 lies beyond 16-bit addresses, which is why an extended-address
        // record has to precede it.
        const std::string command = "srec_cat " + application + " -binary -offset 0x2000 " + version +
                                    " -binary -offset 0x200000 -o " + hex + " -intel";
        // A shell that cannot find srec_cat also gives a nonzero status, so a missing tool fails
        // here with the command shown.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return hex;
    }

    // Sets the path and then sends the picker's change event itself, as a user's choice would, so
    // that the window's handler reads the file.
    void chooseFile(const std::string& path) {
        window->filePickerFirmware->SetPath(path);
        wxFileDirPickerEvent event(wxEVT_FILEPICKER_CHANGED, window->filePickerFirmware,
                                   window->filePickerFirmware->GetId(), path);
        window->filePickerFirmware->ProcessWindowEvent(event);
        pump();
    }

    void update(int answer = wxID_YES, const std::string& replaces = {}) {
        wxTEST_DIALOG(click(window->updateFirmwareButton), AnswerConfirmation(answer, replaces));
    }

    /// The log's lines without their time stamps, each checked for the stamp's form.
    std::vector<std::string> logLines() const {
        // Group 1 is the text after the stamp. Only the number of digits is checked, not whether
        // they form a real date.
        static const std::regex stamped(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] (.*)$)");
        std::vector<std::string> lines;
        std::istringstream text(window->logFirmwareUpdate->GetValue().utf8_string());
        std::string line;
        while (std::getline(text, line)) {
            std::smatch match;
            if (std::regex_match(line, match, stamped))
                lines.push_back(match[1]);
            else
                ADD_FAILURE() << "log line without its time stamp: " << line;
        }
        return lines;
    }

    // Reads the memory back from the simulator's state file. If it cannot be loaded, the failure
    // is recorded and a default image is returned.
    sim::MemoryImage memory() const {
        auto image = sim::loadState(state_);
        EXPECT_TRUE(image.has_value()) << "no state file " << state_;
        return image.value_or(sim::MemoryImage{});
    }

    // In the order the file carries them, not the order shown: 01 02 05 is displayed as 2.1.5, so
    // these would read 3.7.11.
    static constexpr std::array<std::uint8_t, 3> kVersion = {7, 3, 11};  // minor, major, build
    // Shared with the port factory, so a test can set `afterWrite` or `refuse` and ask
    // `sentCommand` while the window owns the port.
    std::shared_ptr<ScriptedLine> line_ = std::make_shared<ScriptedLine>();
    std::unique_ptr<ModemSimulator> modem_;
    std::string state_;
    // The application bytes of the last `writeImage`, kept to compare with the modem's flash.
    Bytes image_;
};

// A macro because GTEST_SKIP and ASSERT_TRUE return from the function they stand in; inside a
// helper they would leave only the helper. The variable arguments are needed because braces do not
// protect commas: {"--silent-after", "6"} reaches the macro as two arguments and is joined again
// here.
#define CONNECT_OR_SKIP(...)                                                                \
    do {                                                                                    \
        if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built"; \
        ASSERT_TRUE(connect(__VA_ARGS__));                                                  \
    } while (false)

// ------------------------------------------------------------- the file's version

TEST_F(FirmwarePageTest, ChosenFileShowsItsVersionAndABadOneChangesNothing) {
    chooseFile(writeFile("version.hex", versionFile()));
    EXPECT_EQ(window->firmwareUpdateFileVersion->GetValue(), "2.1.5");
    // Not connected: there is nothing to update.
    EXPECT_FALSE(window->updateFirmwareButton->IsEnabled());
    // The next file dialog starts in the HEX file's folder.
    EXPECT_EQ(readSettings()["LastFolder"], settingsDirectory());

    const std::string lastLines = hexRecord(4, 0, {0x00, 0x20}) + "\n" + hexRecord(0, 0, {1, 2, 5}) + "\n" +
                                  kHexEndOfFile + "\n";
    const struct {
        const char* what;
        std::string text;
    } unreadable[] = {
        {"three lines", lastLines},
        {"version line too short", ":00000001FF\n" + lastLines},
        {"not hexadecimal", ":0320000001XZ05D5\n" + lastLines},
        {"empty file", ""},
    };
    for (const auto& file : unreadable) {
        chooseFile(writeFile("bad.hex", file.text));
        EXPECT_EQ(window->firmwareUpdateFileVersion->GetValue(), "2.1.5") << file.what;
    }
    chooseFile(settingsDirectory() + "/missing.hex");
    EXPECT_EQ(window->firmwareUpdateFileVersion->GetValue(), "2.1.5");
}

// ------------------------------------------------------------------- the pages

TEST_F(FirmwarePageTest, MenusAddEachToolPageOnceAndSelectIt) {
    chooseMenu(window, ID_FIRMWARE_UPDATE);
    // Two pages are there from the start, so the added one is the third, at index 2. ASSERT,
    // because that index is read next.
    ASSERT_EQ(window->settingsBook->GetPageCount(), 3u);
    EXPECT_EQ(window->settingsBook->GetPageText(2), "Firmware Update");
    EXPECT_EQ(window->settingsBook->GetSelection(), 2);

    chooseMenu(window, window->linkTest->GetId());
    ASSERT_EQ(window->settingsBook->GetPageCount(), 4u);
    EXPECT_EQ(window->settingsBook->GetPageText(3), "Link Test");
    EXPECT_EQ(window->settingsBook->GetSelection(), 3);

    // Already there, with another page after it: shown, not added again.
    chooseMenu(window, ID_FIRMWARE_UPDATE);
    EXPECT_EQ(window->settingsBook->GetPageCount(), 4u);
    EXPECT_EQ(window->settingsBook->GetSelection(), 2);
    chooseMenu(window, window->linkTest->GetId());
    EXPECT_EQ(window->settingsBook->GetPageCount(), 4u);
    EXPECT_EQ(window->settingsBook->GetSelection(), 3);
}

TEST_F(FirmwarePageTest, GaugeShowsItsFillAtAVisibleHeightWhileTheWindowIsDisabled) {
    chooseMenu(window, ID_FIRMWARE_UPDATE);
    pump();
    wxGauge* gauge = window->updateFirmwareGauge;
    gauge->SetRange(4);
    gauge->SetValue(2);
    window->Disable();  // as for the whole update
    pumpUntil([] { return false; }, std::chrono::milliseconds(300));  // GTK fades state changes in
    const wxImage drawn = drawnImage(gauge);
    window->Enable();
    ASSERT_TRUE(drawn.IsOk());
    // The done half is drawn otherwise than the half to do, over a height one sees.
    const int done = drawn.GetWidth() / 4;
    const int toDo = drawn.GetWidth() * 3 / 4;
    int filledRows = 0;
    for (int y = 0; y < drawn.GetHeight(); ++y) {
        const int difference = std::abs(drawn.GetRed(done, y) - drawn.GetRed(toDo, y)) +
                               std::abs(drawn.GetGreen(done, y) - drawn.GetGreen(toDo, y)) +
                               std::abs(drawn.GetBlue(done, y) - drawn.GetBlue(toDo, y));
        if (difference > 60) ++filledRows;
    }
    EXPECT_GE(filledRows, 10) << "gauge " << drawn.GetWidth() << "x" << drawn.GetHeight();
}

// ------------------------------------------------------------------- updating

TEST_F(FirmwarePageTest, SrecCatImageIsProgrammedAndVerified) {
    CONNECT_OR_SKIP();
    const std::string hex = writeImage(1001);  // odd: the last flash record has an odd length
    chooseMenu(window, ID_FIRMWARE_UPDATE);
    chooseFile(hex);
    ASSERT_TRUE(window->updateFirmwareButton->IsEnabled());

    // "No" changes nothing and sends nothing.
    window->logFirmwareUpdate->SetValue("kept");
    update(wxID_NO);
    EXPECT_EQ(window->logFirmwareUpdate->GetValue(), "kept");
    EXPECT_FALSE(line_->sentCommand(wire::ERASE_FLASH));
    EXPECT_TRUE(window->updateFirmwareButton->IsEnabled());

    bool disabledWhileProgramming = true;
    int flashWrites = 0;
    line_->afterWrite = [&](std::span<const std::uint8_t> bytes) {
        if (bytes.size() < 2 || bytes[0] != wire::STX || bytes[1] != wire::WRITE_FLASH) return;
        ++flashWrites;
        disabledWhileProgramming = disabledWhileProgramming && !window->IsEnabled();
    };
    update(wxID_YES, "The firmware 3.7.11 of 'image.hex' replaces the modem's firmware " +
                         window->firmwareUpdateCurrentVersion->GetValue().utf8_string() +
                         ". Keep the modem powered and connected until the update ends.");

    // The log ends with the version the file carries (major 3, minor 7, build 11).
    EXPECT_EQ(logLines(), (std::vector<std::string>{"Erasing the device", "Programming the device", "Verifing",
                                                    "Firmware correctly loaded",
                                                    "Firmware version 3.7.11 loaded from 'image.hex'"}));
    EXPECT_EQ(flashWrites, 32);  // 1001 bytes in records of 32
    EXPECT_TRUE(disabledWhileProgramming);
    EXPECT_TRUE(window->IsEnabled());
    EXPECT_FALSE(window->updateFirmwareButton->IsEnabled());
    std::ifstream file(hex);
    int lines = 0;
    for (std::string l; std::getline(file, l);) ++lines;
    EXPECT_EQ(window->updateFirmwareGauge->GetRange(), lines);
    EXPECT_EQ(window->updateFirmwareGauge->GetValue(), lines);
    // The connection stays as it was.
    EXPECT_TRUE(window->comunicationModule->ConnectionIsOpen());

    const sim::MemoryImage held = memory();
    EXPECT_TRUE(std::equal(image_.begin(), image_.end(), held.flash.begin() + wire::kFlashApplicationStart));
    EXPECT_EQ(held.configFlash[0], kVersion[0]);
    EXPECT_EQ(held.configFlash[1], kVersion[1]);
    EXPECT_EQ(held.configFlash[2], kVersion[2]);
}

// One simulator fault. `name` becomes the end of the test's name, so it may hold only letters,
// digits and underscores.
struct ModemFault {
    const char* name;
    std::vector<std::string> options;
};

// WithParamInterface adds just the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the fixture's own.
class FirmwareFaultTest : public FirmwarePageTest, public ::testing::WithParamInterface<ModemFault> {};

// With both faults the programming runs to its end and the trouble shows in the verification, so
// one expected log serves both.
TEST_P(FirmwareFaultTest, EndsNotCorrectlyLoadedWithTheWindowEnabled) {
    CONNECT_OR_SKIP(GetParam().options);
    chooseFile(writeImage(300));
    update();
    EXPECT_EQ(logLines(), (std::vector<std::string>{"Erasing the device", "Programming the device", "Verifing",
                                                    "Firmware NOT correctly loaded"}));
    EXPECT_TRUE(window->IsEnabled());
}

INSTANTIATE_TEST_SUITE_P(Modem, FirmwareFaultTest,
                         ::testing::Values(ModemFault{"CorruptedTransfer", {"--fault", "corrupt-flash:3"}},
                                           ModemFault{"SilentOnChecksum", {"--fault", "drop:GET_CHECKSUM"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A modem that stops answering half way: three records go unanswered, then
// the update ends at once instead of sending every record left.
TEST_F(FirmwarePageTest, AModemThatStopsAnsweringEndsTheProgramming) {
    // The three answers of the connection, the erase and two records.
    CONNECT_OR_SKIP({"--silent-after", "6"});
    chooseFile(writeImage(1024));  // 32 records
    int flashWrites = 0;
    line_->afterWrite = [&](std::span<const std::uint8_t> bytes) {
        if (bytes.size() >= 2 && bytes[0] == wire::STX && bytes[1] == wire::WRITE_FLASH) ++flashWrites;
    };
    update();
    // The records are on the lines after the extended address 0.
    EXPECT_EQ(logLines(), (std::vector<std::string>{"Erasing the device", "Programming the device",
                                                    "The modem stopped answering at line 4.",
                                                    "Firmware NOT correctly loaded"}));
    EXPECT_EQ(flashWrites, 5);
    EXPECT_TRUE(window->IsEnabled());
}

TEST_F(FirmwarePageTest, PortThatFailsDuringEraseOrVerificationEndsTheUpdate) {
    CONNECT_OR_SKIP();
    chooseFile(writeImage(300));
    const struct {
        std::uint8_t refused;
        std::vector<std::string> log;
    } cases[] = {
        {wire::ERASE_FLASH,
         {"Erasing the device", "Serial port error while erasing the device: the update has stopped"}},
        {wire::GET_CHECKSUM,
         {"Erasing the device", "Programming the device", "Verifing",
          "Serial port error while verifying the device: the firmware could not be verified"}},
    };
    for (const auto& c : cases) {
        // The port fails once; the connection is made again for the next case.
        if (!window->comunicationModule->ConnectionIsOpen()) {
            click(window->connectButton);
            chooseFile(window->filePickerFirmware->GetPath().utf8_string());
        }
        ASSERT_TRUE(window->updateFirmwareButton->IsEnabled());
        const wxString port = wxString::FromUTF8(window->comunicationModule->GetSerialName().value_or(""));
        line_->refuse = refuseCommand(c.refused);
        // The refused write is the port gone: after the update the window disconnects and says so.
        wxTEST_DIALOG(click(window->updateFirmwareButton), AnswerConfirmation(wxID_YES),
                      ExpectMessage("An error occurred", "The connection to " + port + " was lost."));
        line_->refuse = nullptr;
        EXPECT_EQ(logLines(), c.log);
        EXPECT_TRUE(window->IsEnabled());
        EXPECT_EQ(window->connectButton->GetLabelText(), "Connect");
        EXPECT_FALSE(window->updateFirmwareButton->IsEnabled());
        if (c.refused == wire::ERASE_FLASH) {
            EXPECT_FALSE(line_->sentCommand(wire::WRITE_FLASH));
        }
    }
}

TEST_F(FirmwarePageTest, FileWithABadRecordChecksumIsRefusedBeforeAnyErase) {
    CONNECT_OR_SKIP();
    std::ifstream in(writeImage(300));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_GT(lines.size(), 4u);
    // Spoil the checksum of line 3.
    std::string& spoiled = lines[2];
    // The last character is the low digit of the checksum. It becomes a different digit that is
    // still hexadecimal, so the line is refused for its checksum and not as unreadable text.
    spoiled.back() = spoiled.back() == '0' ? '1' : '0';
    std::string text;
    for (const auto& l : lines) text += l + "\n";

    chooseFile(writeFile("spoiled.hex", text));
    update();

    const auto log = logLines();
    ASSERT_EQ(log.size(), 1u);
    // Only the beginning is compared, since the checksum values that follow change with the random
    // image.
    EXPECT_EQ(log[0].rfind("The firmware file is not valid at line 3 (the record checksum is ", 0), 0u) << log[0];
    EXPECT_NE(log[0].find("the device was not erased"), std::string::npos) << log[0];
    // The whole file is checked before the first command, so a bad line leaves the modem's
    // firmware as it was.
    EXPECT_FALSE(line_->sentCommand(wire::ERASE_FLASH));
    EXPECT_FALSE(line_->sentCommand(wire::WRITE_FLASH));
    EXPECT_TRUE(window->IsEnabled());
}

}  // namespace
}  // namespace ondaris::testing
