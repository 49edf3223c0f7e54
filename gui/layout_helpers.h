// Small building blocks shared by the window layouts: a labelled field, a
// radio box from a list of texts, the + / - stepper of a frequency, the box
// of eight digipeater fields. Texts handed in are already translated.
#pragma once

#include <array>
#include <initializer_list>
#include <string_view>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace ondaris::layout {

/// Width of the plain numeric fields of the editor.
inline constexpr int kFieldWidth = 50;
/// Width of a frequency field and of the longer address fields.
inline constexpr int kWideFieldWidth = 70;
/// Spacing between neighbouring controls.
inline constexpr int kGap = 4;

/// A notebook page whose controls scroll where the window is smaller than
/// they need (a wide desktop font on a laptop screen), instead of the window
/// growing past the screen. The scrolled area always follows the controls
/// shown now: a panel shown or hidden and then Layout() gives the new extent.
class ScrolledPage : public wxScrolledWindow {
public:
    explicit ScrolledPage(wxWindow* parent);
    bool Layout() override;

private:
    bool fitting_ = false;
};

/// A single-line text field, centred unless `style` says otherwise.
/// `maxLength` 0 leaves the length unlimited. `widest` is the longest text the
/// field must show whole: the field grows beyond `width` where the font needs it.
wxTextCtrl* textField(wxWindow* parent, const wxString& value, int width = kFieldWidth,
                      unsigned long maxLength = 3, long style = wxTE_CENTRE,
                      const wxString& widest = wxString());

wxStaticText* label(wxWindow* parent, const wxString& text);
/// A bold label; pointSize 0 keeps the default size.
wxStaticText* boldLabel(wxWindow* parent, const wxString& text, int pointSize = 0);

/// "label control [unit]" as one horizontal row, vertically centred.
wxBoxSizer* fieldRow(wxWindow* parent, const wxString& labelText, wxWindow* control,
                     const wxString& unit = wxString());

/// Adds "label | control [unit]" to a two-column grid, the unit right after
/// the control. Gives back the label.
wxStaticText* addFieldRow(wxFlexGridSizer* grid, wxWindow* parent, const wxString& labelText,
                          wxWindow* control, const wxString& unit = wxString());

/// A two-column grid (label, control with its unit) with the usual gaps.
wxFlexGridSizer* fieldGrid();

/// The entries of a choice key of the parameter schema for a model family,
/// translated, in the order of their values.
std::vector<wxString> schemaChoices(std::string_view key, bool uhfModel = false);

wxChoice* choice(wxWindow* parent, const std::vector<wxString>& items, int selection,
                 wxWindowID id = wxID_ANY);

enum class Orientation { Column, Row };
wxRadioBox* radioBox(wxWindow* parent, wxWindowID id, const wxString& title,
                     const std::vector<wxString>& items, int selection,
                     Orientation orientation);

wxCheckBox* checkBox(wxWindow* parent, const wxString& text, bool checked, bool enabled = true,
                     wxWindowID id = wxID_ANY);

/// A panel with a simple border.
wxPanel* borderedPanel(wxWindow* parent);
/// One box of a page: a bordered panel (into `panel`) whose sizer, a column,
/// is given back for its controls.
wxBoxSizer* borderedColumn(wxWindow* parent, wxPanel*& panel);

/// A static box sizer; its controls are made children of box->GetStaticBox().
wxStaticBoxSizer* box(wxWindow* parent, const wxString& title, int orient = wxVERTICAL);

/// The controls of one steppable frequency.
struct FrequencyStepper {
    wxTextCtrl* field = nullptr;
    wxButton* plus = nullptr;
    wxButton* minus = nullptr;
};
/// "[field] MHz [+] [-]": a read-only centred field 70 px wide and two
/// narrow bold buttons that both carry `id`.
wxBoxSizer* frequencyStepper(wxWindow* parent, wxWindowID id, const wxString& value,
                             FrequencyStepper& out);

/// The box "Digipeaters" with the fields "Digipeater 1 :" .. "Digipeater 8 :"
/// (value "0", 3 characters), each put into its member of `out` (1 to 8).
/// byColumns: two columns of four (1-4 left, 5-8 right); otherwise two rows of
/// four (1-4 above, 5-8 below).
wxStaticBoxSizer* digipeaterBox(wxWindow* parent, const std::array<wxTextCtrl**, 8>& out, bool byColumns);

/// Gives every label the width of the widest, so that stacked rows line up.
void alignLabels(std::initializer_list<wxStaticText*> labels);

}  // namespace ondaris::layout
