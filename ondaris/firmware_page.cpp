// The "Firmware Update" page: the version a HEX file carries, and the update
// itself (file check, erase, programming record by record, sum comparison)
// with its time-stamped log.
#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <filesystem>
#include <string>

#include "base/bounded_file.h"
#include "ondaris/confirmation_dialog.h"
#include "ondaris/mainFrameGui.h"
#include "rules/firmware_update.h"
#include "rules/tools_rules.h"

namespace ondaris {

namespace {

/// The whole file as bytes, or nothing when it cannot be read.
std::optional<std::string> readFirmwareFile(const wxString& path) {
    if (path.empty()) return std::nullopt;
    auto bytes = readFileBounded(toPath(path), kMaxFirmwareFileBytes);
    return bytes ? std::move(bytes.value) : std::nullopt;
}

}  // namespace

void mainFrameGui::Menu_OnFirmwareUpdate(wxCommandEvent& /*event*/) {
    showToolPage(firmwarePage, _("Firmware Update"));
    firmwarePage->Layout();
    // The picker's dialog starts where the other file dialogs do.
    if (filePickerFirmware->GetPath().empty()) filePickerFirmware->SetInitialDirectory(fileDialogFolder());
}

void mainFrameGui::OnFilePickerFirmware(wxFileDirPickerEvent& /*event*/) {
    const auto text = readFirmwareFile(filePickerFirmware->GetPath());
    if (!text) return;
    rememberFileFolder(filePickerFirmware->GetPath());
    const auto version = tools::firmwareFileVersion(*text);
    // A file without a readable version line leaves the page as it was.
    if (!version) return;
    firmwareUpdateFileVersion->SetValue(wxString::FromUTF8(tools::versionText(*version)));
    if (comunicationModule->ConnectionIsOpen() && radioInformation.bootloaderVer) updateFirmwareButton->Enable();
}

void mainFrameGui::UpdateLogFirmware(const wxString& text) {
    logFirmwareUpdate->AppendText(wxDateTime::Now().Format("[%Y-%m-%d %H:%M:%S] ") + text + "\n");
}

void mainFrameGui::OnUpdateFirmwareButton(wxCommandEvent& /*event*/) {
    if (modemBusy()) return;

    // The version the modem will report once the image is in, as far as the
    // file tells it (read again below only if it could not be read now).
    const auto text = readFirmwareFile(filePickerFirmware->GetPath());
    const auto loading = text ? tools::firmwareImageVersion(*text) : std::nullopt;
    const wxString file = wxFileName(filePickerFirmware->GetPath()).GetFullName();

    ConfirmationDialog ask(
        this, _("Firmware update"), _("Are you sure?"),
        wxString::Format(_("The firmware %s of '%s' replaces the modem's firmware %s. Keep the modem powered and "
                           "connected until the update ends."),
                         loading ? wxString::FromUTF8(tools::versionText(*loading)) : firmwareUpdateFileVersion->GetValue(),
                         file, firmwareUpdateCurrentVersion->GetValue()));
    if (ask.ShowModal() != wxID_YES) return;

    logFirmwareUpdate->Clear();
    updateFirmwareButton->Disable();
    const ModemBusy busy(*this, ModemActivity::firmwareUpdate);

    // The whole file is checked before the modem is touched: a bad line found
    // half-way through would leave an erased modem with half an application.
    if (!text) {
        UpdateLogFirmware(_("Problem while loading the firmware file"));
        letWindowRepaint();
        return;
    }
    const HexFileCheck check = checkFirmwareFile(*text);
    if (!check.ok) {
        const wxString detail = wxString::FromUTF8(check.reason);
        if (check.badLine > 0)
            UpdateLogFirmware(wxString::Format(_("The firmware file is not valid at line %d (%s): the device was not erased"),
                                               check.badLine, detail));
        else
            UpdateLogFirmware(wxString::Format(_("The firmware file is not valid (%s): the device was not erased"), detail));
        letWindowRepaint();
        return;
    }

    FirmwareUpdateHooks hooks;
    hooks.stage = [this](FirmwareStage stage) {
        switch (stage) {
        case FirmwareStage::erasing: UpdateLogFirmware(_("Erasing the device")); break;
        case FirmwareStage::programming:
            UpdateLogFirmware(_("Programming the device"));
            updateFirmwareGauge->SetValue(0);
            break;
        case FirmwareStage::verifying: UpdateLogFirmware(_("Verifing")); break;
        }
    };
    hooks.progress = [this](int line, int totalLines) {
        const int range = totalLines > 0 ? totalLines : 1;
        if (updateFirmwareGauge->GetRange() != range) updateFirmwareGauge->SetRange(range);
        updateFirmwareGauge->SetValue(line < range ? line : range);
        letWindowRepaint();
    };
    // The erase is shown done before the modem's pause.
    hooks.wait = [this](std::chrono::milliseconds pause) {
        letWindowRepaint();
        wxMilliSleep(static_cast<unsigned long>(pause.count()));
    };
    // The image programmed is the text that was checked, not the file read anew.
    const FirmwareUpdate update = updateFirmware(*comunicationModule, *text, hooks);

    using Ended = FirmwareUpdate::Outcome;
    if (update.reachedVerification()) letWindowRepaint();
    switch (update.outcome) {
    case Ended::erasePortFailed:
        UpdateLogFirmware(_("Serial port error while erasing the device: the update has stopped"));
        break;
    case Ended::modemSilent:
        UpdateLogFirmware(wxString::Format(_("The modem stopped answering at line %d."), update.line));
        UpdateLogFirmware(_("Firmware NOT correctly loaded"));
        break;
    case Ended::stoppedAfterErase:  // the page asks no stop
    case Ended::stoppedWhileProgramming:
    case Ended::programmingFailed: UpdateLogFirmware(_("Problem while loading the firmware file")); break;
    case Ended::verifyPortFailed:
        UpdateLogFirmware(_("Serial port error while verifying the device: the firmware could not be verified"));
        break;
    case Ended::verified:
        UpdateLogFirmware(_("Firmware correctly loaded"));
        // Which image the modem now holds: the version it will report.
        if (loading)
            UpdateLogFirmware(wxString::Format(_("Firmware version %s loaded from '%s'"),
                                               wxString::FromUTF8(tools::versionText(*loading)), file));
        else
            UpdateLogFirmware(wxString::Format(_("Firmware loaded from '%s', whose version cannot be read"), file));
        break;
    case Ended::sumUnanswered:
    case Ended::sumsDiffer: UpdateLogFirmware(_("Firmware NOT correctly loaded")); break;
    }
    letWindowRepaint();
}

}  // namespace ondaris
