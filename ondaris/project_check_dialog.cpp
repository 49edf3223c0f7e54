#include "ondaris/project_check_dialog.h"

#include <wx/artprov.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include <algorithm>

#include "ondaris/tool_dialog.h"

namespace ondaris {

namespace {

enum Column { kRadiosColumn, kMessageColumn };
enum Icon { kErrorIcon, kWarningIcon };

wxString radiosText(const project::ProjectFinding& finding) {
    wxString text;
    for (const auto& name : finding.radios) {
        if (!text.empty()) text += ", ";
        text += wxString::FromUTF8(name);
    }
    return text;
}

wxString summaryText(const std::vector<project::ProjectFinding>& findings) {
    if (findings.empty()) return _("No problems found.");
    // A rule's findings beyond those listed count too.
    long errors = 0, warnings = 0;
    for (const auto& f : findings)
        (f.severity == project::Severity::error ? errors : warnings) += 1 + static_cast<long>(f.notListed);
    return wxString::Format(wxPLURAL("%ld error", "%ld errors", errors), static_cast<long>(errors)) + ", " +
           wxString::Format(wxPLURAL("%ld warning", "%ld warnings", warnings), warnings);
}

}  // namespace

std::string windowLanguageText(const std::string& english) {
    return wxGetTranslation(wxString::FromUTF8(english)).utf8_string();
}

wxString findingMessage(const project::ProjectFinding& finding) {
    const wxString format = wxGetTranslation(wxString::FromUTF8(project::findingText(finding.rule).format));
    // Mode names and channel spacings inside the arguments are catalogue texts too.
    wxString message = wxString::FromUTF8(project::fillPlaces(format.utf8_string(), finding.arguments, windowLanguageText));
    if (finding.notListed > 0) {
        const auto more = static_cast<unsigned long>(finding.notListed);
        message += " " + wxString::Format(wxPLURAL("(and %lu more like it)", "(and %lu more like it)", more), more);
    }
    return message;
}

projectCheckDialog::projectCheckDialog(wxWindow* parent, const wxString& projectName,
                                       std::vector<project::ProjectFinding> findings, Activate activate)
    : wxDialog(parent, wxID_ANY, wxString::Format(_("Check Project: %s"), projectName), wxDefaultPosition,
               wxSize(760, 360), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      findings_(std::move(findings)),
      activate_(std::move(activate)) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    summary = new wxStaticText(this, wxID_ANY, summaryText(findings_));
    sizer->Add(summary, 0, wxALL, 8);

    findingList = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    auto* icons = new wxImageList(16, 16);
    icons->Add(wxArtProvider::GetBitmap(wxART_ERROR, wxART_MENU, wxSize(16, 16)));
    icons->Add(wxArtProvider::GetBitmap(wxART_WARNING, wxART_MENU, wxSize(16, 16)));
    findingList->AssignImageList(icons, wxIMAGE_LIST_SMALL);
    findingList->InsertColumn(kRadiosColumn, _("Radios"), wxLIST_FORMAT_LEFT, 200);
    findingList->InsertColumn(kMessageColumn, _("Message"), wxLIST_FORMAT_LEFT, 520);
    for (std::size_t i = 0; i < findings_.size(); ++i) {
        const auto& finding = findings_[i];
        const long line = findingList->InsertItem(static_cast<long>(i), radiosText(finding),
                                                  finding.severity == project::Severity::error ? kErrorIcon : kWarningIcon);
        findingList->SetItem(line, kMessageColumn, findingMessage(finding));
    }
    sizer->Add(findingList, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);

    sizer->Add(addCloseButton(this), 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizer(sizer);

    findingList->Bind(wxEVT_LIST_ITEM_ACTIVATED, &projectCheckDialog::OnActivated, this);
}

void projectCheckDialog::OnActivated(wxListEvent& event) { activateLine(event.GetIndex()); }

void projectCheckDialog::activateLine(long index) {
    if (index < 0 || index >= static_cast<long>(findings_.size()) || !activate_) return;
    // A copy: the window may close and destroy this dialog while it handles the line.
    const project::ProjectFinding finding = findings_[static_cast<std::size_t>(index)];
    activate_(finding);
}

}  // namespace ondaris
