// The backup before every write of the window: what the modem held, kept as a
// text-form file in the backup folder before the first byte is sent.
#include <wx/choicdlg.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include <chrono>

#include "rules/connected_modem.h"
#include "files/backups.h"
#include "files/config_file_io.h"
#include "listaModelli/listaModelli.h"
#include "ondaris/mainFrameGui.h"

namespace ondaris {

bool mainFrameGui::keepBackupBeforeWrite(const std::optional<ParameterSet>& held) {
    lastBackupFile_.clear();
    if (!backupBeforeWriteOn()) return true;
    const auto refuse = [this](const wxString& why) {
        setStatusSuffix(_(" - ERROR"), failureStatusColour());
        wxMessageBox(_("The modem's configuration could not be kept as a backup before writing:") + "\n" + why + "\n" +
                         _("Nothing was written. To write without a backup, turn off \"Keep a backup before "
                           "writing\" in the Option menu."),
                     _("An error occurred"), wxOK | wxICON_ERROR, this);
        return false;
    };
    const auto folder = backups::backupFolder();
    if (!folder) return refuse(_("There is no folder for backups (neither XDG_DATA_HOME nor HOME is set)."));
    std::optional<ParameterSet> read = held;
    if (!read) {
        setStatusSuffix(_(" - Reading configuration"), busyStatusColour());
        read = readConfigurationWithRetry(*comunicationModule);
    }
    if (!read) return refuse(_("The modem's configuration could not be read."));
    const auto saved = backups::saveBackup(*folder, *read, static_cast<int>(radioModel.internalModelNumber),
                                           radioInformation, comunicationModule->GetSerialName().value_or(""),
                                           std::chrono::system_clock::now());
    if (!saved) return refuse(wxString::FromUTF8(saved.error));
    lastBackupFile_ = *saved;
    return true;
}

void mainFrameGui::Menu_OnRestoreBackup(wxCommandEvent& event) {
    if (modemBusy()) return;
    if (!isConnected() || !comunicationModule->ConnectionIsOpen()) {
        wxMessageBox(_("Connect to a modem first: \"Restore Backup...\" writes a backup to the connected modem."),
                     _("Information"), wxOK | wxICON_INFORMATION, this);
        return;
    }
    const int model = static_cast<int>(radioModel.internalModelNumber);
    const auto folder = backups::backupFolder();
    std::vector<backups::Backup> list;
    if (folder)
        for (auto& backup : backups::listBackups(*folder))
            if (backup.model == model) list.push_back(std::move(backup));
    const wxString modelName = wxString::FromUTF8(modelDisplayText(model));
    if (list.empty()) {
        wxMessageBox(wxString::Format(_("There are no backups of %s."), modelName), _("Information"),
                     wxOK | wxICON_INFORMATION, this);
        return;
    }
    wxArrayString lines;
    for (const auto& backup : list)
        lines.Add(wxString::Format(_("%s UTC, %s, system code %lld, address %lld"), wxString(backup.time),
                                   wxString::FromUTF8(backup.port), static_cast<long long>(backup.systemCode),
                                   static_cast<long long>(backup.address)));
    wxSingleChoiceDialog choose(this, wxString::Format(_("Backups of %s, newest first:"), modelName),
                                _("Restore Backup"), lines);
    if (choose.ShowModal() != wxID_OK) return;
    const auto& chosen = list.at(static_cast<std::size_t>(choose.GetSelection()));
    auto opened = configfile::openConfigurationFile(chosen.file);
    const auto* single = opened ? std::get_if<SingleRadioDocument>(&opened.document) : nullptr;
    if (!single) {
        wxLogError("%s", wxString::Format(_("Cannot open file '%s'."), wxString(chosen.file.string())) + "\n" +
                             wxString::FromUTF8(opened.detail));
        return;
    }
    // The backup replaces the editor's values, as opening it would.
    if (!filesMayChangeEditor() || !mayDiscardUnsavedWork(WorkAtStake::editorAndProject)) return;
    Project_Hide();
    ShowConfigurationFromDict(single->configurazione, event);
    WriteConfiguration(event);
}

}  // namespace ondaris
