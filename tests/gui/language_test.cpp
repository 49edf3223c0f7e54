// Start-up settings, the language switch and the command-line language option.
#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/filepicker.h>
#include <wx/radiobox.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app_base/BaseApp.h"
#include "app_base/app_const.h"
#include "app_base/settings_location.h"
#include "comunication/protocol.h"
#include "listaModelli/listaModelli.h"
#include "ondaris/command_line.h"
#include "tests/gui/gui_test_support.h"

extern char** environ;

namespace ondaris::testing {
namespace {

// A macro and not a function, because GTEST_SKIP returns from the function it stands in; inside a
// helper it would leave the test running.
#define SKIP_WITHOUT_ITALIAN()      \
    if (!italianLocaleAvailable()) \
    GTEST_SKIP() << "the system has no it_IT.UTF-8 locale, so the toolkit keeps the interface English"

std::string freshDirectory() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/ondaris-gui-dir-XXXXXX";
    return mkdtemp(name) ? name : "";
}

// ----------------------------------------------------------------- start-up

TEST(StartUp, FirstStartCreatesTheDirectoryTheFileAndEnglish) {
    const std::string parent = freshDirectory();
    const std::string directory = parent + "/ondaris_conf";
    const std::string kept = settingsDirectory();
    // The directory is named but not made, so doConfig has to create it. The variable counts for
    // the whole process, which is why the old value was kept above.
    setenv(kSettingsDirEnv, directory.c_str(), 1);

    BaseApp* app = theBaseApp();
    ASSERT_NE(app, nullptr);
    app->doConfig();

    EXPECT_EQ(app->configLoc, directory);
    std::ifstream file(directory + "/AppConfig");
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "Language=en\n");

    // An existing language is left as it is.
    std::ofstream(directory + "/AppConfig") << "Language=it\n";
    // The temporary stream was closed at the end of its statement, so the new text is on disk
    // before the settings are set up a second time.
    app->doConfig();
    std::ifstream again(directory + "/AppConfig");
    std::string second((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_EQ(second, "Language=it\n");

    // Later tests use the shared settings directory again; the second doConfig makes the app
    // follow the variable back before the folder goes.
    setenv(kSettingsDirEnv, kept.c_str(), 1);
    app->doConfig();
    wxFileName::Rmdir(parent, wxPATH_RMDIR_RECURSIVE);
}

TEST(StartUp, SettingsGoToTheUsersDirectoryWhenTheProgramsIsNotWritable) {
    const std::string parent = freshDirectory();
    const wxString perUser = wxString::FromUTF8(parent + "/config/ondaris_conf");
    // /proc takes no new directory, whoever asks (root included).
    EXPECT_EQ(chooseSettingsDirectory("/proc/ondaris_conf", perUser), perUser);
    // The folder is made along with its missing parent "config", not just named.
    EXPECT_TRUE(wxFileName::DirExists(perUser));

    const wxString besideProgram = wxString::FromUTF8(parent + "/ondaris_conf");
    // The per-user folder exists by now, yet the one beside the program is preferred as soon as it
    // can be made.
    EXPECT_EQ(chooseSettingsDirectory(besideProgram, perUser), besideProgram);
    EXPECT_TRUE(wxFileName::DirExists(besideProgram));
    wxFileName::Rmdir(parent, wxPATH_RMDIR_RECURSIVE);
}

TEST(StartUp, AProgramInstalledInAPrefixIsToldFromOneInAFolderOfItsOwn) {
    const std::string parent = freshDirectory();
    const wxString prefix = wxString::FromUTF8(parent + "/prefix");
    ASSERT_TRUE(wxFileName::Mkdir(prefix + "/bin", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(wxFileName::Mkdir(prefix + "/share/ondaris/locale", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(parent + "/build/ondaris/locale"), wxS_DIR_DEFAULT,
                                  wxPATH_MKDIR_FULL));

    // The catalogues of an installation are found from bin/, wherever the prefix is.
    EXPECT_EQ(installedCatalogueDirectory(prefix + "/bin"), prefix + "/share/ondaris/locale");
    EXPECT_TRUE(installedInPrefix(prefix + "/bin"));
    // A build folder (its catalogues in locale/ beside the program) keeps its
    // settings beside the program.
    EXPECT_FALSE(installedInPrefix(wxString::FromUTF8(parent + "/build/ondaris")));
    EXPECT_TRUE(keepsSettingsBesideItself(wxString::FromUTF8(parent + "/build/ondaris")));
    // An installation keeps them per user, unless it is marked portable (a USB stick).
    EXPECT_FALSE(keepsSettingsBesideItself(prefix + "/bin"));
    std::ofstream(std::string((prefix + "/bin/portable").utf8_string())) << "";
    EXPECT_TRUE(keepsSettingsBesideItself(prefix + "/bin"));
    wxFileName::Rmdir(parent, wxPATH_RMDIR_RECURSIVE);
}

// The manual of the interface language, beside the program first (a build),
// else in the prefix the program is installed in; English where the language
// has no page of its own.
TEST(StartUp, TheManualIsFoundBesideTheProgramOrInThePrefixInItsLanguage) {
    const wxString parent = wxString::FromUTF8(freshDirectory());
    const auto page = [&](const wxString& path) {
        ASSERT_TRUE(wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        std::ofstream(std::string(path.utf8_string())) << "<html></html>";
    };
    const wxString build = parent + "/build/ondaris", bin = parent + "/prefix/bin";
    ASSERT_TRUE(wxFileName::Mkdir(bin, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(wxFileName::Mkdir(build, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    EXPECT_EQ(manualPage(build, "en"), "");
    page(build + "/manual/manual.html");
    page(parent + "/prefix/share/ondaris/manual/manual.html");
    page(parent + "/prefix/share/ondaris/manual/manual.it.html");
    const struct {
        wxString programDir, language, expected;
    } cases[] = {
        {build, "en", build + "/manual/manual.html"},
        {build, "it", build + "/manual/manual.html"},  // no Italian page in this build: English
        {bin, "en", parent + "/prefix/share/ondaris/manual/manual.html"},
        {bin, "it", parent + "/prefix/share/ondaris/manual/manual.it.html"},
    };
    for (const auto& c : cases) EXPECT_EQ(manualPage(c.programDir, c.language), c.expected) << c.programDir << " " << c.language;
    wxFileName::Rmdir(parent, wxPATH_RMDIR_RECURSIVE);
}

TEST(StartUp, EverySettingIsOnDiskAtOnce) {
    writeSettings({{"Language", "en"}});
    gestioneParametriSistema store;
    store.SetParameter("SerialPort", "/dev/ttyUSB3");
    EXPECT_EQ(readSettings()["SerialPort"], "/dev/ttyUSB3");
    // Made after the change and without any save call in between, so it can know the port only
    // from the file.
    gestioneParametriSistema another;
    EXPECT_EQ(another.GetParameter("SerialPort"), "/dev/ttyUSB3");
    EXPECT_EQ(another.GetParameter("BaudRate"), "");
    // A missing key reads as an empty string, so HasEntry is what tells "not stored" from "stored
    // empty".
    EXPECT_FALSE(another.HasEntry("BaudRate"));
}

struct StoredLanguage {
    const char* stored;
    // Whether the window is expected in Italian; any other stored code is expected to give
    // English.
    bool italian;
};

// Found by GoogleTest when it prints a parameter; without it a failure would show the raw bytes of
// the struct.
void PrintTo(const StoredLanguage& c, std::ostream* out) { *out << "Language=" << c.stored; }

// Does not build on MainWindowTest, whose SetUp stores English and opens a window before the test
// could store its own language.
class StoredLanguageTest : public ::testing::TestWithParam<StoredLanguage> {
protected:
    void TearDown() override { closeAllWindows(); }
};

TEST_P(StoredLanguageTest, WindowComesUpInTheStoredLanguage) {
    const StoredLanguage c = GetParam();
    if (c.italian) SKIP_WITHOUT_ITALIAN();
    writeSettings({{"Language", c.stored}});
    // What start-up does: the locale of the stored language, then the window.
    ASSERT_TRUE(theBaseApp()->OnInit());
    auto* window = new mainFrameGui(nullptr);
    window->Show();
    pump();

    EXPECT_EQ(window->italiano->IsChecked(), c.italian);
    EXPECT_EQ(window->english->IsChecked(), !c.italian);
    EXPECT_EQ(window->connectButton->GetLabelText(), c.italian ? "Connetti" : "Connect");
    EXPECT_EQ(window->settingsBook->GetPageText(1), c.italian ? "Avanzate" : "Advanced");
    // the toolkit's own button text and the choices taken from the schema
    EXPECT_EQ(window->filePickerFirmware->GetPickerCtrl()->GetLabelText(), c.italian ? "Sfoglia" : "Browse");
    EXPECT_EQ(window->masterSlaveBox->GetString(0), c.italian ? "Secondario" : "Slave");
    EXPECT_EQ(window->masterSlaveBox->GetString(1), c.italian ? "Principale" : "Master");
    EXPECT_EQ(readSettings()["Language"], c.stored);  // an unknown code stays stored
}

// The stored code becomes the end of the test name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Codes, StoredLanguageTest,
                         ::testing::Values(StoredLanguage{"en", false}, StoredLanguage{"it", true},
                                           StoredLanguage{"fr", false}),
                         [](const auto& info) { return std::string(info.param.stored); });

// ---------------------------------------------------------- language switch

TEST_F(MainWindowTest, SwitchToItalianRebuildsTheWindowInItalian) {
    SKIP_WITHOUT_ITALIAN();
    chooseModelInDropDown(window, wxString::FromUTF8(modelDisplayText(K88_B)));
    mainFrameGui* old = window;

    chooseMenu(window, ID_ITALIANO);
    window = nullptr;
    pump();

    const auto windows = liveMainWindows();
    ASSERT_EQ(windows.size(), 1u);
    mainFrameGui* rebuilt = windows[0];
    EXPECT_NE(rebuilt, old);
    EXPECT_TRUE(rebuilt->IsShown());
    EXPECT_EQ(readSettings()["Language"], "it");
    EXPECT_TRUE(rebuilt->italiano->IsChecked());
    EXPECT_FALSE(rebuilt->english->IsChecked());
    // A new window: no model chosen, not connected, Italian texts.
    EXPECT_TRUE(rebuilt->radioModel.modelName.empty());
    EXPECT_TRUE(rebuilt->emptyBasicPanel->IsShown());
    EXPECT_EQ(rebuilt->GetTitle(), "Ondaris 2.0");
    EXPECT_EQ(rebuilt->connectButton->GetLabelText(), "Connetti");
    EXPECT_EQ(rebuilt->settingsBook->GetPageText(0), "Base");
    EXPECT_EQ(rebuilt->settingsBook->GetPageText(1), "Avanzate");
    EXPECT_EQ(rebuilt->readConfButton->GetLabelText(), "Leggi configurazione");

    // And back: English texts again.
    chooseMenu(rebuilt, ID_ENGLISH);
    pump();
    const auto english = liveMainWindows();
    ASSERT_EQ(english.size(), 1u);
    EXPECT_EQ(english[0]->connectButton->GetLabelText(), "Connect");
    EXPECT_EQ(readSettings()["Language"], "en");
}

// F1 and "?" > "Manual" open the manual of the interface language in the
// browser; without one the user is told, and no browser is started.
TEST_F(MainWindowTest, F1OpensTheManualInTheBrowserOrSaysItIsMissing) {
    const wxAcceleratorEntry* accel = window->manual->GetAccel();
    ASSERT_NE(accel, nullptr);
    EXPECT_EQ(accel->GetKeyCode(), WXK_F1);
    delete accel;
    std::vector<wxString> opened;
    window->openInBrowser = [&](const wxString& url) {
        opened.push_back(url);
        return true;
    };
    const wxString folder = programDirectory() + "/manual";
    ASSERT_FALSE(wxFileName::DirExists(folder)) << "a manual beside the test program would hide the missing case";
    wxTEST_DIALOG(chooseMenu(window, ID_MANUAL),
                  ExpectMessage("An error occurred", "The manual is not installed beside the program."));
    EXPECT_TRUE(opened.empty());

    ASSERT_TRUE(wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    std::ofstream(std::string((folder + "/manual.html").utf8_string())) << "<html></html>";
    chooseMenu(window, ID_MANUAL);
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], wxFileName::FileNameToURL(wxFileName(folder + "/manual.html")));
}

TEST_F(MainWindowTest, ChoosingTheCurrentLanguageDropsTheModemWithoutAReset) {
    if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
    ModemSimulator modem("K85-T", "new");
    ASSERT_TRUE(modem.running());
    auto log = std::make_shared<PortLog>();
    window->comunicationModule = std::make_unique<commands>(recordingPortFactory(log));
    storeSerialSettings(modem.link());
    chooseModelInDropDown(window, wxString::FromUTF8(modelDisplayText(K85_T)));
    wxTEST_DIALOG(click(window->connectButton),
                  ExpectMessage("Remember", "Did you entered the configuration mode on modem?"));
    ASSERT_EQ(window->connectButton->GetLabelText(), "Disconnect");
    const std::size_t writesWhenConnected = log->writes.size();

    chooseMenu(window, ID_ENGLISH);
    window = nullptr;
    pump();

    // The old window and its link are gone; nothing more went to the modem.
    EXPECT_EQ(log->writes.size(), writesWhenConnected);
    EXPECT_FALSE(log->sentCommand(wire::RESET_DEVICE));
    const auto windows = liveMainWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->connectButton->GetLabelText(), "Connect");
    EXPECT_FALSE(windows[0]->comunicationModule->ConnectionIsOpen());
}

// ------------------------------------------------------------- command line

// The program is run as an installer or a setup script would run it: without a
// display. It stores the language and ends; on a problem it says so in one
// line on stderr and ends with a non-zero status (there is nothing to show a
// box on).
struct CommandLineCase {
    const char* name;
    std::vector<std::string> arguments;
    // Makes creating the folder fail for root as well, which removing write permission would not.
    bool settingsFolderBlocked;  // its parent is a plain file: nothing can be made there
    bool succeeds;
    const char* stored;  // the file's Language afterwards; null: no settings file
};

void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

// Runs the built program as a child process with its own environment, waits for it to end, and
// then judges it by exit status, stderr and the settings file alone.
TEST_P(CommandLineTest, StoresTheLanguageAndEndsWithoutADisplay) {
    const CommandLineCase c = GetParam();
    const std::string parent = freshDirectory();
    std::string directory = parent + "/ondaris_conf";  // first start: not there yet
    if (c.settingsFolderBlocked) {
        std::ofstream(parent + "/plain-file") << "x";
        directory = parent + "/plain-file/ondaris_conf";
    }

    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // The old settings variable has to go before the new one is added, as a name that occurs
        // twice leaves open which value the child sees. The '=' in each prefix keeps names that
        // merely begin alike.
        if (entry.rfind(std::string(kSettingsDirEnv) + "=", 0) == 0 || entry.rfind("DISPLAY=", 0) == 0 ||
            entry.rfind("WAYLAND_DISPLAY=", 0) == 0)
            continue;
        environment.push_back(entry);
    }
    environment.push_back(std::string(kSettingsDirEnv) + "=" + directory);
    // Holds pointers into the strings of the environment list, so that list must not grow or
    // shrink from here until the child is started.
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    // Copied into strings of its own because argv wants writable characters.
    std::string program = ONDARIS_PROGRAM;
    std::vector<std::string> arguments = c.arguments;
    std::vector<char*> argv{program.data()};
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    const std::string errors = parent + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A file and not a pipe: the child can never block on a full pipe while nobody reads.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    // Returns an error number instead of setting errno; the process id is valid only when it is 0.
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    int status = 0;
    bool ended = false;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < limit) {
        // Asks without blocking, so that a program stuck in a window runs into the 30 second limit
        // instead of holding up the tests.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
        // The child is killed and then waited for, so neither a running program nor a zombie stays
        // behind when the assertion below fails.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(ended) << "the program kept running (a window or a box was left open)";
    // The exit status read further down has a meaning only for a process that exited by itself.
    ASSERT_TRUE(WIFEXITED(status)) << "the program did not end by itself (signal " << WTERMSIG(status) << ")";

    std::ifstream errorFile(errors);
    const std::string stderrText((std::istreambuf_iterator<char>(errorFile)), std::istreambuf_iterator<char>());
    if (c.succeeds) {
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(stderrText, "");
    } else {
        EXPECT_NE(WEXITSTATUS(status), 0);
        // One line break means one complete line: a second message or a missing end of line both
        // fail.
        EXPECT_EQ(std::count(stderrText.begin(), stderrText.end(), '\n'), 1) << stderrText;
        EXPECT_EQ(stderrText.rfind("ondaris: ", 0), 0u) << stderrText;
    }

    std::ifstream file(directory + "/AppConfig");
    // Null and "" differ: null expects no file at all, while "" expects a file with the line
    // "Language=" and nothing after it.
    if (c.stored) {
        std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(content, std::string("Language=") + c.stored + "\n");
    } else {
        EXPECT_FALSE(file.is_open()) << "a settings file was written";
    }
    wxFileName::Rmdir(parent, wxPATH_RMDIR_RECURSIVE);
}

// The value is the piece between the first and second '=': a=b=c stores b, lang=it= stores it, and
// the name in front does not matter. An argument without '=' stores en. The two failing cases must
// leave no settings file.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    ::testing::Values(CommandLineCase{"LangIt", {"lang=it"}, false, true, "it"},
                      CommandLineCase{"SecondPiece", {"a=b=c"}, false, true, "b"},
                      CommandLineCase{"TrailingEquals", {"lang=it="}, false, true, "it"},
                      CommandLineCase{"Empty", {"lang="}, false, true, ""},
                      CommandLineCase{"NoEquals", {"it"}, false, true, "en"},
                      // The toolkit's own start-up options are not the program's argument.
                      CommandLineCase{"AfterToolkitOptions", {"--name", "x", "--sync", "lang=it"}, false, true, "it"},
                      CommandLineCase{"NotUtf8", {"lang=\xff\xfe"}, false, false, nullptr},
                      CommandLineCase{"FolderNotWritable", {"lang=it"}, true, false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// What the one argument asks for: a file manager passes a file (which may be
// missing, or have "=" in its name), an installer passes lang=it.
TEST(CommandLine, TheArgumentIsAFileALanguageOrAnOption) {
    const std::string parent = freshDirectory();
    const std::string existing = parent + "/site=north";  // a file, whatever its name
    std::ofstream(existing) << "x";
    const struct {
        std::optional<std::string> argument;
        StartRequest request;
    } cases[] = {
        {std::nullopt, StartRequest::window},
        {"--help", StartRequest::help},
        {"-h", StartRequest::help},
        {"--version", StartRequest::version},
        {"lang=it", StartRequest::storeLanguage},
        {"it", StartRequest::storeLanguage},
        {"a=b=c", StartRequest::storeLanguage},
        {existing, StartRequest::openFile},
        {parent + "/missing.cfg", StartRequest::openFile},
        {parent + "/PLANT.CFG", StartRequest::openFile},
        {"plant=2.cfg", StartRequest::openFile},
        {parent, StartRequest::storeLanguage},  // a folder is no file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument.value_or("(none)"));
        EXPECT_EQ(startRequest(c.argument), c.request);
    }
    wxFileName::Rmdir(parent, wxPATH_RMDIR_RECURSIVE);
}

}  // namespace
}  // namespace ondaris::testing
