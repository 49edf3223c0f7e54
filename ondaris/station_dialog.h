// Option > "Production Station...": the station of rules/station.h in a
// window. The project, the ports (checked in a list of the serial dialog's
// ports), an optional firmware file, Start and Stop, one row per port with its
// state, the last radio done and its result, and the count done and left. The
// station runs on a thread of its own, each port on its own thread and link;
// their events come back to the dialog's thread as events.
#pragma once

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/dialog.h>
#include <wx/filepicker.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "rules/station.h"

namespace ondaris {

/// The serial settings every port of the station uses (the stored ones).
struct StationLine {
    int baudRate = 115200;
    int serialType = 1;
    bool oldFirst = false;
    /// The model taken when the project's radios are of several models
    /// (the main window's choice); nothing when none is chosen.
    std::optional<int> model;
};

class stationDialog : public wxDialog {
public:
    stationDialog(wxWindow* parent, const std::vector<std::string>& ports, StationLine line,
                  const wxString& projectPath = {});
    /// Stops a station still running and waits for its ports' safe points.
    ~stationDialog() override;
    stationDialog(const stationDialog&) = delete;
    stationDialog& operator=(const stationDialog&) = delete;

    bool running() const { return running_; }
    /// What the last run came to, once it has ended.
    const std::optional<station::StationSummary>& summary() const { return summary_; }

    wxFilePickerCtrl* projectPicker = nullptr;
    wxCheckListBox* portList = nullptr;
    wxFilePickerCtrl* firmwarePicker = nullptr;  ///< empty: no firmware update
    wxButton* startButton = nullptr;
    wxButton* stopButton = nullptr;
    wxButton* closeButton = nullptr;
    wxListCtrl* portRows = nullptr;      ///< port, state, last radio, result
    wxStaticText* countText = nullptr;   ///< "Done: 3, left: 4"
    wxStaticText* messageText = nullptr; ///< why Start refused, or how the run ended

    /// The handlers, callable from tests as the buttons call them.
    void OnStart(wxCommandEvent& event);
    void OnStop(wxCommandEvent& event);

private:
    void OnClose(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    /// On the dialog's thread: a port's event.
    void portEvent(const station::PortEvent& event);
    /// On the dialog's thread: the station ended.
    void finished(const station::StationSummary& summary);
    void refuse(const wxString& why);
    void setRunning(bool running);
    void joinWorker();

    StationLine line_;
    std::vector<std::string> ports_;
    std::vector<std::string> rowPorts_;  ///< the ports of the rows, in row order
    station::StationSettings settings_;
    std::thread worker_;
    std::atomic<bool> stopRequested_{false};
    bool running_ = false;
    bool closeWhenStopped_ = false;
    std::optional<station::StationSummary> summary_;
};

}  // namespace ondaris
