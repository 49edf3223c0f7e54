// The backup before every write of the window: what the modem held, kept as a
// text-form file in the backup folder before the first byte is sent.
#include <wx/msgdlg.h>

#include <chrono>

#include "comunication/connected_modem.h"
#include "files/backups.h"
#include "ondaris/mainFrameGui.h"

namespace ondaris {

bool mainFrameGui::keepBackupBeforeWrite(const std::optional<ParameterSet>& held) {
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
    return true;
}

}  // namespace ondaris
