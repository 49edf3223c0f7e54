// The application object: settings directory and file at start-up, and the
// interface language (locale and translation catalogue).
#pragma once

#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/intl.h>

#include <memory>

namespace ondaris {

class BaseApp : public wxApp {
public:
    BaseApp();
    ~BaseApp() override;

    /// Settings directory and file (default language), then the locale of the stored language.
    bool OnInit() override;
    int OnExit() override;

    /// Works out the settings directory, creates it and the settings file when
    /// missing, and writes `Language` = "en" when that key is missing.
    void doConfig();
    /// Makes `lang` ("en", "it"; anything else counts as English) the interface
    /// language: the previous locale is destroyed before the new one is made.
    /// When the system cannot set up that locale, no catalogue is loaded and the
    /// interface stays English.
    void updateLanguage(const wxString& lang);

    wxString appName;                        ///< "ondaris_conf"
    wxString configLoc;                      ///< settings directory
    std::unique_ptr<wxFileConfig> appConfig; ///< used at start-up only
    std::unique_ptr<wxLocale> locale;        ///< current locale, null when none could be set up
};

/// The running application object, or null when the running wxApp is not a BaseApp.
BaseApp* theBaseApp();

}  // namespace ondaris
