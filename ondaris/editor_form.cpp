// The editor's controls and the parameter set: showing a set in the window and
// collecting a new one from it. The checks before a set leaves the window are
// in editor_checks.cpp; Read, Write and Set Defaults in editor_readwrite.cpp.
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include <map>
#include <span>
#include <tuple>

#include "comunication/parameter_schema.h"
#include "listaModelli/listaModelli.h"
#include "rules/editor_rules.h"
#include "ondaris/editor_widgets.h"
#include "ondaris/mainFrameGui.h"

namespace ondaris {

// ---- Plain fields: one table for showing and collecting ----------------------

std::vector<KeyBinding> plainBindings(mainFrameGui& w) {
    std::vector<KeyBinding> table = {
        {"baudDte", w.DTE_baudRate},
        {"parity", w.DTE_parity},
        {"use485", w.DTE_serialType},
        {"flowControl", w.DTE_flowControl},
        {"timeDTX", w.DTE_TimeDTX},
        {"deviceMode", w.modeSelection},
        {"systemCode", w.systemCode},
        {"deviceAddress", w.radioAddress},
        {"targetAddress", w.radioTarget},
        {"rxAddressForTx", w.rxAddressForTxCheckBox},
        {"addressFromDTE", w.addressFromDTECheckBox},
        {"broadcasting", w.broadcastingCheckBox},
        {"addressToDTE", w.addressToDTECheckBox},
        {"K3Mode", w.k3ModeCheckBox},
        {"ACK", w.ackCheckBox},
        {"repetitionNumber", w.retryNumberBox},
        {"NAKtoDTE", w.nakToDTECheckBox},
        {"pwsavoff", w.pwSavOff},
        {"pwsava", w.pwSava},
        {"AES", w.aesCheckBox},
        {"safeOutTimer2", w.safetyValue2},
        {"safe_Tbase2", w.safetyHoursRadioBox2, w.safetyMinutesRadioBox2},
        {"safe_polarity2", w.safetyReleStatus2},
        {"safeOutTimerAnalog", w.safetyValueAnalog},
        {"safe_TbaseAnalog", w.safetyHoursRadioBoxA, w.safetyMinutesRadioBoxA},
        {"safeAnalogOut1", w.analogOut1},
        {"safeAnalogOut2", w.analogOut2},
        {"powerLevel", w.powerLevel},
        {"LBT", w.LBT_CheckBox},
        {"slaveMaster", w.masterSlaveBox},
        {"internalNodeAddress", w.internalNodeBox},
        {"cycleUpdate", w.cycleUpdateBox},
        {"cycleUpdateStep", w.cycleUpdateTimeGranularity},
        {"unitQuantity", w.masterUnitQuantityBox},
        {"addressExternalNode", w.externalNodeAddress},
        {"startReadingAddress", w.startingAddress},
        {"numberReadingAddress", w.numberReadingAddress},
        {"modBusTimeOut", w.modBusTimeOut},
        {"externalNodeCommand", w.externalNodeCommandChoice},
        {"lowEnergyEnableRL1", w.lowEnergyReleEnable},
        {"analogOnOff", w.analogSupplyRadioBox},
        {"ledOnOff", w.ledLogicRadioBox},
        {"counter", w.counterBoxValue},
    };
    const auto fields = w.digipeaterFields();
    static_assert(std::tuple_size_v<decltype(fields)> == schema::kDigipeaterKeys.size());
    for (std::size_t i = 0; i < fields.size(); ++i) table.push_back({schema::kDigipeaterKeys[i], fields[i]});
    return table;
}

namespace {

wxItemContainerImmutable* asChoice(wxWindow* control) { return dynamic_cast<wxItemContainerImmutable*>(control); }

/// A number as a text field shows it. A field with a numeric rule would cut a
/// larger number to its limit while it is filled; the number is cut here
/// already, because the toolkit refuses a text longer than the field's maximum
/// length as a whole (a stored 1000 would otherwise show as nothing at all).
wxString numberText(std::string_view key, std::int64_t number) {
    if (const auto field = editor::textFieldLimit(key); field && field->hasRule && number > field->limit)
        number = field->limit;
    return wxString::Format("%lld", static_cast<long long>(number));
}

/// Puts a value into a control as its binding says. Text fields raise their
/// text notification (and so run their numeric rule); the others raise none.
void putValue(const KeyBinding& binding, const Value& value) {
    if (auto* text = dynamic_cast<wxTextCtrl*>(binding.control)) {
        text->SetValue(numberText(binding.key, value.toInt().value_or(0)));
    } else if (auto* check = dynamic_cast<wxCheckBox*>(binding.control)) {
        check->SetValue(value.truthy());
    } else if (auto* hours = dynamic_cast<wxRadioButton*>(binding.control)) {
        (value.truthy() ? hours : binding.minutes)->SetValue(true);
    } else if (auto* choice = asChoice(binding.control)) {
        choice->SetSelection(static_cast<int>(value.toInt().value_or(0)));
    }
}

Value takeValue(const KeyBinding& binding) {
    if (auto* text = dynamic_cast<wxTextCtrl*>(binding.control))
        return editor::parseWholeNumber(text->GetValue().utf8_string()).value_or(0);
    if (auto* check = dynamic_cast<wxCheckBox*>(binding.control)) return check->GetValue();
    if (auto* hours = dynamic_cast<wxRadioButton*>(binding.control)) return hours->GetValue();
    if (auto* choice = asChoice(binding.control)) return choice->GetSelection();
    return Value();
}

/// What showing needs: the set, which of its keys cannot be shown, and the bindings.
class Shower {
public:
    Shower(mainFrameGui& w, const ParameterSet& set, std::vector<std::string> unusable)
        : set_(set), unusable_(std::move(unusable)), bindings_(plainBindings(w)) {}

    /// The key's value when it is there and can be shown; for a key the set
    /// lacks, what the parameter schema shows in its place (what the modem would
    /// get), or nothing.
    const Value* usable(std::string_view key) const {
        for (const auto& bad : unusable_)
            if (bad == key) return nullptr;
        if (const Value* own = set_.find(key)) return own;
        const schema::Parameter* row = schema::find(key);
        if (!row || !row->shownWhenMissing().present()) return nullptr;
        return &standIns_.try_emplace(std::string(key), schema::literalValue(row->shownWhenMissing())).first->second;
    }

    /// Shows a plain key; without a usable value the control is left as it is.
    void show(std::string_view key) const {
        const Value* value = usable(key);
        if (!value) return;
        for (const auto& binding : bindings_)
            if (binding.key == key) putValue(binding, *value);
    }

    /// A key as an integer, `fallback` when it is missing or unusable.
    std::int64_t integer(std::string_view key, std::int64_t fallback) const {
        const Value* value = usable(key);
        return value ? value->toInt().value_or(fallback) : fallback;
    }
    bool flag(std::string_view key, bool fallback = false) const {
        const Value* value = usable(key);
        return value ? value->truthy() : fallback;
    }

    const std::vector<std::string>& unusable() const { return unusable_; }

private:
    const ParameterSet& set_;
    std::vector<std::string> unusable_;
    std::vector<KeyBinding> bindings_;
    /// The values shown for keys the set lacks; a map keeps them in place.
    mutable std::map<std::string, Value, std::less<>> standIns_;
};

/// Builds the set, and notes every text field it reads a number from: the
/// checks before a set leaves the window check exactly those.
class Collector {
public:
    Collector(mainFrameGui& w, std::vector<CollectedNumberField>* numberFields)
        : bindings_(plainBindings(w)), numberFields_(numberFields) {}

    void take(std::initializer_list<std::string_view> keys) {
        for (auto key : keys) takeOne(key);
    }
    void take(std::span<const std::string_view> keys) {
        for (auto key : keys) takeOne(key);
    }
    void put(std::string_view key, Value value) { set.set(key, std::move(value)); }
    /// The number in a field of `key` that is not its plain binding; `label`
    /// names that field (by default the key's own label).
    std::int64_t number(std::string_view key, wxTextCtrl* field, const schema::Label* label = nullptr) {
        note(field, key, label ? *label : schema::find(key)->label);
        return editor::parseWholeNumber(field->GetValue().utf8_string()).value_or(0);
    }

    ParameterSet set;

private:
    void takeOne(std::string_view key) {
        for (const auto& binding : bindings_) {
            if (binding.key != key) continue;
            if (auto* text = dynamic_cast<wxTextCtrl*>(binding.control)) note(text, key, schema::find(key)->label);
            set.set(key, takeValue(binding));
        }
    }
    void note(wxTextCtrl* field, std::string_view key, const schema::Label& label) {
        if (numberFields_) numberFields_->push_back({field, key, label});
    }

    std::vector<KeyBinding> bindings_;
    std::vector<CollectedNumberField>* numberFields_;
};

double frequencyOf(const wxTextCtrl* field) {
    return editor::toMHz(editor::parseFrequency(field->GetValue().utf8_string()).value_or(0));
}

wxString frequencyText(const Value& value) { return editor::formatFrequency(editor::toUnits(*value.toReal())); }

}  // namespace

bool relayOneOnRtuPage(const mainFrameGui& w) {
    return isRtuModel(w.radioModel.internalModelNumber) && w.safetyOptionsRTUPanel->IsShown();
}

wxString labelText(const schema::Label& label) {
    wxString name;
    for (const char* part : label.path) {
        if (!part) continue;
        wxString text = wxGetTranslation(part);
        text.Trim();
        if (text.EndsWith(":")) text.RemoveLast();
        name += (name.empty() ? "" : " > ") + text.Trim();
    }
    return name;
}

int currentMode(const mainFrameGui& w) {
    const int mode = w.modeSelection->GetSelection();
    return mode == wxNOT_FOUND ? radiomodem : mode;
}

// ---- The steps of showing and collecting ----------------------------------------

namespace {

/// When a step applies, by the model or by the mode. Showing asks for the mode
/// shown by then: the set's own, shown a few steps before the steps that ask.
enum class When { all, uhf, vhf, rtu, modBus, notModBus, lowEnergy, specialMode, never };

bool applies(When when, const mainFrameGui& w) {
    const int model = w.radioModel.internalModelNumber;
    switch (when) {
        case When::all: return true;
        case When::uhf: return isUhfModel(model);
        case When::vhf: return isVhfModel(model);
        case When::rtu: return isRtuModel(model);
        case When::modBus: return currentMode(w) == modBus;
        case When::notModBus: return currentMode(w) != modBus;
        case When::lowEnergy: return currentMode(w) == lowEnergy;
        case When::specialMode: return currentMode(w) < radiomodem;
        case When::never: return false;
    }
    return false;
}

/// What the hooks of showing work with.
struct Showing {
    mainFrameGui& w;
    const Shower& shown;
    wxCommandEvent& event;
};

/// What the hooks of collecting work with.
struct Collecting {
    mainFrameGui& w;
    Collector& c;
    bool uhf;
    bool vhf;
    bool rtu;
    int mode;
};

// ---- hooks of showing where no plain binding shows the key

// The link rule runs before the transmit frequency is set, so a separate
// transmit frequency is shown as stored.
void uhfChannels(Showing& x) {
    mainFrameGui& w = x.w;
    const Shower& shown = x.shown;
    const std::int64_t channels = shown.integer("activeChannels", 0);
    const bool channelsKnown = shown.usable("activeChannels") != nullptr;
    if (const Value* band = shown.usable("bandInUse")) w.UHF_bandSelector->SetSelection(static_cast<int>(*band->toInt()));
    if (const Value* bw = shown.usable("canalization")) w.canalizationChoice_UHF->SetSelection(static_cast<int>(*bw->toInt()));
    if (const Value* rx = shown.usable("freq_A_rx")) w.freq_CH1->SetValue(frequencyText(*rx));
    if (channelsKnown) w.UHF_link->SetValue((channels & 16) != 0);
    w.UHF_OnLinkRxTx(x.event);
    if (const Value* tx = shown.usable("freq_A_tx")) w.freq_CH1_tx->SetValue(frequencyText(*tx));
    if (channelsKnown) {
        w.UHF_EnableCH2->SetValue((channels & 2) != 0);
        if (const Value* ch2 = shown.usable("freq_B_rx"); ch2 && (channels & 2)) w.freq_CH2->SetValue(frequencyText(*ch2));
    }
    w.On_UHF_EnableCH2(x.event);
    if (channelsKnown) {
        w.UHF_EnableCH3->SetValue((channels & 4) != 0);
        if (const Value* ch3 = shown.usable("freq_C_rx"); ch3 && (channels & 4)) w.freq_CH3->SetValue(frequencyText(*ch3));
    }
    w.On_UHF_EnableCH3(x.event);
    // The first + or - after showing steps from the shown frequency, within
    // the shown band, instead of putting the channels back to the band's start.
    recomputeUhfBandLimits(w);
}

// The lowest set bit is the main channel, the others agility channels.
void vhfChannels(Showing& x) {
    mainFrameGui& w = x.w;
    const Shower& shown = x.shown;
    if (const Value* bw = shown.usable("canalization")) w.canalizationChoice->SetSelection(static_cast<int>(*bw->toInt()));
    w.OnCanalizationChoice(x.event);
    if (!shown.usable("activeChannels")) return;
    const auto boxes = w.agilityBoxes();
    bool first = true;
    for (int bit : editor::setChannelBits(shown.integer("activeChannels", 0))) {
        if (first) {
            w.frequencyChoice->SetSelection(bit);
            w.OnMainFrequencyChoice(x.event);
            first = false;
        } else {
            boxes[static_cast<std::size_t>(bit)]->SetValue(true);
        }
    }
}

void channels(Showing& x) {
    if (isUhfModel(x.w.radioModel.internalModelNumber)) uhfChannels(x);
    else vhfChannels(x);
}

void aesKey(Showing& x) {
    if (const Value* key = x.shown.usable("AES_KEY")) x.w.aesKey->SetValue(bytesToText(key->text()));
}

// Relay 1 shows in two views: the plain panel and the "Rele 1" page.
void relayOne(Showing& x, wxTextCtrl* time, void (mainFrameGui::*timeRule)(wxCommandEvent&), wxRadioButton* hours,
              wxRadioButton* minutes, wxRadioBox* state) {
    const Shower& shown = x.shown;
    time->SetValue(numberText("safeOutTimer", shown.integer("safeOutTimer", 0)));
    (x.w.*timeRule)(x.event);
    if (shown.usable("safe_Tbase")) (shown.flag("safe_Tbase") ? hours : minutes)->SetValue(true);
    if (const Value* polarity = shown.usable("safe_polarity")) state->SetSelection(static_cast<int>(*polarity->toInt()));
}
// The two views touch none of each other's controls.
void relayOnes(Showing& x) {
    mainFrameGui& w = x.w;
    if (isRtuModel(w.radioModel.internalModelNumber))
        relayOne(x, w.safetyValue1, &mainFrameGui::OnSafetyValueChangeRL1, w.safetyHoursRadioBox1,
                 w.safetyMinutesRadioBox1, w.safetyReleStatus1);
    relayOne(x, w.safetyValue, &mainFrameGui::OnSafetyValueChange, w.safetyHoursRadioBox, w.safetyMinutesRadioBox,
             w.safetyReleStatus);
}

void bootTimeField(Showing& x, wxTextCtrl* field) {
    if (const Value* boot = x.shown.usable("externalNodeBootTime"))
        field->SetValue(numberText("externalNodeBootTime", *boot->toInt()));
}

// Only a set that carries a routing table shows the ModBus page's fields.
void modBusRouting(Showing& x) {
    const Value* table = x.shown.usable("modBus_routingTable");
    if (!table || !table->isRoutingTable()) return;
    x.w.SetRoutingTableRow(table->routingTable());
    x.shown.show("internalNodeAddress");
    bootTimeField(x, x.w.externalNodeBootTimeBox);
}

// The Low Energy and the Mirror page show the boot time in fields of their own.
void bootTimes(Showing& x) {
    bootTimeField(x, x.w.externalNodeBootTime);
    bootTimeField(x, x.w.externalBootTime_Mirror);
}

// "Turn on Rele 1 when radio is on" exists with new firmware only.
void lowEnergyRelay(Showing& x) {
    if (hasNewFirmware(x.w)) {
        x.w.lowEnergyReleEnable->Show();
        x.shown.show("lowEnergyEnableRL1");
    } else {
        x.w.lowEnergyReleEnable->Hide();
    }
}

// Events from the Slave: a Master receives them, a Slave sends them.
void slaveEvents(Showing& x) {
    const bool event = x.shown.flag("receiveEventFromSlave", false);
    const bool master = x.shown.flag("slaveMaster", false);
    x.w.mirrorEventReceiveFromSlave->SetValue(master && event);
    x.w.mirrorSlaveSendEvent->SetValue(!master && event);
}

// Any digipeater in use opens their panel (showing never closes it).
void digipeaters(Showing& x) {
    bool anyDigipeater = false;
    for (std::string_view key : schema::kDigipeaterKeys) {
        x.shown.show(key);
        anyDigipeater = anyDigipeater || x.shown.integer(key, 0) > 0;
    }
    if (anyDigipeater) {
        x.w.digipeatersButton->SetValue(true);
        x.w.OnDigipeatersButton(x.event);
    }
}

// ---- hooks of collecting where the key is no plain binding or depends on the
// model, the mode or the panel shown

void canalization(Collecting& x) {
    if (x.vhf) x.c.put("canalization", x.w.canalizationChoice->GetSelection());
    if (x.uhf) x.c.put("canalization", x.w.canalizationChoice_UHF->GetSelection());
}
void activeChannels(Collecting& x) {
    if (x.vhf) {
        std::int64_t channels = 0;
        const auto boxes = x.w.agilityBoxes();
        for (std::size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i]->GetValue()) channels |= std::int64_t{1} << i;
        x.c.put("activeChannels", channels);
    }
    if (x.uhf)
        x.c.put("activeChannels", editor::uhfActiveChannels(x.w.UHF_link->GetValue(), x.w.UHF_EnableCH2->GetValue(),
                                                            x.w.UHF_EnableCH3->GetValue()));
}
void bandInUse(Collecting& x) { x.c.put("bandInUse", x.w.UHF_bandSelector->GetSelection()); }
void mainRx(Collecting& x) { x.c.put("freq_A_rx", frequencyOf(x.w.freq_CH1)); }
// A linked CH1 transmits on its receive frequency.
void mainTx(Collecting& x) { x.c.put("freq_A_tx", frequencyOf(x.w.UHF_link->GetValue() ? x.w.freq_CH1 : x.w.freq_CH1_tx)); }
// The agility channels transmit and receive on one frequency.
void secondRx(Collecting& x) { x.c.put("freq_B_rx", frequencyOf(x.w.freq_CH2)); }
void secondTx(Collecting& x) { x.c.put("freq_B_tx", frequencyOf(x.w.freq_CH2)); }
void thirdRx(Collecting& x) { x.c.put("freq_C_rx", frequencyOf(x.w.freq_CH3)); }
void thirdTx(Collecting& x) { x.c.put("freq_C_tx", frequencyOf(x.w.freq_CH3)); }
// The RTU models have an RS-485 data port and nothing else.
void use485(Collecting& x) {
    if (x.rtu) x.c.put("use485", 1);
    else x.c.take({"use485"});
}
void flowControl(Collecting& x) {
    if (x.rtu) x.c.put("flowControl", false);
    else x.c.take({"flowControl"});
}
// With AES off the key is not used, and the disabled field may show a key
// read from a modem or a file cut at its first NUL: it is collected as none
// (the modem receives 16 zero bytes for either).
void aesKey(Collecting& x) {
    x.c.put("AES_KEY", x.w.aesCheckBox->GetValue() ? textToBytes(x.w.aesKey->GetValue()) : std::string());
}
// Relay 1 is collected from the panel that is shown.
void relayOneTime(Collecting& x) {
    static constexpr schema::Label relayOnePage{{N_("Safety options"), N_("Rele 1"), N_("Time :")}};
    x.c.put("safeOutTimer", relayOneOnRtuPage(x.w) ? x.c.number("safeOutTimer", x.w.safetyValue1, &relayOnePage)
                                                     : x.c.number("safeOutTimer", x.w.safetyValue));
}
void relayOneBase(Collecting& x) {
    x.c.put("safe_Tbase", (relayOneOnRtuPage(x.w) ? x.w.safetyHoursRadioBox1 : x.w.safetyHoursRadioBox)->GetValue());
}
void relayOnePolarity(Collecting& x) {
    x.c.put("safe_polarity", (relayOneOnRtuPage(x.w) ? x.w.safetyReleStatus1 : x.w.safetyReleStatus)->GetSelection());
}
void digipeaterPath(Collecting& x) { x.c.take(schema::kDigipeaterKeys); }
// Radiomodem has no Master or Slave: the modem gets Master.
void slaveMaster(Collecting& x) {
    if (x.mode == radiomodem) x.c.put("slaveMaster", 1);
    else x.c.take({"slaveMaster"});
}
void routingTable(Collecting& x) { x.c.put("modBus_routingTable", x.w.GetRoutingTableDict()); }
// Three pages show the boot time: ModBus, Mirror, and Low Energy (with Radiomodem).
void externalNodeBootTime(Collecting& x) {
    static constexpr schema::Label modBusPage{{N_("External node boot time :")}};
    static constexpr schema::Label mirrorPage{{N_("External sensor boot time : ")}};
    std::int64_t boot = 0;
    if (x.mode == modBus) boot = x.c.number("externalNodeBootTime", x.w.externalNodeBootTimeBox, &modBusPage);
    else if (x.mode == mirror) boot = x.c.number("externalNodeBootTime", x.w.externalBootTime_Mirror, &mirrorPage);
    else boot = x.c.number("externalNodeBootTime", x.w.externalNodeBootTime);
    x.c.put("externalNodeBootTime", boot);
}
// A Mirror Master receives events from its Slave, a Slave sends them; no other mode has them.
void receiveEventFromSlave(Collecting& x) {
    const bool master = x.w.masterSlaveBox->GetSelection() == 1;
    x.c.put("receiveEventFromSlave", x.mode == mirror && (master ? x.w.mirrorEventReceiveFromSlave->GetValue()
                                                                  : x.w.mirrorSlaveSendEvent->GetValue()));
}
// The modem reports diagnostics exactly in Low Energy mode.
void diagnosticData(Collecting& x) { x.c.put("diagnosticData", x.mode == lowEnergy); }

/// One key of a set from the window (or, for the digipeater path, a run of
/// keys). Collecting: when the key is collected, and the hook that collects it
/// (none: its plain binding). Showing: when it is shown, the hook that shows it
/// (none: its plain binding), and then the interlock that runs, exactly as a
/// user's change of that control would. A key that an interlock before its own
/// place reads is shown `shownBefore` that key; its interlock runs at its place.
struct Step {
    std::string_view key;
    When collectedFor = When::all;
    void (*collect)(Collecting&) = nullptr;
    When shownFor = When::all;
    void (*show)(Showing&) = nullptr;
    void (mainFrameGui::*interlock)(wxCommandEvent&) = nullptr;
    std::string_view shownBefore = {};
};

namespace steps {

using enum When;

/// The steps in the order a set from the window (and so a file saved from it)
/// holds its keys, which is also the order of showing: a rule that a step runs
/// may force options that the later steps put back to the set's values.
const Step kSteps[] = {
    // the channels: one hook shows them all, in the order their rules need
    {.key = "canalization", .collect = canalization, .show = channels},
    {.key = "activeChannels", .collect = activeChannels, .shownFor = never},
    {.key = "bandInUse", .collectedFor = uhf, .collect = bandInUse, .shownFor = never},
    {.key = "freq_A_rx", .collectedFor = uhf, .collect = mainRx, .shownFor = never},
    {.key = "freq_A_tx", .collectedFor = uhf, .collect = mainTx, .shownFor = never},
    {.key = "freq_B_rx", .collectedFor = uhf, .collect = secondRx, .shownFor = never},
    {.key = "freq_B_tx", .collectedFor = uhf, .collect = secondTx, .shownFor = never},
    {.key = "freq_C_rx", .collectedFor = uhf, .collect = thirdRx, .shownFor = never},
    {.key = "freq_C_tx", .collectedFor = uhf, .collect = thirdTx, .shownFor = never},
    {.key = "baudDte"},
    {.key = "parity"},
    {.key = "use485", .collect = use485, .interlock = &mainFrameGui::SerialTypeChange},
    {.key = "flowControl", .collect = flowControl},
    {.key = "timeDTX"},
    // the mode's rule forces several options that the next steps put back
    {.key = "deviceMode", .interlock = &mainFrameGui::OnRadioSelectionMode},
    {.key = "systemCode"},
    {.key = "deviceAddress"},
    {.key = "targetAddress"},
    {.key = "rxAddressForTx", .interlock = &mainFrameGui::OnRxAddressForTxSelection},
    {.key = "addressFromDTE", .interlock = &mainFrameGui::OnAddressFromDTESelection},
    // the two interlocks above read whether the radio broadcasts
    {.key = "broadcasting", .interlock = &mainFrameGui::OnBroadcastingSelection, .shownBefore = "rxAddressForTx"},
    {.key = "addressToDTE"},
    {.key = "K3Mode"},
    {.key = "ACK", .interlock = &mainFrameGui::OnACKSelection},
    {.key = "repetitionNumber"},
    {.key = "NAKtoDTE"},
    {.key = "pwsavoff", .interlock = &mainFrameGui::OnChangeValuePwSavOff},
    {.key = "pwsava"},
    {.key = "AES", .interlock = &mainFrameGui::OnAESSelection},
    {.key = "AES_KEY", .collect = aesKey, .show = aesKey},
    // relay 1: one hook shows its time, time base and state in both its views
    {.key = "safeOutTimer", .collect = relayOneTime, .show = relayOnes},
    {.key = "safe_Tbase", .collect = relayOneBase, .shownFor = never},
    {.key = "safe_polarity", .collect = relayOnePolarity, .shownFor = never},
    // RTU models: relay 2 and the analog outputs
    {.key = "safeOutTimer2", .collectedFor = rtu, .shownFor = rtu, .interlock = &mainFrameGui::OnSafetyValueChangeRL2},
    {.key = "safe_Tbase2", .collectedFor = rtu, .shownFor = rtu},
    {.key = "safe_polarity2", .collectedFor = rtu, .shownFor = rtu},
    {.key = "safeOutTimerAnalog", .collectedFor = rtu, .shownFor = rtu},
    {.key = "safe_TbaseAnalog", .collectedFor = rtu, .shownFor = rtu},
    {.key = "safeAnalogOut1", .collectedFor = rtu, .shownFor = rtu},
    {.key = "safeAnalogOut2", .collectedFor = rtu, .shownFor = rtu},
    {.key = "powerLevel"},
    {.key = "LBT"},
    // the digipeaters' panel opens once the mode pages have taken their shape
    {.key = "digipeater_1 ... digipeater_8", .collect = digipeaterPath, .show = digipeaters, .shownBefore = "analogOnOff"},
    {.key = "slaveMaster", .collect = slaveMaster, .shownFor = specialMode,
     .interlock = &mainFrameGui::OnMasterSlaveModeSelection},
    // the grid holds its rows before the Master or Slave rule lays its page out
    {.key = "modBus_routingTable", .collectedFor = modBus, .collect = routingTable, .show = modBusRouting,
     .shownBefore = "slaveMaster"},
    // the ModBus page's node address and boot time show with its routing table
    {.key = "internalNodeAddress", .collectedFor = modBus, .shownFor = never},
    {.key = "externalNodeBootTime", .collectedFor = modBus, .collect = externalNodeBootTime, .shownFor = never},
    {.key = "cycleUpdate", .collectedFor = notModBus},
    {.key = "cycleUpdateStep", .collectedFor = notModBus},
    {.key = "unitQuantity", .collectedFor = notModBus},
    {.key = "addressExternalNode", .collectedFor = notModBus},
    {.key = "startReadingAddress", .collectedFor = notModBus},
    {.key = "numberReadingAddress", .collectedFor = notModBus},
    {.key = "externalNodeBootTime", .collectedFor = notModBus, .collect = externalNodeBootTime, .show = bootTimes},
    {.key = "modBusTimeOut", .collectedFor = notModBus},
    {.key = "lowEnergyEnableRL1", .collectedFor = notModBus, .show = lowEnergyRelay},
    {.key = "receiveEventFromSlave", .collectedFor = notModBus, .collect = receiveEventFromSlave, .show = slaveEvents},
    {.key = "diagnosticData", .collect = diagnosticData, .shownFor = never},
    {.key = "externalNodeCommand", .collectedFor = lowEnergy},
    {.key = "analogOnOff", .collectedFor = rtu, .shownFor = rtu},
    {.key = "ledOnOff", .collectedFor = rtu, .shownFor = rtu},
    // the modem counts; a set from the window holds no counter
    {.key = "counter", .collectedFor = never, .shownFor = rtu},
};

}  // namespace steps

}  // namespace

bool mainFrameGui::ShowConfigurationFromDict(const dizionarioParametri& set, wxCommandEvent& event) {
    const Shower shown(*this, set, editor::unusableKeysForShow(set, radioModel.internalModelNumber, currentMode(*this)));
    Showing x{*this, shown, event};
    const auto showValue = [&](const Step& step) {
        if (step.show) step.show(x);
        else shown.show(step.key);
    };
    for (const Step& step : steps::kSteps) {
        for (const Step& early : steps::kSteps)
            if (early.shownBefore == step.key && applies(early.shownFor, *this)) showValue(early);
        if (!applies(step.shownFor, *this)) continue;
        if (step.shownBefore.empty()) showValue(step);
        if (step.interlock) (this->*step.interlock)(event);
    }

    // The pages take the sizes of what they show now.
    advancedPanel->Layout();
    basicPanel->Layout();

    if (shown.unusable().empty()) return true;
    wxString keys;
    for (const auto& key : shown.unusable())
        keys += wxString::Format("\n%s (%s)", labelText(schema::find(key)->label), wxString::FromUTF8(key));
    wxMessageBox(_("The configuration is incomplete: these settings are missing or hold values that cannot be "
                   "shown, and were left as they were:") +
                     keys,
                 _("An error occurred"), wxOK | wxICON_ERROR, this);
    return false;
}

dizionarioParametri mainFrameGui::SaveConfigurationToDict(wxCommandEvent& /*event*/) { return collectEditor(nullptr); }

dizionarioParametri mainFrameGui::collectEditor(std::vector<CollectedNumberField>* numberFields) {
    const int model = radioModel.internalModelNumber;
    Collector c(*this, numberFields);

    // A cell being edited counts with what it holds now.
    if (routingTable->IsCellEditControlEnabled()) {
        routingTable->SaveEditControlValue();
        routingTable->DisableCellEditControl();
    }

    Collecting x{*this, c, isUhfModel(model), isVhfModel(model), isRtuModel(model), currentMode(*this)};
    for (const Step& step : steps::kSteps) {
        if (!applies(step.collectedFor, *this)) continue;
        if (step.collect) step.collect(x);
        else c.take({step.key});
    }
    return std::move(c.set);
}

RadioModelRecord mainFrameGui::SaveRadioModelToDict() const { return radioModel; }

}  // namespace ondaris
