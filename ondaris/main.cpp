// Entry point: the application object sets up the settings file and the
// language, then the main window is built. The one argument is a file to open
// in it (as File > Open would: a double-click in a file manager), lang=it to
// store a language and end on the toolkit's non-display side only, or
// --help / --version, printed on stdout.
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/translation.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "app_base/BaseApp.h"
#include "app_base/app_const.h"
#include "app_base/settings_location.h"
#include "ondaris/command_line.h"
#include "ondaris/mainFrameGui.h"
#include "ondaris_version.h"

int main(int argc, char** argv) {
    const std::optional<std::string> argument = ondaris::programArgument(argc, argv);
    const ondaris::StartRequest request = ondaris::startRequest(argument);
    // Before the toolkit starts, which needs a display and would take the
    // settings file: a script or a package check asks this on a bare console.
    if (request == ondaris::StartRequest::version) {
        std::printf("ondaris %s\n", ondaris::kProgramVersion);
        return 0;
    }
    if (request == ondaris::StartRequest::help) {
        // Translated as console programs are, by the language of the user's
        // environment: the stored one belongs to the window.
        wxInitializer toolkitBase;
        if (toolkitBase.IsOk()) {
            auto* translations = new wxTranslations();
            wxTranslations::Set(translations);
            ondaris::addCatalogueLookupPaths();
            translations->SetLanguage(wxLANGUAGE_DEFAULT);
            translations->AddCatalog(ondaris::langDomain);
        }
        std::fputs(ondaris::usageText().utf8_str(), stdout);
        return 0;
    }
    // An installer or a setup script runs "ondaris lang=it" on a bare console:
    // the language is stored and the program ends before the toolkit opens a
    // display (it would abort without one, and show boxes with one). With no
    // application object set, the toolkit starts its console side only.
    if (request == ondaris::StartRequest::storeLanguage) {
        // The arguments stay with us: the toolkit would warn about one that is not UTF-8.
        wxInitializer toolkitBase;
        if (!toolkitBase.IsOk()) {
            std::fprintf(stderr, "ondaris: the toolkit could not start; no language was stored.\n");
            return 1;
        }
        const ondaris::CommandLineOutcome outcome = ondaris::storeLanguageFromArgument(*argument);
        if (outcome.exitCode != 0) std::fprintf(stderr, "%s\n", outcome.problem.c_str());
        return outcome.exitCode;
    }

#if defined(__WXGTK__)
    // The window draws with cairo only and never asks for an OpenGL context. Left
    // to itself, GTK opens OpenGL at start-up to choose its visuals: that loads
    // the whole GL driver (under Xvfb, Mesa with LLVM), about half of the idle
    // window's resident memory and a quarter of its start-up CPU. A value the
    // user set is left alone. GTK reads it only while it starts, so it is taken
    // back afterwards: a browser started from the logo must not inherit it.
    const bool glDisabledHere = std::getenv("GDK_GL") == nullptr && setenv("GDK_GL", "disable", 0) == 0;
#endif
    wxApp::SetInstance(new ondaris::BaseApp());
    if (!wxEntryStart(argc, argv)) {
        wxEntryCleanup();
        return 1;
    }
#if defined(__WXGTK__)
    if (glDisabledHere) unsetenv("GDK_GL");
#endif
    if (!wxTheApp->CallOnInit()) {
        wxEntryCleanup();
        return 1;
    }

    auto* window = new ondaris::mainFrameGui(nullptr);
    window->Show();
    if (request == ondaris::StartRequest::openFile) {
        // The path as the user or the file manager gave it, made absolute
        // against the directory the program was started in.
        wxFileName file(wxString::FromUTF8(*argument));
        file.MakeAbsolute();
        window->OpenConfigurationFile(file.GetFullPath());
    }
    const int exitCode = wxTheApp->OnRun();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return exitCode;
}
