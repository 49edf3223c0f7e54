#include "ondaris/command_line.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <array>
#include <string_view>

#include "app_base/settings_location.h"
#include "files/document.h"

namespace ondaris {
namespace {

/// The start-up options of the toolkit (GTK and GDK), which it removes from
/// the arguments before the program sees them; all but the last two take a
/// value, as "--name=x" or as the next argument.
constexpr std::array<std::string_view, 8> kToolkitOptionsWithValue = {
    "--display", "--screen", "--name", "--class", "--gtk-module", "--gtk-debug", "--gtk-no-debug", "--gdk-debug"};
constexpr std::array<std::string_view, 3> kToolkitFlags = {"--gdk-no-debug", "--g-fatal-warnings", "--sync"};

}  // namespace

std::optional<wxString> languageFromArgument(const wxString& argument) {
    const int first = argument.Find('=');
    if (first == wxNOT_FOUND) return std::nullopt;
    return argument.Mid(static_cast<size_t>(first) + 1).BeforeFirst('=');
}

std::optional<std::string> programArgument(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        bool toolkitOption = false;
        for (const std::string_view option : kToolkitOptionsWithValue) {
            if (argument == option) {
                ++i;  // its value follows
                toolkitOption = true;
            } else if (argument.substr(0, option.size() + 1) == std::string(option) + "=") {
                toolkitOption = true;
            }
        }
        for (const std::string_view flag : kToolkitFlags)
            if (argument == flag) toolkitOption = true;
        if (!toolkitOption) return std::string(argument);
    }
    return std::nullopt;
}

StartRequest startRequest(const std::optional<std::string>& argument) {
    if (!argument) return StartRequest::window;
    if (*argument == "--help" || *argument == "-h") return StartRequest::help;
    if (*argument == "--version") return StartRequest::version;
    const wxString name = wxString::FromUTF8(*argument);
    if (wxFileName::FileExists(name) || wxFileName(name).GetExt().Lower() == "cfg") return StartRequest::openFile;
    return StartRequest::storeLanguage;
}

wxString usageText() {
    return _("Usage: ondaris [FILE | lang=CODE | --help | --version]\n"
             "\n"
             "Opens the window of Ondaris 2.0, which reads, edits and writes the configuration\n"
             "of Velnora K85 and K88 radio modems over a serial port: choose the model, then Connect.\n"
             "\n"
             "  FILE        open the window with this configuration or project file loaded\n"
             "  lang=CODE   store the interface language (en or it) and end\n"
             "  --help      print this help and end\n"
             "  --version   print the version and end\n"
             "\n"
             "The same operations from a shell or a script: ondaris-cli --help.\n");
}

CommandLineOutcome storeLanguageFromArgument(const std::string& argument) {
    // Checked before anything is written: a language stored from bytes of
    // another encoding would name no language and could not be read back.
    if (!isValidUtf8(argument))
        return {2, "ondaris: the argument is not valid UTF-8 text; no language was stored."};

    // Failures are reported in the one line below, not through the toolkit's log.
    wxLogNull quiet;
    const wxString directory = settingsDirectory();
    const auto settings = openSettingsFile(directory);
    // As at every start: the file is made with the default language when missing.
    writeSettingsDefaults(*settings);
    if (const auto language = languageFromArgument(wxString::FromUTF8(argument)))
        settings->Write("Language", *language);
    if (!settings->Flush())
        return {1, "ondaris: cannot write the settings file " + settingsFilePath(directory).utf8_string() +
                       "; no language was stored."};
    return {};
}

}  // namespace ondaris
