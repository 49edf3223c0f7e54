#include "gui/serialFrame.h"

#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "gui/accessible_names.h"
#include "gui/layout_helpers.h"

namespace ondaris {

using namespace layout;

serialFrame::serialFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                         const wxSize& size, long style)
    : wxFrame(parent, id, title.empty() ? _("Serial Port Selection") : title, pos, size, style) {
    auto* panel = new wxPanel(this, wxID_ANY);
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* grid = new wxFlexGridSizer(2, 2 * kGap, 3 * kGap);
    grid->AddGrowableCol(1);

    serialPortChoice = new wxChoice(panel, wxID_ANY);
    grid->Add(label(panel, _("Serial port :")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(serialPortChoice, 1, wxEXPAND);
    // Under the port, in the second column: a few lines that tell adapters apart.
    portDetails = new wxStaticText(panel, wxID_ANY, wxString());
    portDetailsSpacer = grid->AddSpacer(0);
    grid->Add(portDetails, 1, wxEXPAND);
    showPortDetailsRow(false);

    baudRateChoice = choice(panel, {_("9600"), _("19200"), _("38400"), _("57600"), _("115200")}, 4);
    grid->Add(label(panel, _("Baud rate :")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(baudRateChoice, 1, wxEXPAND);

    RS232_Selected = new wxRadioButton(panel, wxID_ANY, _("RS-232"), wxDefaultPosition, wxDefaultSize,
                                       wxRB_GROUP);
    RS485_Selected = new wxRadioButton(panel, wxID_ANY, _("RS-485"));
    RS232_Selected->SetValue(true);
    auto* types = new wxBoxSizer(wxHORIZONTAL);
    types->Add(RS232_Selected, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3 * kGap);
    types->Add(RS485_Selected, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(label(panel, _("Serial type :")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(types, 0, wxALIGN_CENTER_VERTICAL);
    column->Add(grid, 0, wxEXPAND | wxALL, 3 * kGap);

    // entry 0 searches for old firmware first, entry 1 for new firmware first
    radioBoxSearchSequence = radioBox(panel, ID_SEARCH_SEQUENCE, _("Device search sequence :"),
                                      {_("Other, from SN Axxxxx/yy"), _("From SN Axxxxx/yy, Other")}, 1,
                                      Orientation::Column);
    radioBoxSearchSequence->Hide();
    column->Add(radioBoxSearchSequence, 0, wxEXPAND | wxLEFT | wxRIGHT, 3 * kGap);

    column->AddStretchSpacer(1);
    auto* buttons = new wxStdDialogButtonSizer();
    okButton = new wxButton(panel, wxID_OK);
    cancelButton = new wxButton(panel, wxID_CANCEL);
    buttons->AddButton(okButton);
    buttons->AddButton(cancelButton);
    buttons->Realize();
    column->Add(buttons, 0, wxEXPAND | wxALL, 3 * kGap);

    panel->SetSizer(column);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND);
    SetSizer(frameSizer);
    // Screen readers: each choice is announced by the label before it.
    layout::nameControlsAfterTheirLabels(this);
    Layout();
    Centre(wxBOTH);

    serialPortChoice->Bind(wxEVT_CHOICE, &serialFrame::Serial_OnPortChoice, this);
    okButton->Bind(wxEVT_BUTTON, &serialFrame::Serial_OKButton, this);
    cancelButton->Bind(wxEVT_BUTTON, &serialFrame::Serial_CancelButton, this);
}

void serialFrame::showPortDetailsRow(bool shown) {
    // The row's empty first cell goes too, or the hidden row would keep its gap.
    portDetailsSpacer->Show(shown);
    portDetails->Show(shown);
}

}  // namespace ondaris
