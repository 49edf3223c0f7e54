#include "ondaris/find_modem_dialog.h"
#include "ondaris/keyboard_access.h"

#include <wx/sizer.h>

#include "listaModelli/listaModelli.h"

namespace ondaris {

namespace {

wxString tryLabel(const DiscoveryTry& done) {
    const wxString port = wxString::FromUTF8(done.port);
    switch (done.kind) {
    case DiscoveryTry::Kind::newFirmware:
        // The RTU models are asked first, without the break the others need.
        if (!done.configurationBreak)
            return wxString::Format(_("%s at %d baud: new firmware, RTU models (no configuration break)"), port,
                                    done.rate);
        return wxString::Format(_("%s at %d baud: new firmware"), port, done.rate);
    case DiscoveryTry::Kind::accessSequence:
        return wxString::Format(_("%s: old firmware, access sequence of %s"), port,
                                wxString::FromUTF8(std::string(displayCode(done.model.value_or(-1)))));
    case DiscoveryTry::Kind::configurationRead:
        return wxString::Format(_("%s: old firmware, configuration read"), port);
    }
    return port;
}

/// The list's line: the one ondaris-cli prints, with the firmware in the
/// user's language.
wxString foundLine(const PortDiscovery& port) {
    // The caller must pass an entry whose modem is set; tryDone gets one only for a try that found
    // a modem.
    const FoundModem& modem = *port.modem;
    const wxString firmware =
        modem.version ? wxString::Format(_("new firmware %s (bootloader %s)"), wxString::FromUTF8(modem.version->appVer),
                                         wxString::FromUTF8(modem.version->bootloaderVer))
                      : _("old firmware");
    return wxString::Format("%s  %d  %s  %s", wxString::FromUTF8(port.port), modem.rate, firmware,
                            wxString::FromUTF8(radioKindShortText(modem)));
}

}  // namespace

findModemDialog::findModemDialog(wxWindow* parent, DiscoveryRequest request)
    : wxDialog(parent, wxID_ANY, _("Find Modem"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      request_(std::move(request)) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    gauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(420, -1));
    tryText = new wxStaticText(this, wxID_ANY, _("Looking for a modem on every port..."));
    foundList = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(420, 120));
    stopButton = new wxButton(this, wxID_ANY, _("Stop"));
    useButton = new wxButton(this, wxID_ANY, _("Use"));
    closeButton = new wxButton(this, wxID_CLOSE);
    // The close box and Escape act as this button.
    SetEscapeId(wxID_CLOSE);
    useButton->Enable(false);

    sizer->Add(gauge, 0, wxEXPAND | wxALL, 8);
    sizer->Add(tryText, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(new wxStaticText(this, wxID_ANY, _("Modems found:")), 0, wxLEFT | wxRIGHT | wxTOP, 8);
    sizer->Add(foundList, 1, wxEXPAND | wxALL, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(stopButton, 0, wxRIGHT, 8);
    buttons->AddStretchSpacer();
    buttons->Add(useButton, 0, wxRIGHT, 8);
    buttons->Add(closeButton, 0);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(sizer);
    addButtonMnemonics(*this);
    CentreOnParent();

    stopButton->Bind(wxEVT_BUTTON, &findModemDialog::OnStop, this);
    useButton->Bind(wxEVT_BUTTON, &findModemDialog::OnUse, this);
    closeButton->Bind(wxEVT_BUTTON, &findModemDialog::OnClose, this);
    foundList->Bind(wxEVT_LISTBOX, &findModemDialog::OnSelect, this);
    foundList->Bind(wxEVT_LISTBOX_DCLICK, &findModemDialog::OnUse, this);
}

findModemDialog::~findModemDialog() { joinWorker(); }

// Waits until the try in progress ends, since the flag does not interrupt it. The joinable test
// covers a dialog never started and a worker already joined by finished().
void findModemDialog::joinWorker() {
    stopRequested_ = true;
    if (worker_.joinable()) worker_.join();
}

int findModemDialog::ShowModal() {
    start();
    return wxDialog::ShowModal();
}

void findModemDialog::start() {
    // The flag is never cleared, so one dialog runs one discovery: showing it again keeps the
    // earlier results.
    if (started_) return;
    started_ = true;
    running_ = true;
    // The worker owns its device links (one a port, the ports tried at once);
    // the window's link stays untouched. Every result goes back to this
    // dialog's thread through CallAfter, and the destructor joins the worker
    // (which ends once every port has) before the dialog goes away, so no
    // event can reach a dialog that no longer exists.
    worker_ = std::thread([this, request = request_] {
        commands link;
        const DiscoveryResult result = discoverModems(
            link, request,
            [this](const DiscoveryTry& done) {
                std::optional<PortDiscovery> port;
                if (done.modem) port = PortDiscovery{done.port, done.modem, std::nullopt, {}};
                // Captured by copy: the event runs later, when the reference given to this
                // callback may no longer be valid.
                CallAfter([this, done, port] { tryDone(done, port); });
            },
            [this] { return stopRequested_.load(); });
        CallAfter([this, stopped = result.stopped] { finished(stopped); });
    });
}

void findModemDialog::tryDone(const DiscoveryTry& done, std::optional<PortDiscovery> port) {
    // Integer percentage: try 3 of 8 gives 300 / 8 = 37. A plan of zero tries shows a full gauge,
    // which also avoids dividing by zero.
    gauge->SetValue(done.planned > 0 ? std::min(100, done.number * 100 / done.planned) : 100);
    tryText->SetLabel(tryLabel(done));
    if (port) {
        // The vector and the list grow together, so a line's index in the list is its index in
        // found_; OnUse relies on this.
        found_.push_back(*port);
        foundList->Append(foundLine(*port));
        if (foundList->GetSelection() == wxNOT_FOUND) {
            // The first modem found is preselected. Selecting from code raises no list event, so
            // OnSelect does not run and the button is enabled here.
            foundList->SetSelection(0);
            useButton->Enable(true);
        }
    }
}

void findModemDialog::finished(bool stopped) {
    // The worker posts this call as its last step, so the wait is short. After the join its device
    // link has been destroyed, before the dialog can end below.
    if (worker_.joinable()) worker_.join();
    running_ = false;
    gauge->SetValue(100);
    stopButton->Enable(false);
    if (stopped)
        tryText->SetLabel(_("Stopped."));
    else if (found_.empty())
        tryText->SetLabel(_("No modem found."));
    else
        tryText->SetLabel(wxString::Format(wxPLURAL("%d modem found.", "%d modems found.", found_.size()),
                                           static_cast<int>(found_.size())));
    // A discovery begun with start() alone has no modal loop to end.
    if (pendingEnd_ && IsModal()) EndModal(*pendingEnd_);
}

// Leaves no pending code, so the dialog stays open and the modems already listed can still be
// used.
void findModemDialog::OnStop(wxCommandEvent& /*event*/) {
    stopRequested_ = true;
    stopButton->Enable(false);
    tryText->SetLabel(_("Stopping after the try in progress..."));
}

void findModemDialog::OnSelect(wxCommandEvent& /*event*/) { useButton->Enable(foundList->GetSelection() != wxNOT_FOUND); }

void findModemDialog::OnUse(wxCommandEvent& /*event*/) {
    const int selection = foundList->GetSelection();
    // Also reached by a double click in the list, where the button's disabled state gives no
    // protection.
    if (selection == wxNOT_FOUND || selection >= static_cast<int>(found_.size())) return;
    chosen_ = found_[static_cast<std::size_t>(selection)];
    endWhenStopped(wxID_OK);
}

void findModemDialog::OnClose(wxCommandEvent& /*event*/) {
    // Drops a choice made by an earlier Use, so a cancelled dialog reports no modem.
    chosen_.reset();
    endWhenStopped(wxID_CANCEL);
}

void findModemDialog::endWhenStopped(int code) {
    // The port must be free before the window connects to it, and a try cannot
    // be cut short: the dialog ends when the discovery has, without blocking
    // the window meanwhile.
    stopRequested_ = true;
    if (running_) {
        // finished() ends the dialog with this code; a later call before then replaces it.
        pendingEnd_ = code;
        stopButton->Enable(false);
        useButton->Enable(false);
        closeButton->Enable(false);
        tryText->SetLabel(_("Stopping after the try in progress..."));
        return;
    }
    if (IsModal()) EndModal(code);
}

}  // namespace ondaris
