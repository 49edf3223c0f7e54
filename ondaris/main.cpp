// Entry point: the application object sets up the settings file and the
// language, then the main window is built. With a command-line argument the
// program only stores the language named there (lang=it) and ends without
// showing a window.
#include <wx/app.h>
#include <wx/init.h>

#include <memory>

#include "app_base/BaseApp.h"
#include "ondaris/command_line.h"
#include "ondaris/mainFrameGui.h"

int main(int argc, char** argv) {
    wxApp::SetInstance(new ondaris::BaseApp());
    if (!wxEntryStart(argc, argv)) {
        wxEntryCleanup();
        return 1;
    }
    if (!wxTheApp->CallOnInit()) {
        wxEntryCleanup();
        return 1;
    }

    int exitCode = 0;
    auto* window = new ondaris::mainFrameGui(nullptr);
    // The toolkit has taken its own options (--display ...) out of argv by now.
    if (wxTheApp->argc > 1) {
        if (const auto lang = ondaris::languageFromArgument(wxTheApp->argv[1]))
            window->ChangeLanguage(*lang, ondaris::mainFrameGui::AfterLanguageChange::endProgram);
        else
            window->Destroy();
    } else {
        window->Show();
        exitCode = wxTheApp->OnRun();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return exitCode;
}
