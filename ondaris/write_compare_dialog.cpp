#include "ondaris/write_compare_dialog.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include "ondaris/keyboard_access.h"
#include "ondaris/tool_dialog.h"

namespace ondaris {

namespace {

// Used as column indexes, so the order must match the InsertColumn calls below.
enum Column { kFieldColumn, kPageColumn, kModemColumn, kNewColumn };

/// A list of change lines with the dialog's four columns, each as wide as its widest text.
wxListCtrl* changeListOf(wxWindow* parent, const std::vector<WriteChangeLine>& lines) {
    auto* list = new wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    const wxString headings[] = {_("Field"), _("Page"), _("In the modem"), _("New value")};
    for (int column = kFieldColumn; column <= kNewColumn; ++column) list->InsertColumn(column, headings[column]);
    int widths[4];
    for (int column = kFieldColumn; column <= kNewColumn; ++column)
        widths[column] = list->GetTextExtent(headings[column]).x + 24;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const WriteChangeLine& line = lines[i];
        const wxString texts[] = {line.field, line.page, line.modemValue, line.newValue};
        const long item = list->InsertItem(static_cast<long>(i), line.field);
        for (int column = kPageColumn; column <= kNewColumn; ++column) list->SetItem(item, column, texts[column]);
        for (int column = kFieldColumn; column <= kNewColumn; ++column)
            widths[column] = std::max(widths[column], list->GetTextExtent(texts[column]).x + 24);
    }
    int total = 0;
    for (int column = kFieldColumn; column <= kNewColumn; ++column) {
        list->SetColumnWidth(column, widths[column]);
        total += widths[column];
    }
    const int rows = std::clamp(static_cast<int>(lines.size()), 2, 12);
    list->SetMinSize(wxSize(std::min(total + 32, screenArea(parent).width * 9 / 10 - 32),
                            list->GetCharHeight() * 2 * (rows + 1) + 8));
    return list;
}

}  // namespace

writeCompareDialog::writeCompareDialog(wxWindow* parent, std::vector<WriteChangeLine> values,
                                       std::vector<WriteChangeLine> routingRows)
    : wxDialog(parent, wxID_ANY, _("Compare before writing"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    for (WriteChangeLine& line : values) (line.setByEveryWrite ? unshown_ : lines_).push_back(std::move(line));
    valueCount_ = lines_.size();
    lines_.insert(lines_.end(), routingRows.begin(), routingRows.end());

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, _("Writing changes these values in the modem:")), 0, wxALL, 8);
    changeList = changeListOf(this, lines_);
    sizer->Add(changeList, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);

    unshownHeading = new wxStaticText(this, wxID_ANY,
                                      _("No page shows these values for this model; every write sets them to the "
                                        "new values:"));
    unshownList = changeListOf(this, unshown_);
    sizer->Add(unshownHeading, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    sizer->Add(unshownList, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    unshownHeading->Show(!unshown_.empty());
    unshownList->Show(!unshown_.empty());

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* write = new wxButton(this, wxID_OK, _("Write"));
    auto* cancel = new wxButton(this, wxID_CANCEL, _("Cancel"));
    buttons->Add(write, 0, wxRIGHT, 8);
    buttons->Add(cancel, 0);
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizer(sizer);
    addButtonMnemonics(*this);
    Fit();
    keepTitleWhole(this);
    unshownHeading->Wrap(std::max(GetClientSize().x - 16, 300));
    Fit();

    // Enter answers Cancel: a write needs the button itself.
    cancel->SetDefault();
    cancel->SetFocus();
    SetAffirmativeId(wxID_OK);
    SetEscapeId(wxID_CANCEL);
}

}  // namespace ondaris
