// The "Basic" page: the model drop-down shown until a model is chosen, the
// VHF and UHF channel panels, the operating-mode line and the radio's serial
// settings.
#include <wx/intl.h>

#include "comunication/parameter_schema.h"
#include "gui/layout_helpers.h"
#include "gui/mainFrame.h"

namespace ondaris {

using namespace layout;

namespace {

// The six channels of the narrowest VHF bandwidth, shown until a model is
// chosen and the lists are rebuilt for it.
const wxString kVhfChannels125[] = {"169.40625", "169.41875", "169.43125",
                                    "169.44375", "169.45625", "169.46875"};

}  // namespace

wxPanel* mainFrame::buildBasicPage(wxWindow* book) {
    auto* page = new ScrolledPage(book);
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);
    logoBasic = addPageLogo(page, pageSizer);

    // ---- model choice, the only thing on the page until a model is chosen
    pageSizer->Add(buildModelChoicePanel(page), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 4 * kGap);

    // ---- channel panels and the mode line
    panelBasicType = new wxPanel(page, wxID_ANY);
    auto* typeSizer = new wxBoxSizer(wxVERTICAL);
    typeSizer->Add(buildVhfChannelPanel(panelBasicType), 0, wxALL, 2 * kGap);
    typeSizer->Add(buildUhfChannelPanel(panelBasicType), 0, wxALL, 2 * kGap);
    typeSizer->Add(buildModeLinePanel(panelBasicType), 0, wxLEFT | wxRIGHT | wxBOTTOM, 2 * kGap);

    panelBasicType->SetSizer(typeSizer);
    pageSizer->Add(panelBasicType, 0, wxEXPAND | wxLEFT | wxRIGHT, 2 * kGap);

    // ---- the radio's own serial port towards the user's equipment
    pageSizer->Add(buildRadioSerialPanel(page), 0, wxEXPAND | wxALL, 2 * kGap);

    panelBasicType->Hide();
    VHF_panel->Hide();
    UHF_panel->Hide();
    modoOperativoPanel->Hide();
    serialPanel->Hide();

    page->SetSizer(pageSizer);
    return page;
}

/// The model drop-down, the only thing on the page until a model is chosen.
wxPanel* mainFrame::buildModelChoicePanel(wxWindow* page) {
    emptyBasicPanel = new wxPanel(page, wxID_ANY);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    selectModelLabel = label(emptyBasicPanel, _("Select a radio model : "));
    wxFont big = selectModelLabel->GetFont();
    big.SetPointSize(12);
    selectModelLabel->SetFont(big);
    modelChoice = new wxChoice(emptyBasicPanel, wxID_ANY);
    modelChoice->SetFont(big);
    modelChoice->SetMinSize(wxSize(260, -1));
    modelChoice->SetToolTip(_("Select the radio model from the drop down menu"));
    row->Add(selectModelLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2 * kGap);
    row->Add(modelChoice, 0, wxALIGN_CENTER_VERTICAL);
    emptyBasicPanel->SetSizer(row);
    return emptyBasicPanel;
}

/// The VHF channel panel: bandwidth and channel.
wxPanel* mainFrame::buildVhfChannelPanel(wxWindow* parent) {
    VHF_panel = new wxPanel(parent, wxID_ANY);
    auto* grid = fieldGrid();
    canalizationChoice = choice(VHF_panel, schemaChoices("canalization", false), 0);
    canalizationChoice->SetToolTip(_("Select the channel bandwidth"));
    addFieldRow(grid, VHF_panel, _("Select Canalization :"), canalizationChoice);
    frequencyChoice = new wxChoice(VHF_panel, wxID_ANY);
    for (const auto& channel : kVhfChannels125) {
        frequencyChoice->Append(channel);
    }
    frequencyChoice->SetSelection(0);
    frequencyChoice->SetToolTip(_("Select the frequency to use"));
    addFieldRow(grid, VHF_panel, _("Select Channel :"), frequencyChoice, _("MHz"));
    VHF_panel->SetSizer(grid);
    return VHF_panel;
}

/// The UHF channel panel: band, bandwidth and the CH1 frequencies.
wxPanel* mainFrame::buildUhfChannelPanel(wxWindow* parent) {
    UHF_panel = new wxPanel(parent, wxID_ANY);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, kGap, kGap);

    auto* bandLabel = label(UHF_panel, _("Band Selector :"));
    UHF_bandSelector = choice(UHF_panel, schemaChoices("bandInUse", true), 3);
    UHF_bandSelector->SetToolTip(_("Select the band frequency to use"));
    grid->Add(bandLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(UHF_bandSelector, 0, wxALIGN_CENTER_VERTICAL);

    auto* canalizationLabel = label(UHF_panel, _("Select Canalization :"));
    canalizationChoice_UHF = choice(UHF_panel, schemaChoices("canalization", true), 0);
    canalizationChoice_UHF->SetToolTip(_("Select the bandwidth"));
    grid->Add(canalizationLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(canalizationChoice_UHF, 0, wxALIGN_CENTER_VERTICAL);

    freq_ch1_rx = label(UHF_panel, _("Select Frequency CH1 :"));
    FrequencyStepper ch1;
    auto* ch1Row = frequencyStepper(UHF_panel, ID_CH1, "869.41250", ch1);
    freq_CH1 = ch1.field;
    UHF_plusCH1_Button = ch1.plus;
    UHF_minusCH1_Button = ch1.minus;
    freq_CH1->SetToolTip(_("Set CH1 frequency "));
    UHF_link = checkBox(UHF_panel, _("Link TX-RX"), true);
    UHF_link->SetToolTip(
        _("When is active (ie there is a check mark) the frequency RX and TX are always the same "
          "(linked together): the value entered is used for TX and RX. You can not activate the "
          "extra channels (agility) if the link option is disabled. When the link option is "
          "disabled the RX and TX frequencies are independent and you can diversify them within "
          "the frequency limits of the band in use."));
    ch1Row->Add(UHF_link, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4 * kGap);
    grid->Add(freq_ch1_rx, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(ch1Row, 0, wxALIGN_CENTER_VERTICAL);
    column->Add(grid, 0);

    // transmit frequency of CH1, only while TX and RX are not linked
    UHF_freq_CH1_tx = new wxPanel(UHF_panel, wxID_ANY);
    auto* txRow = new wxBoxSizer(wxHORIZONTAL);
    auto* txLabel = label(UHF_freq_CH1_tx, _("Select TX Frequency CH1 :"));
    FrequencyStepper tx;
    auto* txStepper = frequencyStepper(UHF_freq_CH1_tx, ID_CH1_TX, "869.41250", tx);
    freq_CH1_tx = tx.field;
    UHF_plusCH1_ButtonTx = tx.plus;
    UHF_minusCH1_ButtonTx = tx.minus;
    txRow->Add(txLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    txRow->Add(txStepper, 0, wxALIGN_CENTER_VERTICAL);
    UHF_freq_CH1_tx->SetSizer(txRow);
    UHF_freq_CH1_tx->Hide();
    column->Add(UHF_freq_CH1_tx, 0, wxTOP, kGap);

    // the CH1 label changes its text with the link; keep room for the
    // longer one and line the TX row up under the grid
    freq_ch1_rx->SetLabel(_("Select RX Frequency CH1 :"));
    alignLabels({bandLabel, canalizationLabel, freq_ch1_rx, txLabel});
    freq_ch1_rx->SetLabel(_("Select Frequency CH1 :"));

    UHF_panel->SetSizer(column);
    return UHF_panel;
}

/// The operating-mode line: the mode and, outside Radiomodem, Master or Slave.
wxPanel* mainFrame::buildModeLinePanel(wxWindow* parent) {
    modoOperativoPanel = new wxPanel(parent, wxID_ANY);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(label(modoOperativoPanel, _("Operative Mode :")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
             2 * kGap);
    modoOperativoLabel = boldLabel(modoOperativoPanel, schemaChoices("deviceMode")[radiomodem]);
    row->Add(modoOperativoLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2 * kGap);
    masterSlaveLabel = new wxStaticText(modoOperativoPanel, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                        wxSize(100, -1), wxST_NO_AUTORESIZE);
    masterSlaveLabel->SetFont(masterSlaveLabel->GetFont().Bold());
    row->Add(masterSlaveLabel, 0, wxALIGN_CENTER_VERTICAL);
    modoOperativoPanel->SetSizer(row);
    return modoOperativoPanel;
}

/// The radio's own serial port towards the user's equipment.
wxPanel* mainFrame::buildRadioSerialPanel(wxWindow* page) {
    auto* column = borderedColumn(page, serialPanel);
    column->Add(boldLabel(serialPanel, _("Radio Serial settings :")), 0, wxALL, 2 * kGap);
    auto* row = new wxBoxSizer(wxHORIZONTAL);

    DTE_baudRate = choice(serialPanel, schemaChoices("baudDte"), 3);
    DTE_baudRate->SetToolTip(_("Select the baudrate of the radio serial port"));
    row->Add(fieldRow(serialPanel, _("Baud rate"), DTE_baudRate), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
             4 * kGap);

    DTE_parity = radioBox(serialPanel, ID_SERIAL_PARITY, _("Serial Parity : "), schemaChoices("parity"), 0,
                          Orientation::Column);
    DTE_parity->SetToolTip(_("Set the type of parity of the serial port"));
    row->Add(DTE_parity, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2 * kGap);

    DTE_serialType = radioBox(serialPanel, ID_RS_SELECTION, _("Serial type : "), schemaChoices("use485"), 1,
                              Orientation::Column);
    DTE_serialType->SetToolTip(_("Select the type of serial"));
    row->Add(DTE_serialType, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4 * kGap);

    auto* lastColumn = new wxBoxSizer(wxVERTICAL);
    DTE_flowControl = checkBox(serialPanel, _("Flow control"), false, false);
    DTE_flowControl->SetToolTip(_("Enable the hardware flowcontrol of the RS-232 (RTS/CTS)"));
    lastColumn->Add(DTE_flowControl, 0, wxBOTTOM, 2 * kGap);
    DTE_TimeDTX = textField(serialPanel, "15");
    DTE_TimeDTX->SetToolTip(
        _("Time DTX is the time that the radio wait after receiving data to determine the end of the "
          "packet and starting the transmission over air."));
    lastColumn->Add(fieldRow(serialPanel, _("Time DTX : "), DTE_TimeDTX, _("ms")));
    row->Add(lastColumn, 0, wxALIGN_CENTER_VERTICAL);

    column->Add(row, 0, wxLEFT | wxRIGHT | wxBOTTOM, 2 * kGap);
    return serialPanel;
}

// Connects the page's controls to their handlers, and must run once: a second call would bind the
// handlers again. Choices, radio boxes and check boxes send these events for user actions but not
// for SetSelection or SetValue, so code that sets them must also update whatever depends on them.
// Baud rate, parity and flow control get no handler here.
void mainFrame::bindBasicEvents() {
    modelChoice->Bind(wxEVT_CHOICE, &mainFrame::OnSelectRadioModem, this);
    canalizationChoice->Bind(wxEVT_CHOICE, &mainFrame::OnCanalizationChoice, this);
    frequencyChoice->Bind(wxEVT_CHOICE, &mainFrame::OnMainFrequencyChoice, this);
    UHF_bandSelector->Bind(wxEVT_CHOICE, &mainFrame::UHF_bandSelectorOnSelection, this);
    canalizationChoice_UHF->Bind(wxEVT_CHOICE, &mainFrame::OnCanalizationChoiceUHF, this);
    // The CH1 and TX plus buttons share one handler, as do the two minus buttons below, so a
    // handler must work out from the event which stepper was pressed.
    for (wxButton* plus : {UHF_plusCH1_Button, UHF_plusCH1_ButtonTx}) {
        plus->Bind(wxEVT_BUTTON, &mainFrame::UHF_plusCH, this);
    }
    for (wxButton* minus : {UHF_minusCH1_Button, UHF_minusCH1_ButtonTx}) {
        minus->Bind(wxEVT_BUTTON, &mainFrame::UHF_minusCH, this);
    }
    UHF_link->Bind(wxEVT_CHECKBOX, &mainFrame::UHF_OnLinkRxTx, this);

    DTE_serialType->Bind(wxEVT_RADIOBOX, &mainFrame::SerialTypeChange, this);
    // Unlike the others, wxEVT_TEXT also fires when code calls SetValue on the field; ChangeValue
    // sets the text without reaching the handler. The initial "15" sends nothing here because it
    // is in place before this binding.
    DTE_TimeDTX->Bind(wxEVT_TEXT, &mainFrame::OnTimeDTXChange, this);
}

}  // namespace ondaris
