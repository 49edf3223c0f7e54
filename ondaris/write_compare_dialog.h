// What a Write would change in the modem, asked before anything is sent: one
// line per value that differs (the field as the editor names it, its page, the
// modem's value and the new one), then the routing rows added, removed and
// changed; last, under a heading of their own, the values that no page of
// this model shows, which every write sets. "Cancel" is the default: writing needs a deliberate "Write".
#pragma once

#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>

#include <vector>

namespace ondaris {

/// One line of the dialog, every text already in the window's language.
struct WriteChangeLine {
    wxString field;
    wxString page;
    wxString modemValue;
    wxString newValue;
    /// A value no page shows for this model: every write sets it to newValue.
    bool setByEveryWrite = false;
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
    /// The values that no page of this model shows, listed under their own heading.
    const std::vector<WriteChangeLine>& unshownLines() const { return unshown_; }

    wxListCtrl* changeList = nullptr;   ///< one list line per entry of lines()
    wxListCtrl* unshownList = nullptr;  ///< one list line per entry of unshownLines(); hidden when none
    wxStaticText* unshownHeading = nullptr;

private:
    std::vector<WriteChangeLine> lines_;
    std::vector<WriteChangeLine> unshown_;
    std::size_t valueCount_ = 0;
};

}  // namespace ondaris
