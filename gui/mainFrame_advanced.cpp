// The "Advanced" page: the operating mode and addressing line, the option
// boxes (addressing, acknowledge, power save, AES, safety timers, RF power),
// the channel extras of the VHF and UHF models, the RTU panel and the
// digipeater path.
#include <string_view>
#include <initializer_list>

#include <wx/intl.h>

#include "comunication/parameter_schema.h"
#include "gui/layout_helpers.h"
#include "gui/mainFrame.h"

namespace ondaris {

using namespace layout;

namespace {

/// The members that hold the three controls of one safety timer.
struct SafetyTimer {
    wxTextCtrl*& time;
    wxRadioButton*& minutes;
    wxRadioButton*& hours;
};

/// "Time : [0]" above "(o) Minutes ( ) Hours". Minutes is selected and both
/// buttons are disabled until the time is above 0.
wxSizer* safetyTimerRows(wxWindow* parent, wxWindowID id, const SafetyTimer& out) {
    out.time = textField(parent, "0");
    out.time->SetToolTip(
        _("sets the value of the safety timer whose time base is selectable between minutes and hours. If "
          "it isn't received by radio a valid packet within the selected time interval, the two digital "
          "outputs (relays) are forced to a condition chosen in the field \"Relays to Open/Closed\". This "
          "condition refers to the relay contacts of both two digital outputs. To disable the "
          "functionality of the safety timer set the value of \"Time\" to zero."));
    out.minutes = new wxRadioButton(parent, id, _("Minutes"), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    out.hours = new wxRadioButton(parent, id, _("Hours"));
    out.minutes->SetValue(true);
    out.minutes->SetToolTip(_("the value of \"Time\" is expressed in minutes."));
    out.hours->SetToolTip(_("the value of \"Time\" is expressed in hours."));
    out.minutes->Disable();
    out.hours->Disable();

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(fieldRow(parent, _("Time :"), out.time), 0, wxBOTTOM, kGap);
    auto* base = new wxBoxSizer(wxHORIZONTAL);
    base->Add(out.minutes, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2 * kGap);
    base->Add(out.hours, 0, wxALIGN_CENTER_VERTICAL);
    column->Add(base, 0, wxBOTTOM, kGap);
    return column;
}

/// The "Relays to" radio box of a relay timer whose polarity `key` holds: Open / Close, disabled.
wxRadioBox* relayStatusBox(wxWindow* parent, wxWindowID id, std::string_view key) {
    auto* status = radioBox(parent, id, _("Relays to"), schemaChoices(key), 0, Orientation::Row);
    status->SetToolTip(
        _("Relays to Open:     when the safety timer expires, the relays contacts of the digital outputs "
          "will be forced to open.\n"
          "Relays to Closed:  when the safety timer expires, the relays contacts of the digital outputs "
          "will be forced to closed.\n"
          "At the first reception by radio of a valid packet, the condition of the relays contacts assume "
          "the same status of the digital inputs of the remote unit.\n"));
    status->Disable();
    return status;
}

/// A relay timer: the time rows and "Relays to" in one panel's sizer.
wxSizer* relaySafety(wxWindow* parent, wxWindowID timerId, wxWindowID statusId, std::string_view polarityKey,
                     const SafetyTimer& timer, wxRadioBox*& status) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(safetyTimerRows(parent, timerId, timer), 0, wxALL, kGap);
    status = relayStatusBox(parent, statusId, polarityKey);
    column->Add(status, 0, wxLEFT | wxRIGHT | wxBOTTOM, kGap);
    return column;
}

/// A titled box on a panel of its own, which the page shows and hides as one:
/// the box's sizer (already the panel's) and the box, parent of its controls.
struct PanelBox {
    wxStaticBoxSizer* sizer;
    wxWindow* inner;
};
PanelBox panelBox(wxWindow* parent, wxPanel*& panel, const wxString& title) {
    panel = new wxPanel(parent, wxID_ANY);
    auto* sizer = box(panel, title);
    panel->SetSizer(sizer);
    return {sizer, sizer->GetStaticBox()};
}

/// The members that hold the controls of one agility channel of the UHF box.
struct UhfAgilityRow {
    wxPanel*& enablePanel;
    wxCheckBox*& enable;
    wxStaticText*& title;
    wxPanel*& stepperPanel;
    wxTextCtrl*& field;
    wxButton*& plus;
    wxButton*& minus;
};

/// A channel's enable box (on a panel of its own), then its title and
/// stepper, both hidden until the channel is enabled; added to `sizer`.
void buildUhfAgilityRow(wxWindow* inner, wxSizer* sizer, const UhfAgilityRow& row, const wxString& text,
                        bool enabled, const wxString& tip, wxWindowID id, const wxString& frequency) {
    row.enablePanel = new wxPanel(inner, wxID_ANY);
    row.enable = checkBox(row.enablePanel, text, false, enabled);
    row.enable->SetToolTip(tip);
    row.enablePanel->SetSizer(new wxBoxSizer(wxVERTICAL));
    row.enablePanel->GetSizer()->Add(row.enable);
    row.title = label(inner, _("Select Frequency :"));
    row.stepperPanel = new wxPanel(inner, wxID_ANY);
    FrequencyStepper stepper;
    row.stepperPanel->SetSizer(frequencyStepper(row.stepperPanel, id, frequency, stepper));
    row.field = stepper.field;
    row.plus = stepper.plus;
    row.minus = stepper.minus;
    for (wxWindow* part : std::initializer_list<wxWindow*>{row.enablePanel, row.title, row.stepperPanel})
        sizer->Add(part, 0, wxLEFT | wxRIGHT | wxTOP, kGap);
    row.title->Hide();
    row.stepperPanel->Hide();
}

}  // namespace

wxPanel* mainFrame::buildAdvancedPage(wxWindow* book) {
    auto* page = new ScrolledPage(book);
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);
    logoAdvanced = addPageLogo(page, pageSizer);

    advancedCommonPanel = borderedPanel(page);
    wxWindow* common = advancedCommonPanel;
    auto* commonSizer = new wxBoxSizer(wxVERTICAL);

    // ---- row 1: mode, addressing, digipeaters
    commonSizer->Add(buildAdvancedAddressingRow(common), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, kGap);

    // ---- row 2: the option boxes
    auto* options = new wxBoxSizer(wxHORIZONTAL);
    options->Add(buildOptionsBox(common), 0, wxEXPAND | wxRIGHT, kGap);
    options->Add(buildAcknowledgeBox(common), 0, wxEXPAND | wxRIGHT, kGap);
    auto* saveAndAes = new wxBoxSizer(wxVERTICAL);
    saveAndAes->Add(buildPowerSaveBox(common), 0, wxEXPAND | wxBOTTOM, kGap);
    saveAndAes->Add(buildAesBox(common), 0, wxEXPAND);
    options->Add(saveAndAes, 0, wxEXPAND | wxRIGHT, kGap);
    options->Add(buildSafetyBox(common), 0, wxEXPAND | wxRIGHT, kGap);
    options->Add(buildRfPowerColumn(common), 0, wxEXPAND);
    commonSizer->Add(options, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, kGap);

    // ---- row 3: channel extras, RTU panel, digipeaters
    auto* extras = new wxBoxSizer(wxHORIZONTAL);
    extras->Add(buildVhfAgilityBox(common), 0, wxRIGHT, kGap);
    extras->Add(buildUhfAgilityBox(common), 0, wxRIGHT, kGap);
    extras->Add(buildRtuPanel(common), 0, wxRIGHT, kGap);
    extras->Add(buildDigipeaterPanel(common), 0);

    commonSizer->Add(extras, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, kGap);
    advancedCommonPanel->SetSizer(commonSizer);
    pageSizer->Add(advancedCommonPanel, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kGap);

    advancedCommonPanel->Hide();
    VHF_advancedPanel->Hide();
    UHF_advancedPanel->Hide();
    RTU_panel->Hide();
    digipeatersPanel->Hide();

    page->SetSizer(pageSizer);
    return page;
}

/// Row 1: the operating mode, the three addresses and the digipeaters button.
wxSizer* mainFrame::buildAdvancedAddressingRow(wxWindow* common) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    modeSelection = choice(common, schemaChoices("deviceMode"), radiomodem);
    modeSelection->SetToolTip(_("Select the mode of operation of the radio"));
    row->Add(fieldRow(common, _("Operative Mode :"), modeSelection), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
             4 * kGap);

    // the three addresses with their labels above them keep the row narrow
    auto addressColumn = [&](const wxString& text, const wxString& value, const wxString& tip) {
        auto* column = new wxBoxSizer(wxVERTICAL);
        auto* field = textField(common, value);
        field->SetToolTip(tip);
        column->Add(label(common, text), 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 2);
        column->Add(field, 0, wxALIGN_CENTER_HORIZONTAL);
        row->Add(column, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3 * kGap);
        return field;
    };
    systemCode = addressColumn(_("System Code :"), "1",
                               _("System code used to differentiate different radiomodem networks"));
    radioAddress = addressColumn(_("Radio Address :"), "1", _("Unique Id of the radiomodem"));
    radioTarget = addressColumn(_("Radio Target :"), "2",
                                _("It's the address of the target radiomodem, the destination unit"));

    digipeatersButton = new wxToggleButton(common, wxID_ANY, _("Digipeaters"));
    digipeatersButton->SetToolTip(_("Enable the input of the digipeaters"));
    row->Add(digipeatersButton, 0, wxALIGN_CENTER_VERTICAL);
    return row;
}

/// The "Options" box: the addressing flags.
wxPanel* mainFrame::buildOptionsBox(wxWindow* common) {
    const auto [sizer, inner] = panelBox(common, optionsPanel, _("Options"));
    rxAddressForTxCheckBox = checkBox(inner, _("Rx address for Tx"), false);
    rxAddressForTxCheckBox->SetToolTip(
        _("if enabled, the radiomodem stores the full address (digipeaters and target address) of the "
          "unit from which it received the last packet and uses these addresses to send the data "
          "received from the DTE connected to it. This function is available only if \"Address from "
          "DTE\" is inactive."));
    addressFromDTECheckBox = checkBox(inner, _("Address from DTE"), false, false);
    addressFromDTECheckBox->SetToolTip(
        _("if active, the DTE must also provide the addressing for each transmitted packet. To do this, "
          "some bytes must be added before of the data bytes. The bytes to add are in this order: one "
          "byte for the system code[1....255], one byte-flag with the corresponding bits having the "
          "following scope: bit 0 (lsb) = Broadcasting ; bit1 = ECHO ; bit 2 = ACK request ; bit3 = "
          "Diagnostic. One Byte indicating the number of units [1 .... 9] which includes the target and "
          "all the digipeaters used. From 0 to 8 bytes of digipeater addresses disposed in the exact "
          "sequence of use. One Byte indicating the target address followed by the data bytes (from 1 "
          "to 1024). This function is available only if \"Rx Address For Tx\" is inactive."));
    broadcastingCheckBox = checkBox(inner, _("Broadcasting"), true);
    broadcastingCheckBox->SetToolTip(
        _("if enabled, the radiomodem transmits a special packet that will be received by all the "
          "radiomodem that have the same System Code. This function is available only when the ACK is "
          "disabled."));
    addressToDTECheckBox = checkBox(inner, _("Address to DTE"), false);
    addressToDTECheckBox->SetToolTip(
        _("If enabled, the data downloaded to the DTE will be preceded by the address of the sender. "
          "This feature allows the identification of the source of the message."));
    k3ModeCheckBox = checkBox(inner, _("K3 Mode"), false);
    k3ModeCheckBox->Hide();
    for (wxCheckBox* c : {rxAddressForTxCheckBox, addressFromDTECheckBox, broadcastingCheckBox,
                          addressToDTECheckBox, k3ModeCheckBox}) {
        sizer->Add(c, 0, wxALL, kGap);
    }
    return optionsPanel;
}

/// The "Acknowledge" box: ACK, its retries and the NAK to the DTE.
wxPanel* mainFrame::buildAcknowledgeBox(wxWindow* common) {
    const auto [sizer, inner] = panelBox(common, ackPanel, _("Acknowledge"));
    ackCheckBox = checkBox(inner, _("Enable ACK"), false, false);
    ackCheckBox->SetToolTip(
        _("if enabled, the radiomodem that sent a packet waits for the acknowledge from the target "
          "radiomodem. If this response it is not received within a fixed time, the last packet is "
          "re-sent many times as set in the \"Repetition\" field. The function is available only if "
          "\"Broadcasting\" and \"Address from DTE\" are inactive."));
    retryNumberBox = textField(inner, "0");
    retryNumberBox->SetToolTip(
        _("in this field you can define the number of repetitions of the packet if the acknowledge is "
          "not received. This function is available only when the ACK is enabled."));
    retryNumberBox->Disable();
    nakToDTECheckBox = checkBox(inner, _("Nak to DTE"), false, false);
    nakToDTECheckBox->SetToolTip(
        _("if enabled, the radio modem sends a NAK character (ASCII 21) to the DTE in the case where all "
          "repetition are sent without receiving the acknowledge. This function is available only when "
          "the ACK is enabled."));
    sizer->Add(ackCheckBox, 0, wxALL, kGap);
    // label above the field keeps the box narrow
    sizer->Add(label(inner, _("Retry number")), 0, wxLEFT | wxRIGHT | wxTOP, kGap);
    sizer->Add(retryNumberBox, 0, wxLEFT | wxRIGHT | wxBOTTOM, kGap);
    sizer->Add(nakToDTECheckBox, 0, wxALL, kGap);
    return ackPanel;
}

/// The "Power Save" box: the off and on periods.
wxPanel* mainFrame::buildPowerSaveBox(wxWindow* common) {
    const auto [sizer, inner] = panelBox(common, powerSavePanel, _("Power Save"));
    auto* grid = fieldGrid();
    pwSavOff = textField(inner, "0");
    pwSavOff->SetToolTip(
        _("inserting in this field a number greater than 0 the power save feature is enabled. This is "
          "the value corresponding to the off period of the energy savings cycles. The step is in the "
          "tens of milliseconds. The Master unit is always active but uses this value to size the "
          "length of the preamble of the packets sent to a sleeping device (digipeater or slave). If "
          "you intend to use the power save feature all units in the network must have the same "
          "\"PwSavOff\" value. Note: If it is used the Power Save feature only the Master unit can "
          "always receive characters from the serial line; the Slave can only do it during the PwSava "
          "period."));
    pwSava = textField(inner, "0");
    pwSava->SetToolTip(
        _("When it is used the Power Save, by this field you can set the time interval in which the "
          "radio modem remains operational (On) after it has temporarily enabled by event (ie: "
          "reception of a packet radio). This value it is in steps of hundreds milliseconds. This field "
          "is also used to differentiate the device between Master and Slave: a value of 255 identifies "
          "the unit as Master and keeps it always On. The unit so configured it is therefore not "
          "affected by the ON-OFF cycles, but the packets are sent with a suitable preamble time (more "
          "long) in order to be received by the slave devices that use the Power Save."));
    pwSava->Disable();
    addFieldRow(grid, inner, _("PwSavOff :"), pwSavOff, _("x10 ms"));
    addFieldRow(grid, inner, _("PwSava :"), pwSava, _("x100 ms"));
    sizer->Add(grid, 0, wxALL, kGap);
    return powerSavePanel;
}

/// The "AES Encryption" box: the switch and the key.
wxSizer* mainFrame::buildAesBox(wxWindow* common) {
    auto* sizer = box(common, _("AES Encryption"));
    wxWindow* inner = sizer->GetStaticBox();
    aesCheckBox = checkBox(inner, _("Enable AES"), false);
    aesCheckBox->SetToolTip(
        _("enable or disable the AES-128 data encryption. In the transmitted packet, the encoding and "
          "decoding is done on the payload only."));
    aesKey = textField(inner, wxEmptyString, 150, 16);
    aesKey->SetToolTip(_("The user must insert 16 ascii character."));
    aesKey->Disable();
    sizer->Add(aesCheckBox, 0, wxALL, kGap);
    sizer->Add(aesKey, 0, wxLEFT | wxRIGHT | wxBOTTOM, kGap);
    return sizer;
}

/// The "Analog" page of the RTU safety notebook: its timer and the two output currents.
wxPanel* mainFrame::buildAnalogSafetyPage(wxWindow* book) {
    analog = new wxPanel(book, wxID_ANY);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(
        safetyTimerRows(analog, ID_SAFETY_ANALOG, {safetyValueAnalog, safetyMinutesRadioBoxA, safetyHoursRadioBoxA}), 0,
        wxALL, kGap);
    analogOut1 = textField(analog, "0", 30, 2, wxTE_CENTRE, "20");
    analogOut2 = textField(analog, "0", 30, 2, wxTE_CENTRE, "20");
    analogOut1->Disable();
    analogOut2->Disable();
    auto* outputs = fieldGrid();
    addFieldRow(outputs, analog, _("Out 1:"), analogOut1, _("mA"));
    addFieldRow(outputs, analog, _("Out 2:"), analogOut2, _("mA"));
    column->Add(outputs, 0, wxLEFT | wxRIGHT | wxBOTTOM, kGap);
    analog->SetSizer(column);
    return analog;
}

/// The "Safety options" box: the plain relay timer, or the RTU notebook of
/// relay 1, relay 2 and the analog outputs (the model shows one of them).
wxSizer* mainFrame::buildSafetyBox(wxWindow* common) {
    auto* safetyBox = box(common, _("Safety options"));
    wxWindow* inner = safetyBox->GetStaticBox();

    safetyOptionsPanel = new wxPanel(inner, wxID_ANY);
    safetyOptionsPanel->SetSizer(relaySafety(safetyOptionsPanel, ID_SAFETY, ID_RELE_STATO, "safe_polarity",
                                             {safetyValue, safetyMinutesRadioBox, safetyHoursRadioBox},
                                             safetyReleStatus));
    safetyBox->Add(safetyOptionsPanel, 0, wxEXPAND);

    safetyOptionsRTUPanel = new wxNotebook(inner, wxID_ANY);
    Rele1 = new wxPanel(safetyOptionsRTUPanel, wxID_ANY);
    Rele1->SetSizer(relaySafety(Rele1, ID_SAFETY_RL1, ID_RELE1_STATO, "safe_polarity",
                                {safetyValue1, safetyMinutesRadioBox1, safetyHoursRadioBox1}, safetyReleStatus1));

    rele2 = new wxPanel(safetyOptionsRTUPanel, wxID_ANY);
    rele2->SetSizer(relaySafety(rele2, ID_SAFETY_RL2, ID_RELE2_STATO, "safe_polarity2",
                                {safetyValue2, safetyMinutesRadioBox2, safetyHoursRadioBox2}, safetyReleStatus2));

    buildAnalogSafetyPage(safetyOptionsRTUPanel);
    safetyOptionsRTUPanel->AddPage(Rele1, _("Rele 1"), true);
    safetyOptionsRTUPanel->AddPage(rele2, _("Rele 2"), false);
    safetyOptionsRTUPanel->AddPage(analog, _("Analog"), false);
    // wx leaves the tab strip out of the notebook's best size; make room
    // for all three tabs so that no scroll arrows appear
    int tabs = 0;
    for (size_t i = 0; i < safetyOptionsRTUPanel->GetPageCount(); ++i) {
        tabs += safetyOptionsRTUPanel->GetTextExtent(safetyOptionsRTUPanel->GetPageText(i)).x + 36;
    }
    safetyOptionsRTUPanel->SetMinSize(wxSize(tabs, -1));
    safetyBox->Add(safetyOptionsRTUPanel, 0, wxEXPAND);

    safetyOptionsPanel->Hide();
    safetyOptionsRTUPanel->Hide();
    return safetyBox;
}

/// The "RF Power" radio box with the LBT switch under it.
wxSizer* mainFrame::buildRfPowerColumn(wxWindow* common) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    powerLevel = radioBox(common, ID_POWER_LEVEL, _("RF Power"), schemaChoices("powerLevel"), 2,
                          Orientation::Column);
    powerLevel->SetToolTip(_("Allows the choice between three different levels of power: High, Medium, Low."));
    LBT_CheckBox = checkBox(common, _("Enable LBT"), false);
    LBT_CheckBox->SetToolTip(
        _("In Radiomodem mode is possible to enable the LBT feature: the radio modem waits for the "
          "channel to become free before proceeding with the transmission of the packet. It is "
          "advisable to use this feature together with the agility feature to minimize the waiting "
          "time of the transmission."));
    column->Add(powerLevel, 0, wxEXPAND | wxBOTTOM, kGap);
    column->Add(LBT_CheckBox, 0, wxLEFT, kGap);
    return column;
}

/// The VHF "Agility" box: the six channels, the main one ticked and locked.
wxPanel* mainFrame::buildVhfAgilityBox(wxWindow* common) {
    const auto [sizer, inner] = panelBox(common, VHF_advancedPanel, _("Agility"));
    auto* grid = new wxGridSizer(2, kGap, 4 * kGap);
    wxCheckBox** boxes[] = {&checkFrequency_1, &checkFrequency_2, &checkFrequency_3,
                            &checkFrequency_4, &checkFrequency_5, &checkFrequency_6};
    const wxString channels[] = {"169.40625", "169.41875", "169.43125",
                                 "169.44375", "169.45625", "169.46875"};
    // filled column by column: 1-3 left, 4-6 right
    for (int i = 0; i < kAgilityBoxCount; ++i) {
        *boxes[i] = checkBox(inner, channels[i], false, true, ID_FRQ_1 + i);
    }
    for (int r = 0; r < 3; ++r) {
        grid->Add(*boxes[r], 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(*boxes[r + 3], 0, wxALIGN_CENTER_VERTICAL);
    }
    // the main channel's box: ticked and locked
    checkFrequency_1->SetValue(true);
    checkFrequency_1->Disable();
    sizer->Add(grid, 0, wxALL, kGap);
    return VHF_advancedPanel;
}

/// The UHF "Agility" box: CH2 and CH3, each with its enable box and stepper.
wxPanel* mainFrame::buildUhfAgilityBox(wxWindow* common) {
    const auto [sizer, inner] = panelBox(common, UHF_advancedPanel, _("Agility"));

    buildUhfAgilityRow(inner, sizer,
                       {UHF_enableCH2_panel, UHF_EnableCH2, freq_ch2, UHF_CH2_panel, freq_CH2, UHF_plusCH1_Button1,
                        UHF_minusCH1_Button1},
                       _("Enable CH2"), true, _("Enable a second channel that the radio will use for agility"), ID_CH2,
                       "869.46250");
    buildUhfAgilityRow(inner, sizer,
                       {UHF_enableCH3_panel, UHF_EnableCH3, freq_ch3, UHF_CH3_panel, freq_CH3, UHF_plusCH1_Button2,
                        UHF_minusCH1_Button2},
                       _("Enable CH3"), false, _("Enable a third channel that the radio will use for agility"), ID_CH3,
                       "869.51250");
    sizer->AddSpacer(kGap);
    return UHF_advancedPanel;
}

/// The RTU panel: analog supply, LED logic and the pulse counter.
wxPanel* mainFrame::buildRtuPanel(wxWindow* common) {
    auto* column = borderedColumn(common, RTU_panel);
    analogSupplyRadioBox = radioBox(RTU_panel, wxID_ANY, _("Analog supply"), schemaChoices("analogOnOff"), 1,
                                    Orientation::Row);
    analogSupplyRadioBox->SetToolTip(
        _("allows the enabling or disabling of the output 18 volt, either for Master and Slave."));
    ledLogicRadioBox = radioBox(RTU_panel, wxID_ANY, _("Led logic"), schemaChoices("ledOnOff"), 1,
                                Orientation::Row);
    ledLogicRadioBox->SetToolTip(
        _("this parameter affect the functionality of the LEDs which indicate the condition of the "
          "digital ports. This switch allows you to choose between two option: the leds are always "
          "active (needs more power); the leds are active only when the \"LED\" button is pressed "
          "(needs less power)."));
    column->Add(analogSupplyRadioBox, 0, wxEXPAND | wxALL, kGap);
    column->Add(ledLogicRadioBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kGap);

    counterPanel = borderedPanel(RTU_panel);
    auto* counterSizer = new wxBoxSizer(wxVERTICAL);
    counterBoxValue = textField(counterPanel, "0", 80, 0, wxTE_CENTRE, "4294967295");
    counterBoxValue->SetToolTip(_("Pulse Counter current value"));
    m_button20 = new wxButton(counterPanel, wxID_ANY, _("Change"));
    m_button20->SetToolTip(_("Set the value of the counter with the value in the box"));
    auto* counterRow = fieldRow(counterPanel, _("Counter"), counterBoxValue);
    counterRow->Add(m_button20, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2 * kGap);
    counterSizer->Add(counterRow, 0, wxALL, kGap);
    counterPanel->SetSizer(counterSizer);
    column->Add(counterPanel, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kGap);
    return RTU_panel;
}

/// The digipeater path: eight address fields.
wxPanel* mainFrame::buildDigipeaterPanel(wxWindow* common) {
    digipeatersPanel = borderedPanel(common);
    auto* sizer = digipeaterBox(digipeatersPanel,
                                {&digipeater1, &digipeater2, &digipeater3, &digipeater4, &digipeater5, &digipeater6,
                                 &digipeater7, &digipeater8},
                                true);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(sizer, 0, wxALL, kGap);
    digipeatersPanel->SetSizer(outer);
    digipeatersPanel->SetToolTip(_("Set the digipeaters to use for reaching the target radio"));
    return digipeatersPanel;
}


// Connects the controls to the virtual handlers; call it once, after buildAdvancedPage. The member
// pointers name the base class, but the call is resolved when the event arrives, so an override in
// the derived class runs. A second call would bind every handler twice.
void mainFrame::bindAdvancedEvents() {
    // wx sends toggle, checkbox and choice events for user actions only. Code that calls SetValue
    // or SetSelection on such a control must bring the dependent controls up to date itself.
    digipeatersButton->Bind(wxEVT_TOGGLEBUTTON, &mainFrame::OnDigipeatersButton, this);
    rxAddressForTxCheckBox->Bind(wxEVT_CHECKBOX, &mainFrame::OnRxAddressForTxSelection, this);
    addressFromDTECheckBox->Bind(wxEVT_CHECKBOX, &mainFrame::OnAddressFromDTESelection, this);
    broadcastingCheckBox->Bind(wxEVT_CHECKBOX, &mainFrame::OnBroadcastingSelection, this);
    addressToDTECheckBox->Bind(wxEVT_CHECKBOX, &mainFrame::OnAddressToDTESelection, this);
    ackCheckBox->Bind(wxEVT_CHECKBOX, &mainFrame::OnACKSelection, this);
    aesCheckBox->Bind(wxEVT_CHECKBOX, &mainFrame::OnAESSelection, this);

    // Text events behave differently: SetValue on a text field raises wxEVT_TEXT just as typing
    // does, so filling these fields from code runs the handlers below. ChangeValue sets the text
    // without the event.
    pwSavOff->Bind(wxEVT_TEXT, &mainFrame::OnChangeValuePwSavOff, this);
    safetyValue->Bind(wxEVT_TEXT, &mainFrame::OnSafetyValueChange, this);
    safetyValue1->Bind(wxEVT_TEXT, &mainFrame::OnSafetyValueChangeRL1, this);
    safetyValue2->Bind(wxEVT_TEXT, &mainFrame::OnSafetyValueChangeRL2, this);
    safetyValueAnalog->Bind(wxEVT_TEXT, &mainFrame::OnSafetyValueChangeAnalog, this);
    analogOut1->Bind(wxEVT_TEXT, &mainFrame::OnAnalogOut1Change, this);
    analogOut2->Bind(wxEVT_TEXT, &mainFrame::OnAnalogOut2Change, this);
    // Two similar names do different jobs: OnChangeValueCounter runs on each edit of the text,
    // while OnCounterValueChange runs when the Change button is pressed.
    counterBoxValue->Bind(wxEVT_TEXT, &mainFrame::OnChangeValueCounter, this);
    m_button20->Bind(wxEVT_BUTTON, &mainFrame::OnCounterValueChange, this);

    modeSelection->Bind(wxEVT_CHOICE, &mainFrame::OnRadioSelectionMode, this);

    for (wxCheckBox* agility : agilityBoxes()) {
        agility->Bind(wxEVT_CHECKBOX, &mainFrame::OnAgilitySelection, this);
    }
    UHF_EnableCH2->Bind(wxEVT_CHECKBOX, &mainFrame::On_UHF_EnableCH2, this);
    UHF_EnableCH3->Bind(wxEVT_CHECKBOX, &mainFrame::On_UHF_EnableCH3, this);
    // CH2 and CH3 share one handler per direction. The plus and minus buttons of a channel carry
    // the same id, ID_CH2 or ID_CH3, so the event id tells the channel and the choice of handler
    // tells the direction.
    for (wxButton* plus : {UHF_plusCH1_Button1, UHF_plusCH1_Button2}) {
        plus->Bind(wxEVT_BUTTON, &mainFrame::UHF_plusCH, this);
    }
    for (wxButton* minus : {UHF_minusCH1_Button1, UHF_minusCH1_Button2}) {
        minus->Bind(wxEVT_BUTTON, &mainFrame::UHF_minusCH, this);
    }
}

}  // namespace ondaris
