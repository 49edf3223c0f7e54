// The one command-line argument: a configuration file to open (a double-click
// in a file manager runs "ondaris FILE"), lang=it to store a language, or
// --help / --version.
#pragma once

#include <wx/string.h>

#include <optional>
#include <string>

namespace ondaris {

/// The text between the argument's first "=" and the next "=" (or its end):
/// lang=it gives "it", a=b=c gives "b", lang= gives "". Nothing for an
/// argument without "=". The text before the first "=" is not examined.
std::optional<wxString> languageFromArgument(const wxString& argument);

/// The program's own first argument: argv[1] and on, past the options the
/// toolkit takes for itself at start-up (--display :0, --name=x, --sync ...).
/// Nothing when there is none: the window is to be shown.
std::optional<std::string> programArgument(int argc, const char* const* argv);

/// What the program's argument asks for.
enum class StartRequest {
    window,         ///< no argument: the window as it always opens
    help,           ///< --help or -h: the usage on stdout
    version,        ///< --version: the version on stdout
    openFile,       ///< the window, with this file opened as File > Open would
    storeLanguage,  ///< any other argument: the language rule, then the program ends
};

/// A file to open is an argument that names an existing file or ends in
/// ".cfg" (one that is missing gets File > Open's error in the window); only
/// then does the language rule look at the argument, so lang=it keeps its
/// meaning and a file whose name holds "=" is still opened.
StartRequest startRequest(const std::optional<std::string>& argument);

/// The usage that --help prints, in the language of the user's environment.
wxString usageText();

/// What storing the language of the command line came to.
struct CommandLineOutcome {
    int exitCode = 0;
    std::string problem;  ///< one line for stderr when exitCode is not 0
};

/// Stores the language that `argument` names in the settings file (made with
/// its default first when missing, as at every start) and nothing else. Runs
/// on the toolkit's non-display side only, so it works without a display and
/// never shows a box; any problem comes back as one line.
CommandLineOutcome storeLanguageFromArgument(const std::string& argument);

}  // namespace ondaris
