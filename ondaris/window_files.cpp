// File > "New Project", "Save As...", "Close Project" and "Open Recent", the
// window's title with the open file's name.
#include <wx/eventfilter.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>
#include <wx/treectrl.h>
#include <wx/grid.h>
#include <wx/utils.h>

#include "ondaris/keyboard_access.h"
#include "ondaris/mainFrameGui.h"
#include "ondaris/recent_files.h"

namespace ondaris {

namespace {

wxString recentFileKey(std::size_t index) { return wxString::Format("RecentFile%zu", index + 1); }

/// Watches what the user changes in the window, so the title's "*" follows the
/// work without a hook in every handler. Only schedules: the comparison runs
/// once the changes of one gesture are done.
class TitleWatch : public wxEventFilter {
public:
    TitleWatch(wxWindow& window, std::function<void()> changed) : window_(window), changed_(std::move(changed)) {
        wxEvtHandler::AddFilter(this);
    }
    ~TitleWatch() override { wxEvtHandler::RemoveFilter(this); }
    TitleWatch(const TitleWatch&) = delete;
    TitleWatch& operator=(const TitleWatch&) = delete;

    int FilterEvent(wxEvent& event) override {
        const wxEventType type = event.GetEventType();
        const bool change = type == wxEVT_TEXT || type == wxEVT_CHOICE || type == wxEVT_CHECKBOX ||
                            type == wxEVT_RADIOBOX || type == wxEVT_RADIOBUTTON ||
                            type == wxEVT_BUTTON || type == wxEVT_TOGGLEBUTTON || type == wxEVT_MENU ||
                            type == wxEVT_TREE_END_LABEL_EDIT || type == wxEVT_COMBOBOX || type == wxEVT_GRID_CELL_CHANGED;
        if (!change) return Event_Skip;
        auto* source = dynamic_cast<wxWindow*>(event.GetEventObject());
        if (type == wxEVT_MENU || (source && wxGetTopLevelParent(source) == &window_)) changed_();
        return Event_Skip;
    }

private:
    wxWindow& window_;
    std::function<void()> changed_;
};

}  // namespace

// ---------------------------------------------------------------- title

const std::filesystem::path& mainFrameGui::documentPath() const {
    return projectIsOpen() ? projectPath_ : editorPath_;
}

wxString mainFrameGui::windowTitle() {
    wxString title;
    const wxString model = wxString::FromUTF8(radioModel.modelName);
    if (radioModel.modelName.empty())
        title = _("Ondaris 2.0");
    else if (isConnected()) {
        const std::string stored = gestioneParametri->GetParameter("SerialPort").utf8_string();
        const wxString port = wxString::FromUTF8(comunicationModule->GetSerialName().value_or(stored));
        title = wxString::Format("Ondaris 2.0 [%s] - %s", port, model);
    } else
        title = wxString::Format("Ondaris 2.0 - %s", model);

    // The desktop's way: the document first, marked while it has unsaved work.
    const std::filesystem::path& file = documentPath();
    if (file.empty()) return title;
    const bool modified = projectIsOpen() ? projectHasUnsavedChanges() : editorHasUnsavedChanges();
    return (modified ? "*" : "") + wxFileName(wxString(file.native())).GetFullName() + " - " + title;
}

void mainFrameGui::showTitle() {
    titlePending_ = false;
    const wxString title = windowTitle();
    if (title != GetTitle()) SetTitle(title);
}

void mainFrameGui::watchTitle() {
    if (!titleWatch_)
        titleWatch_ = std::make_unique<TitleWatch>(*this, [this] {
            if (titlePending_ || documentPath().empty()) return;
            titlePending_ = true;
            CallAfter([this] {
                if (titlePending_) showTitle();
            });
        });
}

// ---------------------------------------------------------- recent files

std::vector<wxString> mainFrameGui::recentFileList() const {
    std::vector<wxString> list;
    for (std::size_t i = 0; i < kRecentFileCount; ++i) {
        const wxString path = gestioneParametri->GetParameter(recentFileKey(i));
        if (!path.empty()) list.push_back(path);
    }
    return list;
}

namespace {

std::vector<std::string> utf8List(const std::vector<wxString>& list) {
    std::vector<std::string> out;
    for (const wxString& path : list) out.push_back(path.utf8_string());
    return out;
}

}  // namespace

void mainFrameGui::rememberRecentFile(const wxString& path) {
    const wxString absolute = wxFileName(path).GetAbsolutePath();
    const auto list = withRecentFile(utf8List(recentFileList()), absolute.utf8_string());
    for (std::size_t i = 0; i < kRecentFileCount; ++i) {
        const wxString value = i < list.size() ? wxString::FromUTF8(list[i]) : wxString();
        if (gestioneParametri->GetParameter(recentFileKey(i)) != value) gestioneParametri->SetParameter(recentFileKey(i), value);
    }
    showRecentFiles();
}

void mainFrameGui::showRecentFiles() {
    while (recentFiles->GetMenuItemCount() > 0) recentFiles->Destroy(recentFiles->FindItemByPosition(0));
    const std::vector<wxString> list = recentFileList();
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The number is the mnemonic, as desktop programs number their recent files.
        wxString name = wxFileName(list[i]).GetFullName();
        name.Replace("&", "&&");
        wxMenuItem* item = recentFiles->Append(wxID_FILE1 + static_cast<int>(i),
                                               wxString::Format("&%zu %s", i + 1, name), list[i]);
        item->SetHelp(list[i]);
    }
    if (list.empty()) recentFiles->Append(wxID_ANY, _("No recent files"))->Enable(false);
}

void mainFrameGui::Menu_OnRecentFile(wxCommandEvent& event) {
    if (!filesMayChangeEditor()) return;
    const std::vector<wxString> list = recentFileList();
    const auto index = static_cast<std::size_t>(event.GetId() - wxID_FILE1);
    if (index >= list.size()) return;
    const wxString path = list[index];
    if (!wxFileName::FileExists(path)) {
        // A file moved or deleted since leaves the list rather than failing again next time.
        const auto kept = withoutRecentFile(utf8List(list), path.utf8_string());
        for (std::size_t i = 0; i < kRecentFileCount; ++i)
            gestioneParametri->SetParameter(recentFileKey(i), i < kept.size() ? wxString::FromUTF8(kept[i]) : wxString());
        showRecentFiles();
        wxMessageBox(wxString::Format(_("'%s' no longer exists; it was removed from the recent files."), path),
                     _("An error occurred"), wxOK | wxICON_ERROR, this);
        return;
    }
    OpenConfigurationFile(path, event);
}

// ------------------------------------------------ New and Close Project

void mainFrameGui::Menu_OnNewProject(wxCommandEvent& /*event*/) {
    if (!filesMayChangeEditor()) return;
    if (!mayDiscardUnsavedWork(WorkAtStake::project)) return;
    const std::optional<wxString> name = askName(_("Project name"), _("Project Name"), "RadioProject");
    if (!name) return;
    Project_Hide();
    startProject(*name);
    projectManager->SelectItem(projectRoot);
    Project_ShowPane();
    rememberProjectState();
    showTitle();
}

void mainFrameGui::Menu_OnCloseProject(wxCommandEvent& /*event*/) {
    if (!projectIsOpen() || !filesMayChangeEditor()) return;
    if (!mayDiscardUnsavedWork(WorkAtStake::project)) return;
    Project_Hide();
    rememberProjectState();
    showTitle();
}

}  // namespace ondaris
