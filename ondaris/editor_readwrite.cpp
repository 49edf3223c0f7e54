// Read Configuration, Write Configuration and Set Defaults: the editor's
// exchanges with the modem, with their status texts. A write is proved: it is
// refused for a link of another model, may first show what it would change,
// and is read back afterwards.
#include <wx/grid.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "rules/connected_modem.h"
#include "rules/configuration_comparison.h"
#include "rules/write_proof.h"
#include "listaModelli/listaModelli.h"
#include "ondaris/editor_widgets.h"
#include "ondaris/mainFrameGui.h"
#include "ondaris/write_compare_dialog.h"

namespace ondaris {

namespace {

/// A value text of the shared formatter in the window's language.
wxString shownText(const ValueText& text) {
    const wxString value = wxString::FromUTF8(text.text);
    return text.translatable ? wxGetTranslation(value) : value;
}

/// The value of `key` that `set` puts into the modem: its own, or for a key the
/// set lacks the one the encoder writes (kept in `fallback`); null when neither.
const Value* valueInModem(const ParameterSet& set, const std::string& key, Value& fallback) {
    if (const Value* value = set.find(key)) return value;
    const schema::Parameter* parameter = schema::find(key);
    if (parameter == nullptr || !parameter->encoderFallback.present()) return nullptr;
    fallback = schema::literalValue(parameter->encoderFallback);
    return &fallback;
}

/// One line per differing key: its label and page in the editor as it is now,
/// the value of `modem` and the value of `editor`, as the editor of `model` shows values.
std::vector<WriteChangeLine> changeLines(mainFrameGui& w, const std::vector<std::string>& keys,
                                         const ParameterSet& modem, const ParameterSet& editor, int model) {
    std::vector<WriteChangeLine> lines;
    for (const std::string& key : keys) {
        if (key == "modBus_routingTable") continue;  // row by row, after the values
        const schema::Parameter* parameter = schema::find(key);
        const wxString field = parameter && !parameter->label.empty() ? labelText(parameter->label)
                                                                      : wxString::FromUTF8(key);
        Value modemFallback, editorFallback;
        const auto [before, after] = valueTexts(key, valueInModem(modem, key, modemFallback),
                                                valueInModem(editor, key, editorFallback), model);
        // A key the editor did not collect is not on this model's pages: the
        // encoder writes its fallback, whatever the modem held.
        lines.push_back({field, pageOfKey(w, key), shownText(before), shownText(after), editor.find(key) == nullptr});
    }
    return lines;
}

/// A routing row as the grid names its columns: "Target 2, System Code 1, Repeaters 0 0 0 0 0 0 0 0".
wxString routingRowShown(const mainFrameGui& w, const std::optional<NodeRecord>& row) {
    if (!row) return wxGetTranslation(kValueNone);
    wxString repeaters;
    for (const std::int64_t digipeater : row->digipeater) repeaters += wxString::Format(" %lld", static_cast<long long>(digipeater));
    return wxString::Format("%s %lld, %s %lld, %s%s", w.routingTable->GetColLabelValue(1),
                            static_cast<long long>(row->idTarget), w.routingTable->GetColLabelValue(2),
                            static_cast<long long>(row->systemId), _("Repeaters"), repeaters);
}

/// The routing rows that `editor` adds, removes or changes against `modem`,
/// in the order the modem stores them. Only a set in ModBus mode carries rows
/// to write; for any other the rows in the modem are not its concern.
std::vector<WriteChangeLine> routingChangeLines(const mainFrameGui& w, const ParameterSet& modem,
                                                const ParameterSet& editor) {
    std::vector<WriteChangeLine> lines;
    const Value* table = editor.find("modBus_routingTable");
    if (table == nullptr || !table->isRoutingTable()) return lines;
    for (const RoutingRowDifference& row : compareRoutingRows(modem, editor))
        lines.push_back({wxString::Format(_("Routing table, node %lld"), static_cast<long long>(row.idNodo)),
                         modePageTitle(modBus), routingRowShown(w, row.first), routingRowShown(w, row.second)});
    return lines;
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
        showModemFailure(_("Error while reading the configuration, retry."));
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

    // A read for the link test ends on its page, which the mode rule took away:
    // the page selected before may now be another (the mode page just added).
    if (fromLinkTest) {
        Menu_OnLinkTest(event);
        return true;
    }

    const int pages = static_cast<int>(settingsBook->GetPageCount());
    settingsBook->SetSelection(static_cast<std::size_t>(remembered >= 0 && remembered < pages ? remembered : 0));
    return true;
}

bool mainFrameGui::refuseWrongModelForLink() {
    return refuseWrongModelForLink(static_cast<int>(radioModel.internalModelNumber));
}

bool mainFrameGui::refuseWrongModelForLink(int model) {
    if (!comunicationModule->ConnectionIsOpen()) return false;
    const auto wrong = checkModelForLink(model, *comunicationModule);
    if (!wrong) return false;
    showWrongModelForLink(*wrong);
    return true;
}

void mainFrameGui::showWrongModelForLink(const WrongModelForLink& wrong) {
    const wxString format = wxGetTranslation(wrongModelForLinkFormat(wrong));
    wxMessageBox(wxString::FromUTF8(wrongModelForLinkText(wrong, format.utf8_string())), _("An error occurred"),
                 wxOK | wxICON_ERROR, this);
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

    std::optional<ParameterSet> modem;  // what the comparison read, kept as the backup
    if (compareBeforeWriteOn()) {
        setStatusSuffix(_(" - Reading configuration"), busyStatusColour());
        modem = readConfigurationWithRetry(*comunicationModule);
        const auto comparison = modem ? compareConfigurations(*configuration, *modem, context)
                                      : ConfigurationComparison{};
        if (!modem || !comparison.ok()) {
            setStatusSuffix(_(" - ERROR"), failureStatusColour());
            showModemFailure(_("Error while reading the configuration, retry.") + "\n" +
                             _("Nothing was written. To write without comparing first, turn off \"Compare before "
                               "writing\" in the Option menu."));
            return;
        }
        if (comparison.equal()) {
            setStatusSuffix(wxString(), normalStatusColour());
            wxMessageBox(_("The modem already holds this configuration."), _("Information"),
                         wxOK | wxICON_INFORMATION, this);
            rememberEditorState();
            return;
        }
        // The modem waits for the user now: the bar is not yellow meanwhile.
        setStatusSuffix(wxString(), normalStatusColour());
        writeCompareDialog ask(this, changeLines(*this, comparison.differingKeys, *modem, *configuration, context.model),
                               routingChangeLines(*this, *modem, *configuration));
        if (ask.ShowModal() != wxID_OK) {
            setStatusSuffix(wxString(), normalStatusColour());
            return;
        }
    }

    if (!keepBackupBeforeWrite(modem)) return;
    // Written is not yet stored: the modem is read back and compared with what was sent.
    setStatusSuffix(_(" - Writing configuration"), busyStatusColour());
    const WriteProof proof = writeAndProve(*comunicationModule, *configuration, context.model);
    if (showWriteProof(proof)) rememberEditorState();
}

bool mainFrameGui::showWriteProof(const WriteProof& proof) {
    switch (proof.outcome) {
        case WriteProof::Outcome::verified:
        case WriteProof::Outcome::written:
            setStatusSuffix(_(" - Writing Done"), successStatusColour());
            timerVisualizzazioneOperazione.StartOnce(5000);
            return true;
        case WriteProof::Outcome::refused:
            // The callers' guard has already refused this; the device side agrees.
            setStatusSuffix(wxString(), normalStatusColour());
            if (proof.wrongModel) showWrongModelForLink(*proof.wrongModel);
            return false;
        case WriteProof::Outcome::writeFailed:
        case WriteProof::Outcome::stopped:
            setStatusSuffix(_(" - ERROR"), failureStatusColour());
            showModemFailure(_("Error while writing the configuration, retry.") +
                             (lastBackupFile_.empty()
                                  ? wxString()
                                  : "\n" + wxString::Format(_("The modem's configuration before the write is kept in "
                                                               "'%s'."),
                                                             wxString(lastBackupFile_.string()))));
            return false;
        case WriteProof::Outcome::readBackFailed:
            setStatusSuffix(_(" - ERROR"), failureStatusColour());
            showModemFailure(wxGetTranslation(kReadBackFailedMessage));
            return false;
        case WriteProof::Outcome::differs: {
            setStatusSuffix(_(" - ERROR"), failureStatusColour());
            const ParameterSet stored = proof.stored.value_or(ParameterSet{});
            wxString text = _("The modem does not hold the configuration that was written. These values differ:");
            for (const WriteChangeLine& line :
                 changeLines(*this, proof.differingKeys, stored, proof.sent, proof.context.model))
                text += "\n" + differenceText(line);
            for (const WriteChangeLine& line : routingChangeLines(*this, stored, proof.sent))
                text += "\n" + differenceText(line);
            wxMessageBox(text, _("An error occurred"), wxOK | wxICON_ERROR, this);
            return false;
        }
    }
    return false;
}

void mainFrameGui::OnSetDefault(wxCommandEvent& event) {
    if (editorExchangeRunning()) return;
    // The defaults replace every value of the editor: edits not kept are asked about.
    if (!mayDiscardUnsavedWork(WorkAtStake::editor)) return;
    settingsBook->SetSelection(0);
    ShowConfigurationFromDict(comunicationModule->GetDefaultConfiguration(radioModel.internalModelNumber), event);
    advancedPanel->Layout();
    rememberEditorState();
}

}  // namespace ondaris
