#include "gui/accessible_names.h"

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <unordered_set>

namespace ondaris::layout {

namespace {

/// The controls a user types into or chooses in: the ones whose label is a
/// separate text. Buttons, check boxes and radio boxes carry their own.
bool takesALabelName(wxWindow* window) {
    return dynamic_cast<wxTextCtrl*>(window) || dynamic_cast<wxChoice*>(window) ||
           dynamic_cast<wxComboBox*>(window) || dynamic_cast<wxSpinCtrl*>(window) ||
           dynamic_cast<wxSpinCtrlDouble*>(window) || dynamic_cast<wxListBox*>(window) ||
           dynamic_cast<wxListCtrl*>(window) || dynamic_cast<wxGrid*>(window);
}

/// What one walk has named already: a control reached through a label
/// before its panel keeps that name when the panel's own sizer is walked.
using Named = std::unordered_set<wxWindow*>;

/// Names the controls of one sizer, its nested sizers included; `pending` is
/// the label that waits for its control and carries into nested sizers and
/// into a panel placed after it (a "label field unit" row inside a column, a
/// label before a panel of a field and its + / - buttons). A control without a
/// label of its own in a framed box ("AES Encryption") takes the box's title.
void nameInSizer(wxSizer* sizer, wxStaticText*& pending, const wxString& boxTitle, Named& named) {
    wxString title = boxTitle;
    if (auto* boxed = dynamic_cast<wxStaticBoxSizer*>(sizer)) title = nameFromLabel(boxed->GetStaticBox()->GetLabelText());
    for (wxSizerItem* item : sizer->GetChildren()) {
        if (wxSizer* inner = item->GetSizer()) {
            nameInSizer(inner, pending, title, named);
            continue;
        }
        wxWindow* window = item->GetWindow();
        if (!window) continue;
        if (auto* text = dynamic_cast<wxStaticText*>(window)) {
            // An empty text (the label slot of a row whose label stands in
            // the column before) keeps the label that waits.
            if (!nameFromLabel(text->GetLabelText()).empty()) pending = text;
            continue;
        }
        if (!takesALabelName(window)) {
            if (pending && window->GetSizer() && !window->IsTopLevel()) nameInSizer(window->GetSizer(), pending, title, named);
            pending = nullptr;
            continue;
        }
        // A choice's own name is its chosen text: the label says what it is.
        const wxString name = pending ? nameFromLabel(pending->GetLabelText()) : title;
        if (!name.empty() && named.insert(window).second) setAccessibleName(window, name);
        pending = nullptr;
    }
}

void nameInTree(wxWindow* window, Named& named) {
    if (wxSizer* sizer = window->GetSizer()) {
        wxStaticText* pending = nullptr;
        nameInSizer(sizer, pending, wxString(), named);
    }
    for (wxWindow* child : window->GetChildren()) nameInTree(child, named);
}

}  // namespace

wxString nameFromLabel(const wxString& labelText) {
    wxString name = labelText;
    name.Trim(true).Trim(false);
    while (!name.empty() && (name.Last() == ':' || name.Last() == ' ')) name.RemoveLast();
    return name;
}

int nameControlsAfterTheirLabels(wxWindow* root) {
    Named named;
    nameInTree(root, named);
    return static_cast<int>(named.size());
}

}  // namespace ondaris::layout
