// The one command-line option: an argument such as lang=it stores a language.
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
