// Channel and frequency settings: the VHF bandwidth, main channel and agility
// boxes; the UHF band, bandwidth, CH1 (and its transmit frequency when not
// linked), CH2 and CH3 with their stepping and collision warning.
#include <wx/intl.h>

#include "rules/editor_rules.h"
#include "ondaris/editor_widgets.h"
#include "ondaris/mainFrameGui.h"

namespace ondaris {

using editor::FreqUnits;

namespace {

/// The frequency a read-only channel field shows, or nothing when it shows no frequency.
std::optional<FreqUnits> fieldFrequency(const wxTextCtrl* field) {
    return editor::parseFrequency(field->GetValue().utf8_string());
}

void showFrequency(wxTextCtrl* field, FreqUnits value) { field->SetValue(editor::formatFrequency(value)); }

/// The field that a + or - button with this id steps.
wxTextCtrl* steppedField(mainFrameGui& w, int id) {
    // An id that belongs to none of the four fields gives null, and stepChannel then leaves
    // everything as it is.
    switch (id) {
        case ID_CH1: return w.freq_CH1;
        case ID_CH1_TX: return w.freq_CH1_tx;
        case ID_CH2: return w.freq_CH2;
        case ID_CH3: return w.freq_CH3;
        default: return nullptr;
    }
}

// The result is wxNOT_FOUND while no bandwidth is selected; recomputeUhfBandLimits tests for that
// before it uses the value.
int uhfBandwidth(const mainFrameGui& w) { return w.canalizationChoice_UHF->GetSelection(); }

/// Band edges of the selected band: read from its text, the table when the text does not read as numbers.
std::optional<std::pair<FreqUnits, FreqUnits>> selectedBandEdges(const mainFrameGui& w) {
    const int band = w.UHF_bandSelector->GetSelection();
    if (band == wxNOT_FOUND) return std::nullopt;
    if (auto edges = editor::bandEdgesFromText(w.UHF_bandSelector->GetString(band).utf8_string())) return edges;
    return editor::bandEdges(band);
}

/// Channels of the band as last computed (UHF_minF, UHF_maxF) at the current bandwidth.
editor::UhfBand currentBand(const mainFrameGui& w) {
    // Both limits are dereferenced here, so a caller must first make sure that they are set, as
    // stepChannel does.
    return editor::UhfBand{editor::toUnits(*w.UHF_minF), editor::toUnits(*w.UHF_maxF),
                           editor::uhfStep(uhfBandwidth(w))};
}

}  // namespace

// ---- VHF ---------------------------------------------------------------------

void mainFrameGui::OnCanalizationChoice(wxCommandEvent& event) {
    (void)event;
    frequencyChoice->Clear();
    const auto boxes = agilityBoxes();
    // The box of the former main channel was left ticked and disabled, so each box is reset before
    // the new channel list is laid over them.
    for (wxCheckBox* box : boxes) {
        box->Hide();
        box->SetValue(false);
        box->Enable();
    }
    const auto& channels = editor::vhfChannels(canalizationChoice->GetSelection());
    // Box i and entry i of frequencyChoice get the same channel. OnMainFrequencyChoice uses the
    // selected index directly as a box index, so the two must be filled in step.
    for (std::size_t i = 0; i < channels.size() && i < boxes.size(); ++i) {
        boxes[i]->Show();
        boxes[i]->SetLabel(wxString::FromUTF8(channels[i]));
        frequencyChoice->Append(wxString::FromUTF8(channels[i]));
    }
    // The first channel becomes the main one. Its box is ticked and locked, because the main
    // channel is part of the set and must not be unticked by hand.
    if (!channels.empty()) {
        frequencyChoice->SetSelection(0);
        boxes[0]->SetValue(true);
        boxes[0]->Disable();
    }
    VHF_advancedPanel->Layout();
}

void mainFrameGui::OnMainFrequencyChoice(wxCommandEvent& event) {
    (void)event;
    const auto boxes = agilityBoxes();
    // A new main channel drops the agility ticks chosen so far. Going from entry 0 to entry 2
    // frees box 0 and leaves box 2 as the only ticked one, locked.
    for (wxCheckBox* box : boxes) {
        box->SetValue(false);
        box->Enable();
    }
    const int main = frequencyChoice->GetSelection();
    // Without a selection the index is -1, and the boxes all stay unticked and enabled.
    if (main >= 0 && main < static_cast<int>(boxes.size())) {
        boxes[static_cast<std::size_t>(main)]->SetValue(true);
        boxes[static_cast<std::size_t>(main)]->Disable();
    }
}

void mainFrameGui::OnAgilitySelection(wxCommandEvent& event) {
    const auto boxes = agilityBoxes();
    // The id offset is only a first guess; when the event's source is one of the boxes, its
    // position in the list replaces it.
    int toggled = event.GetId() - ID_FRQ_1;
    for (std::size_t i = 0; i < boxes.size(); ++i)
        if (event.GetEventObject() == boxes[i]) toggled = static_cast<int>(i);
    if (toggled < 0 || toggled >= static_cast<int>(boxes.size())) return;
    // No two ticked boxes side by side: an agility channel next to another one
    // (or next to the main channel) would overlap it.
    const bool lowerTicked = toggled > 0 && boxes[static_cast<std::size_t>(toggled - 1)]->GetValue();
    const bool higherTicked =
        toggled + 1 < static_cast<int>(boxes.size()) && boxes[static_cast<std::size_t>(toggled + 1)]->GetValue();
    // With box 0 ticked as main, a tick on box 1 is taken back while one on box 2 stays. SetValue
    // sends no event, so this handler is not entered again.
    if (lowerTicked || higherTicked) boxes[static_cast<std::size_t>(toggled)]->SetValue(false);
}

// ---- UHF band and stepping ---------------------------------------------------

void mainFrameGui::UHF_bandSelectorOnSelection(wxCommandEvent& event) {
    (void)event;
    const int bandIndex = UHF_bandSelector->GetSelection();
    const auto edges = selectedBandEdges(*this);
    // Without a band the limits, the power level and the channel fields keep their values.
    if (!edges) return;

    // The three narrow bands allow less power than the top one.
    constexpr int midPower = 1, highPower = 2;
    if (bandIndex == 3) {
        powerLevel->SetSelection(highPower);
        powerLevel->Enable(highPower, true);
    } else {
        // The selection moves to entry 1 before entry 2 is disabled, so the disabled entry is not
        // left selected.
        powerLevel->SetSelection(midPower);
        powerLevel->Enable(highPower, false);
    }

    // The step depends on the bandwidth, so the limits hold only for this pair of band and
    // bandwidth. They are kept in MHz, and currentBand turns them back into units.
    const auto band = editor::bandChannels(*edges, editor::uhfStep(uhfBandwidth(*this)));
    UHF_maxF = editor::toMHz(band.maxF);
    UHF_minF = editor::toMHz(band.minF);
    showFrequency(freq_CH1, band.minF);
    showFrequency(freq_CH1_tx, band.minF);
    // The channels start two steps apart: with a step of 25 units, CH2 lies 50 and CH3 100 units
    // above CH1.
    showFrequency(freq_CH2, band.minF + 2 * band.step);
    showFrequency(freq_CH3, band.minF + 4 * band.step);
}

// A new bandwidth changes the step and with it the limits, so it is handled like a new band: the
// channel frequencies and the power level are set anew as well.
void mainFrameGui::OnCanalizationChoiceUHF(wxCommandEvent& event) { UHF_bandSelectorOnSelection(event); }

namespace {

void stepChannel(mainFrameGui& w, wxCommandEvent& event, bool up) {
    // When the limits are not known yet, the band handler computes them. It also resets the
    // channel fields, so the step below starts from those values.
    if (!w.UHF_maxF || !w.UHF_minF) w.UHF_bandSelectorOnSelection(event);
    if (!w.UHF_maxF || !w.UHF_minF) return;  // no band chosen
    wxTextCtrl* field = steppedField(w, event.GetId());
    if (!field) return;
    const auto band = currentBand(w);
    // A field that does not read as a frequency is stepped from the upper limit on + and from the
    // lower one on -.
    const FreqUnits value = fieldFrequency(field).value_or(up ? band.maxF : band.minF);
    showFrequency(field, up ? editor::stepUp(value, band) : editor::stepDown(value, band));
    // The new value can cause or end a collision with another channel, so the colours are worked
    // out after each step.
    w.UHF_CheckFrequencyForSameFrequency(editor::toMHz(band.step));
}

}  // namespace

void mainFrameGui::UHF_plusCH(wxCommandEvent& event) { stepChannel(*this, event, true); }

void mainFrameGui::UHF_minusCH(wxCommandEvent& event) { stepChannel(*this, event, false); }

void mainFrameGui::UHF_CheckFrequencyForSameFrequency(double step) {
    const auto ch1 = fieldFrequency(freq_CH1);
    if (!ch1) return;
    const bool ch2On = UHF_EnableCH2->GetValue();
    // CH3 counts only while CH2 is on, the same dependency that On_UHF_EnableCH2 keeps between the
    // boxes. A channel that is off goes into the comparison as nothing.
    const bool ch3On = ch2On && UHF_EnableCH3->GetValue();
    const auto ch2 = ch2On ? fieldFrequency(freq_CH2) : std::nullopt;
    const auto ch3 = ch3On ? fieldFrequency(freq_CH3) : std::nullopt;
    const auto marks = editor::collisionMarks(*ch1, ch2, ch3, editor::toUnits(step));

    const auto paint = [](wxTextCtrl* field, bool red) {
        // wxNullColour gives the field its default background back, which removes an earlier red.
        field->SetBackgroundColour(red ? wxColour(255, 0, 0) : wxNullColour);
        field->Refresh();
    };
    paint(freq_CH1, marks.ch1);
    if (ch2On) paint(freq_CH2, marks.ch2);
    if (ch3On) paint(freq_CH3, marks.ch3);
}

// ---- UHF link and extra channels ---------------------------------------------

void mainFrameGui::UHF_OnLinkRxTx(wxCommandEvent& event) {
    if (UHF_link->GetValue()) {
        UHF_freq_CH1_tx->Hide();
        freq_ch1_rx->SetLabel(_("Select Frequency CH1 :"));
        UHF_enableCH2_panel->Show();
        UHF_enableCH3_panel->Show();
    } else {
        // The separate transmit frequency starts equal to the receive frequency of CH1.
        freq_CH1_tx->SetValue(freq_CH1->GetValue());
        UHF_freq_CH1_tx->Show();
        freq_ch1_rx->SetLabel(_("Select RX Frequency CH1 :"));
        UHF_enableCH2_panel->Hide();
        UHF_enableCH3_panel->Hide();
        UHF_EnableCH2->SetValue(false);
        UHF_EnableCH3->SetValue(false);
    }
    // SetValue sends no event, so the two handlers are called by hand to match the panels to the
    // boxes. CH2 goes first: it may clear the CH3 box, which the second call then reads.
    On_UHF_EnableCH2(event);
    On_UHF_EnableCH3(event);
    UHF_panel->Layout();
    UHF_advancedPanel->Layout();
}

void mainFrameGui::On_UHF_EnableCH2(wxCommandEvent& event) {
    (void)event;
    const bool on = UHF_EnableCH2->GetValue();
    UHF_CH2_panel->Show(on);
    freq_ch2->Show(on);
    // CH3 depends on CH2. Switching CH2 off also unticks, locks and hides CH3; switching it on
    // only unlocks the CH3 box and does not tick it.
    if (on) {
        UHF_EnableCH3->Enable();
    } else {
        UHF_EnableCH3->SetValue(false);
        UHF_EnableCH3->Disable();
        UHF_CH3_panel->Hide();
        freq_ch3->Hide();
    }
    UHF_advancedPanel->Layout();
}

void mainFrameGui::On_UHF_EnableCH3(wxCommandEvent& event) {
    (void)event;
    const bool on = UHF_EnableCH3->GetValue();
    UHF_CH3_panel->Show(on);
    freq_ch3->Show(on);
    UHF_advancedPanel->Layout();
}

// ---- Shown configurations ----------------------------------------------------

void recomputeUhfBandLimits(mainFrameGui& w) {
    // Sets the limits alone and leaves the frequencies and the power level as shown, unlike
    // UHF_bandSelectorOnSelection, which would overwrite them. Without a band or bandwidth the old
    // limits remain.
    const auto edges = selectedBandEdges(w);
    if (!edges || uhfBandwidth(w) == wxNOT_FOUND) return;
    const auto band = editor::bandChannels(*edges, editor::uhfStep(uhfBandwidth(w)));
    w.UHF_maxF = editor::toMHz(band.maxF);
    w.UHF_minF = editor::toMHz(band.minF);
}

}  // namespace ondaris
