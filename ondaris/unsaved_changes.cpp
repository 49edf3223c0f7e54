// The question before unsaved work is thrown away. The editor's work is the
// configuration it would collect now, compared with the one it last read,
// wrote, opened, saved or defaulted; the project's work is the pane compared
// with the project last opened or saved. Nothing is tracked per control: the
// comparison sees every change, also one that was typed back.
#include <wx/msgdlg.h>
#include <wx/treectrl.h>

#include "ondaris/mainFrameGui.h"

namespace ondaris {

void mainFrameGui::rememberEditorState() {
    if (radioModel.modelName.empty()) return;
    wxCommandEvent none;
    keptEditor_ = KeptEditorState{radioModel, SaveConfigurationToDict(none)};
}

void mainFrameGui::rememberProjectState() {
    if (projectIsOpen())
        keptProject_ = Project_PaneState();
    else
        keptProject_.reset();
}

bool mainFrameGui::editorHasUnsavedChanges() {
    if (radioModel.modelName.empty() || !keptEditor_) return false;
    wxCommandEvent none;
    return keptEditor_->model != radioModel || keptEditor_->configuration != SaveConfigurationToDict(none);
}

bool mainFrameGui::projectHasUnsavedChanges() const {
    if (!projectIsOpen()) return false;
    return !keptProject_ || !keptProject_->sameAs(Project_PaneState());
}

bool mainFrameGui::mayDiscardUnsavedWork(WorkAtStake stake) {
    const bool projectAtStake = stake != WorkAtStake::editor && projectHasUnsavedChanges();
    const bool editorAtStake = stake != WorkAtStake::project && editorHasUnsavedChanges();
    if (!projectAtStake && !editorAtStake) return true;
    // Save keeps the work only where the file holds it: the project's radios,
    // or the editor while no project is open. The editor's work inside a
    // project is kept by "Update Radio Value", not by a file, so then the
    // question is only Discard or Cancel.
    const bool offerSave = !projectIsOpen() || !editorAtStake;
    wxMessageDialog ask(this, _("There are unsaved changes. Save them first?"), _("Unsaved changes"),
                        (offerSave ? wxYES_NO | wxCANCEL : wxYES_NO | wxNO_DEFAULT) | wxICON_QUESTION |
                            (offerSave ? wxCANCEL_DEFAULT : 0));
    if (offerSave)
        ask.SetYesNoCancelLabels(_("&Save"), _("&Discard"), _("Cancel"));
    else
        ask.SetYesNoLabels(_("&Discard"), _("Cancel"));
    const int answer = ask.ShowModal();
    if (!offerSave) return answer == wxID_YES;
    if (answer == wxID_NO) return true;
    if (answer != wxID_YES) return false;
    wxCommandEvent save(wxEVT_MENU, saveConfiguration->GetId());
    saveDocument(save, false);
    // A save that was cancelled or failed keeps the question's answer "not yet".
    return projectIsOpen() ? !projectHasUnsavedChanges() : !editorHasUnsavedChanges();
}

void mainFrameGui::OnCloseWindow(wxCloseEvent& event) {
    // Ctrl+X is Exit: with the focus on a check box or a button the common
    // "cut" keystroke lands here too.
    if (event.CanVeto() && !mayDiscardUnsavedWork(WorkAtStake::editorAndProject)) {
        event.Veto();
        return;
    }
    event.Skip();
}

void mainFrameGui::Project_OnSelChanging(wxTreeEvent& event) {
    // The project item carries no radio: choosing it changes nothing.
    const bool replacesEditor = Project_RadioOf(event.GetItem()).has_value() && filesMayChangeEditor();
    if (replacesEditor && !mayDiscardUnsavedWork(WorkAtStake::editor)) {
        // Handled, not skipped: the tree honours a veto only from an event that was handled.
        event.Veto();
        return;
    }
    event.Skip();
}

}  // namespace ondaris
