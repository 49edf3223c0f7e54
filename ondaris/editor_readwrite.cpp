// Read Configuration, Write Configuration and Set Defaults: the editor's
// exchanges with the modem, with their status texts.
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "comunication/connected_modem.h"
#include "listaModelli/listaModelli.h"
#include "ondaris/mainFrameGui.h"

namespace ondaris {

void mainFrameGui::ReadConfiguration(wxCommandEvent& event) { ReadConfiguration(event, false); }

bool mainFrameGui::ReadConfiguration(wxCommandEvent& event, bool fromLinkTest) {
    if (modemBusy()) return false;
    const ModemBusy busy(*this, ModemActivity::editorExchange);

    const int remembered = settingsBook->GetSelection();
    settingsBook->SetSelection(0);
    letWindowRepaint();

    timerVisualizzazioneOperazione.Stop();
    setStatusSuffix(_(" - Reading configuration"), busyStatusColour());

    const auto configuration = readConfigurationWithRetry(*comunicationModule);
    if (!configuration) {
        setStatusSuffix(_(" - ERROR"), failureStatusColour());
        wxMessageBox(_("Error while reading the configuration, retry."), _("An error occurred"), wxOK | wxICON_ERROR,
                     this);
        return false;
    }

    ShowConfigurationFromDict(*configuration, event);
    basicPanel->Layout();
    DTE_serialType->Refresh();
    advancedPanel->Layout();
    letWindowRepaint();

    setStatusSuffix(_(" - Reading Done"), successStatusColour());
    timerVisualizzazioneOperazione.StartOnce(5000);
    rememberEditorState();

    // Does the modem belong to the chosen model? Here new firmware is told by
    // the radio type, which a new-firmware modem reports on connection.
    const int model = radioModel.internalModelNumber;
    const bool newFirmware = radioInformation.radioType.has_value();
    const bool mismatch = !configurationFitsModel(*configuration, model, newFirmware);
    if (isUhfModel(model) && !mismatch)
        UHF_CheckFrequencyForSameFrequency(canalizationChoice_UHF->GetSelection() == 0 ? 0.025 : 0.05);
    if (mismatch)
        wxMessageBox(_("The selected model does not match with the connected one"), _("An error occurred"),
                     wxOK | wxICON_ERROR, this);

    if (fromLinkTest) Menu_OnLinkTest(event);

    const int pages = static_cast<int>(settingsBook->GetPageCount());
    settingsBook->SetSelection(static_cast<std::size_t>(remembered >= 0 && remembered < pages ? remembered : 0));
    return true;
}

void mainFrameGui::WriteConfiguration(wxCommandEvent& event) {
    if (modemBusy()) return;
    // Values that cannot go to the modem are named before anything is sent.
    const auto configuration = CollectCheckedConfiguration(event);
    if (!configuration) return;
    const ModemBusy busy(*this, ModemActivity::editorExchange);

    timerVisualizzazioneOperazione.Stop();
    setStatusSuffix(_(" - Writing configuration"), busyStatusColour());
    if (!comunicationModule->SetConfiguration(*configuration)) {
        setStatusSuffix(_(" - ERROR"), failureStatusColour());
        wxMessageBox(_("Error while writing the configuration, retry."), _("An error occurred"), wxOK | wxICON_ERROR,
                     this);
        return;
    }
    setStatusSuffix(_(" - Writing Done"), successStatusColour());
    timerVisualizzazioneOperazione.StartOnce(5000);
    rememberEditorState();
}

void mainFrameGui::OnSetDefault(wxCommandEvent& event) {
    if (editorExchangeRunning()) return;
    settingsBook->SetSelection(0);
    ShowConfigurationFromDict(comunicationModule->GetDefaultConfiguration(radioModel.internalModelNumber), event);
    advancedPanel->Layout();
    rememberEditorState();
}

}  // namespace ondaris
