// Operating options: the numeric fields and their limits, the addressing and
// acknowledgement interlocks, power save and LBT, AES, the safety timers, the
// serial type and the digipeaters toggle.
#include <wx/intl.h>

#include "rules/editor_rules.h"
#include "ondaris/editor_widgets.h"
#include "ondaris/mainFrameGui.h"

namespace ondaris {

namespace {

void enableAll(std::initializer_list<wxWindow*> controls, bool enable) {
    for (wxWindow* control : controls) control->Enable(enable);
}

}  // namespace

std::int64_t applyNumericRule(wxTextCtrl* field, std::string_view key) {
    // Every field with the rule is a key's text field, whose limit the parameter schema gives.
    const auto limit = editor::textFieldLimit(key);
    const auto outcome = editor::numericFieldRule(field->GetValue().utf8_string(), limit ? limit->limit : 0);
    // SetValue raises the text notification again, so the rule runs once more on
    // the replacement and finds nothing left to do.
    if (outcome.replacement) field->SetValue(wxString::FromUTF8(*outcome.replacement));
    return outcome.number;
}

wxString bytesToText(const std::string& bytes) {
    wxString text;
    for (unsigned char byte : bytes) text += wxUniChar(static_cast<unsigned>(byte));
    return text;
}

std::string textToBytes(const wxString& text) {
    std::string bytes;
    for (wxUniChar c : text) bytes += c.GetValue() <= 255 ? static_cast<char>(c.GetValue()) : '?';
    return bytes;
}

bool hasNewFirmware(const mainFrameGui& w) { return w.radioInformation.bootloaderVer.has_value(); }

// ---- Numeric fields ----------------------------------------------------------
// A plain field whose schema row asks for the numeric rule gets it without a
// handler of its own (editorBindEvents); these fields have a follow-up too.

void mainFrameGui::OnChangeValuePwSavOff(wxCommandEvent& event) {
    (void)event;
    if (applyNumericRule(pwSavOff, "pwsavoff") > 0) {
        // Power save on: the modem sleeps between cycles and cannot listen before talking.
        pwSava->Enable();
        LBT_CheckBox->SetValue(false);
        LBT_CheckBox->Disable();
    } else {
        pwSava->SetValue("0");
        pwSava->Disable();
        LBT_CheckBox->Enable();
    }
}

void mainFrameGui::OnSafetyValueChange(wxCommandEvent& event) {
    (void)event;
    const bool on = applyNumericRule(safetyValue, "safeOutTimer") > 0;
    enableAll({safetyMinutesRadioBox, safetyHoursRadioBox, safetyReleStatus}, on);
}

void mainFrameGui::OnSafetyValueChangeRL1(wxCommandEvent& event) {
    (void)event;
    const bool on = applyNumericRule(safetyValue1, "safeOutTimer") > 0;
    enableAll({safetyMinutesRadioBox1, safetyHoursRadioBox1, safetyReleStatus1}, on);
}

void mainFrameGui::OnSafetyValueChangeRL2(wxCommandEvent& event) {
    (void)event;
    const bool on = applyNumericRule(safetyValue2, "safeOutTimer2") > 0;
    enableAll({safetyMinutesRadioBox2, safetyHoursRadioBox2, safetyReleStatus2}, on);
}

void mainFrameGui::OnSafetyValueChangeAnalog(wxCommandEvent& event) {
    (void)event;
    const bool on = applyNumericRule(safetyValueAnalog, "safeOutTimerAnalog") > 0;
    enableAll({safetyMinutesRadioBoxA, safetyHoursRadioBoxA, analogOut1, analogOut2}, on);
}

void mainFrameGui::OnNodeBootTimeChange(wxCommandEvent& event) {
    (void)event;
    applyNumericRule(externalNodeBootTime, "externalNodeBootTime");
}

void mainFrameGui::OnChangeValueByte(wxCommandEvent& event) {
    // The two byte fields of the ModBus page always show their number as the
    // modem will hold it; the rewrite raises no notification of its own.
    const auto rewrite = [](wxTextCtrl* field) {
        const wxString text = wxString::FromUTF8(editor::byteFieldText(field->GetValue().utf8_string()));
        if (text == field->GetValue()) return;
        field->ChangeValue(text);
        field->SetInsertionPointEnd();
    };
    if (auto* field = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
        field == internalNodeBox || field == externalNodeBootTimeBox) {
        rewrite(field);
        return;
    }
    rewrite(internalNodeBox);
    rewrite(externalNodeBootTimeBox);
}

// ---- Addressing and acknowledgement ------------------------------------------

void mainFrameGui::OnRxAddressForTxSelection(wxCommandEvent& event) {
    (void)event;
    if (rxAddressForTxCheckBox->GetValue()) {
        radioTarget->Disable();
        addressFromDTECheckBox->Disable();
    } else {
        radioTarget->Enable();
        if (!broadcastingCheckBox->GetValue()) addressFromDTECheckBox->Enable();
    }
}

void mainFrameGui::OnAddressFromDTESelection(wxCommandEvent& event) {
    (void)event;
    if (addressFromDTECheckBox->GetValue()) {
        rxAddressForTxCheckBox->SetValue(false);
        rxAddressForTxCheckBox->Disable();
        broadcastingCheckBox->SetValue(false);
        broadcastingCheckBox->Disable();
        radioTarget->Disable();
    } else {
        rxAddressForTxCheckBox->Enable();
        broadcastingCheckBox->Enable();
        if (!rxAddressForTxCheckBox->GetValue()) radioTarget->Enable();
    }
}

void mainFrameGui::OnBroadcastingSelection(wxCommandEvent& event) {
    (void)event;
    if (addressFromDTECheckBox->GetValue()) {
        broadcastingCheckBox->SetValue(false);
        return;
    }
    if (broadcastingCheckBox->GetValue()) {
        // A broadcast is answered by nobody: no acknowledge, no addressing by the DTE.
        ackCheckBox->SetValue(false);
        ackCheckBox->Disable();
        retryNumberBox->SetValue("0");
        retryNumberBox->Disable();
        nakToDTECheckBox->SetValue(false);
        nakToDTECheckBox->Disable();
        addressFromDTECheckBox->SetValue(false);
        addressFromDTECheckBox->Disable();
    } else {
        ackCheckBox->Enable();
        ackCheckBox->SetValue(false);
        if (!rxAddressForTxCheckBox->GetValue()) addressFromDTECheckBox->Enable();
        if (!rxAddressForTxCheckBox->GetValue() && !addressFromDTECheckBox->GetValue()) radioTarget->Enable();
    }
}

void mainFrameGui::OnACKSelection(wxCommandEvent& event) {
    (void)event;
    if (ackCheckBox->GetValue()) {
        retryNumberBox->Enable();
        nakToDTECheckBox->Enable();
        nakToDTECheckBox->SetValue(false);
    } else {
        retryNumberBox->SetValue("0");
        retryNumberBox->Disable();
        nakToDTECheckBox->SetValue(false);
        nakToDTECheckBox->Disable();
    }
}

// ---- AES -----------------------------------------------------------------------

void mainFrameGui::OnAESSelection(wxCommandEvent& event) {
    (void)event;
    if (aesCheckBox->GetValue()) {
        aesKey->Enable();
        aesKey->SetValue(wxString());
    } else {
        aesKey->Disable();
        aesKey->SetValue(wxString(16, wxUniChar(0)));
    }
}

// ---- Relay 1 while the radio is on ---------------------------------------------

void mainFrameGui::OnLowEnergyEnableChange(wxCommandEvent& event) {
    if (lowEnergyReleEnable->GetValue()) {
        // Relay 1 follows the radio: its safety timer must stay off.
        safetyValue1->SetValue("0");
        safetyValue->SetValue("0");
        OnSafetyValueChangeRL1(event);
        OnSafetyValueChange(event);
        safetyValue1->Disable();
    } else {
        safetyValue1->Enable();
    }
}

// ---- Serial type and digipeaters -------------------------------------------------

void mainFrameGui::SerialTypeChange(wxCommandEvent& event) {
    (void)event;
    // Only the control's own state counts: Low Energy without new firmware locks
    // it; a hidden control, or one inside a disabled panel, still acts.
    if (!DTE_serialType->IsThisEnabled()) return;
    if (DTE_serialType->GetSelection() == 0) {
        DTE_flowControl->Enable();
    } else {
        DTE_flowControl->SetValue(false);
        DTE_flowControl->Disable();
    }
}

void mainFrameGui::OnDigipeatersButton(wxCommandEvent& event) {
    (void)event;
    digipeatersPanel->Show(digipeatersButton->GetValue());
    advancedPanel->Layout();
}

}  // namespace ondaris
