// The two tool pages: "Firmware Update" and "Link Test". Neither is in the
// notebook at start; the Option menu adds them.
#include <wx/intl.h>

#include "gui/layout_helpers.h"
#include "gui/mainFrame.h"
#include "gui/progress_gauge.h"

namespace ondaris {

using namespace layout;

namespace {

/// A version display: bold, centred, never editable.
wxTextCtrl* versionField(wxWindow* parent) {
    auto* field = textField(parent, wxEmptyString, 120, 0);
    // Bold() returns a changed copy of the font, so it has to be set again on the control.
    field->SetFont(field->GetFont().Bold());
    // Disabling keeps the user from focusing or editing the field, while code can still set its
    // text.
    field->Disable();
    return field;
}

/// A read-only centred counter or measurement.
wxTextCtrl* readOnlyField(wxWindow* parent, const wxString& value) {
    // Unlike versionField, the control stays enabled: wxTE_READONLY blocks typing, but the text
    // can still be selected and copied.
    return textField(parent, value, kWideFieldWidth, 0, wxTE_CENTRE | wxTE_READONLY);
}

}  // namespace

wxPanel* mainFrame::buildFirmwarePage(wxWindow* book) {
    auto* page = new ScrolledPage(book);
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);
    logoFirmwareUpdate = addPageLogo(page, pageSizer);

    auto* grid = new wxFlexGridSizer(2, kGap * 2, kGap * 2);
    grid->AddGrowableCol(1);
    firmwareUpdateCurrentVersion = versionField(page);
    grid->Add(label(page, _("Current Version :")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(firmwareUpdateCurrentVersion, 0, wxALIGN_CENTER_VERTICAL);
    firmwareUpdateFileVersion = versionField(page);
    grid->Add(label(page, _("File Version :")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(firmwareUpdateFileVersion, 0, wxALIGN_CENTER_VERTICAL);
    filePickerFirmware = new wxFilePickerCtrl(page, wxID_ANY, wxEmptyString, _("Select a file"),
                                              _("hex files (*.hex)|*.hex"), wxDefaultPosition, wxDefaultSize,
                                              wxFLP_OPEN | wxFLP_FILE_MUST_EXIST | wxFLP_USE_TEXTCTRL);
    grid->Add(label(page, _("Select HEX file :")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(filePickerFirmware, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    pageSizer->Add(grid, 0, wxEXPAND | wxALL, 2 * kGap);

    updateFirmwareButton = new wxButton(page, wxID_ANY, _("Update firmware"));
    updateFirmwareButton->Disable();
    pageSizer->Add(updateFirmwareButton, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 2 * kGap);

    updateFirmwareGauge = new ProgressGauge(page, 100);
    updateFirmwareGauge->SetValue(0);
    pageSizer->Add(updateFirmwareGauge, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 2 * kGap);

    // the log is written by the program only
    logFirmwareUpdate = new wxTextCtrl(page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                       wxTE_MULTILINE | wxTE_READONLY);
    pageSizer->Add(logFirmwareUpdate, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 2 * kGap);

    page->SetSizer(pageSizer);
    return page;
}

wxPanel* mainFrame::buildLinkTestPage(wxWindow* book) {
    auto* page = new ScrolledPage(book);
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);
    logoLinkTest = addPageLogo(page, pageSizer);

    // ---- addressing of the test frames
    {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        linkTest_SystemCodeText = textField(page, "1");
        linkTest_targetIdText = textField(page, "2");
        digipeatersButtonLinkTest = new wxToggleButton(page, wxID_ANY, _("Digipeaters"));
        row->Add(fieldRow(page, _("System Code :"), linkTest_SystemCodeText), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                 4 * kGap);
        row->Add(fieldRow(page, _("Radio target :"), linkTest_targetIdText), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                 4 * kGap);
        row->Add(digipeatersButtonLinkTest, 0, wxALIGN_CENTER_VERTICAL);
        pageSizer->Add(row, 0, wxALL, 2 * kGap);
    }

    digipeatersPanelLinkTest = new wxPanel(page, wxID_ANY);
    {
        auto* sizer = digipeaterBox(digipeatersPanelLinkTest,
                                    {&digipeater1LinkTest, &digipeater2LinkTest, &digipeater3LinkTest,
                                     &digipeater4LinkTest, &digipeater5LinkTest, &digipeater6LinkTest,
                                     &digipeater7LinkTest, &digipeater8LinkTest},
                                    false);
        digipeatersPanelLinkTest->SetSizer(sizer);
        digipeatersPanelLinkTest->Hide();
    }
    pageSizer->Add(digipeatersPanelLinkTest, 0, wxLEFT | wxRIGHT | wxBOTTOM, 2 * kGap);

    // ---- texts of the last frame and reply
    {
        auto* grid = new wxFlexGridSizer(2, kGap * 2, kGap * 2);
        grid->AddGrowableCol(1);
        // Not translated: every frame keeps the first 33 characters of this text
        // and appends its count, which only works for this text of 34 characters.
        linkTest_textToTransmit = textField(page, "This is the transmitted string n 0", -1, 1024,
                                            wxTE_READONLY);
        linkTest_ReceivedText = textField(page, wxEmptyString, -1, 1024, wxTE_READONLY);
        grid->Add(label(page, _("Text to transmit :")), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(linkTest_textToTransmit, 1, wxEXPAND);
        grid->Add(label(page, _("Received text :")), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(linkTest_ReceivedText, 1, wxEXPAND);
        pageSizer->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 2 * kGap);
    }

    // ---- counters, signal strengths, interval
    {
        auto* grid = new wxFlexGridSizer(6, kGap * 2, kGap);
        linkTest_sentFrameText = readOnlyField(page, "0");
        linkTest_receivedFrameText = readOnlyField(page, "0");
        m_button24 = new wxButton(page, wxID_ANY, _("Counters Reset"));
        linkTest_localRSSIText = readOnlyField(page, wxEmptyString);
        linkTest_remoteRSSIText = readOnlyField(page, wxEmptyString);
        linkTest_timerValueText = textField(page, "1000", kWideFieldWidth, 0);
        linkTest_startTestButton = new wxButton(page, wxID_ANY, _("Start Test"));

        auto cell = [&](const wxString& text, wxWindow* control, const wxString& unit) {
            grid->Add(label(page, text), 0, wxALIGN_CENTER_VERTICAL);
            grid->Add(control, 0, wxALIGN_CENTER_VERTICAL);
            grid->Add(label(page, unit), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4 * kGap);
        };
        cell(_("Sent frame :"), linkTest_sentFrameText, wxEmptyString);
        cell(_("Received frame :"), linkTest_receivedFrameText, wxEmptyString);
        cell(_("Local RSSI :"), linkTest_localRSSIText, _("dBm"));
        cell(_("Remote RSSI :"), linkTest_remoteRSSIText, _("dBm"));
        cell(_("Transmit interval :"), linkTest_timerValueText, _("ms"));
        grid->AddSpacer(0);
        grid->AddSpacer(0);
        grid->AddSpacer(0);

        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(grid, 0, wxALIGN_CENTER_VERTICAL);
        auto* buttons = new wxBoxSizer(wxVERTICAL);
        buttons->Add(m_button24, 0, wxEXPAND | wxBOTTOM, 2 * kGap);
        buttons->Add(linkTest_startTestButton, 0, wxEXPAND);
        row->Add(buttons, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4 * kGap);
        pageSizer->Add(row, 0, wxALL, 2 * kGap);
    }

    // ---- signal history, its statistics and the exports
    linkTest_chartPanel = new wxPanel(page, wxID_ANY, wxDefaultPosition, wxSize(-1, 240),
                                      wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE);
    linkTest_chartPanel->SetBackgroundStyle(wxBG_STYLE_PAINT);
    linkTest_chartPanel->SetMinSize(wxSize(320, 200));
    pageSizer->Add(linkTest_chartPanel, 1, wxEXPAND | wxLEFT | wxRIGHT, 2 * kGap);
    linkTest_statisticsText = new wxStaticText(page, wxID_ANY, wxEmptyString);
    pageSizer->Add(linkTest_statisticsText, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 2 * kGap);
    {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        linkTest_wholeSessionCheck = new wxCheckBox(page, wxID_ANY, _("Whole session"));
        const wxString sizes[] = {_("as shown"), "1600 x 900"};
        linkTest_pictureSizeChoice = new wxChoice(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, sizes);
        linkTest_pictureSizeChoice->SetSelection(0);
        linkTest_exportCsvButton = new wxButton(page, wxID_ANY, _("Export CSV..."));
        linkTest_saveChartButton = new wxButton(page, wxID_ANY, _("Save Chart..."));
        row->Add(linkTest_wholeSessionCheck, 0, wxALIGN_CENTER_VERTICAL);
        row->AddStretchSpacer();
        row->Add(linkTest_exportCsvButton, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4 * kGap);
        row->Add(label(page, _("Picture size :")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
        row->Add(linkTest_pictureSizeChoice, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
        row->Add(linkTest_saveChartButton, 0, wxALIGN_CENTER_VERTICAL);
        pageSizer->Add(row, 0, wxEXPAND | wxALL, 2 * kGap);
    }

    page->SetSizer(pageSizer);
    return page;
}

// Uses controls of both tool pages, so buildFirmwarePage and buildLinkTestPage must both have run,
// even while neither page is in the notebook.
void mainFrame::bindToolEvents() {
    filePickerFirmware->Bind(wxEVT_FILEPICKER_CHANGED, &mainFrame::OnFilePickerFirmware, this);
    updateFirmwareButton->Bind(wxEVT_BUTTON, &mainFrame::OnUpdateFirmwareButton, this);

    digipeatersButtonLinkTest->Bind(wxEVT_TOGGLEBUTTON, &mainFrame::OnDigipeatersButtonLinkTest, this);
    m_button24->Bind(wxEVT_BUTTON, &mainFrame::linkTest_OnCounterReset, this);
    // Raised on every edit: typing 1000 into an empty field passes through 1, 10 and 100, so the
    // handler meets values far shorter than the one intended.
    linkTest_timerValueText->Bind(wxEVT_TEXT, &mainFrame::OnLinkTestIntervalChange, this);
    linkTest_startTestButton->Bind(wxEVT_BUTTON, &mainFrame::linkTest_OnStartTest, this);
    // The handler must create a paint DC even if there is nothing to draw, or Windows keeps asking
    // for the same area to be painted.
    linkTest_chartPanel->Bind(wxEVT_PAINT, &mainFrame::linkTest_OnChartPaint, this);
    linkTest_chartPanel->Bind(wxEVT_SIZE, &mainFrame::linkTest_OnChartSize, this);
    linkTest_wholeSessionCheck->Bind(wxEVT_CHECKBOX, &mainFrame::linkTest_OnWholeSession, this);
    linkTest_exportCsvButton->Bind(wxEVT_BUTTON, &mainFrame::linkTest_OnExportCsv, this);
    linkTest_saveChartButton->Bind(wxEVT_BUTTON, &mainFrame::linkTest_OnSaveChart, this);
}

}  // namespace ondaris
