#include "ondaris/command_line.h"

namespace ondaris {

std::optional<wxString> languageFromArgument(const wxString& argument) {
    const int first = argument.Find('=');
    if (first == wxNOT_FOUND) return std::nullopt;
    return argument.Mid(static_cast<size_t>(first) + 1).BeforeFirst('=');
}

}  // namespace ondaris
