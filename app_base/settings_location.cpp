#include "app_base/settings_location.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include "app_base/app_const.h"

namespace ondaris {
namespace {

/// The directory is there (made now if needed) and a new file can be written in it.
bool usableDirectory(const wxString& dir, int mkdirFlags) {
    if (!wxFileName::DirExists(dir) && !wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, mkdirFlags)) return false;
    if (!wxFileName::IsDirWritable(dir)) return false;
    const wxString file = settingsFilePath(dir);
    return !wxFileName::FileExists(file) || wxFileName::IsFileWritable(file);
}

wxString userSettingsDirectory() {
    wxStandardPaths& paths = wxStandardPaths::Get();
#ifdef __UNIX__
    // ~/.config rather than a new directory in the home directory itself.
    paths.SetFileLayout(wxStandardPaths::FileLayout_XDG);
#endif
    return wxFileName(paths.GetUserConfigDir(), wxEmptyString).GetPath() + wxFileName::GetPathSeparator() +
           kSettingsDirName;
}

}  // namespace

wxString settingsDirectory() {
    wxString fromEnvironment;
    if (wxGetEnv(kSettingsDirEnv, &fromEnvironment) && !fromEnvironment.empty()) {
        usableDirectory(fromEnvironment, wxPATH_MKDIR_FULL);
        return fromEnvironment;
    }
    const wxString programDir = programDirectory();
    if (!keepsSettingsBesideItself(programDir)) {
        // Even where it could (run as root), an installed program writes nothing
        // into its prefix: the package manager owns every file there.
        usableDirectory(userSettingsDirectory(), wxPATH_MKDIR_FULL);
        return userSettingsDirectory();
    }
    return chooseSettingsDirectory(programDir + wxFileName::GetPathSeparator() + kSettingsDirName,
                                   userSettingsDirectory());
}

wxString programDirectory() { return wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath(); }

wxString installedCatalogueDirectory(const wxString& programDir) {
    wxFileName dir = wxFileName::DirName(programDir + wxFileName::GetPathSeparator() +
                                         ONDARIS_LOCALEDIR_FROM_BINDIR);
    dir.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    return dir.GetPath();
}

wxString manualPage(const wxString& programDir, const wxString& language) {
    const wxString sep = wxFileName::GetPathSeparator();
    wxFileName installed = wxFileName::DirName(programDir + sep + ONDARIS_MANUALDIR_FROM_BINDIR);
    installed.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    for (const wxString& folder : {programDir + sep + "manual", installed.GetPath()}) {
        for (const wxString& name : {"manual." + language + ".html", wxString("manual.html")}) {
            const wxString page = folder + sep + name;
            if (wxFileName::FileExists(page)) return page;
        }
    }
    return {};
}

void addCatalogueLookupPaths() {
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(kCatalogLookupPrefix);
    // Also the catalogues beside the program (a build folder) and those of the
    // prefix it is installed in, both found from the executable, so that Italian
    // works whatever the working directory is and wherever the prefix was moved.
    const wxString programDir = programDirectory();
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(programDir + wxFileName::GetPathSeparator() +
                                                         kCatalogLookupPrefix);
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(installedCatalogueDirectory(programDir));
}

bool installedInPrefix(const wxString& programDir) {
    return wxFileName::DirExists(installedCatalogueDirectory(programDir));
}

bool keepsSettingsBesideItself(const wxString& programDir) {
    return !installedInPrefix(programDir) ||
           wxFileName::FileExists(programDir + wxFileName::GetPathSeparator() + kPortableMarkerName);
}

wxString chooseSettingsDirectory(const wxString& besideProgram, const wxString& perUser) {
    if (usableDirectory(besideProgram, 0)) return besideProgram;
    // Installed where the user cannot write (a system-wide installation): the
    // settings would otherwise be lost at every start.
    usableDirectory(perUser, wxPATH_MKDIR_FULL);
    return perUser;
}

wxString settingsFilePath(const wxString& directory) {
    return directory + wxFileName::GetPathSeparator() + kSettingsFileName;
}

std::unique_ptr<wxFileConfig> openSettingsFile(const wxString& directory) {
    return std::make_unique<wxFileConfig>(kSettingsAppName, kSettingsVendorName, settingsFilePath(directory),
                                          wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
}

void writeSettingsDefaults(wxFileConfig& settings) {
    if (!settings.HasEntry("Language")) settings.Write("Language", "en");
}

}  // namespace ondaris
