// Entry point: the application object sets up the settings file and the
// language, then the main window is built. With a command-line argument the
// program only stores the language named there (lang=it) and ends, on the
// toolkit's non-display side only; --version prints the version and ends.
#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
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
    // An installer or a setup script runs "ondaris lang=it" on a bare console:
    // the language is stored and the program ends before the toolkit opens a
    // display (it would abort without one, and show boxes with one). With no
    // application object set, the toolkit starts its console side only.
    if (const auto argument = ondaris::programArgument(argc, argv)) {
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
    const int exitCode = wxTheApp->OnRun();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return exitCode;
}
