// Where the settings file lives. Normally the directory `ondaris_conf` beside
// the executable; when that directory cannot be written (a system-wide
// installation) the same directory under the user's configuration directory,
// so settings are never silently lost.
#pragma once

#include <wx/fileconf.h>
#include <wx/string.h>

#include <memory>

namespace ondaris {

/// The settings directory, created when missing: $ONDARIS_CONFIG_DIR if set,
/// else <executable dir>/ondaris_conf if it is (or can be made) writable,
/// else <user configuration dir>/ondaris_conf.
wxString settingsDirectory();

/// The first usable of two candidates: `besideProgram` (created one level deep
/// when missing) if a settings file can be written there, else `perUser`
/// (created with its parents).
wxString chooseSettingsDirectory(const wxString& besideProgram, const wxString& perUser);

/// Full path of the settings file in `directory`.
wxString settingsFilePath(const wxString& directory);

/// A wxFileConfig on the settings file in `directory` (local file only, no groups).
std::unique_ptr<wxFileConfig> openSettingsFile(const wxString& directory);

}  // namespace ondaris
