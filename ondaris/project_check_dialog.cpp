#include "ondaris/project_check_dialog.h"

#include <wx/artprov.h>
#include <wx/display.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>

#include "comunication/parameter_schema.h"
#include "ondaris/keyboard_access.h"
#include "ondaris/tool_dialog.h"

namespace ondaris {

namespace {

enum Column { kRadiosColumn, kMessageColumn };
// The values are positions in the image list, so the constructor must add the bitmaps in this
// order.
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

/// A field as the window names it: its control's own label, in the window's
/// language and without the label's colon; a key no control shows stays a key.
std::string fieldName(const std::string& key) {
    const schema::Parameter* parameter = schema::find(key);
    if (!parameter || parameter->label.empty()) return key;
    wxString text = wxGetTranslation(parameter->label.own());
    text.Trim();
    if (text.EndsWith(":")) text.RemoveLast();
    return text.Trim().utf8_string();
}

/// The single plain text of an argument, when it is one.
std::optional<std::string> plainText(const project::FindingArgument& argument) {
    std::optional<std::string> text;
    int pieces = 0;
    argument.forEachPiece([&](const project::ArgumentPiece& piece) {
        ++pieces;
        if (!piece.catalogue) text = piece.text;
    });
    if (pieces != 1) return std::nullopt;
    return text;
}

/// Each ", "-separated part of `text` passed through `change`.
std::string eachPart(const std::string& text, const std::function<std::string(const std::string&)>& change) {
    std::string result;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(", ", start);
        result += change(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        result += ", ";
        start = end + 2;
    }
    return result;
}

/// Row numbers as the routing grid shows them: the checker counts from 0, the grid from 1.
std::string gridRow(const std::string& row) {
    try {
        std::size_t used = 0;
        const long long number = std::stoll(row, &used);
        if (used == row.size()) return std::to_string(number + 1);
    } catch (const std::exception&) {
    }
    return row;
}

/// The finding's arguments as the window words them: fields by their labels,
/// routing rows by the grid's numbers.
std::vector<project::FindingArgument> windowArguments(const project::ProjectFinding& finding) {
    std::vector<project::FindingArgument> arguments = finding.arguments;
    const bool routingRows = finding.rule == project::FindingRule::routingOutsideProject ||
                             finding.rule == project::FindingRule::duplicateRoutingNode;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const auto text = plainText(arguments[i]);
        if (!text) continue;
        // {2} of the routing rules holds the rows; radios' names ({1}) are never touched.
        if (routingRows && i == 1)
            arguments[i] = eachPart(*text, gridRow);
        else if (i > 0)
            arguments[i] = eachPart(*text, fieldName);
    }
    return arguments;
}

}  // namespace

// A text without a translation comes back unchanged.
std::string windowLanguageText(const std::string& english) {
    return wxGetTranslation(wxString::FromUTF8(english)).utf8_string();
}

wxString findingMessage(const project::ProjectFinding& finding) {
    const wxString format = wxGetTranslation(wxString::FromUTF8(project::findingText(finding.rule).format));
    // Mode names and channel spacings inside the arguments are catalogue texts too.
    wxString message =
        wxString::FromUTF8(project::fillPlaces(format.utf8_string(), windowArguments(finding), windowLanguageText));
    if (finding.notListed > 0) {
        const auto more = static_cast<unsigned long>(finding.notListed);
        message += " " + wxString::Format(wxPLURAL("(and %lu more like it)", "(and %lu more like it)", more), more);
    }
    return message;
}

projectCheckDialog::projectCheckDialog(wxWindow* parent, const wxString& projectName,
                                       std::vector<project::ProjectFinding> findings, Activate activate)
    : wxDialog(parent, wxID_ANY, wxString::Format(_("Check Project: %s"), projectName), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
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
    findingList->InsertColumn(kRadiosColumn, _("Radios"));
    findingList->InsertColumn(kMessageColumn, _("Message"));
    for (std::size_t i = 0; i < findings_.size(); ++i) {
        const auto& finding = findings_[i];
        const long line = findingList->InsertItem(static_cast<long>(i), radiosText(finding),
                                                  finding.severity == project::Severity::error ? kErrorIcon : kWarningIcon);
        messages_.push_back(findingMessage(finding));
        findingList->SetItem(line, kMessageColumn, messages_.back());
    }
    sizer->Add(findingList, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);

    // The chosen finding in full, wrapped to the dialog's width.
    detail = new wxStaticText(this, wxID_ANY, wxEmptyString);
    sizer->Add(detail, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);

    sizer->Add(addCloseButton(this), 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizer(sizer);
    addButtonMnemonics(*this);

    // Columns as wide as their longest text; the dialog as wide as the columns,
    // as far as the screen allows.
    const int iconRoom = 16 + 24;
    int radiosWidth = findingList->GetTextExtent(_("Radios")).x + iconRoom;
    int messageWidth = findingList->GetTextExtent(_("Message")).x + 24;
    for (long i = 0; i < findingList->GetItemCount(); ++i) {
        radiosWidth = std::max(radiosWidth, findingList->GetTextExtent(findingList->GetItemText(i)).x + iconRoom);
        messageWidth = std::max(messageWidth, findingList->GetTextExtent(messages_[static_cast<std::size_t>(i)]).x + 24);
    }
    radiosWidth = std::min(radiosWidth, 320);
    findingList->SetColumnWidth(kRadiosColumn, radiosWidth);
    findingList->SetColumnWidth(kMessageColumn, messageWidth);
    const wxRect screen = screenArea(parent ? parent : this);
    const int rows = std::clamp(static_cast<int>(findings_.size()), 3, 14);
    findingList->SetMinSize(wxSize(std::min(radiosWidth + messageWidth + 32, screen.width * 9 / 10 - 32),
                                   findingList->GetCharHeight() * 2 * (rows + 1) + 8));
    Fit();
    keepTitleWhole(this);
    findingList->SetMinSize(wxSize(320, 120));
    SetMinSize(wxSize(400, 240));
    showDetail(findings_.empty() ? -1 : 0);

    findingList->Bind(wxEVT_LIST_ITEM_ACTIVATED, &projectCheckDialog::OnActivated, this);
    findingList->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) { showDetail(event.GetIndex()); });
    // The message column takes what the dialog gains; a line's whole message is also its tool tip.
    findingList->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        fitMessageColumn();
        event.Skip();
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        CallAfter([this] { showDetail(shownDetail_); });
    });
    findingList->Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
        int flags = 0;
        const long line = findingList->HitTest(event.GetPosition(), flags);
        const wxString tip = line >= 0 && line < static_cast<long>(messages_.size())
                                 ? messages_[static_cast<std::size_t>(line)]
                                 : wxString();
        if (findingList->GetToolTipText() != tip) findingList->SetToolTip(tip);
        event.Skip();
    });
}

void projectCheckDialog::fitMessageColumn() {
    const int room = findingList->GetClientSize().x - findingList->GetColumnWidth(kRadiosColumn);
    int needed = findingList->GetTextExtent(_("Message")).x + 24;
    for (const wxString& message : messages_) needed = std::max(needed, findingList->GetTextExtent(message).x + 24);
    findingList->SetColumnWidth(kMessageColumn, std::max(room, needed));
}

void projectCheckDialog::showDetail(long index) {
    shownDetail_ = index;
    const wxString text =
        index >= 0 && index < static_cast<long>(messages_.size()) ? messages_[static_cast<std::size_t>(index)] : wxString();
    detail->SetLabel(text);
    detail->Wrap(std::max(GetClientSize().x - 16, 200));
    Layout();
}

wxString projectCheckDialog::lineMessage(long index) const {
    return index >= 0 && index < static_cast<long>(messages_.size()) ? messages_[static_cast<std::size_t>(index)]
                                                                       : wxString();
}

void projectCheckDialog::OnActivated(wxListEvent& event) { activateLine(event.GetIndex()); }

void projectCheckDialog::activateLine(long index) {
    // With three findings only 0 to 2 pass; -1, an empty list or an empty callback ends here.
    if (index < 0 || index >= static_cast<long>(findings_.size()) || !activate_) return;
    // A copy: the window may close and destroy this dialog while it handles the line.
    const project::ProjectFinding finding = findings_[static_cast<std::size_t>(index)];
    activate_(finding);
}

}  // namespace ondaris
