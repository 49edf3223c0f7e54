// Language constants and the few fixed texts of the program that are ours to
// choose (version, About description, the maker's web page), kept in one place.
#pragma once

#include <wx/intl.h>
#include <wx/string.h>

#include <map>
#include <string>

#include "ondaris_version.h"

namespace ondaris {

/// Domain of the translation catalogue (locale/<lang>/LC_MESSAGES/I18Nwxapp.mo).
inline constexpr const char* langDomain = "I18Nwxapp";

/// Language codes the program offers, as stored under `Language` in the
/// settings file. Any other code counts as English.
inline const std::map<std::string, wxLanguage> supLang = {
    {"en", wxLANGUAGE_ENGLISH},
    {"it", wxLANGUAGE_ITALIAN},
};

/// Toolkit language for a stored language code (English for unknown codes).
wxLanguage toolkitLanguage(const wxString& lang);

/// Catalogue lookup prefix, relative to the working directory at start-up.
/// The directory of the same name beside the executable (a build folder) and
/// <prefix>/share/ondaris/locale of an installation are searched too.
inline constexpr const char* kCatalogLookupPrefix = "locale";

/// Program version shown in the About box (the project's version, from CMake).
inline constexpr const char* versioneSW = kProgramVersion;

/// One-line description of the About box (translated where it is used).
inline constexpr const char* kAboutDescription =
    wxTRANSLATE("Configuration tool for the Velnora K85 and K88 short-range radio modems.");
/// The maker's web page: opened by a click on any page logo and shown in the About box.
inline constexpr const char* kMakerWebsite = "https://www.velnora.com";
inline constexpr const char* kMakerWebsiteLabel = "www.velnora.com";
inline constexpr const char* kMakerName = "Velnora";

// Settings file: <settings directory>/AppConfig, read and written through wxFileConfig.
inline constexpr const char* kSettingsAppName = "ondaris_conf";
inline constexpr const char* kSettingsVendorName = "Velnora";
inline constexpr const char* kSettingsDirName = "ondaris_conf";
/// A file of this name beside the executable keeps an installed layout's
/// settings beside it too (the portable zip for a USB stick).
inline constexpr const char* kPortableMarkerName = "portable";
inline constexpr const char* kSettingsFileName = "AppConfig";
/// Environment variable that names the settings directory outright (tests,
/// portable set-ups); when set, nothing beside the executable is touched.
inline constexpr const char* kSettingsDirEnv = "ONDARIS_CONFIG_DIR";

}  // namespace ondaris
