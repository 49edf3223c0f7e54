/*
 * Builds a modal question out of two lists of changes, the values and then the routing rows,
 * joined into one vector that fills a four-column list. The number of values is taken before the
 * rows are appended, so a caller can still tell the two groups apart. Nothing is written here: the
 * answer is the button's id, with Cancel as the default.
 */
#include "ondaris/write_compare_dialog.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace ondaris {

namespace {

// Used as column indexes, so the order must match the InsertColumn calls below.
enum Column { kFieldColumn, kPageColumn, kModemColumn, kNewColumn };

}  // namespace

writeCompareDialog::writeCompareDialog(wxWindow* parent, std::vector<WriteChangeLine> values,
                                       std::vector<WriteChangeLine> routingRows)
    : wxDialog(parent, wxID_ANY, _("Compare before writing"), wxDefaultPosition, wxSize(760, 380),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      lines_(std::move(values)),
      valueCount_(lines_.size()) {
    // Appended after valueCount_ was set in the initializer list; that works because lines_ is
    // declared before valueCount_ and so is initialized first.
    lines_.insert(lines_.end(), routingRows.begin(), routingRows.end());

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, _("Writing changes these values in the modem:")), 0, wxALL, 8);

    changeList = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    changeList->InsertColumn(kFieldColumn, _("Field"), wxLIST_FORMAT_LEFT, 240);
    changeList->InsertColumn(kPageColumn, _("Page"), wxLIST_FORMAT_LEFT, 110);
    changeList->InsertColumn(kModemColumn, _("In the modem"), wxLIST_FORMAT_LEFT, 180);
    changeList->InsertColumn(kNewColumn, _("New value"), wxLIST_FORMAT_LEFT, 180);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const WriteChangeLine& line = lines_[i];
        // The list has no sort style, so list line i stays entry i of lines_.
        const long item = changeList->InsertItem(static_cast<long>(i), line.field);
        changeList->SetItem(item, kPageColumn, line.page);
        changeList->SetItem(item, kModemColumn, line.modemValue);
        changeList->SetItem(item, kNewColumn, line.newValue);
    }
    sizer->Add(changeList, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* write = new wxButton(this, wxID_OK, _("Write"));
    auto* cancel = new wxButton(this, wxID_CANCEL, _("Cancel"));
    buttons->Add(write, 0, wxRIGHT, 8);
    buttons->Add(cancel, 0);
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizer(sizer);

    // Enter answers Cancel: a write needs the button itself.
    cancel->SetDefault();
    cancel->SetFocus();
    SetAffirmativeId(wxID_OK);
    // Escape ends the dialog with the same answer as the Cancel button.
    SetEscapeId(wxID_CANCEL);
}

}  // namespace ondaris
