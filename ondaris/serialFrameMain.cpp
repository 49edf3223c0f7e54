#include "ondaris/serialFrameMain.h"
#include "ondaris/keyboard_access.h"

#include <wx/arrstr.h>
#include <wx/msgdlg.h>

#include "ondaris/find_modem_dialog.h"
#include "ondaris/mainFrameGui.h"

namespace ondaris {

namespace {

std::optional<long> storedNumber(const gestioneParametriSistema& settings, const wxString& key) {
    long value = 0;
    const wxString text = settings.GetParameter(key);
    if (text.empty() || !text.ToLong(&value)) return std::nullopt;
    return value;
}

}  // namespace

serialFrameMain::serialFrameMain(wxWindow* parent, gestioneParametriSistema& settings)
    : serialFrame(parent), gestioneParametri(settings) {
    CentreOnScreen();
    addButtonMnemonics(*this);
}

void serialFrameMain::selectOrClear(wxChoice* choice, const wxString& text) {
    choice->SetSelection(choice->FindString(text, true));
}

void serialFrameMain::showSerialType(long serialType) {
    if (serialType == 0)
        RS485_Selected->SetValue(true);
    else
        RS232_Selected->SetValue(true);
}

void serialFrameMain::fill(const std::vector<PortDescription>& ports, const std::optional<std::string>& linkPort,
                           int linkBaudRate) {
    serialPortChoice->Clear();
    entryPorts.clear();
    for (const PortDescription& port : ports) {
        serialPortChoice->Append(wxString::FromUTF8(port.name));
        entryPorts.push_back(port);
        if (!port.byId.empty() && port.byId != port.name) {
            serialPortChoice->Append(wxString::FromUTF8(port.byId));
            entryPorts.push_back(port);
        }
    }
    selectSettings(linkPort, linkBaudRate);
    showPortDetails();
    // Fitted to what it shows now, centred again as it was built.
    CentreOnScreen();
}

void serialFrameMain::selectSettings(const std::optional<std::string>& linkPort, int linkBaudRate) {
    // 1. Search order.
    const auto searchSequence = storedNumber(gestioneParametri, "SearchSequence");
    if (!searchSequence || *searchSequence < 0 || *searchSequence > 1) return;
    radioBoxSearchSequence->SetSelection(static_cast<int>(*searchSequence));

    // 2.-4. Port and rate: those of the device link after a connection attempt
    // in this window, else the stored ones, else the first port.
    std::optional<long> serialType;
    if (linkPort) {
        selectOrClear(serialPortChoice, wxString::FromUTF8(*linkPort));
        selectOrClear(baudRateChoice, wxString::Format("%d", linkBaudRate));
        serialType = storedNumber(gestioneParametri, "SerialType");
    } else if (gestioneParametri.HasEntry("SerialPort")) {
        selectOrClear(serialPortChoice, gestioneParametri.GetParameter("SerialPort"));
        selectOrClear(baudRateChoice, gestioneParametri.GetParameter("BaudRate"));
        serialType = storedNumber(gestioneParametri, "SerialType");
    } else {
        serialPortChoice->SetSelection(serialPortChoice->IsEmpty() ? wxNOT_FOUND : 0);
        serialType = 0;
    }
    if (!serialType) return;

    // 5. Serial type.
    showSerialType(*serialType);
}

wxString serialFrameMain::detailsText(const PortDescription& port, const std::string& entry) {
    wxArrayString lines;
    if (!port.description.empty() || !port.manufacturer.empty()) {
        wxString adapter = wxString::FromUTF8(port.description.empty() ? port.manufacturer : port.description);
        if (!port.description.empty() && !port.manufacturer.empty())
            adapter += " (" + wxString::FromUTF8(port.manufacturer) + ")";
        lines.Add(adapter);
    }
    wxString ids;
    if (const std::string usb = usbIdText(port); !usb.empty()) ids = wxString::Format(_("USB %s"), usb);
    if (!port.serialNumber.empty()) {
        if (!ids.empty()) ids += ", ";
        ids += wxString::Format(_("serial number %s"), wxString::FromUTF8(port.serialNumber));
    }
    if (!ids.empty()) lines.Add(ids);
    // The other name of the same port: the stable one beside the kernel's, and back.
    if (!port.byId.empty() && port.byId != port.name) {
        if (entry == port.byId)
            lines.Add(wxString::Format(_("Device: %s"), wxString::FromUTF8(port.name)));
        else
            lines.Add(wxString::Format(_("Stable name: %s"), wxString::FromUTF8(port.byId)));
    }
    return wxJoin(lines, '\n', '\0');
}

void serialFrameMain::showPortDetails() {
    const int selected = serialPortChoice->GetSelection();
    const wxString text = selected == wxNOT_FOUND || static_cast<std::size_t>(selected) >= entryPorts.size()
                              ? wxString()
                              : detailsText(entryPorts[static_cast<std::size_t>(selected)],
                                            serialPortChoice->GetString(static_cast<unsigned int>(selected)).utf8_string());
    if (portDetails->GetLabel() == text && portDetails->IsShown() == !text.empty()) return;
    portDetails->SetLabel(text);
    // Nothing known: no empty gap under the port.
    showPortDetailsRow(!text.empty());
    // A by-id name is long and has no blank to wrap at: the dialog grows to show it.
    Layout();
    Fit();
    // Before its first showing GTK may not know the controls' final sizes yet
    // (the first dialog of a run came out too small): fitted again once shown.
    if (!IsShown()) CallAfter([this] {
            Layout();
            Fit();
        });
}

void serialFrameMain::Serial_OnPortChoice(wxCommandEvent& /*event*/) { showPortDetails(); }

void serialFrameMain::Serial_OKButton(wxCommandEvent& /*event*/) {
    // Nothing is stored from an empty selection: the settings would then name
    // no port, and a later Connect could not search.
    if (serialPortChoice->GetSelection() == wxNOT_FOUND || baudRateChoice->GetSelection() == wxNOT_FOUND) {
        wxMessageBox(_("Choose a serial port and a baud rate, then press OK."), _("Information"),
                     wxOK | wxICON_INFORMATION, this);
        return;
    }
    gestioneParametri.SetParameter("SerialPort", serialPortChoice->GetStringSelection());
    gestioneParametri.SetParameter("BaudRate", baudRateChoice->GetStringSelection());
    gestioneParametri.SetParameter("SerialType", RS232_Selected->GetValue() ? "1" : "0");
    gestioneParametri.SetParameter("SearchSequence", wxString::Format("%d", radioBoxSearchSequence->GetSelection()));
    Close();
}

void serialFrameMain::Serial_CancelButton(wxCommandEvent& /*event*/) { Close(); }

// ----------------------------------------------------- opened from the menu

void mainFrameGui::ShowSerialMain(wxCommandEvent& /*event*/) {
    if (connectionBusy()) return;
    if (isConnected()) {
        wxCommandEvent disconnect;
        ConnectToRadio(disconnect);
    }
    auto* dialog = new serialFrameMain(this, *gestioneParametri);
    const std::optional<std::string> linkPort = comunicationModule->GetSerialName();
    dialog->fill(describeSerialPorts(), linkPort, linkPort ? comunicationModule->GetBaudRate() : 0);
    dialog->Show();
    dialog->CentreOnParent();  // once shown: a window manager places a frame as it maps it
}

void mainFrameGui::Menu_OnFindModem(wxCommandEvent& /*event*/) {
    if (modemBusy()) return;
    if (isConnected()) {
        wxCommandEvent disconnect;
        ConnectToRadio(disconnect);
    }
    // A port left open by a failed search would be busy for the discovery.
    comunicationModule->CloseConnection();

    DiscoveryRequest request;
    if (!radioModel.modelName.empty()) request.models = {static_cast<int>(radioModel.internalModelNumber)};
    request.ports = commands::SerialList();
    if (const auto stored = storedSerialSettings()) {
        request.serialType = stored->serialType;
        request.preferredRate = stored->baudRate;
        // The stored port is the likeliest: it goes first.
        std::erase(request.ports, stored->port);
        request.ports.insert(request.ports.begin(), stored->port);
    }
    std::optional<PortDiscovery> chosen;
    {
        // The dialog is modal; the busy state also keeps the window's timers
        // from starting an exchange while the discovery owns the ports.
        const ModemBusy discovering(*this, ModemActivity::connecting);
        findModemDialog dialog(this, request);
        if (dialog.ShowModal() == wxID_OK) chosen = dialog.chosen();
    }
    if (chosen) useFoundModem(*chosen);
}

void mainFrameGui::useFoundModem(const PortDiscovery& found) {
    if (!found.modem) return;
    const int serialType = storedSerialSettings() ? storedSerialSettings()->serialType : 1;
    gestioneParametri->SetParameter("SerialPort", wxString::FromUTF8(found.port));
    gestioneParametri->SetParameter("BaudRate", wxString::Format("%d", found.modem->rate));
    gestioneParametri->SetParameter("SerialType", serialType == 0 ? "0" : "1");
    gestioneParametri->SetParameter("SearchSequence", wxString::Format("%d", found.modem->searchSequence));
    wxCommandEvent connect;
    ConnectToRadio(connect);
}

}  // namespace ondaris
