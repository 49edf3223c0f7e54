#include "gui/layout_helpers.h"

#include <algorithm>

#include <wx/intl.h>

#include "comunication/parameter_schema.h"

namespace ondaris::layout {

ScrolledPage::ScrolledPage(wxWindow* parent)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxHSCROLL | wxVSCROLL) {
    SetScrollRate(10, 10);
}

bool ScrolledPage::Layout() {
    // A new scrolled extent lays the page out again: once is enough.
    if (fitting_ || GetSizer() == nullptr) return wxScrolledWindow::Layout();
    fitting_ = true;
    FitInside();
    fitting_ = false;
    return wxScrolledWindow::Layout();
}

wxTextCtrl* textField(wxWindow* parent, const wxString& value, int width, unsigned long maxLength,
                      long style, const wxString& widest) {
    auto* field = new wxTextCtrl(parent, wxID_ANY, value, wxDefaultPosition, wxSize(width, -1), style);
    if (maxLength > 0) {
        field->SetMaxLength(maxLength);
    }
    if (!widest.empty()) {
        // the widths were chosen for a narrow system font; with a wider one
        // the field grows rather than cut off digits
        const int needed = field->GetSizeFromTextSize(field->GetTextExtent(widest).x).x;
        // With a width of 70, a sample text that needs 85 pixels gives an 85 pixel field, and one
        // that needs 60 leaves it at 70.
        if (needed > width) {
            // Sizers go by the minimum size, so SetSize alone would be undone by the next layout
            // pass. The -1 leaves the height to the control.
            field->SetMinSize(wxSize(needed, -1));
            field->SetSize(wxSize(needed, -1));
        }
    }
    return field;
}

wxStaticText* label(wxWindow* parent, const wxString& text) {
    return new wxStaticText(parent, wxID_ANY, text);
}

wxStaticText* boldLabel(wxWindow* parent, const wxString& text, int pointSize) {
    auto* l = new wxStaticText(parent, wxID_ANY, text);
    wxFont font = l->GetFont();
    if (pointSize > 0) {
        font.SetPointSize(pointSize);
    }
    // Bold() returns a new font and leaves `font` as it was, so its result is what must be set.
    l->SetFont(font.Bold());
    return l;
}

wxBoxSizer* fieldRow(wxWindow* parent, const wxString& labelText, wxWindow* control,
                     const wxString& unit) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // An empty text adds no label at all, so no stray gap is left before the control; the unit
    // below works the same way.
    if (!labelText.empty()) {
        row->Add(label(parent, labelText), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    }
    row->Add(control, 0, wxALIGN_CENTER_VERTICAL);
    if (!unit.empty()) {
        row->Add(label(parent, unit), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, kGap);
    }
    return row;
}

wxFlexGridSizer* fieldGrid() {
    auto* grid = new wxFlexGridSizer(2, kGap, kGap);
    grid->SetFlexibleDirection(wxBOTH);
    return grid;
}

wxStaticText* addFieldRow(wxFlexGridSizer* grid, wxWindow* parent, const wxString& labelText,
                          wxWindow* control, const wxString& unit) {
    auto* l = label(parent, labelText);
    grid->Add(l, 0, wxALIGN_CENTER_VERTICAL);
    // The empty label text makes fieldRow pack just the control and its unit into one cell. Every
    // call therefore fills exactly two cells, which keeps the two-column grid in step.
    grid->Add(fieldRow(parent, wxString(), control, unit), 0, wxALIGN_CENTER_VERTICAL);
    return l;
}

std::vector<wxString> schemaChoices(std::string_view key, bool uhfModel) {
    std::vector<wxString> texts;
    for (const char* text : schema::choiceTexts(key, uhfModel)) texts.push_back(wxGetTranslation(text));
    wxASSERT_MSG(!texts.empty(), "a choice control of a key the schema gives no entries");
    return texts;
}

wxChoice* choice(wxWindow* parent, const std::vector<wxString>& items, int selection,
                 wxWindowID id) {
    wxArrayString texts;
    for (const auto& item : items) {
        texts.Add(item);
    }
    auto* c = new wxChoice(parent, id, wxDefaultPosition, wxDefaultSize, texts);
    c->SetSelection(selection);
    return c;
}

wxRadioBox* radioBox(wxWindow* parent, wxWindowID id, const wxString& title,
                     const std::vector<wxString>& items, int selection,
                     Orientation orientation) {
    wxArrayString texts;
    for (const auto& item : items) {
        texts.Add(item);
    }
    const long style = orientation == Orientation::Column ? wxRA_SPECIFY_COLS : wxRA_SPECIFY_ROWS;
    auto* r = new wxRadioBox(parent, id, title, wxDefaultPosition, wxDefaultSize, texts, 1, style);
    r->SetSelection(selection);
    return r;
}

wxCheckBox* checkBox(wxWindow* parent, const wxString& text, bool checked, bool enabled,
                     wxWindowID id) {
    auto* c = new wxCheckBox(parent, id, text);
    c->SetValue(checked);
    c->Enable(enabled);
    return c;
}

wxPanel* borderedPanel(wxWindow* parent) {
    return new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxBORDER_SIMPLE | wxTAB_TRAVERSAL);
}

wxBoxSizer* borderedColumn(wxWindow* parent, wxPanel*& panel) {
    panel = borderedPanel(parent);
    auto* column = new wxBoxSizer(wxVERTICAL);
    panel->SetSizer(column);
    return column;
}

wxStaticBoxSizer* box(wxWindow* parent, const wxString& title, int orient) {
    return new wxStaticBoxSizer(orient, parent, title);
}

wxBoxSizer* frequencyStepper(wxWindow* parent, wxWindowID id, const wxString& value,
                             FrequencyStepper& out) {
    // The sample has nine characters, so the default limit of three is switched off with 0.
    out.field = textField(parent, value, kWideFieldWidth, 0, wxTE_CENTRE | wxTE_READONLY, "888.88888");
    auto makeButton = [&](const wxString& text) {
        auto* b = new wxButton(parent, id, text, wxDefaultPosition, wxSize(30, -1), wxBU_EXACTFIT);
        wxFont font = b->GetFont();
        font.SetPointSize(12);
        b->SetFont(font.Bold());
        // wxBU_EXACTFIT shrinks to the text; the fixed width keeps the pair even
        b->SetMinSize(wxSize(30, -1));
        return b;
    };
    out.plus = makeButton("+");
    out.minus = makeButton("-");

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(out.field, 0, wxALIGN_CENTER_VERTICAL);
    row->Add(label(parent, _("MHz")), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, kGap);
    row->Add(out.plus, 0, wxALIGN_CENTER_VERTICAL);
    row->Add(out.minus, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
    return row;
}

wxStaticBoxSizer* digipeaterBox(wxWindow* parent, const std::array<wxTextCtrl**, 8>& out, bool byColumns) {
    auto* sizer = box(parent, _("Digipeaters"), wxHORIZONTAL);
    wxWindow* inner = sizer->GetStaticBox();
    // byColumns: 4 rows of (label, field, label, field) with 1-4 left and 5-8
    // right; otherwise 2 rows of four (label, field) pairs.
    const int pairsPerRow = byColumns ? 2 : 4;
    auto* grid = new wxFlexGridSizer(pairsPerRow * 2, kGap, kGap);
    const int rows = 8 / pairsPerRow;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < pairsPerRow; ++c) {
            const int index = byColumns ? c * 4 + r : r * 4 + c;
            *out[index] = textField(inner, "0");
            grid->Add(label(inner, wxString::Format(_("Digipeater %d :"), index + 1)), 0,
                      wxALIGN_CENTER_VERTICAL | (c > 0 ? wxLEFT : 0), c > 0 ? 3 * kGap : 0);
            grid->Add(*out[index], 0, wxALIGN_CENTER_VERTICAL);
        }
    }
    sizer->Add(grid, 0, wxALL, kGap);
    return sizer;
}

// Two passes are needed because the widest label is known only after all are measured: 40, 65 and
// 52 all become 65. The pointers must not be null, and a label whose text changes later needs a
// new call.
void alignLabels(std::initializer_list<wxStaticText*> labels) {
    int width = 0;
    for (auto* l : labels) {
        width = std::max(width, l->GetBestSize().GetWidth());
    }
    for (auto* l : labels) {
        l->SetMinSize(wxSize(width, -1));
    }
}

}  // namespace ondaris::layout
