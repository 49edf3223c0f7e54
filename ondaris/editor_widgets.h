// Helpers shared by the editor's translation units (editor_*.cpp) of the main
// window: small operations on controls that several rules need.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <wx/string.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "comunication/parameter_schema.h"

namespace ondaris {

class mainFrameGui;

/// The mode chosen in the editor; radiomodem while none is chosen.
int currentMode(const mainFrameGui& w);

/// The relay-1 timer is collected from the panel that is shown: the "Rele 1"
/// page of the RTU notebook (true), or the plain safety panel.
bool relayOneOnRtuPage(const mainFrameGui& w);

/// A label as a name in a message: each part translated and without its
/// trailing colon, the parts joined by " > " ("Safety options > Rele 2 > Time").
wxString labelText(const schema::Label& label);

/// The numeric-field rule on the text field of `key`: a non-number becomes "0", a
/// number above the key's editor limit becomes the limit (replacing the text
/// raises the field's text notification again). Gives the number the field's
/// follow-up acts on.
std::int64_t applyNumericRule(wxTextCtrl* field, std::string_view key);

/// Recomputes UHF_minF and UHF_maxF for the selected band and bandwidth without
/// touching the channel fields (a shown configuration keeps its frequencies).
void recomputeUhfBandLimits(mainFrameGui& w);

/// A key's bytes shown one character per byte (codes 0-255).
wxString bytesToText(const std::string& bytes);
/// A text field's characters as one byte each; characters above 255 become '?'.
std::string textToBytes(const wxString& text);

/// Brings the page that holds `control` to the front: the notebook page, and
/// the page of the relay/analog safety notebook when the control sits on one.
/// False when the page is not in the notebook (a mode page of another mode).
bool selectPageOf(mainFrameGui& w, wxWindow* control);

/// Tells the user why a field's value cannot leave the window: its page is
/// selected first (for a field of a mode page that is not shown, the message
/// also names the mode that shows it). Always false.
bool refuseField(mainFrameGui& w, wxWindow* control, const wxString& message);

/// The refusal of an AES key that is not 16 characters of codes 0-255.
wxString aesKeyRefusal();

/// The control that feeds `key` in the editor as it is now (model, mode, shown
/// panels); nullptr for a key no control shows.
wxWindow* controlOfKey(mainFrameGui& w, std::string_view key);

/// Page title of a mode that has a page of its own (translated); empty for Radiomodem.
wxString modePageTitle(int mode);

/// The page that shows `key` in the editor as it is now, named as its tab is
/// ("Basic", "Advanced", "ModBus"...); for a field of a mode page that is not in
/// the notebook, the title that mode's page has. Empty when no control shows the key.
wxString pageOfKey(mainFrameGui& w, std::string_view key);

/// A key and the control that shows it. How the two convert follows from the
/// control: a text field holds a whole number, a check box a flag, a choice or
/// radio box an index, an Hours radio button (with its Minutes partner) a
/// time-base flag.
struct KeyBinding {
    std::string_view key;
    wxWindow* control;
    wxRadioButton* minutes = nullptr;  ///< the Minutes partner of an Hours button
};

/// Plain bindings of the window: a key of the parameter schema and its control.
/// Keys whose control depends on the model, the mode or the shown panel are
/// handled beside this table, in showing and collecting.
std::vector<KeyBinding> plainBindings(mainFrameGui& w);

/// A text field that collecting the editor reads a whole number from: the key it
/// feeds (whose editor limit bounds it) and the label that names the field.
struct CollectedNumberField {
    wxTextCtrl* field;
    std::string_view key;
    schema::Label label;
};

/// True when the connected modem (or the last one) runs new firmware.
bool hasNewFirmware(const mainFrameGui& w);

}  // namespace ondaris
