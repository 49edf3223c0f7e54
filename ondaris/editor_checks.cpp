// The checks before the editor's values leave the window (Write Configuration,
// Save Configuration, a project's Add and Update): every collected field holds
// what the modem can store, and the first one that does not is shown to the user.
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "comunication/parameter_schema.h"
#include "files/config_checks.h"
#include "listaModelli/listaModelli.h"
#include "rules/editor_rules.h"
#include "ondaris/editor_widgets.h"
#include "ondaris/mainFrameGui.h"

namespace ondaris {

namespace {

/// The text fields that collecting the editor as it is now reads numbers from.
std::vector<CollectedNumberField> collectedNumberFields(mainFrameGui& w) {
    // The collection itself names the fields it reads, so the check needs no second list that
    // could drift from it. The collected set is not used here.
    std::vector<CollectedNumberField> fields;
    (void)w.collectEditor(&fields);
    return fields;
}

/// For a control of the mode page: the mode whose page shows it.
std::optional<int> modeThatShows(const mainFrameGui& w, const wxWindow* control) {
    // The walk starts at the control itself, so a panel passed in directly is found too. A null
    // control gives nothing.
    for (const wxWindow* parent = control; parent; parent = parent->GetParent()) {
        if (parent == w.modBusPanel) return modBus;
        if (parent == w.lowEnergyPanel) return lowEnergy;
        // Cycle update, the mirror boot time and the slave events: the Mirror page shows them.
        if (parent == w.additionalOptions) return mirror;
    }
    return std::nullopt;
}

}  // namespace

// Finds the control in which the user edits a key, for the model, mode and relay page current at
// the call; the same key can give another control later. Keys with special handling come first,
// then the plain bindings. Null means that no control is known for the key, and callers must allow
// for it.
wxWindow* controlOfKey(mainFrameGui& w, std::string_view key) {
    const bool vhf = isVhfModel(w.radioModel.internalModelNumber);
    const int mode = currentMode(w);
    const bool relayPage = relayOneOnRtuPage(w);
    if (key == "AES_KEY") return w.aesKey;
    if (key == "safeOutTimer") return relayPage ? w.safetyValue1 : w.safetyValue;
    if (key == "safe_Tbase") return relayPage ? w.safetyHoursRadioBox1 : w.safetyHoursRadioBox;
    if (key == "safe_polarity") return relayPage ? w.safetyReleStatus1 : w.safetyReleStatus;
    if (key == "externalNodeBootTime")
        return mode == modBus ? w.externalNodeBootTimeBox
                              : (mode == mirror ? w.externalBootTime_Mirror : w.externalNodeBootTime);
    if (key == "canalization") return vhf ? static_cast<wxWindow*>(w.canalizationChoice) : w.canalizationChoice_UHF;
    if (key == "activeChannels") return vhf ? static_cast<wxWindow*>(w.frequencyChoice) : w.UHF_link;
    if (key == "bandInUse") return w.UHF_bandSelector;
    if (key == "freq_A_rx") return w.freq_CH1;
    // While the link is on, the separate transmit field is hidden and CH1 stands for both
    // directions.
    if (key == "freq_A_tx") return w.UHF_link->GetValue() ? w.freq_CH1 : w.freq_CH1_tx;
    if (key == "freq_B_rx" || key == "freq_B_tx") return w.freq_CH2;
    if (key == "freq_C_rx" || key == "freq_C_tx") return w.freq_CH3;
    if (key == "modBus_routingTable") return w.routingTable;
    if (key == "diagnosticData") return w.modeSelection;
    if (key == "receiveEventFromSlave")
        return w.masterSlaveBox->GetSelection() == 1 ? static_cast<wxWindow*>(w.mirrorEventReceiveFromSlave)
                                                     : w.mirrorSlaveSendEvent;
    for (const auto& binding : plainBindings(w))
        if (binding.key == key) return binding.control;
    return nullptr;
}

// Gives the title of the settings page that holds the key's control, at whatever depth. A control
// outside those pages gets the title of its mode page, and an unknown key or place gives an empty
// string.
wxString pageOfKey(mainFrameGui& w, std::string_view key) {
    const wxWindow* control = controlOfKey(w, key);
    if (control == nullptr) return wxString();
    for (std::size_t page = 0; page < w.settingsBook->GetPageCount(); ++page) {
        const wxWindow* holder = w.settingsBook->GetPage(page);
        for (const wxWindow* parent = control; parent; parent = parent->GetParent())
            if (parent == holder) return w.settingsBook->GetPageText(page);
    }
    if (const auto mode = modeThatShows(w, control)) return modePageTitle(*mode);
    return wxString();
}

namespace {

/// What the user is told about a value of `key` that the modem cannot store.
wxString storableValueText(const schema::Parameter* parameter, bool uhf, const wxString& field) {
    if (parameter != nullptr) {
        switch (parameter->kind) {
            case schema::ValueKind::aesKey: return aesKeyRefusal();
            case schema::ValueKind::choice:
                if (parameter->choicesFor(uhf) > 0) return wxString::Format(_("Choose an entry in \"%s\"."), field);
                // A choice without entries for this kind of radio is described by its number range
                // instead.
                [[fallthrough]];
            case schema::ValueKind::whole:
                // The sentence states a range from 0, so it is used only when the minimum is 0: a
                // maximum of 255 gives "from 0 to 255". A parameter with another minimum gets the
                // general sentence below.
                if (parameter->min == 0)
                    return wxString::Format(_("\"%s\" must hold a whole number from 0 to %s."), field,
                                            wxString::Format("%lld", static_cast<long long>(parameter->max)));
                break;
            default: break;
        }
    }
    return wxString::Format(_("\"%s\" holds a value that the modem cannot store."), field);
}

}  // namespace

wxString aesKeyRefusal() {
    return _("The AES key must have exactly 16 characters, letters, digits and signs of the Western European alphabet "
             "(codes 0-255).");
}

// Brings the control into view, then shows the message. The result is false in every case, so that
// a check can end with "return refuse(...)". With a null control only the message appears.
bool refuseField(mainFrameGui& w, wxWindow* control, const wxString& message) {
    wxString text = message;
    if (control != nullptr) {
        const bool pageInBook = selectPageOf(w, control);
        // The focus is set only on a control that is visible and enabled by now; selecting its
        // page may not have been enough to show it.
        if (control->IsShownOnScreen() && control->IsEnabled()) control->SetFocus();
        // A field of a mode page that is not shown now: name the mode that shows it.
        if (!pageInBook || !control->IsShownOnScreen()) {
            // The mode's number serves as the index into the modeSelection list, so the list must
            // keep the order of the mode numbers. A control outside the mode pages gets no hint.
            if (const auto mode = modeThatShows(w, control))
                text += "\n" + wxString::Format(_("To change it, choose the mode \"%s\" in \"%s\"."),
                                                 w.modeSelection->GetString(static_cast<unsigned>(*mode)),
                                                 labelText(schema::find("deviceMode")->label));
        }
    }
    wxMessageBox(text, _("An error occurred"), wxOK | wxICON_ERROR, &w);
    return false;
}

// Opens whatever hides the control: the digipeater panel, its page in the relay notebook and its
// page in the settings book. Only the settings book decides the result, so true means that one of
// its pages holds the control.
bool selectPageOf(mainFrameGui& w, wxWindow* control) {
    // The digipeater fields live in a panel that may be closed: open it.
    for (wxTextCtrl* field : w.digipeaterFields()) {
        if (field == control && !w.digipeatersPanel->IsShown()) {
            // Setting the button from code sends no event, so its handler is called by hand to
            // open the panel.
            w.digipeatersButton->SetValue(true);
            wxCommandEvent none;
            w.OnDigipeatersButton(none);
        }
    }
    // The relay/analog notebook: the page that holds the control.
    for (std::size_t page = 0; page < w.safetyOptionsRTUPanel->GetPageCount(); ++page) {
        wxWindow* holder = w.safetyOptionsRTUPanel->GetPage(page);
        // A match here does not end the search, because the page of the settings book must still
        // be selected below.
        for (wxWindow* parent = control; parent; parent = parent->GetParent())
            if (parent == holder) w.safetyOptionsRTUPanel->SetSelection(page);
    }
    for (std::size_t page = 0; page < w.settingsBook->GetPageCount(); ++page) {
        wxWindow* holder = w.settingsBook->GetPage(page);
        for (wxWindow* parent = control; parent; parent = parent->GetParent()) {
            if (parent == holder) {
                w.settingsBook->SetSelection(page);
                return true;
            }
        }
    }
    return false;
}

// Stops at the first value that fails and shows it to the user, so one call reports at most one
// problem. True means that no check objected.
bool mainFrameGui::CheckConfigurationValues() {
    const auto refuse = [this](wxWindow* control, const wxString& message) { return refuseField(*this, control, message); };

    // While a cell is being edited, the grid still holds its previous text. The edit is stored
    // first, or the checks and the collection would read the old value.
    if (routingTable->IsCellEditControlEnabled()) {
        routingTable->SaveEditControlValue();
        routingTable->DisableCellEditControl();
    }

    if (isUhfModel(radioModel.internalModelNumber) && UHF_bandSelector->GetSelection() == wxNOT_FOUND)
        return refuse(UHF_bandSelector,
                      wxString::Format(_("Choose a band in \"%s\"."), labelText(schema::find("bandInUse")->label)));

    // The lookup result is used without a null test, so each key that the collection reports must
    // be in the schema and have its editorLimit there.
    for (const auto& checked : collectedNumberFields(*this)) {
        const std::int64_t max = schema::find(checked.key)->editorLimit;
        const auto problem = editor::checkWholeNumber(checked.field->GetValue().utf8_string(), max);
        if (problem == editor::NumberProblem::none) continue;
        // With the whole text selected, the user can type the right number over it.
        checked.field->SelectAll();
        return refuse(checked.field,
                      wxString::Format(_("\"%s\" must hold a whole number from 0 to %s."), labelText(checked.label),
                                       wxString::Format("%lld", static_cast<long long>(max))));
    }

    // The key is checked only while encryption is ticked.
    if (aesCheckBox->GetValue()) {
        const wxString key = aesKey->GetValue();
        // The check gets whole characters, not UTF-8 bytes: "é" counts as one of the 16, although
        // it takes two bytes in UTF-8.
        std::u32string characters;
        for (wxUniChar c : key) characters += static_cast<char32_t>(c.GetValue());
        if (!editor::aesKeyIsValid(characters)) return refuse(aesKey, aesKeyRefusal());
    }

    // The routing table is checked only in modBus mode. The row count comes first, then the cells
    // row by row, so the first bad cell in reading order is the one named.
    if (currentMode(*this) == modBus) {
        const int rows = routingTable->GetNumberRows();
        if (static_cast<std::size_t>(rows) > editor::kMaxRoutingRows)
            return refuse(routingTable, wxString::Format(_("The routing table has %d rows, but a modem stores at most %d."),
                                                         rows, static_cast<int>(editor::kMaxRoutingRows)));
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < 11; ++column) {
                const auto problem = editor::checkWholeNumber(routingTable->GetCellValue(row, column).utf8_string(), 255);
                if (problem == editor::NumberProblem::none) continue;
                // The grid cursor moves to the bad cell before the message appears. The message
                // counts rows from 1, so index 0 is called row 1.
                routingTable->SetGridCursor(row, column);
                routingTable->MakeCellVisible(row, column);
                return refuse(routingTable,
                              wxString::Format(_("Routing table, row %d, column \"%s\": the cell must hold a whole "
                                                 "number from 0 to 255."),
                                               row + 1, routingTable->GetColLabelValue(column)));
            }
        }
    }
    return true;
}

// Returns the set only when both rounds of checks pass. Nothing returned means that the user has
// already been told why, so a caller can simply stop.
std::optional<dizionarioParametri> mainFrameGui::CollectCheckedConfiguration(wxCommandEvent& event) {
    if (!CheckConfigurationValues()) return std::nullopt;
    auto set = SaveConfigurationToDict(event);
    // The fields are fine; this catches anything else that the modem could not
    // take (the checks ondaris-cli makes), named as the window names the field.
    const int model = radioModel.internalModelNumber;
    const auto problems = checkConfigurationValues(set, model);
    // Only the first problem is shown. The key is cut at its first space, so "modBus_routingTable
    // row 3" becomes "modBus_routingTable"; a key without a space stays whole, because find then
    // gives npos.
    if (!problems.empty()) {
        // A routing row is named "modBus_routingTable row N".
        const std::string key = problems.front().key.substr(0, problems.front().key.find(' '));
        const schema::Parameter* parameter = schema::find(key);
        // A key that the schema does not know, or that has no label there, is shown under its own
        // name.
        const wxString field = parameter && !parameter->label.empty() ? labelText(parameter->label)
                                                                      : wxString::FromUTF8(key);
        refuseField(*this, controlOfKey(*this, key), storableValueText(parameter, isUhfModel(model), field));
        return std::nullopt;
    }
    return set;
}

}  // namespace ondaris
