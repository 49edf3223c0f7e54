// File > "Check Project" and the project pane's button of that name: the
// findings of the project checker in a list (severity icon, radios, message).
// The dialog stays open beside the window; activating a line hands its finding
// back to the window, which selects the first radio named and shows the page of
// the first key.
#pragma once

#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>

#include <functional>
#include <string>
#include <vector>

#include "rules/project_checks.h"

namespace ondaris {

/// A catalogue text of the rules below the window (a mode name, a word of the
/// network picture) in the language of the window: the hook their texts take.
std::string windowLanguageText(const std::string& english);

/// The finding's message in the language of the window (the rule's text
/// translated, its places filled with the finding's arguments).
wxString findingMessage(const project::ProjectFinding& finding);

class projectCheckDialog : public wxDialog {
public:
    using Activate = std::function<void(const project::ProjectFinding&)>;

    projectCheckDialog(wxWindow* parent, const wxString& projectName, std::vector<project::ProjectFinding> findings,
                       Activate activate);

    const std::vector<project::ProjectFinding>& findings() const { return findings_; }

    wxStaticText* summary = nullptr;   ///< "N errors, M warnings" or "No problems found."
    wxListCtrl* findingList = nullptr; ///< one line per finding, in the checker's order
    wxStaticText* detail = nullptr;    ///< the chosen line's whole message, wrapped

    /// The whole message of line `index`, as its column and its tool tip hold it.
    wxString lineMessage(long index) const;

    /// What activating line `index` of the list does (also called by tests).
    void activateLine(long index);

private:
    void OnActivated(wxListEvent& event);
    void fitMessageColumn();
    void showDetail(long index);

    std::vector<wxString> messages_;
    long shownDetail_ = -1;

    std::vector<project::ProjectFinding> findings_;
    Activate activate_;
};

}  // namespace ondaris
