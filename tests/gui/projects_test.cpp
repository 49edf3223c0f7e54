// The project pane: adding the editor's state as named radios, bringing a radio
// back by choosing it, updating, removing and renaming radios (names stay
// distinct), saving the project and opening it again, and a single-radio file
// that closes the pane.
#include <wx/treectrl.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>

#include "comunication/protocol.h"
#include "comunication/sha256.h"
#include "files/config_file_io.h"
#include "ondaris/editor_widgets.h"
#include "tests/gui/files_test_support.h"
#include "tests/support/csv_lines.h"
#include "tools/modem-sim/sim_state.h"

namespace ondaris::testing {
namespace {

class ProjectTest : public FilesTest {
protected:
    /// "Add to project >>" on the Advanced page; the prompts are answered as given.
    void addRadio(const wxString& preset, const wxString& name = {}, const wxString& projectName = "Site") {
        choosePage(window, 1);
        ASSERT_TRUE(window->addToProjectButton->IsShown());
        if (window->projectIsOpen()) {
            wxTEST_DIALOG(click(window->addToProjectButton), AnswerName("Radio name", preset, name));
        } else {
            wxTEST_DIALOG(click(window->addToProjectButton), AnswerName("Project name", "RadioProject", projectName),
                          AnswerName("Radio name", preset, name));
        }
    }

    std::vector<wxTreeItemId> radios() const {
        std::vector<wxTreeItemId> items;
        wxTreeItemIdValue cookie;
        const auto* tree = window->projectManager;
        for (auto item = tree->GetFirstChild(window->projectRoot, cookie); item.IsOk();
             item = tree->GetNextChild(window->projectRoot, cookie))
            items.push_back(item);
        return items;
    }
    std::vector<wxString> radioNames() const {
        std::vector<wxString> names;
        for (const auto& item : radios()) names.push_back(window->projectManager->GetItemText(item));
        return names;
    }

    void select(const wxTreeItemId& item) {
        window->projectManager->SelectItem(item);
        pump();
    }

    /// Opens the project through File > "Open Configuration".
    void openProject(const ProjectDocument& project) {
        const std::string file = path("project.cfg");
        writeBytes(file, *encodeProjectFile(project));
        open(file);
        ASSERT_TRUE(window->projectIsOpen());
    }

    static inline const wxString kK85A = "K85-A [ RM - 169 MHz ]";
    static inline const wxString kK88B = "K88-B [ RD - 868 MHz ]";
};

TEST_F(ProjectTest, FirstAddAsksBothNamesAndWidensTheWindow) {
    chooseModel(K85_A);
    const wxSize before = window->GetSize();
    addRadio("radio 1 -" + kK85A, {}, "Site A");

    ASSERT_TRUE(window->projectIsOpen());
    EXPECT_EQ(window->projectManager->GetItemText(window->projectRoot), "Site A");
    EXPECT_TRUE(window->projectManager->IsExpanded(window->projectRoot));
    EXPECT_EQ(radioNames(), std::vector<wxString>{"radio 1 -" + kK85A});
    EXPECT_NE(window->projectManager->GetSelection(), radios()[0]) << "the new radio is not chosen";
    EXPECT_TRUE(window->projectManager->IsShown());
    EXPECT_TRUE(window->projectButtonPanel->IsShown());
    EXPECT_EQ(window->GetSize(), wxSize(before.x + 300, before.y));

    // The next radio: only its name is asked, numbered by the count, and the window keeps its width.
    chooseMenu(window, K88_B);
    addRadio("radio 2 -" + kK88B);
    EXPECT_EQ(radioNames(), (std::vector<wxString>{"radio 1 -" + kK85A, "radio 2 -" + kK88B}));
    EXPECT_EQ(window->GetSize(), wxSize(before.x + 300, before.y));
    const auto second = window->Project_RadioOf(radios()[1]);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->modello.internalModelNumber, K88_B);
    EXPECT_EQ(second->configurazione, collect());
}

// Cancel on a name prompt leaves everything as it was; File > "New Project"
// starts an empty project, "Close Project" takes it away, asking first about
// radios not saved.
TEST_F(ProjectTest, NewAndCloseProjectAndCancelledNames) {
    chooseModel(K85_A);
    choosePage(window, 1);
    const struct {
        const char* name;
        std::function<void()> cancel;
    } cancelled[] = {
        {"project name", [&] { wxTEST_DIALOG(click(window->addToProjectButton),
                                             AnswerName("Project name", "RadioProject", {}, wxID_CANCEL)); }},
        {"radio name", [&] { wxTEST_DIALOG(click(window->addToProjectButton),
                                           AnswerName("Project name", "RadioProject", "Site"),
                                           AnswerName("Radio name", "radio 1 -" + kK85A, {}, wxID_CANCEL)); }},
        {"new project", [&] { wxTEST_DIALOG(chooseMenu(window, window->newProject->GetId()),
                                            AnswerName("Project name", "RadioProject", {}, wxID_CANCEL)); }},
    };
    for (const auto& c : cancelled) {
        SCOPED_TRACE(c.name);
        c.cancel();
        EXPECT_FALSE(window->projectIsOpen());
        EXPECT_FALSE(window->projectManager->IsShown());
        EXPECT_FALSE(window->closeProject->IsEnabled());
    }

    wxTEST_DIALOG(chooseMenu(window, window->newProject->GetId()), AnswerName("Project name", "RadioProject", "Plant"));
    ASSERT_TRUE(window->projectIsOpen());
    EXPECT_TRUE(window->projectManager->IsShown());
    EXPECT_EQ(window->projectManager->GetItemText(window->projectRoot), "Plant");
    EXPECT_TRUE(radios().empty());
    EXPECT_TRUE(window->closeProject->IsEnabled());
    EXPECT_FALSE(window->projectHasUnsavedChanges()) << "an empty new project holds nothing to lose";

    addRadio("radio 1 -" + kK85A, "north");
    wxTEST_DIALOG(chooseMenu(window, window->closeProject->GetId()), AnswerDiscard(Unsaved::keep));
    EXPECT_TRUE(window->projectIsOpen()) << "Cancel keeps the project";
    wxTEST_DIALOG(chooseMenu(window, window->closeProject->GetId()), AnswerDiscard(Unsaved::discard));
    EXPECT_FALSE(window->projectIsOpen());
    EXPECT_FALSE(window->projectManager->IsShown());
    EXPECT_FALSE(window->closeProject->IsEnabled());
    EXPECT_FALSE(window->checkProject->IsEnabled());
}

TEST_F(ProjectTest, ChoosingARadioBringsItBackAndUpdateReplacesIt) {
    chooseModel(K85_A);
    type(window->systemCode, "11");
    addRadio("radio 1 -" + kK85A, "north");
    chooseMenu(window, K88_B);
    type(window->systemCode, "22");
    addRadio("radio 2 -" + kK88B, "south");

    select(radios()[0]);
    EXPECT_EQ(window->radioModel.internalModelNumber, K85_A);
    EXPECT_EQ(window->radioModel.modelName, kK85A.utf8_string());
    EXPECT_TRUE(window->VHF_panel->IsShown());
    EXPECT_FALSE(window->UHF_panel->IsShown());
    EXPECT_TRUE(window->modelSelection->FindItem(K85_A)->IsChecked());
    EXPECT_EQ(window->systemCode->GetValue(), "11");
    EXPECT_EQ(window->GetTitle(), "Ondaris 2.0 - " + kK85A);

    // Edits reach the radio only through "Update Radio Value"; choosing another
    // radio over them asks first.
    type(window->systemCode, "33");
    wxTEST_DIALOG(select(radios()[1]), AnswerDiscard(Unsaved::discard));
    EXPECT_EQ(window->systemCode->GetValue(), "22");
    select(radios()[0]);
    EXPECT_EQ(window->systemCode->GetValue(), "11");
    type(window->systemCode, "33");
    click(window->m_button26);
    select(radios()[1]);
    EXPECT_TRUE(window->UHF_panel->IsShown());
    select(radios()[0]);
    EXPECT_EQ(window->systemCode->GetValue(), "33");
    EXPECT_EQ(radioNames(), (std::vector<wxString>{"north", "south"})) << "an update keeps the name";

    // The project item carries no radio: choosing it changes nothing, and Update does nothing.
    type(window->systemCode, "44");
    select(window->projectRoot);
    EXPECT_EQ(window->systemCode->GetValue(), "44");
    EXPECT_EQ(window->radioModel.internalModelNumber, K85_A);
    click(window->m_button26);
    EXPECT_EQ(window->Project_RadioOf(radios()[0])->configurazione.intOr("systemCode", -1), 33);
    EXPECT_EQ(window->Project_RadioOf(radios()[1])->configurazione.intOr("systemCode", -1), 22);
}

TEST_F(ProjectTest, UpdateRefusesWhatCannotBeWritten) {
    chooseModel(K85_A);
    addRadio("radio 1 -" + kK85A);
    select(radios()[0]);
    const ParameterSet stored = window->Project_RadioOf(radios()[0])->configurazione;
    type(window->radioTarget, "256");
    wxTEST_DIALOG(click(window->m_button26),
                  ExpectMessage("An error occurred", "\"Radio Target\" must hold a whole number from 0 to 255."));
    EXPECT_EQ(window->Project_RadioOf(radios()[0])->configurazione, stored);
}

TEST_F(ProjectTest, RemoveTakesOnlyAChosenRadio) {
    chooseModel(K85_A);
    addRadio("radio 1 -" + kK85A);
    addRadio("radio 2 -" + kK85A);

    window->projectManager->UnselectAll();
    click(window->m_button27);
    select(window->projectRoot);
    click(window->m_button27);
    EXPECT_EQ(radios().size(), 2u) << "nothing or the project item chosen: nothing is removed";

    select(radios()[0]);
    click(window->m_button27);
    EXPECT_EQ(radioNames(), std::vector<wxString>{"radio 2 -" + kK85A});
    EXPECT_TRUE(window->projectIsOpen());

    // The count gives "radio 2" again, a name the project has: refused, nothing added.
    choosePage(window, 1);
    wxTEST_DIALOG(click(window->addToProjectButton), AnswerName("Radio name", "radio 2 -" + kK85A),
                  ExpectMessage("An error occurred", "The project already has a radio named \"radio 2 -" + kK85A +
                                                         "\". Choose another name."));
    EXPECT_EQ(radioNames(), std::vector<wxString>{"radio 2 -" + kK85A});
    addRadio("radio 2 -" + kK85A, "spare");
    EXPECT_EQ(radioNames(), (std::vector<wxString>{"radio 2 -" + kK85A, "spare"}));

    // The last radio removed: the project stays open, empty.
    select(radios()[0]);
    click(window->m_button27);
    select(radios()[0]);
    click(window->m_button27);
    EXPECT_TRUE(radios().empty());
    EXPECT_TRUE(window->projectIsOpen());
    EXPECT_TRUE(window->projectManager->IsShown());
}

TEST_F(ProjectTest, RenameRules) {
    chooseModel(K85_A);
    addRadio("radio 1 -" + kK85A, "a");
    addRadio("radio 2 -" + kK85A, "b");
    auto* tree = window->projectManager;

    tree->EditLabel(window->projectRoot);
    pump();
    EXPECT_EQ(tree->GetEditControl(), nullptr) << "the project's name cannot be edited";

    const auto rename = [&](const wxTreeItemId& item, const wxString& name) {
        tree->EditLabel(item);
        pump();
        ASSERT_NE(tree->GetEditControl(), nullptr);
        tree->GetEditControl()->SetValue(name);
        tree->EndEditLabel(item);
        pump();
    };
    rename(radios()[0], "c");
    EXPECT_EQ(radioNames(), (std::vector<wxString>{"c", "b"}));

    wxTEST_DIALOG(rename(radios()[0], "b"),
                  ExpectMessage("An error occurred", "The project already has a radio named \"b\". Choose another name."));
    EXPECT_EQ(radioNames(), (std::vector<wxString>{"c", "b"}));

    const auto project = window->Project_SaveDataToDict();
    ASSERT_EQ(project.radios.size(), 2u);
    EXPECT_EQ(project.radios[0].name, "c") << "a radio is saved under its new name";
}

TEST_F(ProjectTest, SaveOpenAndSingleRadioFile) {
    chooseModel(K85_A);
    type(window->systemCode, "11");
    addRadio("radio 1 -" + kK85A, "north", "Plant");
    chooseMenu(window, K88_B);
    type(window->systemCode, "22");
    addRadio("radio 2 -" + kK88B, "south");
    type(window->systemCode, "77");  // never added: not in the file
    const wxSize withPane = window->GetSize();

    const std::string projectFile = path("plant.cfg");
    save(projectFile);
    EXPECT_TRUE(takeErrors().empty());
    const auto decoded = configfile::decodeConfiguration(readBytes(projectFile));
    ASSERT_TRUE(decoded) << decoded.detail;
    const auto& project = std::get<ProjectDocument>(decoded.document);
    EXPECT_EQ(project.projectName, "Plant");
    ASSERT_EQ(project.radios.size(), 2u);
    EXPECT_EQ(project.radios[0].name, "north");
    EXPECT_EQ(project.radios[1].name, "south");
    EXPECT_EQ(project.radios[0].configurazione, window->Project_RadioOf(radios()[0])->configurazione);
    EXPECT_EQ(project.radios[0].configurazione.intOr("systemCode", -1), 11);
    EXPECT_EQ(project.radios[1].configurazione.intOr("systemCode", -1), 22);
    EXPECT_EQ(project.radios[1].model, K88_B);

    // A single-radio file closes the pane and drops the project.
    const std::string singleFile = path("single.cfg");
    auto set = defaultParameters(K85_T);
    set.set("systemCode", 5);
    writeBytes(singleFile, *encodeSingleRadioFile(set, {modelDisplayText(K85_T), K85_T}, {}));
    // The form's "77" was never added: the question comes first.
    wxTEST_DIALOG(open(singleFile), AnswerDiscard(Unsaved::discard));
    EXPECT_TRUE(takeErrors().empty());
    EXPECT_FALSE(window->projectIsOpen());
    EXPECT_FALSE(window->projectManager->IsShown());
    EXPECT_FALSE(window->projectButtonPanel->IsShown());
    EXPECT_EQ(window->projectManager->GetCount(), 0u);
    EXPECT_EQ(window->GetSize(), wxSize(withPane.x - 300, withPane.y));
    EXPECT_EQ(window->radioModel.internalModelNumber, K85_T);
    EXPECT_EQ(window->systemCode->GetValue(), "5");

    // The project again: its radios in file order, the first one in the form.
    open(projectFile);
    EXPECT_TRUE(takeErrors().empty());
    EXPECT_EQ(window->GetSize(), withPane);
    EXPECT_EQ(window->projectManager->GetItemText(window->projectRoot), "Plant");
    EXPECT_EQ(radioNames(), (std::vector<wxString>{"north", "south"}));
    EXPECT_EQ(window->radioModel.internalModelNumber, K85_A);
    EXPECT_EQ(window->modelChoice->GetStringSelection(), kK85A);
    EXPECT_EQ(window->systemCode->GetValue(), "11");
    EXPECT_TRUE(window->VHF_panel->IsShown());

    // Saved as it was opened, the file is the same byte for byte; opening it
    // while it is open replaces the pane without widening the window again.
    const std::string again = path("again.cfg");
    save(again);
    EXPECT_EQ(readBytes(again), readBytes(projectFile));
    open(again);
    EXPECT_EQ(window->GetSize(), withPane);
    EXPECT_EQ(radioNames(), (std::vector<wxString>{"north", "south"}));
}

/// Every control of a window as the user meets it, one line each in creation
/// order: kind, shown, enabled, place and size on the screen, and its value or
/// label; the pages of a book and the window's title too.
void describeLook(wxWindow* parent, std::vector<std::string>& look) {
    for (wxWindow* child : parent->GetChildren()) {
        if (child->IsTopLevel()) continue;
        // Where a control is counts only while it is on the screen: a hidden
        // panel keeps whatever place it was last given.
        const wxRect r = child->IsShownOnScreen() ? child->GetRect() : wxRect();
        std::string line = wxString(child->GetClassInfo()->GetClassName()).utf8_string() +
                           (child->IsShown() ? " shown" : " hidden") + (child->IsEnabled() ? " enabled " : " disabled ") +
                           wxString::Format("%d,%d %dx%d ", r.x, r.y, r.width, r.height).utf8_string();
        if (auto* text = dynamic_cast<wxTextCtrl*>(child)) line += "'" + text->GetValue().utf8_string() + "'";
        else if (auto* box = dynamic_cast<wxCheckBox*>(child)) line += box->GetValue() ? "ticked" : "clear";
        else if (auto* radio = dynamic_cast<wxRadioButton*>(child)) line += radio->GetValue() ? "on" : "off";
        else if (auto* radioBox = dynamic_cast<wxRadioBox*>(child)) line += std::to_string(radioBox->GetSelection());
        else if (auto* choice = dynamic_cast<wxChoice*>(child))
            line += std::to_string(choice->GetSelection()) + "/" + std::to_string(choice->GetCount());
        else if (auto* book = dynamic_cast<wxBookCtrlBase*>(child)) {
            for (size_t i = 0; i < book->GetPageCount(); ++i) line += book->GetPageText(i).utf8_string() + "|";
            line += std::to_string(book->GetSelection());
        } else if (auto* tree = dynamic_cast<wxTreeCtrl*>(child)) line += std::to_string(tree->GetCount());
        else line += child->GetLabel().utf8_string();
        look.push_back(std::move(line));
        describeLook(child, look);
    }
}

std::vector<std::string> lookOf(wxTopLevelWindow* window) {
    std::vector<std::string> look{window->GetTitle().utf8_string(),
                                  wxString::Format("%dx%d", window->GetSize().x, window->GetSize().y).utf8_string()};
    describeLook(window, look);
    return look;
}

TEST_F(ProjectTest, OpeningAProjectAgainWithItsModelShownLooksAsWhenTheModelIsChosenAgain) {
    // Two windows show the project's other radio (another operating mode:
    // other pages, panels and options), then open the project again. The first
    // window still shows the model of the project's first radio, so the model
    // is not chosen again; the second has forgotten its model, so it is. Both
    // must look the same.
    struct Case {
        int model;
        int firstMode;
        int otherMode;
    };
    const Case cases[] = {{K85_A, radiomodem, modBus}, {K88_A, modBus, mirror}, {K85_T, mirror, lowEnergy},
                          {K88_T, lowEnergy, radiomodem}, {K88_B, modBus, radiomodem}};
    for (const auto& [model, firstMode, otherMode] : cases) {
        SCOPED_TRACE(modelDisplayText(model) + " mode " + std::to_string(firstMode));
        const auto radio = [model = model](const std::string& name, int address, int mode) {
            ParameterSet parameters = defaultParameters(model);
            parameters.set("systemCode", 9);
            parameters.set("deviceAddress", address);
            parameters.set("deviceMode", mode);
            return ProjectRadio{name, parameters, {modelDisplayText(model), model}, model};
        };
        const std::string file = path("project.cfg");
        writeBytes(file, *encodeProjectFile({"Plant", {radio("first", 4, firstMode), radio("other", 5, otherMode)}}));

        auto* other = new mainFrameGui(nullptr);
        other->Show();
        pump();
        for (mainFrameGui* w : {window, other}) {
            w->chooseFilePath = [file](const mainFrameGui::FileQuestion&) { return wxString::FromUTF8(file); };
            chooseMenu(w, ID_OPEN_CONFIGURATION);
            ASSERT_TRUE(w->projectIsOpen());
            wxTreeItemIdValue cookie;
            w->projectManager->GetFirstChild(w->projectRoot, cookie);
            w->projectManager->SelectItem(w->projectManager->GetNextChild(w->projectRoot, cookie));
            pump();
            ASSERT_EQ(w->radioAddress->GetValue(), "5");
        }
        other->radioModel = {};
        for (mainFrameGui* w : {window, other}) {
            chooseMenu(w, ID_OPEN_CONFIGURATION);
            pump();
            ASSERT_EQ(w->radioAddress->GetValue(), "4");
        }
        EXPECT_TRUE(takeErrors().empty());
        EXPECT_EQ(lookOf(window), lookOf(other));
        other->Destroy();
        pump();
    }
}

TEST_F(ProjectTest, EmptyProjectShowsTheProjectAlone) {
    chooseModel(K88_B);
    type(window->systemCode, "9");
    const std::string file = path("empty.cfg");
    writeBytes(file, *encodeProjectFile({"Nothing yet", {}}));
    const wxSize before = window->GetSize();
    open(file);
    EXPECT_TRUE(takeErrors().empty());
    EXPECT_TRUE(window->projectIsOpen());
    EXPECT_EQ(window->projectManager->GetItemText(window->projectRoot), "Nothing yet");
    EXPECT_TRUE(radios().empty());
    EXPECT_EQ(window->GetSize(), wxSize(before.x + 300, before.y));
    EXPECT_EQ(window->systemCode->GetValue(), "9");
    EXPECT_EQ(window->radioModel.internalModelNumber, K88_B);
    EXPECT_TRUE(window->editorHasUnsavedChanges()) << "the form's work stays unsaved";
}

TEST_F(ProjectTest, ChoosingARadioWhileConnectedDisconnectsFirst) {
    if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
    chooseModel(K85_A);
    type(window->systemCode, "11");
    addRadio("radio 1 -" + kK85A);

    ModemSimulator modem("K88-B", "new");
    ASSERT_TRUE(modem.running());
    chooseMenu(window, K88_B);
    storeSerialSettings(modem.link());
    click(window->connectButton);
    ASSERT_TRUE(window->comunicationModule->ConnectionIsOpen());

    // The editor holds another model than the radio it gave the project.
    wxTEST_DIALOG(select(radios()[0]), AnswerDiscard(Unsaved::discard));
    EXPECT_FALSE(window->comunicationModule->ConnectionIsOpen());
    EXPECT_EQ(window->connectButton->GetLabelText(), "Connect");
    // The bar says why the modem is no longer connected, until the status timer takes the note away.
    EXPECT_EQ(window->statusBar->GetStatusText(0), "Not Connected - disconnected to show 'radio 1 -" + kK85A + "'");
    EXPECT_TRUE(window->timerVisualizzazioneOperazione.IsRunning());
    wxTimerEvent done(window->timerVisualizzazioneOperazione);
    window->ProcessWindowEvent(done);
    EXPECT_EQ(window->statusBar->GetStatusText(0), "Not Connected");
    EXPECT_TRUE(window->VHF_panel->IsShown());
    EXPECT_EQ(window->systemCode->GetValue(), "11");
}

// The tree marks (in bold) the radio whose values the editor shows.
TEST_F(ProjectTest, TheRadioInTheEditorIsMarkedInTheTree) {
    chooseModel(K85_A);
    addRadio("radio 1 -" + kK85A, "north");
    addRadio("radio 2 -" + kK85A, "south");
    EXPECT_FALSE(window->projectManager->IsBold(radios()[0]));
    EXPECT_TRUE(window->projectManager->IsBold(radios()[1])) << "the radio just added holds the editor's values";
    const struct {
        std::size_t chosen;
    } steps[] = {{0}, {1}, {0}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.chosen);
        select(radios()[step.chosen]);
        for (std::size_t i = 0; i < radios().size(); ++i)
            EXPECT_EQ(window->projectManager->IsBold(radios()[i]), i == step.chosen) << "radio " << i;
    }
    // An opened project shows its first radio.
    wxTEST_DIALOG(openProject({"Plant", {plantRadio("a", 1, 2), plantRadio("b", 2, 1)}}),
                  AnswerDiscard(Unsaved::discard));
    EXPECT_TRUE(window->projectManager->IsBold(radios()[0]));
    EXPECT_FALSE(window->projectManager->IsBold(radios()[1]));
}

TEST_F(ProjectTest, CheckProjectListsTheFindingsAndActivatingOneShowsItsRadioAndPage) {
    chooseModel(K85_A);
    EXPECT_FALSE(window->checkProject->IsEnabled()) << "no project to check yet";
    // Two radios made from one form share their system code and address.
    addRadio("radio 1 -" + kK85A, "north");
    addRadio("radio 2 -" + kK85A, "south");
    EXPECT_TRUE(window->checkProject->IsEnabled());
    select(radios()[1]);
    choosePage(window, 0);

    click(window->checkProjectButton);
    ASSERT_TRUE(window->projectCheckWindow);
    projectCheckDialog* dialog = window->projectCheckWindow.get();
    EXPECT_TRUE(dialog->IsShown());
    const auto findings = dialog->findings();  // a copy: a second check replaces the dialog
    ASSERT_EQ(dialog->findingList->GetItemCount(), static_cast<int>(findings.size()));
    const auto duplicate = std::find_if(findings.begin(), findings.end(), [](const project::ProjectFinding& f) {
        return f.rule == project::FindingRule::duplicateAddress;
    });
    ASSERT_NE(duplicate, findings.end());
    const long line = duplicate - findings.begin();
    EXPECT_EQ(dialog->findingList->GetItemText(line, 0), "north, south");
    EXPECT_EQ(dialog->findingList->GetItemText(line, 1), wxString::FromUTF8(duplicate->message));
    EXPECT_NE(duplicate->message.find("'north'"), std::string::npos);
    wxListItem icon;
    icon.SetId(line);
    icon.SetMask(wxLIST_MASK_IMAGE);
    ASSERT_TRUE(dialog->findingList->GetItem(icon));
    EXPECT_EQ(icon.GetImage(), 0) << "an error shows the error icon";
    EXPECT_TRUE(dialog->summary->GetLabel().StartsWith("1 error")) << dialog->summary->GetLabel();

    // The first radio named is chosen and the page of systemCode (Advanced) is shown.
    dialog->activateLine(line);
    pump();
    EXPECT_EQ(window->projectManager->GetSelection(), radios()[0]);
    EXPECT_EQ(window->settingsBook->GetSelection(), 1);

    // File > "Check Project" checks again; closing the project takes the dialog with it.
    chooseMenu(window, window->checkProject->GetId());
    ASSERT_TRUE(window->projectCheckWindow);
    EXPECT_EQ(window->projectCheckWindow->findings(), findings);
    window->Project_Hide();
    EXPECT_FALSE(window->checkProject->IsEnabled());
    pump();
    EXPECT_FALSE(window->projectCheckWindow);
}

// Findings name fields by the labels the window shows and routing rows as the
// grid numbers them (from 1); every word can be read: the message column is as
// wide as its longest message and grows with the dialog, a line's message is
// its tool tip, and the chosen line is shown wrapped under the list.
TEST_F(ProjectTest, CheckProjectShowsWholeMessagesInTheWindowsWords) {
    chooseModel(K88_A);
    openProject({"Plant", {gatewayRadio({2, 44}), plantRadio("pump", 2, 1, 2)}});

    click(window->checkProjectButton);
    ASSERT_TRUE(window->projectCheckWindow);
    projectCheckDialog* dialog = window->projectCheckWindow.get();
    const struct {
        project::FindingRule rule;
        const char* message;
    } cases[] = {
        {project::FindingRule::addressOutsideProject,
         "Radio Target of radio 'gateway' is 9, but no radio of system code 7 in the project has that address; it may "
         "be outside the project"},
        {project::FindingRule::duplicateRoutingNode, "the routing table of radio 'gateway' has rows 1, 2 with the same idNodo 5"},
        {project::FindingRule::routingOutsideProject,
         "row 2 of the routing table of radio 'gateway' names address 44, but no radio of system code 7 in the project "
         "has it; it may be outside the project"},
    };
    const auto& findings = dialog->findings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto found = std::find_if(findings.begin(), findings.end(),
                                        [&](const project::ProjectFinding& f) { return f.rule == c.rule; });
        ASSERT_NE(found, findings.end());
        const long line = found - findings.begin();
        EXPECT_EQ(dialog->findingList->GetItemText(line, 1), c.message);
        EXPECT_EQ(dialog->lineMessage(line), c.message);
        EXPECT_GE(dialog->findingList->GetColumnWidth(1), dialog->findingList->GetTextExtent(c.message).x)
            << "the message is cut";
    }

    // The dialog opens wide enough for its longest line and its title.
    dialog->Show();
    pump();
    int longest = 0;
    for (long line = 0; line < dialog->findingList->GetItemCount(); ++line)
        longest = std::max(longest, dialog->findingList->GetTextExtent(dialog->lineMessage(line)).x);
    EXPECT_GE(dialog->findingList->GetClientSize().x,
              dialog->findingList->GetColumnWidth(0) + std::min(longest, 1000)) << "opens with lines cut";
    EXPECT_GE(dialog->GetSize().x, dialog->GetTextExtent(dialog->GetTitle()).x);
    wxString detail = dialog->detail->GetLabel();
    detail.Replace("\n", " ");
    EXPECT_EQ(detail, dialog->lineMessage(0)) << "the first line shown in full";

    // Made wider, the message column takes the room.
    const int before = dialog->findingList->GetColumnWidth(1);
    dialog->SetSize(dialog->GetSize().x + 300, dialog->GetSize().y);
    pump();
    EXPECT_GE(dialog->findingList->GetColumnWidth(1), before + 250);
}

TEST_F(ProjectTest, CheckOfAProjectWithoutProblemsSaysSo) {
    chooseModel(K88_B);
    const std::string file = path("empty.cfg");
    writeBytes(file, *encodeProjectFile({"Nothing yet", {}}));
    open(file);
    ASSERT_TRUE(window->checkProject->IsEnabled());
    click(window->checkProjectButton);
    ASSERT_TRUE(window->projectCheckWindow);
    EXPECT_EQ(window->projectCheckWindow->findingList->GetItemCount(), 0);
    EXPECT_EQ(window->projectCheckWindow->summary->GetLabel(), "No problems found.");
}

TEST_F(ProjectTest, CheckProjectInItalianNamesTheOperatingModesInItalian) {
    if (!italianLocaleAvailable()) GTEST_SKIP() << "the system has no it_IT.UTF-8 locale";
    window = switchToItalian(window);
    ASSERT_TRUE(window);
    chooseModel(K88_A);
    openProject({"Impianto", {plantRadio("pompa", 1, 2, 1), plantRadio("rele", 2, 1, 3)}});

    click(window->checkProjectButton);
    ASSERT_TRUE(window->projectCheckWindow);
    const projectCheckDialog* dialog = window->projectCheckWindow.get();
    ASSERT_EQ(dialog->findings().size(), 1u);
    ASSERT_EQ(dialog->findings()[0].rule, project::FindingRule::mixedModes);
    EXPECT_EQ(dialog->findingList->GetItemText(0, 1).utf8_string(),
              "le radio del codice di sistema 7 sono in modalità operative diverse: 'pompa' Basso consumo, "
              "'rele' Radiomodem");
    // The dialog's button closes ("Chiudi"); the relays' "Close" is a state ("Chiuso").
    const auto* close = dynamic_cast<const wxButton*>(dialog->FindWindow(wxID_CLOSE));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->GetLabelText().utf8_string(), "Chiudi");
    EXPECT_EQ(window->safetyReleStatus1->GetString(1).utf8_string(), "Chiuso");
    EXPECT_EQ(window->writeToModemButton->GetLabelText().utf8_string(), "Scrivi nel modem");

    // The network picture's words are Italian too; the names stay as they are.
    click(window->networkViewButton);
    ASSERT_TRUE(window->networkViewWindow);
    answerPath(path("impianto.dot"));
    click(window->networkViewWindow->saveButton);
    const std::string dot = readBytes(path("impianto.dot"));
    EXPECT_NE(dot.find("label=\"codice di sistema 7\""), std::string::npos) << dot;
    EXPECT_NE(dot.find("label=\"pompa\\nindirizzo 1\\nBasso consumo\""), std::string::npos) << dot;
    EXPECT_EQ(dot.find("address"), std::string::npos) << dot;
}

// Both tool dialogs open wide enough for their whole title.
TEST_F(ProjectTest, ToolDialogsOpenWideEnoughForTheirTitles) {
    chooseModel(K88_A);
    openProject({"Compressor station north, plant A", {plantRadio("radio 1", 1, 2), plantRadio("radio 2", 2, 1)}});
    click(window->networkViewButton);
    click(window->checkProjectButton);
    ASSERT_TRUE(window->networkViewWindow);
    ASSERT_TRUE(window->projectCheckWindow);
    const std::vector<wxDialog*> dialogs = {window->networkViewWindow.get(), window->projectCheckWindow.get()};
    for (wxDialog* dialog : dialogs) {
        SCOPED_TRACE(dialog->GetTitle().utf8_string());
        pump();
        wxFont bold = dialog->GetFont();
        bold.MakeBold();
        int title = 0;
        dialog->GetTextExtent(dialog->GetTitle(), &title, nullptr, nullptr, nullptr, &bold);
        EXPECT_GE(dialog->GetSize().x, title + 100) << "room for the title and the title bar's buttons";
    }
}

TEST_F(ProjectTest, NetworkViewShowsTheDrawnProjectAndSavesItInTheFormatOfTheFileName) {
    chooseModel(K88_A);
    EXPECT_FALSE(window->networkView->IsEnabled()) << "no project to draw yet";
    // Three radios of one system code, each sending to the next.
    openProject({"Plant", {plantRadio("radio 1", 1, 2), plantRadio("radio 2", 2, 3), plantRadio("radio 3", 3, 1)}});
    ASSERT_TRUE(window->networkView->IsEnabled());

    click(window->networkViewButton);
    ASSERT_TRUE(window->networkViewWindow);
    networkViewDialog* view = window->networkViewWindow.get();
    EXPECT_TRUE(view->IsShown());
    EXPECT_EQ(view->GetTitle(), "Network View: Plant");
    const wxBitmap shown = view->picture->GetBitmap();
    ASSERT_TRUE(shown.IsOk());
    EXPECT_GT(shown.GetWidth(), 0);
    EXPECT_GT(shown.GetHeight(), 0);

    // "Save...": the picture that is shown, in the format the extension names (any case).
    answerPath(path("plant.png"));
    click(view->saveButton);
    ASSERT_EQ(questions.size(), 2u) << "the project's file, then the picture's";
    EXPECT_TRUE(questions[1].save);
    const std::string png = readBytes(path("plant.png"));
    ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    const wxBitmap saved = bitmapOfPng(png);
    ASSERT_TRUE(saved.IsOk());
    EXPECT_EQ(saved.GetSize(), shown.GetSize());
    answerPath(path("plant.SVG"));
    click(view->saveButton);
    EXPECT_NE(readBytes(path("plant.SVG")).find("<svg"), std::string::npos);
    answerPath(path("plant.dot"));
    click(view->saveButton);
    EXPECT_EQ(readBytes(path("plant.dot")).rfind("digraph \"Plant\" {", 0), 0u);
    // A name of none of these kinds gets the extension of the kind chosen in the dialog (the first here).
    answerPath(path("plant.txt"));
    click(view->saveButton);
    EXPECT_FALSE(std::filesystem::exists(path("plant.txt")));
    EXPECT_EQ(readBytes(path("plant.txt.png")).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_TRUE(takeErrors().empty());

    // File > "Network View" draws again; closing the project takes the view with it.
    chooseMenu(window, window->networkView->GetId());
    ASSERT_TRUE(window->networkViewWindow);
    window->Project_Hide();
    EXPECT_FALSE(window->networkView->IsEnabled());
    pump();
    EXPECT_FALSE(window->networkViewWindow);
}

// The view draws Graphviz's layout itself (at 96 pixels an inch, Graphviz's
// margin of 4 points, its y turned downwards): each radio's box is outlined and
// holds dark text, the title is at the top, and the rest is white.
TEST_F(ProjectTest, NetworkViewDrawsEachRadioWithItsLabelInsideItsBox) {
    chooseModel(K88_A);
    openProject({"Plant", {plantRadio("radio 1", 1, 2), plantRadio("radio 2", 2, 3), plantRadio("radio 3", 3, 1)}});
    click(window->networkViewButton);
    ASSERT_TRUE(window->networkViewWindow);
    networkViewDialog* view = window->networkViewWindow.get();
    const wxImage shown = view->picture->GetBitmap().ConvertToImage();
    ASSERT_TRUE(shown.IsOk());
    answerPath(path("plant.dot"));
    click(view->saveButton);
    const auto layout = project::drawDot(readBytes(path("plant.dot")));
    ASSERT_TRUE(layout) << layout.error;

    const double scale = 96.0 / 72.0, margin = 4;
    const auto pixel = [&](const project::DrawingPoint& p) {
        return wxPoint(static_cast<int>((p.x - layout->lowerLeft.x + margin) * scale),
                       static_cast<int>((layout->upperRight.y - p.y + margin) * scale));
    };
    EXPECT_EQ(shown.GetWidth(),
              static_cast<int>(std::ceil((layout->upperRight.x - layout->lowerLeft.x + 2 * margin) * scale)));
    EXPECT_EQ(shown.GetHeight(),
              static_cast<int>(std::ceil((layout->upperRight.y - layout->lowerLeft.y + 2 * margin) * scale)));
    // Pixels darker than `level` (0 black, 255 white) in an area; lines and
    // glyphs are smoothed, so a thin line is grey across two pixels.
    const auto darkIn = [&](wxRect area, int level = 110) {
        area.Intersect(wxRect(shown.GetSize()));
        int count = 0;
        for (int y = area.GetTop(); y <= area.GetBottom(); ++y)
            for (int x = area.GetLeft(); x <= area.GetRight(); ++x)
                count += shown.GetRed(x, y) + shown.GetGreen(x, y) + shown.GetBlue(x, y) < 3 * level;
        return count;
    };

    int radioBoxes = 0;
    for (const project::DrawingOperation& op : layout->operations) {
        // A radio's box: four corners, outlined, around one radio's name (the
        // system code's frame holds them all).
        if (op.shape != project::DrawingShape::polygon || op.filled || op.points.size() != 4) continue;
        wxRect box(pixel(op.points[0]), wxSize(1, 1));
        for (const project::DrawingPoint& corner : op.points) box.Union(wxRect(pixel(corner), wxSize(1, 1)));
        int names = 0;
        for (const project::DrawingOperation& text : layout->operations)
            names += text.shape == project::DrawingShape::text && text.text.rfind("radio ", 0) == 0 &&
                     box.Contains(pixel(text.points[0]));
        if (names != 1) continue;
        ++radioBoxes;
        SCOPED_TRACE("box at " + std::to_string(box.x) + "," + std::to_string(box.y));
        const wxRect inside = wxRect(box).Deflate(4);  // Deflate changes the rectangle it is called on
        EXPECT_GT(darkIn(inside), inside.GetWidth() * inside.GetHeight() / 50) << "the label's text";
        EXPECT_LT(darkIn(inside), inside.GetWidth() * inside.GetHeight() / 2) << "text, not a filled box";
        EXPECT_GE(darkIn(wxRect(box.x + box.width / 4, box.y - 1, box.width / 2, 3), 200), box.width / 2)
            << "the outline's top";
    }
    EXPECT_EQ(radioBoxes, 3);
    EXPECT_GT(darkIn(wxRect(0, 0, shown.GetWidth(), static_cast<int>(24 * scale))), 20) << "the title at the top";
    const int everything = darkIn(wxRect(shown.GetSize()));
    EXPECT_GT(everything, 200) << "not blank";
    EXPECT_LT(everything, shown.GetWidth() * shown.GetHeight() / 4) << "on white";
}

// The dialogs beside the window close by their "Close" button, by Escape and by
// the title bar's close box (which asks the dialog to close, as Close() does).
TEST_F(ProjectTest, CheckProjectAndNetworkViewCloseEveryWay) {
    chooseModel(K88_A);
    openProject({"Plant", {plantRadio("radio 1", 1, 2), plantRadio("radio 2", 2, 1)}});
    const auto closeButton = [](wxDialog* dialog) {
        click(dynamic_cast<wxButton*>(dialog->FindWindow(wxID_CLOSE)));
    };
    const auto escape = [](wxDialog* dialog) {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_ESCAPE;
        key.SetEventObject(dialog);
        dialog->ProcessWindowEvent(key);
    };
    const auto titleBar = [](wxDialog* dialog) { dialog->Close(); };
    const struct {
        const char* dialog;
        std::function<wxDialog*()> open;
    } dialogs[] = {
        {"Check Project",
         [&]() -> wxDialog* {
             click(window->checkProjectButton);
             return window->projectCheckWindow.get();
         }},
        {"Network View",
         [&]() -> wxDialog* {
             click(window->networkViewButton);
             return window->networkViewWindow.get();
         }},
    };
    const struct {
        const char* way;
        std::function<void(wxDialog*)> close;
    } ways[] = {{"Close", closeButton}, {"Escape", escape}, {"title bar", titleBar}};
    for (const auto& d : dialogs) {
        for (const auto& w : ways) {
            SCOPED_TRACE(std::string(d.dialog) + " by " + w.way);
            wxDialog* dialog = d.open();
            ASSERT_NE(dialog, nullptr);
            ASSERT_TRUE(dialog->IsShown());
            const wxWeakRef<wxDialog> open(dialog);
            w.close(dialog);
            pump();
            EXPECT_FALSE(open) << "the dialog is still there";
            if (open) open->Destroy();
            pump();
        }
    }
}

// A large plant is laid out off the window's thread: the view shows progress and
// Cancel at once, the window goes on answering, a cancelled layout's picture is
// dropped, and an awaited one replaces the progress.
TEST_F(ProjectTest, NetworkViewOfALargePlantLaysOutBesideAUsableWindowAndCanBeCancelled) {
    chooseModel(K88_A);
    ProjectDocument plant{"Large", {}};
    for (int i = 0; i < 400; ++i)
        plant.radios.push_back(plantRadio("radio " + std::to_string(i), i % 250 + 1, (i + 1) % 250 + 1));
    openProject(plant);

    click(window->networkViewButton);
    ASSERT_TRUE(window->networkViewWindow);
    networkViewDialog* view = window->networkViewWindow.get();
    EXPECT_TRUE(view->IsShown());
    EXPECT_TRUE(view->progress->IsShown());
    EXPECT_TRUE(view->cancelButton->IsShown());
    EXPECT_FALSE(view->saveButton->IsEnabled()) << "nothing to save before the picture";
    EXPECT_FALSE(view->picture->GetBitmap().IsOk());
    // The window answers meanwhile: choosing a radio of the pane shows it.
    EXPECT_TRUE(window->IsEnabled());
    select(radios()[1]);
    EXPECT_EQ(window->projectManager->GetSelection(), radios()[1]);

    click(view->cancelButton);
    pump();
    EXPECT_FALSE(window->networkViewWindow);
    window->Project_WaitForNetworkLayouts();
    pump();
    EXPECT_FALSE(window->networkViewWindow) << "the cancelled layout's picture is dropped";

    chooseMenu(window, window->networkView->GetId());
    ASSERT_TRUE(window->networkViewWindow);
    view = window->networkViewWindow.get();
    window->Project_WaitForNetworkLayouts();
    ASSERT_TRUE(pumpUntil([&] { return view->picture->GetBitmap().IsOk(); }, std::chrono::seconds(60)));
    EXPECT_FALSE(view->progress->IsShown());
    EXPECT_FALSE(view->cancelButton->IsShown());
    EXPECT_TRUE(view->saveButton->IsEnabled());
    EXPECT_TRUE(takeErrors().empty());
}

// ---- Write to Modem: commissioning a radio of the project ------------------------

class CommissioningTest : public ProjectTest {
protected:
    void TearDown() override {
        if (window->comunicationModule->ConnectionIsOpen()) window->comunicationModule->CloseConnection();
        modem_.reset();
        ProjectTest::TearDown();
    }

    /// The saved project "Plant" (pump 16 -> 17, tank 17 -> 16) opened, "tank"
    /// chosen in the pane, and a simulated K88-A with `faults` connected; false
    /// (with a failure) when that does not work.
    bool connectWithTankChosen(const std::vector<std::string>& faults) {
        openProject({"Plant", {plantRadio("pump", 16, 17), plantRadio("tank", 17, 16)}});
        EXPECT_FALSE(window->writeToModemButton->IsEnabled()) << "not connected";
        select(radios()[1]);
        EXPECT_EQ(window->radioAddress->GetValue(), "17") << "tank is in the editor";
        EXPECT_FALSE(window->writeToModemButton->IsEnabled()) << "still not connected";

        if (!startModem("K88-A", faults)) return false;
        click(window->connectButton);
        EXPECT_TRUE(window->comunicationModule->ConnectionIsOpen());
        EXPECT_TRUE(window->writeToModemButton->IsEnabled()) << "connected, a radio chosen";
        return window->comunicationModule->ConnectionIsOpen();
    }

    /// A simulated modem of new firmware whose memory is kept in a state file,
    /// stored as the serial port to connect to.
    bool startModem(const std::string& code, const std::vector<std::string>& faults = {}) {
        state_ = path("modem.state");
        std::vector<std::string> options = {"--state", state_};
        options.insert(options.end(), faults.begin(), faults.end());
        modem_ = std::make_unique<ModemSimulator>(code, "new", options);
        if (!modem_->running()) {
            ADD_FAILURE() << "the simulator did not start";
            return false;
        }
        storeSerialSettings(modem_->link());
        return true;
    }

    sim::MemoryImage memory() const {
        auto image = sim::loadState(state_);
        EXPECT_TRUE(image.has_value()) << "no state file " << state_;
        return image.value_or(sim::MemoryImage{});
    }
    /// The configuration block the modem holds.
    std::string storedBlock() const {
        const auto image = memory();
        if (image.internalEeprom.size() < wire::ADDRESS_CONFIGURATION_BLOCK + 72u) return {};
        return std::string(image.internalEeprom.begin() + wire::ADDRESS_CONFIGURATION_BLOCK,
                           image.internalEeprom.begin() + wire::ADDRESS_CONFIGURATION_BLOCK + 72);
    }

    /// The commissioning log beside the project file, split into fields (none of ours holds a comma).
    std::vector<std::vector<std::string>> logLines() const {
        return test::readCsvLines(path("project.commissioning.csv"));
    }

    std::unique_ptr<ModemSimulator> modem_;
    std::string state_;
};

// The chosen radio goes to the modem, the read-back proves it, and the attempt
// is the log's first line after the header: the modem's versions, "verified",
// and the fingerprint of the block the modem now holds.
TEST_F(CommissioningTest, WriteToModemWritesTheChosenRadioAndLogsItVerified) {
    if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
    if (!connectWithTankChosen({})) return;
    ASSERT_NE(memory().internalEeprom[7], 17) << "the factory memory is not the radio already";

    click(window->writeToModemButton);
    EXPECT_EQ(window->statusBar->GetStatusText(0), "Connected - Writing Done");
    EXPECT_EQ(window->statusBar->GetBackgroundColour(), mainFrameGui::successStatusColour());
    EXPECT_EQ(window->modemActivity(), ModemActivity::idle);
    const auto image = memory();
    EXPECT_EQ(image.internalEeprom[6], 7) << "system code";
    EXPECT_EQ(image.internalEeprom[7], 17) << "tank's address";
    // What a user reads back shows the radio.
    type(window->radioAddress, "99");
    click(window->readConfButton);
    EXPECT_EQ(window->radioAddress->GetValue(), "17");
    EXPECT_EQ(window->systemCode->GetValue(), "7");

    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (std::vector<std::string>{"time", "project", "radio", "model", "port", "bootloader",
                                                  "firmware", "result", "differing", "sha256"}));
    ASSERT_EQ(lines[1].size(), 10u);
    EXPECT_FALSE(lines[1][0].empty());
    const std::string firmware = std::to_string(image.configFlash[1]) + "." + std::to_string(image.configFlash[0]) +
                                 "." + std::to_string(image.configFlash[2]);
    EXPECT_EQ(std::vector<std::string>(lines[1].begin() + 1, lines[1].end()),
              (std::vector<std::string>{"Plant", "tank", "K88-A", modem_->link(), "1.3", firmware, "verified", "",
                                        Sha256().update(storedBlock()).finishHex()}));
}

// The modem acknowledges the write but stores the address one higher: the
// user sees the field with what was sent and what is stored, and the log says
// "differs" with the key; its fingerprint is still that of what was sent.
TEST_F(CommissioningTest, WriteToModemThatIsStoredWronglyShowsTheFieldAndLogsDiffers) {
    if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
    if (!connectWithTankChosen({"--fault", "store-wrong:WRITE_INT_EEPROM:1"})) return;

    wxString message;
    wxTEST_DIALOG(click(window->writeToModemButton), CaptureMessage("An error occurred", &message));
    EXPECT_EQ(message,
              "The modem does not hold the configuration that was written. These values differ:\n"
              "Radio Address (Advanced): sent 17, stored 18");
    EXPECT_EQ(window->statusBar->GetStatusText(0), "Connected - ERROR");
    EXPECT_EQ(window->statusBar->GetBackgroundColour(), mainFrameGui::failureStatusColour());
    EXPECT_EQ(window->modemActivity(), ModemActivity::idle);

    std::string sent = storedBlock();
    ASSERT_EQ(sent.size(), 72u);
    ASSERT_EQ(sent[7], 18);
    sent[7] = 17;
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(lines[1].size(), 10u);
    EXPECT_EQ(lines[1][2], "tank");
    EXPECT_EQ(std::vector<std::string>(lines[1].begin() + 7, lines[1].end()),
              (std::vector<std::string>{"differs", "deviceAddress", Sha256().update(sent).finishHex()}));
}

// Nothing is sent and nothing logged when the chosen radio cannot be
// commissioned on this connection: a radio of another model than the link's,
// or a radio of a project that was never saved (its log would have no place).
TEST_F(CommissioningTest, WriteToModemRefusesWithoutSendingOrLogging) {
    if (!ModemSimulator::available()) GTEST_SKIP() << "ondaris-modem-sim has not been built";
    // The K88-A radio "tank" chosen, the modem connected as a K85-A.
    openProject({"Plant", {plantRadio("tank", 17, 16)}});
    select(radios()[0]);
    chooseModel(K85_A);
    if (!startModem("K85-A")) return;
    click(window->connectButton);
    ASSERT_TRUE(window->comunicationModule->ConnectionIsOpen());
    ASSERT_EQ(window->projectManager->GetSelection(), radios()[0]);
    ASSERT_TRUE(window->writeToModemButton->IsEnabled());
    const auto before = sim::loadState(state_);
    ASSERT_TRUE(before.has_value());
    wxTEST_DIALOG(click(window->writeToModemButton),
                  ExpectMessage("An error occurred",
                                "The configuration shown is for K88-A, but the modem was connected as K85-A. Connect "
                                "again with the right model."));
    EXPECT_EQ(sim::loadState(state_), before);

    // A new project, made in the window and not saved.
    window->Project_Hide();
    addRadio("radio 1 -" + kK85A, "north");
    select(radios()[0]);  // which disconnects
    click(window->connectButton);
    ASSERT_TRUE(window->comunicationModule->ConnectionIsOpen());
    ASSERT_TRUE(window->writeToModemButton->IsEnabled());
    wxTEST_DIALOG(click(window->writeToModemButton),
                  ExpectMessage("An error occurred",
                                "Save the project first: its commissioning log is kept beside the project file. "
                                "Nothing was sent."));
    EXPECT_EQ(sim::loadState(state_), before);
    EXPECT_EQ(window->statusBar->GetStatusText(0), "Connected");
    EXPECT_EQ(window->modemActivity(), ModemActivity::idle);
    for (const auto& file : std::filesystem::directory_iterator(path("")))
        EXPECT_EQ(file.path().string().find("commissioning"), std::string::npos) << file.path();
    // Disconnected, there is nothing to write to.
    click(window->connectButton);
    EXPECT_FALSE(window->writeToModemButton->IsEnabled());
}

}  // namespace
}  // namespace ondaris::testing
