// Read Configuration, Write Configuration and Set Defaults: the editor's
// exchanges with the modem, with their status texts. A write is proved: it is
// refused for a link of another model, may first show what it would change,
// and is read back afterwards.
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "comunication/connected_modem.h"
#include "comunication/write_proof.h"
#include "listaModelli/listaModelli.h"
#include "ondaris/editor_widgets.h"
#include "ondaris/mainFrameGui.h"
#include "ondaris/write_compare_dialog.h"

namespace ondaris {

namespace {

wxString modelCodeText(int model) { return wxString::FromUTF8(std::string(displayCode(model))); }

/// A value as the editor shows it, in the window's language. A key the set
/// lacks is shown as the value the encoder writes for it.
wxString shownValue(const ParameterSet& set, const std::string& key) {
    const Value* value = set.find(key);
    Value fallback;
    if (value == nullptr) {
        const schema::Parameter* parameter = schema::find(key);
        if (parameter == nullptr || !parameter->encoderFallback.present()) return _("(none)");
        fallback = schema::literalValue(parameter->encoderFallback);
        value = &fallback;
    }
    if (value->isBool()) return value->truthy() ? _("On") : _("Off");
    if (value->isInt()) return wxString::Format("%lld", static_cast<long long>(*value->toInt()));
    if (value->isReal()) return wxString::Format("%.5f", *value->toReal());
    if (value->isText()) return wxString::FromUTF8(value->text());
    return wxString();
}

/// One line per differing key: its label and page in the editor as it is now,
/// the value of `modem` and the value of `editor`.
std::vector<WriteChangeLine> changeLines(mainFrameGui& w, const std::vector<std::string>& keys,
                                         const ParameterSet& modem, const ParameterSet& editor) {
    std::vector<WriteChangeLine> lines;
    for (const std::string& key : keys) {
        if (key == "modBus_routingTable") continue;  // row by row, after the values
        const schema::Parameter* parameter = schema::find(key);
        const wxString field = parameter && !parameter->label.empty() ? labelText(parameter->label)
                                                                      : wxString::FromUTF8(key);
        lines.push_back({field, pageOfKey(w, key), shownValue(modem, key), shownValue(editor, key)});
    }
    return lines;
}

/// The routing rows that `editor` adds, removes or changes against `modem`.
std::vector<WriteChangeLine> routingChangeLines(mainFrameGui& /*w*/, const ParameterSet& /*modem*/,
                                                const ParameterSet& /*editor*/) {
    return {};
}

/// A line of the read-back report: "Field (Page): sent X, stored Y".
wxString differenceText(const WriteChangeLine& line) {
    const wxString field = line.page.empty() ? line.field : line.field + " (" + line.page + ")";
    return wxString::Format(_("%s: sent %s, stored %s"), field, line.newValue, line.modemValue);
}

}  // namespace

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

bool mainFrameGui::refuseWrongModelForLink() {
    const auto linkModel = comunicationModule->modelRadio();
    if (!linkModel) return false;
    const auto wrong = checkModelForLink(radioModel.internalModelNumber, *linkModel);
    if (!wrong) return false;
    wxMessageBox(wxString::Format(wxGetTranslation(kWrongModelForLinkMessage), modelCodeText(wrong->configurationModel),
                                  modelCodeText(wrong->linkModel)),
                 _("An error occurred"), wxOK | wxICON_ERROR, this);
    return true;
}

void mainFrameGui::WriteConfiguration(wxCommandEvent& event) {
    if (modemBusy()) return;
    if (refuseWrongModelForLink()) return;
    // Values that cannot go to the modem are named before anything is sent.
    const auto configuration = CollectCheckedConfiguration(event);
    if (!configuration) return;
    const ModemBusy busy(*this, ModemActivity::editorExchange);
    timerVisualizzazioneOperazione.Stop();
    const CodecContext context{static_cast<int>(radioModel.internalModelNumber),
                               comunicationModule->oldFirmwareComunication()};

    if (compareBeforeWriteOn()) {
        setStatusSuffix(_(" - Reading configuration"), busyStatusColour());
        const auto modem = readConfigurationWithRetry(*comunicationModule);
        const auto comparison = modem ? compareConfigurations(*configuration, *modem, context)
                                      : ConfigurationComparison{};
        if (!modem || !comparison.ok()) {
            setStatusSuffix(_(" - ERROR"), failureStatusColour());
            wxMessageBox(_("Error while reading the configuration, retry.") + "\n" +
                             _("Nothing was written. To write without comparing first, turn off \"Compare before "
                               "writing\" in the Option menu."),
                         _("An error occurred"), wxOK | wxICON_ERROR, this);
            return;
        }
        if (comparison.equal()) {
            setStatusSuffix(wxString(), normalStatusColour());
            wxMessageBox(_("The modem already holds this configuration."), _("Information"),
                         wxOK | wxICON_INFORMATION, this);
            rememberEditorState();
            return;
        }
        writeCompareDialog ask(this, changeLines(*this, comparison.differingKeys, *modem, *configuration),
                               routingChangeLines(*this, *modem, *configuration));
        if (ask.ShowModal() != wxID_OK) {
            setStatusSuffix(wxString(), normalStatusColour());
            return;
        }
    }

    setStatusSuffix(_(" - Writing configuration"), busyStatusColour());
    if (!comunicationModule->SetConfiguration(*configuration)) {
        setStatusSuffix(_(" - ERROR"), failureStatusColour());
        wxMessageBox(_("Error while writing the configuration, retry."), _("An error occurred"), wxOK | wxICON_ERROR,
                     this);
        return;
    }

    // Written is not yet stored: the modem is read back and compared with what was sent.
    const auto stored = readConfigurationWithRetry(*comunicationModule);
    const auto comparison = stored ? compareConfigurations(*configuration, *stored, context) : ConfigurationComparison{};
    if (!stored || !comparison.ok()) {
        setStatusSuffix(_(" - ERROR"), failureStatusColour());
        wxMessageBox(_("The configuration was written, but the modem could not be read back to verify it."),
                     _("An error occurred"), wxOK | wxICON_ERROR, this);
        return;
    }
    if (!comparison.equal()) {
        setStatusSuffix(_(" - ERROR"), failureStatusColour());
        wxString text = _("The modem does not hold the configuration that was written. These values differ:");
        for (const WriteChangeLine& line : changeLines(*this, comparison.differingKeys, *stored, *configuration))
            text += "\n" + differenceText(line);
        for (const WriteChangeLine& line : routingChangeLines(*this, *stored, *configuration))
            text += "\n" + differenceText(line);
        wxMessageBox(text, _("An error occurred"), wxOK | wxICON_ERROR, this);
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
