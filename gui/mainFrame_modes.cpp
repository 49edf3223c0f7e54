// The mode page ("AdditionalOptions" as built; titled after the operating
// mode when it is in the notebook): Master/Slave, cycle update, the mirror
// options, the ModBus routing table and the low-energy external node.
#include <algorithm>
#include <vector>

#include <wx/dc.h>
#include <wx/grid.h>
#include <wx/intl.h>
#include <wx/tokenzr.h>

#include "files/routing_csv.h"
#include "gui/layout_helpers.h"
#include "gui/mainFrame.h"

namespace ondaris {

using namespace layout;

namespace {

/// Lines a routing column title may take: two keep "Repeater 8" (and the
/// longer Italian titles) narrow enough for all the columns to fit the page.
constexpr int kTitleLines = 2;
/// Room left and right of a column's title or its widest number.
constexpr int kCellPadding = 10;

/// The words of `title` filled into lines no wider than `width` (as `extent`
/// measures a text), a word longer than the width on a line of its own.
template <typename Extent>
std::vector<wxString> wrapWords(const wxString& title, int width, Extent extent) {
    std::vector<wxString> lines;
    for (const wxString& word : wxSplit(title, ' ', '\0')) {
        if (!lines.empty() && extent(lines.back() + " " + word) <= width) {
            lines.back() += " " + word;
        } else {
            lines.push_back(word);
        }
    }
    return lines;
}

/// The narrowest width in which `title` takes at most kTitleLines lines.
template <typename Extent>
int narrowestTitleWidth(const wxString& title, Extent extent) {
    int width = 0;
    for (const wxString& word : wxSplit(title, ' ', '\0')) width = std::max(width, extent(word));
    while (static_cast<int>(wrapWords(title, width, extent).size()) > kTitleLines) ++width;
    return width;
}

/// Draws a column title over as many lines as the column's width needs.
class WrappedTitleRenderer : public wxGridColumnHeaderRendererDefault {
public:
    void DrawLabel(const wxGrid& grid, wxDC& dc, const wxString& value, const wxRect& rect, int horizAlign,
                   int vertAlign, int textOrientation) const override {
        const auto extent = [&dc](const wxString& text) { return dc.GetTextExtent(text).x; };
        wxString lines;
        for (const wxString& line : wrapWords(value, rect.width, extent)) {
            lines += (lines.empty() ? "" : "\n") + line;
        }
        wxGridColumnHeaderRendererDefault::DrawLabel(grid, dc, lines, rect, horizAlign, vertAlign,
                                                     textOrientation);
    }
};

/// Hands the grid the wrapping title renderer; cell attributes stay the default ones.
class RoutingAttributes : public wxGridCellAttrProvider {
public:
    const wxGridColumnHeaderRenderer& GetColumnHeaderRenderer(int /*col*/) override { return titles_; }

private:
    WrappedTitleRenderer titles_;
};

/// Sizes the routing grid's columns to their titles over two lines (or to
/// the widest value, 255, where that is wider) and its row labels to three
/// digits, so that every column, the last repeaters included, is in view at
/// the window's width. The titles themselves stay one line of text: messages
/// name the columns by them.
void fitRoutingColumns(wxGrid* grid) {
    grid->GetTable()->SetAttrProvider(new RoutingAttributes);
    // Plain and a step smaller than the toolkit's bold titles: the longest
    // word ("Ripetitore" in Italian) sets the width of eight columns.
    grid->SetLabelFont(grid->GetLabelFont().GetBaseFont().Smaller());
    const wxFont titleFont = grid->GetLabelFont();
    const auto titleSize = [&](const wxString& text) {
        int width = 0;
        int height = 0;
        grid->GetTextExtent(text, &width, &height, nullptr, nullptr, &titleFont);
        return wxSize(width, height);
    };
    const auto titleExtent = [&](const wxString& text) { return titleSize(text).x; };
    grid->SetColLabelSize(kTitleLines * titleSize("Ag").y + kCellPadding);
    const int numberWidth = grid->GetTextExtent("255").x;
    for (int c = 0; c < grid->GetNumberCols(); ++c) {
        const int title = narrowestTitleWidth(grid->GetColLabelValue(c), titleExtent);
        grid->SetColSize(c, std::max(title, numberWidth) + kCellPadding);
    }
    grid->SetRowLabelSize(grid->GetTextExtent("000").x + 2 * kCellPadding);
}

}  // namespace

wxPanel* mainFrame::buildModePage(wxWindow* book) {
    auto* page = new ScrolledPage(book);
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);
    logoAdditionalOptions = addPageLogo(page, pageSizer);
    additionalOptionsCaption = label(page, _("AdditionalOptions"));
    additionalOptionsCaption->Hide();
    pageSizer->Add(additionalOptionsCaption, 0, wxLEFT, kGap);

    auto* row = new wxBoxSizer(wxHORIZONTAL);

    row->Add(buildMasterSlavePanel(page), 0, wxEXPAND | wxRIGHT, kGap);
    row->Add(buildCycleUpdatePanel(page), 0, wxEXPAND | wxRIGHT, kGap);
    row->Add(buildMirrorSlavePanel(page), 0, wxEXPAND | wxRIGHT, kGap);
    row->Add(buildModBusPanel(page), 1, wxEXPAND | wxRIGHT, kGap);
    row->Add(buildLowEnergyPanel(page), 1, wxEXPAND);

    pageSizer->Add(row, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kGap);

    generalOptions->Hide();
    cycleUpdatePanel->Hide();
    mirrorSlavePanel->Hide();
    modBusPanel->Hide();
    lowEnergyPanel->Hide();

    page->SetSizer(pageSizer);
    return page;
}

/// Box 1: Master or Slave.
wxPanel* mainFrame::buildMasterSlavePanel(wxWindow* page) {
    auto* sizer = borderedColumn(page, generalOptions);
    masterSlaveBox = radioBox(generalOptions, wxID_ANY, _("Mode"), schemaChoices("slaveMaster"), 1,
                              Orientation::Column);
    masterSlaveBox->SetToolTip(
        _("allows you to select the functionality of the radiomodem between Master and Slave."));
    sizer->Add(masterSlaveBox, 0, wxALL, kGap);
    return generalOptions;
}

/// Box 2: the cycle update time, with the two Mirror extras under it.
wxPanel* mainFrame::buildCycleUpdatePanel(wxWindow* page) {
    auto* sizer = borderedColumn(page, cycleUpdatePanel);
    cycleUpdateBox = textField(cycleUpdatePanel, "60");
    cycleUpdateBox->SetToolTip(
        _("in this field is set the time of the periodical transmission. The time base is selectable "
          "between seconds, minutes or hours. The time range can vary from one second (minimum) to 255 "
          "hours (maximum). In this field you can not insert a value less than the value of the time "
          "interval assigned to the field \"Sensor stabilization time\"."));
    sizer->Add(fieldRow(cycleUpdatePanel, _("Cycle Update Time :"), cycleUpdateBox), 0, wxALL, kGap);
    cycleUpdateTimeGranularity = radioBox(cycleUpdatePanel, wxID_ANY, wxEmptyString,
                                          schemaChoices("cycleUpdateStep"), 0, Orientation::Column);
    cycleUpdateTimeGranularity->SetToolTip(_("Set the Cycle Update Time granularity"));
    sizer->Add(cycleUpdateTimeGranularity, 0, wxLEFT | wxRIGHT | wxBOTTOM, kGap);

    mirrorExtBootTimePanel = new wxPanel(cycleUpdatePanel, wxID_ANY);
    externalBootTime_Mirror = textField(mirrorExtBootTimePanel, "0");
    // the two zero-width spaces are part of the text as the modem's
    // documentation has it
    externalBootTime_Mirror->SetToolTip(
        _(L"in this field is inserted the time interval (in steps of 100 ms) between the reactivation of "
          "the radiomodem (the exit from the sleep mode as a result of triggering events) and the "
          "reading \u200B\u200Bof the analog inputs. It is the time necessary to the external sensors "
          "to become stable after its switch ON. During this time interval, if the \"Output Analog "
          "Supply\" option is enabled, it is disposable the 18 volt internal power source on the radio "
          "modem connector."));
    mirrorExtBootTimePanel->SetSizer(
        fieldRow(mirrorExtBootTimePanel, _("External sensor boot time : "), externalBootTime_Mirror));
    sizer->Add(mirrorExtBootTimePanel, 0, wxALL, kGap);
    mirrorExtBootTimePanel->Hide();

    mirrorEventReceiveFromSlavePanel = new wxPanel(cycleUpdatePanel, wxID_ANY);
    mirrorEventReceiveFromSlave = checkBox(mirrorEventReceiveFromSlavePanel, _("Receive event from Slave"),
                                           false);
    mirrorEventReceiveFromSlavePanel->SetSizer(new wxBoxSizer(wxVERTICAL));
    mirrorEventReceiveFromSlavePanel->GetSizer()->Add(mirrorEventReceiveFromSlave);
    sizer->Add(mirrorEventReceiveFromSlavePanel, 0, wxALL, kGap);
    return cycleUpdatePanel;
}

/// Box 3: the Mirror slave's events.
wxPanel* mainFrame::buildMirrorSlavePanel(wxWindow* page) {
    auto* sizer = borderedColumn(page, mirrorSlavePanel);
    mirrorSlaveSendEvent = checkBox(mirrorSlavePanel, _("Enable slave send event"), false);
    sizer->Add(mirrorSlaveSendEvent, 0, wxALL, kGap);
    return mirrorSlavePanel;
}

/// The ModBus routing grid with its row and file buttons.
wxPanel* mainFrame::buildRoutingPanel(wxWindow* parent) {
    modbusRoutingPanel = new wxPanel(parent, wxID_ANY);
    auto* routingSizer = new wxBoxSizer(wxVERTICAL);
    routingTable = new wxGrid(modbusRoutingPanel, wxID_ANY);
    routingTable->CreateGrid(0, static_cast<int>(kRoutingColumns));
    routingTable->EnableEditing(true);
    routingTable->EnableGridLines(true);
    routingTable->EnableDragGridSize(false);
    routingTable->SetMargins(0, 0);
    routingTable->EnableDragColMove(false);
    routingTable->EnableDragColSize(true);
    routingTable->EnableDragRowSize(false);
    routingTable->SetColLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    routingTable->SetRowLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    routingTable->SetDefaultCellAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    routingTable->SetColLabelValue(0, _("Node"));
    routingTable->SetColLabelValue(1, _("Target"));
    routingTable->SetColLabelValue(2, _("System Code"));
    for (int i = 1; i <= 8; ++i) {
        routingTable->SetColLabelValue(2 + i, wxString::Format(_("Repeater %d"), i));
    }
    fitRoutingColumns(routingTable);
    // the grid scrolls where a page is narrower than its columns; it must
    // not dictate the page width
    routingTable->SetMinSize(wxSize(300, 210));
    routingSizer->Add(routingTable, 1, wxEXPAND | wxBOTTOM, kGap);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_button5 = new wxButton(modbusRoutingPanel, wxID_ANY, _("Add Node"));
    m_button6 = new wxButton(modbusRoutingPanel, wxID_ANY, _("Delete Node"));
    m_button21 = new wxButton(modbusRoutingPanel, wxID_ANY, _("Clear table"));
    m_button7 = new wxButton(modbusRoutingPanel, wxID_ANY, _("Export"));
    m_button8 = new wxButton(modbusRoutingPanel, wxID_ANY, _("Import"));
    for (wxButton* b : {m_button5, m_button6, m_button21}) {
        buttons->Add(b, 0, wxRIGHT, kGap);
    }
    buttons->AddStretchSpacer(1);
    buttons->Add(m_button7, 0, wxRIGHT, kGap);
    buttons->Add(m_button8, 0);
    routingSizer->Add(buttons, 0, wxEXPAND);
    modbusRoutingPanel->SetSizer(routingSizer);
    return modbusRoutingPanel;
}

/// Box 4: ModBus, the node addresses and the routing table.
wxPanel* mainFrame::buildModBusPanel(wxWindow* page) {
    auto* sizer = borderedColumn(page, modBusPanel);
    auto* first = new wxBoxSizer(wxHORIZONTAL);
    internalNodeBox = textField(modBusPanel, "1");
    internalNodeBox->SetToolTip(
        _("It is the address of the modbus node related to the internal peripherals of the radiomodem. "
          "Set a non-zero value if you want to use its internal peripherals"));
    first->Add(fieldRow(modBusPanel, _("Internal Node Address :"), internalNodeBox), 0,
               wxALIGN_CENTER_VERTICAL | wxRIGHT, 4 * kGap);
    externalNodeBootTimeBox = textField(modBusPanel, "0");
    externalNodeBootTimeBox->SetToolTip(
        _("this field specify the amount of time required for the external modbus nodes and/or for the "
          "external analog sensors (connected to the analog inputs of the radiomodem) to be "
          "operational."));
    first->Add(fieldRow(modBusPanel, _("External node boot time :"), externalNodeBootTimeBox, _("x100ms")),
               0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(first, 0, wxALL, kGap);

    sizer->Add(buildRoutingPanel(modBusPanel), 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kGap);
    return modBusPanel;
}

/// Box 5: Low Energy, the external node the modem reads on its own.
wxPanel* mainFrame::buildLowEnergyPanel(wxWindow* page) {
    auto* sizer = borderedColumn(page, lowEnergyPanel);
    masterUnitQuantityBox = textField(lowEnergyPanel, "1");
    masterUnitQuantityBox->SetToolTip(
        _("defines the number of the Master radiomodems present in the network. The allowed values are "
          "from 1 to 16."));
    sizer->Add(fieldRow(lowEnergyPanel, _("Master unit quantity :"), masterUnitQuantityBox), 0, wxALL, kGap);

    auto* nodeBox = box(lowEnergyPanel, _("External Node parameters"));
    wxWindow* inner = nodeBox->GetStaticBox();
    auto* grid = fieldGrid();
    externalNodeAddress = textField(inner, "0", kFieldWidth, 3, wxTE_LEFT);
    externalNodeAddress->SetToolTip(
        _("In this field it is set the address of the external modbus node, it must be identical to the "
          "address assigned to the modbus node device."));
    addFieldRow(grid, inner, _("Node Address :"), externalNodeAddress);
    startingAddress = textField(inner, "0", kWideFieldWidth, 0, wxTE_LEFT);
    startingAddress->SetToolTip(
        _("In this field it is set the address of the first register to be read from the external node."));
    addFieldRow(grid, inner, _("Starting address :"), startingAddress);
    numberReadingAddress = textField(inner, "0", kWideFieldWidth, 0, wxTE_LEFT);
    numberReadingAddress->SetToolTip(
        _("In this field it is set the quantity of registers to be read from the external node (max 96 "
          "registers)."));
    addFieldRow(grid, inner, _("Quantity :"), numberReadingAddress);
    externalNodeBootTime = textField(inner, "0");
    externalNodeBootTime->SetToolTip(
        _("This is the interval of time required to the external modbus node to become ready after the "
          "switch on. "));
    addFieldRow(grid, inner, _("Node boot time : "), externalNodeBootTime, _("x100ms"));
    externalNodeCommandChoice = choice(inner, schemaChoices("externalNodeCommand"), 2);
    externalNodeCommandChoice->Disable();
    addFieldRow(grid, inner, _("Modbus Command :"), externalNodeCommandChoice);
    nodeBox->Add(grid, 0, wxALL, kGap);
    sizer->Add(nodeBox, 0, wxLEFT | wxRIGHT | wxBOTTOM, kGap);

    modBusTimeOut = textField(lowEnergyPanel, "30");
    modBusTimeOut->SetToolTip(
        _("Represents the time interval (in hundreds of milliseconds) within which must be received the "
          "modbus answer on the packet sent by the Master unit."));
    sizer->Add(fieldRow(lowEnergyPanel, _("Modbus timeout :"), modBusTimeOut, _("x100ms")), 0,
               wxLEFT | wxRIGHT | wxBOTTOM, kGap);
    lowEnergyReleEnable = checkBox(lowEnergyPanel, _("Turn on Rele 1 when radio is on"), false);
    lowEnergyReleEnable->Hide();
    sizer->Add(lowEnergyReleEnable, 0, wxLEFT | wxRIGHT | wxBOTTOM, kGap);
    return lowEnergyPanel;
}

// Connects the controls of the mode page and must run after buildModePage, since it dereferences
// the members set there. Events raised while the page is being built therefore find no handler
// yet. The cycle update and mirror controls and the Modbus command get no handler here.
void mainFrame::bindModeEvents() {
    masterSlaveBox->Bind(wxEVT_RADIOBOX, &mainFrame::OnMasterSlaveModeSelection, this);
    // Two fields share this handler, so it must not take for granted which of them raised the
    // event.
    internalNodeBox->Bind(wxEVT_TEXT, &mainFrame::OnChangeValueByte, this);
    externalNodeBootTimeBox->Bind(wxEVT_TEXT, &mainFrame::OnChangeValueByte, this);
    m_button5->Bind(wxEVT_BUTTON, &mainFrame::OnAddNode, this);
    m_button6->Bind(wxEVT_BUTTON, &mainFrame::OnDeleteNode, this);
    m_button21->Bind(wxEVT_BUTTON, &mainFrame::OnClearTable, this);
    m_button7->Bind(wxEVT_BUTTON, &mainFrame::OnExportButton, this);
    m_button8->Bind(wxEVT_BUTTON, &mainFrame::OnImportButton, this);
    // The grid does its own work for a click, such as moving the cursor to the cell, only if the
    // handler calls Skip() on the event.
    routingTable->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &mainFrame::OnCellSelected, this);

    // wxEVT_TEXT is raised by SetValue() as well as by typing, so filling these fields from code
    // also runs the handlers; ChangeValue() sets a text without the event. While the user types,
    // the handlers also see unfinished and empty texts.
    masterUnitQuantityBox->Bind(wxEVT_TEXT, &mainFrame::OnMasterUnitQuantityChange, this);
    externalNodeAddress->Bind(wxEVT_TEXT, &mainFrame::OnNodeAddressChange, this);
    startingAddress->Bind(wxEVT_TEXT, &mainFrame::OnStartingAddressChange, this);
    numberReadingAddress->Bind(wxEVT_TEXT, &mainFrame::OnQuantityChange, this);
    externalNodeBootTime->Bind(wxEVT_TEXT, &mainFrame::OnNodeBootTimeChange, this);
    modBusTimeOut->Bind(wxEVT_TEXT, &mainFrame::OnModbusTimeoutChange, this);
    lowEnergyReleEnable->Bind(wxEVT_CHECKBOX, &mainFrame::OnLowEnergyEnableChange, this);
}

}  // namespace ondaris
