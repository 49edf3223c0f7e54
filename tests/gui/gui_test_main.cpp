// main() of the window tests: one BaseApp for the process, a settings
// directory of its own (never a real installation's), failed wx assertions
// and unexpected modal boxes reported as test failures.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/modalhook.h>

#include <cstdlib>
#include <string>

#include "app_base/BaseApp.h"
#include "app_base/app_const.h"
#include "tests/gui/gui_test_support.h"

namespace {

void assertionToFailure(const wxString& file, int line, const wxString& func, const wxString& cond,
                        const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_str(), line) << "wx assertion in " << func << ": " << cond << " " << msg;
}

/// Registered first, so it is asked last: a modal box that no wxTEST_DIALOG
/// expected would otherwise wait for a click that never comes.
class UnexpectedDialogs : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override {
        wxString text = dialog->GetTitle();
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) text += ": " + box->GetMessage();
        ADD_FAILURE() << "unexpected modal dialog " << text;
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

bool listingOnly(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--gtest_list_tests", 0) == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery) needs no display.
    if (listingOnly(argc, argv)) return RUN_ALL_TESTS();

    char directory[] = "/tmp/ondaris-gui-test-XXXXXX";
    if (!mkdtemp(directory)) return 2;
    setenv(ondaris::kSettingsDirEnv, directory, 1);
    // The backups before each write go there too, never to the user's own folder.
    setenv("XDG_DATA_HOME", (std::string(directory) + "/data").c_str(), 1);

    wxApp::SetInstance(new ondaris::BaseApp());
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "cannot start the toolkit (is there a display?)\n");
        return 2;
    }
    wxSetAssertHandler(assertionToFailure);
    delete wxLog::SetActiveTarget(new wxLogStderr());
    UnexpectedDialogs unexpected;
    unexpected.Register();

    const int result = RUN_ALL_TESTS();

    ondaris::testing::closeAllWindows();
    unexpected.Unregister();
    wxTheApp->OnExit();
    wxEntryCleanup();
    wxFileName::Rmdir(directory, wxPATH_RMDIR_RECURSIVE);
    return result;
}
