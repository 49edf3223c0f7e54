// The one command-line option: an argument such as lang=it stores a language.
#pragma once

#include <wx/string.h>

#include <optional>

namespace ondaris {

/// The text between the argument's first "=" and the next "=" (or its end):
/// lang=it gives "it", a=b=c gives "b", lang= gives "". Nothing for an
/// argument without "=". The text before the first "=" is not examined.
std::optional<wxString> languageFromArgument(const wxString& argument);

}  // namespace ondaris
