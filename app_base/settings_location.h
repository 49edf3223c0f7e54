// Where the program's files are: the settings file and the catalogues. Run
// from a folder of its own (a build folder, a copied folder), the settings
// directory `ondaris_conf` sits beside the executable; installed in a prefix
// (<prefix>/bin beside <prefix>/share), or when the directory beside it cannot
// be written, the same directory under the user's configuration directory (on
// Windows %APPDATA%), unless a file "portable" beside the program asks to keep
// them with it; so
// settings are never silently lost and nothing is written into the prefix.
#pragma once

#include <wx/fileconf.h>
#include <wx/string.h>

#include <memory>

namespace ondaris {

/// The settings directory, created when missing: $ONDARIS_CONFIG_DIR if set,
/// else, for a program not installed in a prefix, <executable dir>/ondaris_conf
/// if it is (or can be made) writable, else <user configuration dir>/ondaris_conf.
wxString settingsDirectory();

/// The directory that holds the running executable.
wxString programDirectory();

/// <prefix>/share/ondaris/locale for a program in <prefix>/bin (the layout of
/// `cmake --install` and of the package), whether it exists or not. The
/// catalogue's domain is not the program's name, so it stays in the program's
/// own data folder rather than the system's locale folder, where another
/// program's catalogue of the same domain could take its place.
wxString installedCatalogueDirectory(const wxString& programDir);

/// The user manual's page for the interface language: manual.<language>.html
/// where that language has one, else the English manual.html; looked for in
/// "manual" beside the program (a build folder), then in the installation's data
/// folder (<prefix>/share/ondaris/manual). Empty when neither holds a page.
wxString manualPage(const wxString& programDir, const wxString& language);

/// Tells the toolkit where the catalogues are: "locale" in the working
/// directory, beside the program, and in the installation's data folder.
void addCatalogueLookupPaths();

/// The program is installed in a prefix: its directory has the installation's
/// locale folder beside it (<prefix>/bin and <prefix>/share/ondaris/locale).
bool installedInPrefix(const wxString& programDir);

/// The settings go beside the program (when writable): a program not installed
/// in a prefix, and a portable copy (an installation's layout on a USB stick)
/// that has a file "portable" beside the executable.
bool keepsSettingsBesideItself(const wxString& programDir);

/// The first usable of two candidates: `besideProgram` (created one level deep
/// when missing) if a settings file can be written there, else `perUser`
/// (created with its parents).
wxString chooseSettingsDirectory(const wxString& besideProgram, const wxString& perUser);

/// Full path of the settings file in `directory`.
wxString settingsFilePath(const wxString& directory);

/// A wxFileConfig on the settings file in `directory` (local file only, no groups).
std::unique_ptr<wxFileConfig> openSettingsFile(const wxString& directory);

/// What every start puts into the settings: `Language` = "en" when the key is missing.
void writeSettingsDefaults(wxFileConfig& settings);

}  // namespace ondaris
