// Entry point: the application object sets up the settings file and the
// language, then the main window is built. With a command-line argument the
// program only stores the language named there (lang=it) and ends without
// showing a window; --version prints the version and ends, without a display.
#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "app_base/BaseApp.h"
#include "ondaris/command_line.h"
#include "ondaris/mainFrameGui.h"
#include "ondaris_version.h"

int main(int argc, char** argv) {
    // Before the toolkit starts, which needs a display and would take the
    // settings file: a script or a package check asks this on a bare console.
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("ondaris %s\n", ondaris::kProgramVersion);
        return 0;
    }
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
