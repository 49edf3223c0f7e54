#include "app_base/BaseApp.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/translation.h>

#include <clocale>

#include "app_base/app_const.h"
#include "app_base/settings_location.h"

namespace ondaris {

BaseApp::BaseApp() = default;
BaseApp::~BaseApp() = default;

BaseApp* theBaseApp() { return dynamic_cast<BaseApp*>(wxApp::GetInstance()); }

bool BaseApp::OnInit() {
    // wxApp::OnInit is not called: it would parse the command line and refuse
    // the language argument (lang=it) that main() handles itself.
    appName = kSettingsAppName;
    doConfig();

    locale.reset();
    addCatalogueLookupPaths();

    updateLanguage(appConfig->Read("Language", wxEmptyString));
    return true;
}

int BaseApp::OnExit() {
    appConfig.reset();
    locale.reset();
    return wxApp::OnExit();
}

void BaseApp::doConfig() {
    configLoc = settingsDirectory();
    appConfig = openSettingsFile(configLoc);
    writeSettingsDefaults(*appConfig);
    appConfig->Flush();
}

void BaseApp::updateLanguage(const wxString& lang) {
    const wxLanguage language = toolkitLanguage(lang);

    // The previous locale goes first: two live wxLocale objects would restore
    // each other's state in the wrong order.
    locale.reset();

    // A system without that locale makes the toolkit warn in a message box;
    // the fallback to English is the answer, the box would only be noise.
    wxLogNull noWarnings;
    auto candidate = std::make_unique<wxLocale>();
    if (candidate->Init(language) && candidate->IsOk()) {
        candidate->AddCatalog(langDomain);
        locale = std::move(candidate);
    }
    candidate.reset();

    // Numbers in files, in frequencies and on the wire are written and read with a
    // decimal point whatever the interface language is.
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace ondaris
