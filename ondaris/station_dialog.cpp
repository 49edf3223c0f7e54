#include "ondaris/station_dialog.h"

#include <wx/sizer.h>

#include "base/bounded_file.h"
#include "comunication/intel_hex.h"
#include "files/config_file_io.h"
#include "listaModelli/listaModelli.h"
#include "ondaris/mainFrameGui.h"
#include "rules/commissioning_log.h"

namespace ondaris {

namespace {

enum Column { kPortColumn, kStateColumn, kRadioColumn, kResultColumn };

/// A unit's result as the rows show it, in the user's language.
wxString resultLabel(commissioning::Outcome outcome) {
    switch (outcome) {
    case commissioning::Outcome::verified: return _("verified");
    case commissioning::Outcome::differs: return _("differs");
    case commissioning::Outcome::failed: break;
    }
    return _("failed");
}

}  // namespace

stationDialog::stationDialog(wxWindow* parent, const std::vector<std::string>& ports, StationLine line,
                             const wxString& projectPath)
    : wxDialog(parent, wxID_ANY, _("Production Station"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      line_(line),
      ports_(ports) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* fields = new wxFlexGridSizer(2, wxSize(8, 8));
    fields->AddGrowableCol(1);
    projectPicker = new wxFilePickerCtrl(this, wxID_ANY, projectPath, _("Choose the project"),
                                         _("Configuration files (*.cfg;*.toml)|*.cfg;*.toml"), wxDefaultPosition,
                                         wxSize(420, -1), wxFLP_OPEN | wxFLP_FILE_MUST_EXIST | wxFLP_USE_TEXTCTRL);
    firmwarePicker = new wxFilePickerCtrl(this, wxID_ANY, wxString(), _("Choose the firmware file"),
                                          _("Firmware files (*.hex)|*.hex"), wxDefaultPosition, wxSize(420, -1),
                                          wxFLP_OPEN | wxFLP_FILE_MUST_EXIST | wxFLP_USE_TEXTCTRL);
    // GTK's picker leaves its text field empty for a path given to the constructor.
    if (!projectPath.empty()) {
        projectPicker->SetPath(projectPath);
        if (wxTextCtrl* text = projectPicker->GetTextCtrl()) text->ChangeValue(projectPath);
    }
    wxArrayString portNames;
    for (const auto& port : ports_) portNames.Add(wxString::FromUTF8(port));
    portList = new wxCheckListBox(this, wxID_ANY, wxDefaultPosition, wxSize(420, 90), portNames);
    fields->Add(new wxStaticText(this, wxID_ANY, _("Project:")), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(projectPicker, 1, wxEXPAND);
    fields->Add(new wxStaticText(this, wxID_ANY, _("Ports:")), 0, wxALIGN_TOP);
    fields->Add(portList, 1, wxEXPAND);
    fields->Add(new wxStaticText(this, wxID_ANY, _("Firmware (optional):")), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(firmwarePicker, 1, wxEXPAND);
    sizer->Add(fields, 0, wxEXPAND | wxALL, 8);

    portRows = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(640, 140), wxLC_REPORT | wxLC_SINGLE_SEL);
    portRows->AppendColumn(_("Port"), wxLIST_FORMAT_LEFT, 250);
    portRows->AppendColumn(_("State"), wxLIST_FORMAT_LEFT, 160);
    portRows->AppendColumn(_("Last radio"), wxLIST_FORMAT_LEFT, 130);
    portRows->AppendColumn(_("Result"), wxLIST_FORMAT_LEFT, 100);
    sizer->Add(portRows, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    countText = new wxStaticText(this, wxID_ANY, wxString());
    messageText = new wxStaticText(this, wxID_ANY, wxString());
    sizer->Add(countText, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    sizer->Add(messageText, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);

    startButton = new wxButton(this, wxID_ANY, _("Start"));
    stopButton = new wxButton(this, wxID_ANY, _("Stop"));
    closeButton = new wxButton(this, wxID_CLOSE);
    SetEscapeId(wxID_CLOSE);
    stopButton->Enable(false);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(startButton, 0, wxRIGHT, 8);
    buttons->Add(stopButton, 0);
    buttons->AddStretchSpacer();
    buttons->Add(closeButton, 0);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(sizer);
    CentreOnParent();

    startButton->Bind(wxEVT_BUTTON, &stationDialog::OnStart, this);
    stopButton->Bind(wxEVT_BUTTON, &stationDialog::OnStop, this);
    closeButton->Bind(wxEVT_BUTTON, &stationDialog::OnClose, this);
    Bind(wxEVT_CLOSE_WINDOW, &stationDialog::OnCloseWindow, this);
}

stationDialog::~stationDialog() { joinWorker(); }

void stationDialog::joinWorker() {
    stopRequested_ = true;
    if (worker_.joinable()) worker_.join();
}

void stationDialog::refuse(const wxString& why) {
    messageText->SetForegroundColour(*wxRED);
    messageText->SetLabel(why);
    Layout();
}

void stationDialog::setRunning(bool running) {
    running_ = running;
    startButton->Enable(!running);
    stopButton->Enable(running);
    projectPicker->Enable(!running);
    portList->Enable(!running);
    firmwarePicker->Enable(!running);
}

void stationDialog::OnStart(wxCommandEvent& /*event*/) {
    if (running_) return;
    const wxString projectPath = projectPicker->GetPath();
    if (projectPath.empty()) return refuse(_("Choose a project file."));
    std::vector<std::string> chosen;
    for (unsigned i = 0; i < portList->GetCount(); ++i)
        if (portList->IsChecked(i)) chosen.push_back(ports_[i]);
    if (chosen.empty()) return refuse(_("Check at least one port."));

    const std::filesystem::path path = toPath(projectPath);
    const auto opened = configfile::openConfigurationFile(path);
    if (!opened) return refuse(wxString::Format(_("Cannot open file '%s'."), projectPath));
    const auto* project = std::get_if<ProjectDocument>(&opened.document);
    if (!project) return refuse(wxString::Format(_("'%s' is not a project."), projectPath));
    const std::optional<int> model = station::projectModel(*project) ? station::projectModel(*project) : line_.model;
    if (!model)
        return refuse(_("The radios of the project are of several models: choose the model in the main window first."));
    if (station::radiosOfModel(*project, *model).empty())
        return refuse(wxString::Format(_("The project has no radio of model %s."),
                                       wxString::FromUTF8(std::string(displayCode(*model)))));
    const auto problems = station::radioProblems(*project, *model, projectPath.utf8_string());
    if (!problems.empty()) {
        wxString detail;
        for (const auto& problem : problems) detail += "\n" + wxString::FromUTF8(problem);
        return refuse(_("Some radios cannot be written:") + detail);
    }
    settings_ = station::StationSettings{};
    if (const wxString firmwarePath = firmwarePicker->GetPath(); !firmwarePath.empty()) {
        const auto file = readFileBounded(toPath(firmwarePath), kMaxFirmwareFileBytes);
        if (!file) return refuse(wxString::Format(_("Cannot open file '%s'."), firmwarePath));
        const HexFileCheck check = checkFirmwareFile(*file);
        if (!check.ok)
            return refuse(wxString::Format(_("The firmware file cannot be programmed: %s"),
                                           wxString::FromUTF8(check.message())));
        settings_.firmware = *file;
    }
    settings_.project = *project;
    settings_.ports = chosen;
    settings_.model = *model;
    settings_.baud = line_.baudRate;
    settings_.serialType = line_.serialType;
    settings_.oldFirst = line_.oldFirst;
    settings_.log = commissioning::defaultLogPath(path);

    portRows->DeleteAllItems();
    rowPorts_ = chosen;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        const long row = portRows->InsertItem(static_cast<long>(i), wxString::FromUTF8(chosen[i]));
        portRows->SetItem(row, kStateColumn, wxGetTranslation(station::stateText(station::PortState::waiting)));
    }
    messageText->SetForegroundColour(GetForegroundColour());
    messageText->SetLabel(_("Running..."));
    summary_.reset();
    stopRequested_ = false;
    setRunning(true);
    if (worker_.joinable()) worker_.join();
    // The worker and the ports' threads own their device links; the main
    // window's link is closed meanwhile. Every event comes back through
    // CallAfter, and the destructor joins the worker before the dialog goes,
    // so none can reach a dialog that no longer exists.
    worker_ = std::thread([this] {
        const station::StationSummary summary = station::runStation(
            settings_, [](const std::string&) { return std::make_unique<commands>(); },
            [this](const station::PortEvent& event) { CallAfter([this, event] { portEvent(event); }); },
            [this] { return stopRequested_.load(); });
        CallAfter([this, summary] { finished(summary); });
    });
}

void stationDialog::portEvent(const station::PortEvent& event) {
    countText->SetLabel(wxString::Format(_("Done: %d, left: %d"), event.done, event.left));
    const auto found = std::find(rowPorts_.begin(), rowPorts_.end(), event.port);
    if (found == rowPorts_.end()) {
        // The station itself could not start: the log or its claims.
        refuse(wxString::FromUTF8(event.message));
        return;
    }
    const long row = static_cast<long>(found - rowPorts_.begin());
    portRows->SetItem(row, kStateColumn, wxGetTranslation(station::stateText(event.state)));
    if (event.result) {
        portRows->SetItem(row, kRadioColumn, wxString::FromUTF8(event.radio));
        portRows->SetItem(row, kResultColumn, resultLabel(*event.result));
    }
}

void stationDialog::finished(const station::StationSummary& summary) {
    if (worker_.joinable()) worker_.join();
    summary_ = summary;
    setRunning(false);
    messageText->SetForegroundColour(summary.ok() ? GetForegroundColour() : *wxRED);
    if (summary.stopped)
        messageText->SetLabel(
            wxString::Format(_("Stopped: %d verified, %d failed."), summary.verified, summary.failed));
    else
        messageText->SetLabel(
            wxString::Format(_("Finished: %d verified, %d failed."), summary.verified, summary.failed));
    Layout();
    if (closeWhenStopped_ && IsModal()) EndModal(wxID_CLOSE);
}

void stationDialog::OnStop(wxCommandEvent& /*event*/) {
    stopRequested_ = true;
    stopButton->Enable(false);
    messageText->SetLabel(_("Stopping after the steps in progress..."));
}

void stationDialog::OnClose(wxCommandEvent& event) {
    // A unit being written is finished to its safe point and logged first.
    if (running_) {
        closeWhenStopped_ = true;
        OnStop(event);
        closeButton->Enable(false);
        return;
    }
    if (IsModal()) EndModal(wxID_CLOSE);
    else Hide();
}

void stationDialog::OnCloseWindow(wxCloseEvent& event) {
    if (running_ && event.CanVeto()) {
        wxCommandEvent close;
        OnClose(close);
        event.Veto();
        return;
    }
    event.Skip();
}

void mainFrameGui::Menu_OnProductionStation(wxCommandEvent& /*event*/) {
    if (modemBusy()) return;
    // The station's ports may include the window's own: its connection is
    // closed while the station runs.
    if (isConnected()) {
        wxCommandEvent disconnect;
        ConnectToRadio(disconnect);
    }
    comunicationModule->CloseConnection();
    StationLine line;
    if (const auto stored = storedSerialSettings()) {
        line.baudRate = stored->baudRate;
        line.serialType = stored->serialType;
        line.oldFirst = stored->searchSequence == 0;
    }
    if (!radioModel.modelName.empty()) line.model = static_cast<int>(radioModel.internalModelNumber);
    // The busy state keeps the window's timers from starting an exchange.
    const ModemBusy commissioning(*this, ModemActivity::connecting);
    stationDialog dialog(this, commands::SerialList(), line, wxString(projectPath().wstring()));
    dialog.ShowModal();
}

}  // namespace ondaris
