// The unsaved-changes question: closing (close box, Exit and its Ctrl+X), Set Defaults, a
// language change, opening a file and choosing another project radio ask
// first when the editor or the project holds work that was not kept; Cancel keeps
// everything, Discard goes on, Save saves and then goes on. Work is measured by comparing what the editor would
// collect with what it last saved, opened or defaulted, not by flags.
#include <wx/treectrl.h>

#include <algorithm>
#include <functional>

#include "files/config_file_io.h"
#include "tests/gui/files_test_support.h"

namespace ondaris::testing {
namespace {

class UnsavedWorkTest : public FilesTest {
protected:
    bool alive(const mainFrameGui* w) const {
        const auto windows = liveMainWindows();
        return std::find(windows.begin(), windows.end(), w) != windows.end();
    }
    /// A new main window in place of the fixture's (the old one is gone or left to TearDown).
    void freshWindow() {
        window = new mainFrameGui(nullptr);
        window->Show();
        pump();
    }
    wxString systemCode() const { return window->systemCode->GetValue(); }

    void addRadio(const wxString& name, const wxString& projectName = {}) {
        choosePage(window, 1);
        const wxString preset =
            wxString::Format("radio %d -", window->projectIsOpen() ? 2 : 1) + window->radioModel.modelName;
        if (window->projectIsOpen()) {
            wxTEST_DIALOG(click(window->addToProjectButton), AnswerName("Radio name", preset, name));
        } else {
            wxTEST_DIALOG(click(window->addToProjectButton), AnswerName("Project name", "RadioProject", projectName),
                          AnswerName("Radio name", preset, name));
        }
    }
    wxTreeItemId radio(std::size_t index) const {
        wxTreeItemIdValue cookie;
        wxTreeItemId item = window->projectManager->GetFirstChild(window->projectRoot, cookie);
        for (std::size_t i = 0; i < index && item.IsOk(); ++i)
            item = window->projectManager->GetNextChild(window->projectRoot, cookie);
        return item;
    }
};

TEST_F(UnsavedWorkTest, ClosingAsksOnlyOverWorkNotKept) {
    // Ctrl+X is the accelerator of Exit: the same menu command.
    const wxAcceleratorEntry* accel = window->GetMenuBar()->FindItem(ID_EXIT)->GetAccel();
    ASSERT_NE(accel, nullptr);
    EXPECT_EQ(accel->GetFlags(), wxACCEL_CTRL);
    EXPECT_EQ(accel->GetKeyCode(), 'X');
    delete accel;

    struct CloseCase {
        const char* how;
        std::function<void(mainFrameGui*)> close;
    };
    const CloseCase cases[] = {
        {"close box", [](mainFrameGui* w) { w->Close(); pump(); }},
        {"Exit / Ctrl+X", [](mainFrameGui* w) { chooseMenu(w, ID_EXIT); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // A model chosen and nothing edited: no question.
        freshWindow();
        chooseModel(K85_A);
        c.close(window);
        EXPECT_FALSE(alive(window));

        // A changed field: No keeps the window and its contents, Yes closes.
        freshWindow();
        chooseModel(K85_A);
        type(window->systemCode, "11");
        wxTEST_DIALOG(c.close(window), AnswerDiscard(Unsaved::keep));
        ASSERT_TRUE(alive(window));
        EXPECT_EQ(systemCode(), "11");
        wxTEST_DIALOG(c.close(window), AnswerDiscard(Unsaved::discard));
        EXPECT_FALSE(alive(window));
    }

    // A field typed back to what was kept is no change; saved work is no change.
    freshWindow();
    chooseModel(K85_A);
    type(window->systemCode, "11");
    type(window->systemCode, "1");
    EXPECT_FALSE(window->editorHasUnsavedChanges());
    type(window->systemCode, "12");
    save(path("kept.cfg"));
    EXPECT_FALSE(window->editorHasUnsavedChanges());
    type(window->radioTarget, "7");
    EXPECT_TRUE(window->editorHasUnsavedChanges());
    wxTEST_DIALOG(click(window->setDefaults), AnswerDiscard(Unsaved::discard));
    EXPECT_FALSE(window->editorHasUnsavedChanges()) << "defaults are what the editor holds now";
    chooseMenu(window, K88_B);
    EXPECT_TRUE(window->editorHasUnsavedChanges()) << "another model is a change";
    wxTEST_DIALOG(window->Close(), AnswerDiscard(Unsaved::keep));
    EXPECT_TRUE(alive(window));
}

// Save in the question keeps the work in its file and then goes on; a save
// that is given up (its file dialog cancelled) goes on with nothing.
TEST_F(UnsavedWorkTest, SaveInTheQuestionSavesAndGoesOn) {
    chooseModel(K85_A);
    // Without a file Save asks for one; given up, nothing goes on.
    type(window->systemCode, "31");
    questions.clear();
    answerPath("");
    wxTEST_DIALOG(window->Close(), AnswerDiscard(Unsaved::save));
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_TRUE(alive(window)) << "the save was given up, so the window stays";
    EXPECT_EQ(systemCode(), "31");

    save(path("site.cfg"));
    type(window->systemCode, "23");
    // The file exists: Save writes it again without asking for a name.
    questions.clear();
    wxTEST_DIALOG(click(window->setDefaults), AnswerDiscard(Unsaved::save));
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(systemCode(), "1") << "the defaults came after the save";
    const auto saved = configfile::decodeConfiguration(readBytes(path("site.cfg")));
    ASSERT_TRUE(saved) << saved.detail;
    EXPECT_EQ(std::get<SingleRadioDocument>(saved.document).configurazione.intOr("systemCode", 0), 23);
}

TEST_F(UnsavedWorkTest, SetDefaultsAsksOverEditsNotKept) {
    chooseModel(K85_A);
    // Nothing edited since the model was chosen: no question.
    click(window->setDefaults);
    EXPECT_EQ(systemCode(), "1");

    type(window->systemCode, "11");
    type(window->radioTarget, "7");
    choosePage(window, 1);
    wxTEST_DIALOG(click(window->setDefaults), AnswerDiscard(Unsaved::keep));
    EXPECT_EQ(systemCode(), "11");
    EXPECT_EQ(window->radioTarget->GetValue(), "7");
    EXPECT_EQ(window->settingsBook->GetSelection(), 1) << "No changes nothing, not even the page";

    wxTEST_DIALOG(click(window->setDefaults), AnswerDiscard(Unsaved::discard));
    EXPECT_EQ(systemCode(), "1");
    EXPECT_EQ(window->settingsBook->GetSelection(), 0);
    EXPECT_FALSE(window->editorHasUnsavedChanges());

    // Saved edits are kept work: defaults over them ask nothing.
    type(window->systemCode, "12");
    save(path("kept.cfg"));
    click(window->setDefaults);
    EXPECT_EQ(systemCode(), "1");
}

TEST_F(UnsavedWorkTest, LanguageChangeAsksFirst) {
    chooseModel(K85_A);
    type(window->systemCode, "11");
    mainFrameGui* old = window;
    wxTEST_DIALOG(chooseMenu(window, ID_ITALIANO), AnswerDiscard(Unsaved::keep));
    ASSERT_TRUE(alive(old));
    EXPECT_EQ(readSettings()["Language"], "en");
    EXPECT_TRUE(old->english->IsChecked());
    EXPECT_FALSE(old->italiano->IsChecked());
    EXPECT_EQ(systemCode(), "11");

    // The same language again rebuilds the window as well: it asks too.
    wxTEST_DIALOG(chooseMenu(window, ID_ENGLISH), AnswerDiscard(Unsaved::discard));
    window = nullptr;
    pump();
    EXPECT_FALSE(alive(old));
    EXPECT_EQ(liveMainWindows().size(), 1u);
}

TEST_F(UnsavedWorkTest, OpeningAFileAsksOverEditorOrProjectWork) {
    chooseModel(K85_A);
    type(window->systemCode, "11");
    const std::string single = path("single.cfg");
    save(single);

    // Editor work: the question comes once the file has been read; No changes nothing.
    type(window->systemCode, "22");
    wxTEST_DIALOG(open(single), AnswerDiscard(Unsaved::keep));
    EXPECT_EQ(systemCode(), "22");
    // A file that cannot be opened asks nothing: it would change nothing.
    open(path("missing.cfg"));
    EXPECT_EQ(takeErrors().size(), 1u);
    wxTEST_DIALOG(open(single), AnswerDiscard(Unsaved::discard));
    EXPECT_EQ(systemCode(), "11");
    EXPECT_FALSE(window->editorHasUnsavedChanges()) << "what was opened is kept";

    // A project never saved, the editor unchanged: a single-radio file would
    // close it, so the question comes; No leaves the pane as it is.
    addRadio("north", "Site");
    EXPECT_FALSE(window->editorHasUnsavedChanges());
    EXPECT_TRUE(window->projectHasUnsavedChanges());
    wxTEST_DIALOG(open(single), AnswerDiscard(Unsaved::keep));
    EXPECT_TRUE(window->projectIsOpen());

    // Saved, the project is kept: opening asks nothing and closes the pane.
    const std::string project = path("project.cfg");
    save(project);
    EXPECT_FALSE(window->projectHasUnsavedChanges());
    open(single);
    EXPECT_FALSE(window->projectIsOpen());

    // An opened project is kept as opened; a rename is a change.
    open(project);
    ASSERT_TRUE(window->projectIsOpen());
    EXPECT_FALSE(window->projectHasUnsavedChanges());
    EXPECT_FALSE(window->editorHasUnsavedChanges());
    window->projectManager->SetItemText(radio(0), "south");
    EXPECT_TRUE(window->projectHasUnsavedChanges());
    wxTEST_DIALOG(window->Close(), AnswerDiscard(Unsaved::keep));
    EXPECT_TRUE(alive(window));
}

TEST_F(UnsavedWorkTest, AnotherProjectRadioAsksOverEditorChanges) {
    chooseModel(K85_A);
    type(window->systemCode, "11");
    addRadio("north", "Site");
    type(window->systemCode, "22");
    addRadio("south");

    // The editor holds what it gave "south": choosing "north" asks nothing.
    window->projectManager->SelectItem(radio(0));
    pump();
    EXPECT_EQ(systemCode(), "11");

    type(window->systemCode, "33");
    wxTEST_DIALOG(window->projectManager->SelectItem(radio(1)), AnswerDiscard(Unsaved::keep));
    pump();
    EXPECT_EQ(systemCode(), "33");
    EXPECT_EQ(window->projectManager->GetSelection(), radio(0)) << "the choice is refused";

    wxTEST_DIALOG(window->projectManager->SelectItem(radio(1)), AnswerDiscard(Unsaved::discard));
    pump();
    EXPECT_EQ(systemCode(), "22");
    EXPECT_EQ(window->projectManager->GetSelection(), radio(1));

    // The project item carries no radio: choosing it asks nothing.
    type(window->systemCode, "44");
    window->projectManager->SelectItem(window->projectRoot);
    pump();
    EXPECT_EQ(systemCode(), "44");
}

}  // namespace
}  // namespace ondaris::testing
