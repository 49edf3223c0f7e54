// Behaviour of the serial settings dialog: which port, rate and serial type it
// shows when it opens, and what OK stores. The dialog is modeless: the main
// window stays usable while it is open.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gui/serialFrame.h"
#include "ondaris/gestioneParametriSistema.h"

namespace ondaris {

class serialFrameMain : public serialFrame {
public:
    /// parent is the main window; the settings store is the main window's.
    serialFrameMain(wxWindow* parent, gestioneParametriSistema& gestioneParametri);

    /// Fills the dialog. `ports`: the port list (shown in this order).
    /// `linkPort`, `linkBaudRate`: the device link's port and current rate when
    /// it has a port object. The first step that finds a missing or unusable
    /// setting ends the filling; what was set so far stays.
    void fill(const std::vector<std::string>& ports, const std::optional<std::string>& linkPort, int linkBaudRate);

    void Serial_OKButton(wxCommandEvent& event) override;
    void Serial_CancelButton(wxCommandEvent& event) override;

private:
    /// Selects `text` in `choice`, or nothing when the list does not hold it.
    static void selectOrClear(wxChoice* choice, const wxString& text);
    /// RS-485 for serial type 0, RS-232 for any other number.
    void showSerialType(long serialType);

    gestioneParametriSistema& gestioneParametri;
};

}  // namespace ondaris
