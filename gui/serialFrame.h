// Layout of the serial settings dialog: a small always-on-top tool frame with
// the port, the baud rate, the serial type and the (hidden) search order.
// The behaviour lives in serialFrameMain, which overrides the two handlers.
#pragma once

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "gui/ids.h"

namespace ondaris {

class serialFrame : public wxFrame {
public:
    explicit serialFrame(wxWindow* parent, wxWindowID id = wxID_ANY,
                         const wxString& title = wxString(),  // empty: "Serial Port Selection", translated
                         const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(309, 232),
                         long style = wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxSTAY_ON_TOP |
                                      wxFRAME_TOOL_WINDOW | wxTAB_TRAVERSAL);
    ~serialFrame() override = default;

    serialFrame(const serialFrame&) = delete;
    serialFrame& operator=(const serialFrame&) = delete;

    wxChoice* serialPortChoice = nullptr;  ///< empty as built; filled when the dialog opens
    /// What is known of the chosen port (adapter, USB ids, serial number, its
    /// other name); empty as built.
    wxStaticText* portDetails = nullptr;
    wxSizerItem* portDetailsSpacer = nullptr;  ///< the empty cell beside portDetails
    wxChoice* baudRateChoice = nullptr;    ///< "9600" .. "115200", "115200" selected
    wxRadioButton* RS232_Selected = nullptr;  ///< selected as built
    wxRadioButton* RS485_Selected = nullptr;
    wxRadioBox* radioBoxSearchSequence = nullptr;  ///< ID_SEARCH_SEQUENCE; entry 1; always hidden
    wxButton* okButton = nullptr;      ///< wxID_OK
    wxButton* cancelButton = nullptr;  ///< wxID_CANCEL

protected:
    /// Shows or hides the row of `portDetails`.
    void showPortDetailsRow(bool shown);

    virtual void Serial_OnPortChoice(wxCommandEvent& event) { event.Skip(); }
    virtual void Serial_OKButton(wxCommandEvent& event) { event.Skip(); }
    virtual void Serial_CancelButton(wxCommandEvent& event) { event.Skip(); }
};

}  // namespace ondaris
