// The project pane: a tree whose root is the project and whose children are
// its radios, each a snapshot of the editor (parameter set and model record).
// Radios are added from the editor, brought back by choosing them, updated,
// removed and renamed; the pane gives the project to Save and takes it from Open.
#include <wx/msgdlg.h>
#include <wx/treectrl.h>

#include "rules/write_proof.h"
#include "files/config_checks.h"
#include "listaModelli/listaModelli.h"
#include "ondaris/MyDialog.h"
#include "ondaris/editor_widgets.h"
#include "ondaris/link_test_chart.h"
#include "ondaris/mainFrameGui.h"
#include "ondaris/project_check_dialog.h"
#include "rules/commissioning_log.h"
#include "rules/graph_render.h"
#include "rules/project_graph.h"

namespace ondaris {

namespace {

/// The pane widens the window by this much while it is shown.
constexpr int kProjectPaneWidth = 300;
/// How long a note in the status bar stays.
constexpr int kStatusNoteMs = 5000;

/// What a radio item of the tree carries; its name is the item's label.
class RadioEntry : public wxTreeItemData {
public:
    RadioEntry(dizionarioParametri configurazione, RadioModelRecord modello)
        : radio(std::make_shared<const mainFrameGui::PaneRadio>(
              mainFrameGui::PaneRadio{std::move(configurazione), std::move(modello)})) {}

    /// Replaced whole, never changed: the kept project state may share it.
    std::shared_ptr<const mainFrameGui::PaneRadio> radio;
};

RadioEntry* entryOf(const wxTreeCtrl* tree, const wxTreeItemId& item) {
    if (!item.IsOk()) return nullptr;
    return dynamic_cast<RadioEntry*>(tree->GetItemData(item));
}

std::vector<wxTreeItemId> radioItems(const wxTreeCtrl* tree, const wxTreeItemId& root) {
    std::vector<wxTreeItemId> items;
    if (!root.IsOk()) return items;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(root, cookie); child.IsOk(); child = tree->GetNextChild(root, cookie))
        items.push_back(child);
    return items;
}

void nameTakenMessage(wxWindow* parent, const wxString& name) {
    wxMessageBox(wxString::Format(_("The project already has a radio named \"%s\". Choose another name."), name),
                 _("An error occurred"), wxOK | wxICON_ERROR, parent);
}

}  // namespace

void mainFrameGui::projectBindEvents() {
    projectManager->Bind(wxEVT_TREE_END_LABEL_EDIT, &mainFrameGui::Project_OnEndLabelEdit, this);
    projectManager->Bind(wxEVT_TREE_SEL_CHANGING, &mainFrameGui::Project_OnSelChanging, this);
}

bool mainFrameGui::filesMayChangeEditor() const { return !editorExchangeRunning(); }

std::optional<wxString> mainFrameGui::askName(const wxString& title, const wxString& message, const wxString& preset) {
    MyDialog prompt(this, title, message);
    prompt.nameField->SetValue(preset);
    prompt.nameField->SelectAll();
    if (prompt.ShowModal() != wxID_OK) return std::nullopt;
    return prompt.nameField->GetValue();
}

bool mainFrameGui::Project_NameTaken(const wxString& name, const wxTreeItemId& except) const {
    for (const wxTreeItemId& item : radioItems(projectManager, projectRoot))
        if (item != except && projectManager->GetItemText(item) == name) return true;
    return false;
}

void mainFrameGui::Project_ShowPane() {
    if (!projectManager->IsShown()) {
        const wxSize size = GetSize();
        SetSize(size.x + kProjectPaneWidth, size.y);
    }
    projectManager->Show();
    projectButtonPanel->Show();
    checkProject->Enable(true);
    networkView->Enable(true);
    closeProject->Enable(true);
    Project_UpdateWriteButton();
    Layout();
}

void mainFrameGui::Project_UpdateWriteButton() {
    writeToModemButton->Enable(projectIsOpen() && isConnected() &&
                               entryOf(projectManager, projectManager->GetSelection()) != nullptr);
}

// ---- Adding, choosing, updating, removing, renaming -----------------------------

void mainFrameGui::AddToProject(wxCommandEvent& event) {
    // Values that could not be written to a modem are not taken into a project
    // either; they are named before any question is asked.
    auto configuration = CollectCheckedConfiguration(event);
    if (!configuration) return;

    // Cancel on either name leaves the pane as it was.
    std::optional<wxString> projectName;
    if (!projectIsOpen()) {
        projectName = askName(_("Project name"), _("Project Name"), "RadioProject");
        if (!projectName) return;
    }
    const auto count = projectIsOpen() ? radioItems(projectManager, projectRoot).size() : 0;
    const wxString preset =
        wxString::Format("radio %d -", static_cast<int>(count + 1)) + wxString::FromUTF8(radioModel.modelName);
    const std::optional<wxString> askedName = askName(_("Radio name"), _("Radio Name"), preset);
    if (!askedName) return;
    const wxString& radioName = *askedName;
    if (projectName) startProject(*projectName);
    // Radios are kept in the file under their names: two with one name would
    // leave only one of them in the saved project.
    if (Project_NameTaken(radioName)) {
        nameTakenMessage(this, radioName);
        Project_ShowPane();
        return;
    }

    const wxTreeItemId item = projectManager->AppendItem(projectRoot, radioName);
    projectManager->Expand(projectRoot);
    projectManager->SetItemData(item, new RadioEntry(std::move(*configuration), SaveRadioModelToDict()));
    markEditorRadio(item);  // the editor holds what the new radio holds
    Project_ShowPane();
    // The editor's state is kept in the project now (which has unsaved changes).
    rememberEditorState();
}

void mainFrameGui::startProject(const wxString& name) {
    projectRoot = projectManager->AddRoot(name);
    projectPath_.clear();  // a new project has no file until it is saved
}

void mainFrameGui::Project_OnBeginLabelEdit(wxTreeEvent& event) {
    // The project's name is given once, when the project is made.
    if (!event.GetItem().IsOk() || event.GetItem() == projectRoot) event.Veto();
}

void mainFrameGui::Project_OnEndLabelEdit(wxTreeEvent& event) {
    if (event.IsEditCancelled()) return;
    const wxString name = event.GetLabel();
    if (!Project_NameTaken(name, event.GetItem())) return;
    event.Veto();
    // The edit control is still closing: tell the user once it has gone.
    CallAfter([this, name] { nameTakenMessage(this, name); });
}

void mainFrameGui::Project_OnSelChanged(wxTreeEvent& event) {
    Project_UpdateWriteButton();
    const RadioEntry* entry = entryOf(projectManager, event.GetItem());
    if (entry == nullptr) return;  // the project item carries no radio
    if (!filesMayChangeEditor()) return;
    // The radio is held while the disconnect and the rules below run events
    // that may change the tree.
    const std::shared_ptr<const PaneRadio> radio = entry->radio;
    const dizionarioParametri& configurazione = radio->configurazione;
    const wxString name = projectManager->GetItemText(event.GetItem());
    const bool wasConnected = isConnected();
    radioModel = radio->modello;
    takeChosenModel();
    markEditorRadio(event.GetItem());
    if (wasConnected && !isConnected()) {
        // Choosing a radio disconnects the modem; the bar says why it is no longer connected.
        setStatusSuffix(wxString::Format(_(" - disconnected to show '%s'"), name), normalStatusColour());
        timerVisualizzazioneOperazione.StartOnce(kStatusNoteMs);
    }
    Layout();
    wxCommandEvent show;
    ShowConfigurationFromDict(configurazione, show);
    if (const auto model = modelFromDisplayTextNoCase(radioModel.modelName))
        if (wxMenuItem* menuItem = modelSelection->FindItem(*model)) menuItem->Check(true);
    rememberEditorState();
}

void mainFrameGui::markEditorRadio(const wxTreeItemId& shown) {
    // The radio whose values the editor holds is drawn in bold.
    editorRadio_ = shown;
    for (const wxTreeItemId& item : radioItems(projectManager, projectRoot))
        projectManager->SetItemBold(item, item == shown);
}

void mainFrameGui::Project_OnUpdate(wxCommandEvent& event) {
    const wxTreeItemId item = projectManager->GetSelection();
    RadioEntry* entry = entryOf(projectManager, item);
    if (entry == nullptr) return;  // the project item or nothing chosen
    auto configuration = CollectCheckedConfiguration(event);
    if (!configuration) return;
    // The entry stays (the tree never deletes data it is given in place of
    // other data, so a new entry would leak the old one); its radio is replaced.
    entry->radio = std::make_shared<const PaneRadio>(PaneRadio{std::move(*configuration), SaveRadioModelToDict()});
    rememberEditorState();
}

void mainFrameGui::Project_OnRemoveRadio(wxCommandEvent& /*event*/) {
    const wxTreeItemId item = projectManager->GetSelection();
    if (!item.IsOk() || item == projectRoot || entryOf(projectManager, item) == nullptr) return;
    if (item == editorRadio_) editorRadio_ = wxTreeItemId();
    projectManager->Delete(item);
    Project_UpdateWriteButton();
}

// ---- The project as a file holds it ----------------------------------------------

std::optional<ProjectRadio> mainFrameGui::Project_RadioOf(const wxTreeItemId& item) const {
    const RadioEntry* entry = entryOf(projectManager, item);
    if (entry == nullptr) return std::nullopt;
    const PaneRadio& radio = *entry->radio;
    return ProjectRadio{projectManager->GetItemText(item).utf8_string(), radio.configurazione, radio.modello,
                        static_cast<int>(radio.modello.internalModelNumber)};
}

ProjectDocument mainFrameGui::Project_SaveDataToDict() const {
    ProjectDocument project;
    if (!projectIsOpen()) return project;
    project.projectName = projectManager->GetItemText(projectRoot).utf8_string();
    for (const wxTreeItemId& item : radioItems(projectManager, projectRoot))
        if (auto radio = Project_RadioOf(item)) project.radios.push_back(std::move(*radio));
    return project;
}

PickleWriteResult mainFrameGui::Project_Encode() const {
    const PaneState pane = Project_PaneState();
    std::vector<std::string> names;
    std::vector<ProjectRadioRef> radios;
    // The references view the names, so names must never reallocate.
    names.reserve(pane.radios.size());
    radios.reserve(pane.radios.size());
    for (const auto& [name, radio] : pane.radios)
        radios.push_back({names.emplace_back(name.utf8_string()), radio->configurazione, radio->modello});
    return encodeProjectFile(pane.projectName.utf8_string(), radios);
}

mainFrameGui::PaneState mainFrameGui::Project_PaneState() const {
    PaneState pane;
    if (!projectIsOpen()) return pane;
    pane.projectName = projectManager->GetItemText(projectRoot);
    const auto items = radioItems(projectManager, projectRoot);
    pane.radios.reserve(items.size());
    for (const wxTreeItemId& item : items)
        if (const RadioEntry* entry = entryOf(projectManager, item))
            pane.radios.emplace_back(projectManager->GetItemText(item), entry->radio);
    return pane;
}

bool mainFrameGui::PaneState::sameAs(const PaneState& other) const {
    if (projectName != other.projectName || radios.size() != other.radios.size()) return false;
    for (std::size_t i = 0; i < radios.size(); ++i) {
        const auto& [name, radio] = radios[i];
        const auto& [otherName, otherRadio] = other.radios[i];
        if (name != otherName) return false;
        if (radio != otherRadio && !(*radio == *otherRadio)) return false;
    }
    return true;
}

void mainFrameGui::Project_LoadDataFromDict(ProjectDocument dizionario) {
    projectManager->DeleteAllItems();
    projectRoot = projectManager->AddRoot(wxString::FromUTF8(dizionario.projectName));
    for (auto& radio : dizionario.radios) {
        const wxTreeItemId item = projectManager->AppendItem(projectRoot, wxString::FromUTF8(radio.name));
        projectManager->SetItemData(item, new RadioEntry(std::move(radio.configurazione), std::move(radio.modello)));
    }
    projectManager->Expand(projectRoot);
    Project_ShowPane();
}

void mainFrameGui::Project_SelectFirst(wxCommandEvent& event) {
    const auto items = radioItems(projectManager, projectRoot);
    if (items.empty()) return;
    const RadioEntry* entry = entryOf(projectManager, items.front());
    if (entry == nullptr) return;
    const std::shared_ptr<const PaneRadio> radio = entry->radio;
    const bool sameModel = radioModel == radio->modello;
    radioModel = radio->modello;
    // Choosing the model again would show the panels it showed last time and
    // reset the channel lists that the values below set anyway: it is only
    // done when the model, its firmware kind or the drop-down changed, or when a
    // connection's title is up (the choice puts back the title without the port).
    const wxString modelName = wxString::FromUTF8(radioModel.modelName);
    const bool panelsShown =
        sameModel && !comunicationModule->ConnectionIsOpen() &&
        radioPanelShownFor_ ==
            std::make_pair(radioModel.internalModelNumber, radioInformation.bootloaderVer.has_value()) &&
        modelChoice->GetStringSelection().IsSameAs(modelName, false);
    if (!panelsShown && !selectModelByName(modelName)) return;
    ShowConfigurationFromDict(radio->configurazione, event);
    markEditorRadio(items.front());
}

void mainFrameGui::Project_Hide() {
    if (projectManager->IsShown()) {
        const wxSize size = GetSize();
        SetSize(size.x - kProjectPaneWidth, size.y);
        projectManager->Hide();
        projectButtonPanel->Hide();
    }
    checkProject->Enable(false);
    networkView->Enable(false);
    closeProject->Enable(false);
    // Findings of a project that is gone would select nothing, and its picture
    // would show radios that are no longer there.
    if (projectCheckWindow) projectCheckWindow->Destroy();
    if (networkViewWindow) networkViewWindow->Destroy();
    networkLayoutRun = 0;
    projectManager->DeleteAllItems();
    projectRoot = wxTreeItemId();
    editorRadio_ = wxTreeItemId();
    projectPath_.clear();
    Project_UpdateWriteButton();
    Layout();
}

// ---- Checking the project as a network ------------------------------------------

void mainFrameGui::Project_OnCheck(wxCommandEvent& /*event*/) {
    if (!projectIsOpen()) return;
    const ProjectDocument document = Project_SaveDataToDict();
    if (projectCheckWindow) projectCheckWindow->Destroy();
    projectCheckWindow = new projectCheckDialog(this, projectManager->GetItemText(projectRoot),
                                                project::checkProject(document),
                                                [this](const project::ProjectFinding& finding) { Project_ShowFinding(finding); });
    projectCheckWindow->Show();
}

void mainFrameGui::Project_ShowFinding(const project::ProjectFinding& finding) {
    if (finding.radios.empty()) return;
    const wxString name = wxString::FromUTF8(finding.radios.front());
    for (const wxTreeItemId& item : radioItems(projectManager, projectRoot)) {
        if (projectManager->GetItemText(item) != name) continue;
        // Choosing the radio brings it into the editor (after the question over
        // unsaved changes); when the user keeps the editor, nothing more happens.
        if (projectManager->GetSelection() != item) projectManager->SelectItem(item);
        if (projectManager->GetSelection() != item) return;
        if (finding.keys.empty()) return;
        // A routing row is named "modBus_routingTable row N": the table shows it.
        std::string_view key = finding.keys.front();
        key = key.substr(0, key.find(' '));
        if (wxWindow* control = controlOfKey(*this, key)) selectPageOf(*this, control);
        return;
    }
}

// ---- Commissioning: a radio of the project to the connected modem ---------------

void mainFrameGui::Project_OnWriteToModem(wxCommandEvent& /*event*/) {
    if (modemBusy() || !projectIsOpen()) return;
    const auto refuse = [this](const wxString& message) {
        wxMessageBox(message, _("An error occurred"), wxOK | wxICON_ERROR, this);
    };
    if (!isConnected() || !comunicationModule->ConnectionIsOpen()) {
        refuse(_("Connect to a modem first: \"Write to Modem\" writes the chosen radio to the connected modem."));
        return;
    }
    const std::optional<ProjectRadio> radio = Project_RadioOf(projectManager->GetSelection());
    if (!radio) {
        refuse(_("Choose the radio of the project to write to the modem."));
        return;
    }
    // The log goes beside the project file, as ondaris-cli apply keeps it; a
    // project that only lives in the window has no place for it yet.
    if (projectPath_.empty()) {
        refuse(_("Save the project first: its commissioning log is kept beside the project file. Nothing was sent."));
        return;
    }
    if (refuseWrongModelForLink(radio->model)) return;
    // A radio from a file may hold what no editor field would have let through.
    if (const auto problems = checkConfigurationValues(radio->configurazione, radio->model); !problems.empty()) {
        wxString text = wxString::Format(_("Radio \"%s\" holds values that cannot go to a modem. Nothing was sent."),
                                         wxString::FromUTF8(radio->name));
        for (const auto& problem : problems) text += "\n" + wxString::FromUTF8(describeProblem(problem));
        refuse(text);
        return;
    }

    // The log is opened before the modem is touched: an attempt whose line
    // could not be kept is not made.
    const std::filesystem::path log = commissioning::defaultLogPath(projectPath_);
    auto logFile = commissioning::openLog(log);
    if (!logFile) {
        refuse(wxString::Format(_("The attempt could not be added to the commissioning log '%s'."),
                                wxString(log.string())) +
               "\n" + wxString::FromUTF8(logFile.error) + "\n" + _("Nothing was sent."));
        return;
    }

    const ModemBusy busy(*this, ModemActivity::editorExchange);
    timerVisualizzazioneOperazione.Stop();
    if (!keepBackupBeforeWrite(std::nullopt)) return;
    setStatusSuffix(_(" - Writing configuration"), busyStatusColour());
    commissioning::Entry entry =
        commissioning::entryFor(projectManager->GetItemText(projectRoot).utf8_string(), *radio,
                                comunicationModule->GetSerialName().value_or(std::string()));
    commissioning::addModem(entry, *comunicationModule, radioInformation, radio->configurazione);
    const WriteProof proof = writeAndProve(*comunicationModule, radio->configurazione, radio->model);
    commissioning::addProof(entry, proof);
    // Every attempt gets its line, a failed one too, before the user is told.
    const Outcome logged = commissioning::stampAndAppend(*logFile, entry);
    showWriteProof(proof);
    if (!logged)
        refuse(wxString::Format(_("The attempt could not be added to the commissioning log '%s'."),
                                wxString(log.string())) +
               "\n" + wxString::FromUTF8(logged.error));
}

// ---- Drawing the project as a network --------------------------------------------

namespace {

/// Up to this many radios dot draws the picture in a tenth of a second: it is
/// shown at once. A larger project is laid out on a thread of its own while the
/// view shows its progress, so that the window never waits for Graphviz.
constexpr std::size_t kDrawnAtOnce = 100;

}  // namespace

void mainFrameGui::Project_OnNetworkView(wxCommandEvent& /*event*/) {
    if (!projectIsOpen()) return;
    const ProjectDocument document = Project_SaveDataToDict();
    // The picture's words in the window's language, as the findings' are.
    const std::string dot = project::projectDot(document, project::checkProject(document), windowLanguageText);
    if (networkViewWindow) networkViewWindow->Destroy();
    const unsigned run = ++networkLayoutRuns;
    networkLayoutRun = run;
    networkViewWindow = new networkViewDialog(this, projectManager->GetItemText(projectRoot), wxBitmap(),
                                              [this, dot] { Project_SaveNetworkPicture(dot); },
                                              [this] { networkLayoutRun = 0; });
    // Graphviz only lays the network out and says what to draw; the window
    // draws it, on every system alike (Graphviz may have no bitmap renderer).
    if (document.radios.size() <= kDrawnAtOnce) {
        Project_NetworkLaidOut(run, project::drawDot(dot));
        if (networkViewWindow) networkViewWindow->Show();
        return;
    }
    networkViewWindow->Show();
    // Graphviz takes one layout at a time (drawDot waits its turn); the
    // result comes back through the window's event loop, where it is drawn.
    networkLayouts.emplace_back([this, run, dot] {
        auto drawing = project::drawDot(dot);
        CallAfter([this, run, drawing] { Project_NetworkLaidOut(run, drawing); });
    });
}

void mainFrameGui::Project_NetworkLaidOut(unsigned run, const Result<project::Drawing>& drawing) {
    if (run != networkLayoutRun || !networkViewWindow) return;  // cancelled, closed or replaced
    networkLayoutRun = 0;
    const wxBitmap bitmap = drawing ? bitmapOfDrawing(*drawing, GetFont()) : wxBitmap();
    if (!bitmap.IsOk()) {
        networkViewWindow->Destroy();
        const wxString why = drawing ? _("Graphviz gave an empty picture.") : wxString::FromUTF8(drawing.error);
        wxMessageBox(_("The network of the project cannot be drawn.") + "\n" + why, _("An error occurred"),
                     wxOK | wxICON_ERROR, this);
        return;
    }
    networkViewWindow->showPicture(bitmap);
}

void mainFrameGui::Project_WaitForNetworkLayouts() {
    for (auto& layout : networkLayouts)
        if (layout.joinable()) layout.join();
    networkLayouts.clear();
}

void mainFrameGui::Project_SaveNetworkPicture(const std::string& dot) {
    const wxString path = askFilePath(
        _("Save network picture"),
        _("PNG pictures (*.png)|*.png|SVG pictures (*.svg)|*.svg|Graphviz DOT text (*.dot)|*.dot"), true);
    if (path.empty()) return;
    const std::string format = project::pictureFormat(toPath(path));
    if (format.empty()) {
        wxMessageBox(_("The file name must end in .png, .svg or .dot."), _("An error occurred"), wxOK | wxICON_ERROR,
                     this);
        return;
    }
    // A PNG is the picture the view shows, as the window drew it: the same on
    // every system, whether or not Graphviz has a bitmap renderer of its own.
    Result<std::string> bytes = Result<std::string>::failure("the picture could not be encoded as PNG");
    if (format == "png") {
        if (std::string png = networkViewWindow ? pngBytes(networkViewWindow->picture->GetBitmap()) : std::string();
            !png.empty())
            bytes = Result<std::string>::success(std::move(png));
    } else {
        bytes = project::pictureBytes(dot, format);
    }
    if (!bytes) {
        logSaveFailure(path, bytes.error);
        return;
    }
    if (const auto written = writeFileAtomically(toPath(path), *bytes); !written)
        logSaveFailure(path, written.error, written.kind);
}

bool mainFrameGui::selectModelByName(const wxString& modelName) {
    for (unsigned i = 0; i < modelChoice->GetCount(); ++i) {
        if (modelChoice->GetString(i).IsSameAs(modelName, false)) {
            modelChoice->SetSelection(static_cast<int>(i));
            wxCommandEvent chosen(wxEVT_CHOICE, modelChoice->GetId());
            chosen.SetInt(static_cast<int>(i));
            chosen.SetString(modelChoice->GetString(i));
            OnSelectRadioModem(chosen);
            return true;
        }
    }
    return false;
}

}  // namespace ondaris
