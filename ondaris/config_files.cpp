// File > "Save Configuration" and "Open Configuration": one radio (parameter
// set, model record, connected-radio record) or, while a project is open, the
// whole project. A save replaces the file only once the new one is completely
// on disk; an open changes nothing in the window until the whole file has been
// read, decoded and found usable.
#include <wx/wupdlock.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <limits>

#include "base/atomic_file.h"
#include "files/config_checks.h"
#include "files/config_file_io.h"
#include "files/file_names.h"
#include "files/config_format.h"
#include "listaModelli/listaModelli.h"
#include "rules/editor_rules.h"
#include "ondaris/mainFrameGui.h"

namespace ondaris {

namespace {

/// Both forms of a configuration file: the .cfg and its text form (.toml); the
/// form written follows the name chosen (files/config_format.h).
wxString configurationWildcard() {
    return _("Configuration files (*.cfg;*.toml)|*.cfg;*.toml|Configuration files (*.cfg)|*.cfg|"
             "Configuration files as text (*.toml)|*.toml");
}
/// Settings key of the folder a file dialog starts in.
const char* const kLastFolderKey = "LastFolder";

/// The model record of a radio read from a file: the model list's own text and
/// number for the entry its name gives, so the window never holds a name and a
/// number that disagree.
RadioModelRecord listModel(int model) { return {modelDisplayText(model), model}; }

/// A project as read, each radio with its model record as the model list gives it.
ProjectDocument withListModels(ProjectDocument&& project) {
    for (auto& radio : project.radios) radio.modello = listModel(radio.model);
    return std::move(project);
}

wxString refusalText(configfile::Refusal refusal) {
    switch (refusal) {
        case configfile::Refusal::none: break;
        case configfile::Refusal::cannotRead: return _("The file cannot be read.");
        case configfile::Refusal::tooLarge: return _("The file is too large to be a file of this program.");
        case configfile::Refusal::notConfiguration: return _("The file is not a configuration file, or it is damaged.");
        case configfile::Refusal::unusableConfiguration:
            return _("The file does not hold a configuration that this program can use.");
    }
    return {};
}

/// Why a radio's parameter set cannot be opened, in the words of `ondaris-cli
/// check` ("key: message; key: message"); empty when it can.
std::string radioRefusal(const ParameterSet& configuration, int model) {
    std::string text;
    for (const auto& problem : editor::radioProblems(configuration, model))
        text += (text.empty() ? "" : "; ") + describeProblem(problem);
    return text;
}

/// Checks what the decoder cannot know: every radio can be shown by the window.
void checkUsable(configfile::OpenedConfiguration& opened) {
    const auto refuse = [&opened](std::string detail) {
        opened.refusal = configfile::Refusal::unusableConfiguration;
        opened.detail = std::move(detail);
    };
    if (auto* single = std::get_if<SingleRadioDocument>(&opened.document)) {
        if (auto why = radioRefusal(single->configurazione, single->model); !why.empty()) return refuse(std::move(why));
        if (single->informazioniAggiuntive && single->informazioniAggiuntive->radioType) {
            const auto type = *single->informazioniAggiuntive->radioType;
            if (type < std::numeric_limits<int>::min() || type > std::numeric_limits<int>::max())
                return refuse("radioType " + std::to_string(type) + " is out of range");
        }
    } else if (auto* project = std::get_if<ProjectDocument>(&opened.document)) {
        for (const auto& radio : project->radios)
            if (const auto why = radioRefusal(radio.configurazione, radio.model); !why.empty())
                return refuse("radio '" + radio.name + "': " + why);
    }
}

}  // namespace

std::filesystem::path toPath(const wxString& path) {
#ifdef __WXMSW__
    // Windows file names are UTF-16; a narrow string would pass the ANSI code page.
    return std::filesystem::path(path.ToStdWstring());
#else
    return std::filesystem::path(std::string(path.fn_str()));
#endif
}

wxString mainFrameGui::fileDialogFolder() const {
    const wxString last = gestioneParametri->GetParameter(kLastFolderKey);
    if (!last.empty() && wxFileName::DirExists(last)) return last;
    return wxStandardPaths::Get().GetDocumentsDir();
}

void mainFrameGui::rememberFileFolder(const wxString& path) {
    const wxString folder = wxFileName(path).GetPath();
    if (!folder.empty() && folder != gestioneParametri->GetParameter(kLastFolderKey))
        gestioneParametri->SetParameter(kLastFolderKey, folder);
}

wxString mainFrameGui::askFilePath(const wxString& title, const wxString& wildcard, bool save) {
    const FileQuestion question{title, wildcard, save, fileDialogFolder()};
    wxString chosen;
    int kind = 0;
    if (chooseFilePath) {
        chosen = chooseFilePath(question);
    } else {
        const long style = save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST;
        wxFileDialog dialog(this, title, question.folder, wxEmptyString, wildcard, style);
        if (dialog.ShowModal() == wxID_CANCEL) return {};
        chosen = dialog.GetPath();
        kind = dialog.GetFilterIndex();
    }
    if (chosen.empty()) return {};
    if (save) {
        const wxString named = wxString(withFileExtension(toPath(chosen), wildcardExtensions(wildcard.utf8_string()),
                                                          static_cast<std::size_t>(std::max(kind, 0)))
                                             .string());
        // The dialog asked about the name as typed; a file of the completed name is asked about here.
        if (named != chosen && wxFileName::Exists(named)) {
            wxMessageDialog ask(this, wxString::Format(_("'%s' already exists. Replace it?"), named), title,
                                wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
            if (ask.ShowModal() != wxID_YES) return {};
        }
        chosen = named;
    }
    rememberFileFolder(chosen);
    return chosen;
}

void mainFrameGui::Menu_OnSaveConfiguration(wxCommandEvent& event) { saveDocument(event, false); }

void mainFrameGui::Menu_OnSaveAs(wxCommandEvent& event) { saveDocument(event, true); }

void mainFrameGui::saveDocument(wxCommandEvent& event, bool askForName) {
    // The document is complete before a path is asked for: values that cannot
    // be written are named first, and a refusal leaves every file as it was.
    PickleWriteResult encoded;
    if (projectIsOpen()) {
        // The radios as the pane holds them; the form reaches a project only
        // through "Update Radio Value".
        encoded = Project_Encode();
    } else {
        if (radioModel.modelName.empty()) {
            wxMessageBox(_("Select a radio modem."), _("An error occurred"), wxOK | wxICON_ERROR, this);
            return;
        }
        const auto configuration = CollectCheckedConfiguration(event);
        if (!configuration) return;
        encoded = encodeSingleRadioFile(*configuration, radioModel, radioInformation);
    }

    // Save writes again the file that was opened or saved last; Save As, and
    // Save before there is such a file, asks for one.
    const std::filesystem::path& current = documentPath();
    const wxString path = !askForName && !current.empty()
                              ? wxString(current.native())
                              : askFilePath(_("Save configuration file"), configurationWildcard(), true);
    if (path.empty()) return;
    // The text form for a name ending in .toml.
    encoded = configfile::bytesForPath(toPath(path), encoded);

    if (!encoded) {
        logSaveFailure(path, encoded.error);
        return;
    }
    const auto written = writeFileAtomically(toPath(path), *encoded);
    if (!written) {
        logSaveFailure(path, written.error, written.kind);
        return;
    }
    if (projectIsOpen()) {
        projectPath_ = toPath(path);
        rememberProjectState();
    } else {
        editorPath_ = toPath(path);
        rememberEditorState();
    }
    rememberRecentFile(path);
    showTitle();
}

void mainFrameGui::logSaveFailure(const wxString& path, const std::string& reason, SaveRefusal refusal) {
    wxString why;
    switch (refusal) {
    case SaveRefusal::notRegularFile:
        why = wxString::Format(_("'%s' is not a regular file; nothing was saved"), path);
        break;
    case SaveRefusal::readOnly: why = wxString::Format(_("'%s' is read-only; nothing was saved"), path); break;
    case SaveRefusal::none: why = wxString::FromUTF8(reason); break;
    }
    wxLogError("%s", wxString::Format(_("Cannot save current data in file '%s'."), path) + "\n" + why);
}

void mainFrameGui::Menu_OnLoadConfiguration(wxCommandEvent& event) {
    if (!filesMayChangeEditor()) return;
    const wxString path = askFilePath(_("Open configuration file"), configurationWildcard(), false);
    if (path.empty()) return;
    OpenConfigurationFile(path, event);
}

void mainFrameGui::OpenConfigurationFile(const wxString& path) {
    wxCommandEvent opened(wxEVT_MENU);
    OpenConfigurationFile(path, opened);
}

void mainFrameGui::OpenConfigurationFile(const wxString& path, wxCommandEvent& event) {
    // Nothing in the window changes before the whole file is read, decoded and
    // found to be something the window can show.
    auto opened = configfile::openConfigurationFile(toPath(path));
    if (opened) checkUsable(opened);
    if (!opened) {
        wxLogError("%s", wxString::Format(_("Cannot open file '%s'."), path) + "\n" + refusalText(opened.refusal) +
                             " (" + wxString::FromUTF8(opened.detail) + ")");
        return;
    }
    // The file can be shown. A single radio replaces the editor and closes the
    // project; a project replaces the pane, and the editor when it has a radio:
    // unsaved work is asked about first.
    auto* opening = std::get_if<ProjectDocument>(&opened.document);
    const bool editorReplaced = opening == nullptr || !opening->radios.empty();
    if (!mayDiscardUnsavedWork(editorReplaced ? WorkAtStake::editorAndProject : WorkAtStake::project)) return;

    // The pane, the model, the mode pages and the values all change below; the
    // window is drawn once when they are done, not after each step (a project
    // of a thousand radios took twice as long with every step drawn).
    const wxWindowUpdateLocker drawnOnceDone(this);

    if (opening != nullptr) {
        // The pane takes the radios over: the document is not used after this.
        Project_LoadDataFromDict(withListModels(std::move(*opening)));
        projectPath_ = toPath(path);
        Project_SelectFirst(event);
        rememberProjectState();
        if (editorReplaced) rememberEditorState();
        rememberRecentFile(path);
        showTitle();
        return;
    }

    const auto& single = std::get<SingleRadioDocument>(opened.document);
    Project_Hide();
    radioModel = listModel(single.model);
    // The list entry decides model number and name (the name may be stored in
    // another letter case, and the number stored beside it is not consulted).
    selectModelByName(wxString::FromUTF8(radioModel.modelName));
    // A connected modem's own record stays; otherwise the file's record is taken.
    if (!isConnected() && single.informazioniAggiuntive) radioInformation = *single.informazioniAggiuntive;
    ShowRadioPanel();
    ShowConfigurationFromDict(single.configurazione, event);
    rememberProjectState();
    rememberEditorState();
    editorPath_ = toPath(path);
    rememberRecentFile(path);
    showTitle();
}

}  // namespace ondaris
