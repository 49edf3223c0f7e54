// Option > "Find Modem...": a discovery over every port with a gauge, the try
// in progress, the modems found, Stop and Use. The discovery runs on a thread
// of its own with its own device link, so the dialog stays responsive during a
// try that lasts seconds; every result comes back to the dialog as an event.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/stattext.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "rules/discovery.h"

namespace ondaris {

class findModemDialog : public wxDialog {
public:
    findModemDialog(wxWindow* parent, DiscoveryRequest request);
    /// Stops a discovery still running and waits for its try to end.
    ~findModemDialog() override;
    findModemDialog(const findModemDialog&) = delete;
    findModemDialog& operator=(const findModemDialog&) = delete;

    /// Starts the discovery (ShowModal does it when the dialog is first shown).
    void start();
    bool running() const { return running_; }
    /// The modems found so far, in the order of the list.
    const std::vector<PortDiscovery>& found() const { return found_; }
    /// The modem chosen in the list, once "Use" was pressed.
    std::optional<PortDiscovery> chosen() const { return chosen_; }

    int ShowModal() override;

    wxGauge* gauge = nullptr;
    wxStaticText* tryText = nullptr;   ///< the try in progress, then the outcome
    wxListBox* foundList = nullptr;    ///< one line per modem found
    wxButton* stopButton = nullptr;
    wxButton* useButton = nullptr;     ///< enabled once a modem is selected
    wxButton* closeButton = nullptr;   ///< wxID_CLOSE, also the close box

    /// The handlers, callable from tests as the buttons call them.
    void OnStop(wxCommandEvent& event);
    void OnUse(wxCommandEvent& event);

private:
    void OnClose(wxCommandEvent& event);
    void OnSelect(wxCommandEvent& event);
    /// On the dialog's thread: one try ended.
    void tryDone(const DiscoveryTry& done, std::optional<PortDiscovery> port);
    /// On the dialog's thread: the discovery ended.
    void finished(bool stopped);
    void joinWorker();
    /// Ends the dialog with `code` once the discovery has stopped.
    void endWhenStopped(int code);

    DiscoveryRequest request_;
    std::thread worker_;
    std::atomic<bool> stopRequested_{false};
    bool running_ = false;
    bool started_ = false;
    std::optional<int> pendingEnd_;  ///< Use or Close pressed while a try was running
    std::vector<PortDiscovery> found_;
    std::optional<PortDiscovery> chosen_;
};

}  // namespace ondaris
