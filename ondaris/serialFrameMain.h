// Behaviour of the serial settings dialog: which port, rate and serial type it
// shows when it opens, and what OK stores. The dialog is modeless: the main
// window stays usable while it is open.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "comunication/serial_ports.h"
#include "gui/serialFrame.h"
#include "ondaris/gestioneParametriSistema.h"

namespace ondaris {

class serialFrameMain : public serialFrame {
public:
    /// parent is the main window; the settings store is the main window's.
    serialFrameMain(wxWindow* parent, gestioneParametriSistema& gestioneParametri);

    /// Fills the dialog. `ports`: the port list (shown in this order), each
    /// port followed by its stable by-id name when it has one, so that either
    /// can be chosen and stored. `linkPort`, `linkBaudRate`: the device link's
    /// port and current rate when it has a port object. The first step that
    /// finds a missing or unusable setting ends the filling; what was set so
    /// far stays.
    void fill(const std::vector<PortDescription>& ports, const std::optional<std::string>& linkPort,
              int linkBaudRate);

    /// The lines `portDetails` shows for a port entry: the adapter, its USB
    /// ids and serial number, and the port's other name; empty when nothing is
    /// known. `entry` is the name the list shows (the port's or its by-id name).
    static wxString detailsText(const PortDescription& port, const std::string& entry);

    void Serial_OnPortChoice(wxCommandEvent& event) override;
    void Serial_OKButton(wxCommandEvent& event) override;
    void Serial_CancelButton(wxCommandEvent& event) override;

private:
    /// Selects `text` in `choice`, or nothing when the list does not hold it.
    static void selectOrClear(wxChoice* choice, const wxString& text);
    /// RS-485 for serial type 0, RS-232 for any other number.
    void showSerialType(long serialType);

    /// Steps 1-5 of the filling: search order, port, rate and serial type.
    void selectSettings(const std::optional<std::string>& linkPort, int linkBaudRate);
    /// Shows what is known of the selected entry.
    void showPortDetails();

    gestioneParametriSistema& gestioneParametri;
    /// The port of each entry of serialPortChoice, in its order.
    std::vector<PortDescription> entryPorts;
};

}  // namespace ondaris
