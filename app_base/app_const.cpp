/*
 * Turns a language code into a toolkit language by exact, case-sensitive lookup: "IT" gives
 * English.
 */
#include "app_base/app_const.h"

namespace ondaris {

wxLanguage toolkitLanguage(const wxString& lang) {
    const auto found = supLang.find(lang.ToStdString());
    return found == supLang.end() ? wxLANGUAGE_ENGLISH : found->second;
}

}  // namespace ondaris
