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
    const bool unsaved = (stake != WorkAtStake::editor && projectHasUnsavedChanges()) ||
                         (stake != WorkAtStake::project && editorHasUnsavedChanges());
    if (!unsaved) return true;
    wxMessageDialog ask(this, _("Discard unsaved changes?"), _("Unsaved changes"),
                        wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
    return ask.ShowModal() == wxID_YES;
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
