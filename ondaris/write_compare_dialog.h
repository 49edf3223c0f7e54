// What a Write would change in the modem, asked before anything is sent: one
// line per value that differs (the field as the editor names it, its page, the
// modem's value and the new one), then the routing rows added, removed and
// changed. "Cancel" is the default: writing needs a deliberate "Write".
#pragma once

#include <wx/dialog.h>
#include <wx/listctrl.h>

#include <vector>

namespace ondaris {

/// One line of the dialog, every text already in the window's language.
struct WriteChangeLine {
    wxString field;
    wxString page;
    wxString modemValue;
    wxString newValue;
};

class writeCompareDialog : public wxDialog {
public:
    /// `values`: the changed values in the order the editor lists its keys;
    /// `routingRows`: the routing rows added, removed and changed, after them.
    writeCompareDialog(wxWindow* parent, std::vector<WriteChangeLine> values, std::vector<WriteChangeLine> routingRows);

    /// Every line in the order shown: the values, then the routing rows.
    const std::vector<WriteChangeLine>& lines() const { return lines_; }
    /// How many of lines() are values (the rest are routing rows).
    std::size_t valueCount() const { return valueCount_; }

    wxListCtrl* changeList = nullptr;  ///< one list line per entry of lines()

private:
    std::vector<WriteChangeLine> lines_;
    std::size_t valueCount_ = 0;
};

}  // namespace ondaris
