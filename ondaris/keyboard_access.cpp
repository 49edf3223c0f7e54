#include "ondaris/keyboard_access.h"

#include <wx/anybutton.h>
#include <wx/bookctrl.h>
#include <wx/control.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace ondaris {

namespace {

wxUniChar lower(wxUniChar c) { return wxString(c).Lower()[0]; }

/// Plain letters only: an accented letter or a digit is not typed alike on
/// every keyboard.
bool mnemonicLetter(wxUniChar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

/// The label as the user reads it: mnemonic marks removed, "&&" back to "&".
wxString plainLabel(const wxString& label) { return wxControl::RemoveMnemonics(label); }

void collectButtons(wxWindow& window, std::vector<wxAnyButton*>& buttons) {
    for (wxWindow* child : window.GetChildren()) {
        if (child->IsTopLevel()) continue;
        if (auto* button = dynamic_cast<wxAnyButton*>(child)) buttons.push_back(button);
        collectButtons(*child, buttons);
    }
}

/// The outermost notebook page that holds `window`, or null outside any page.
/// Only one page shows at a time, so buttons of different pages may share a
/// letter; the frame's own buttons and the menu bar are reached from every page.
wxWindow* pageOf(wxWindow* window) {
    wxWindow* page = nullptr;
    for (wxWindow* w = window; w && !w->IsTopLevel(); w = w->GetParent())
        if (w->GetParent() && dynamic_cast<wxBookCtrlBase*>(w->GetParent())) page = w;
    return page;
}

TakenLetters menuBarLetters(wxWindow& topLevel) {
    TakenLetters taken;
    auto* frame = dynamic_cast<wxFrame*>(&topLevel);
    if (wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr)
        for (size_t i = 0; i < bar->GetMenuCount(); ++i)
            if (const wxUniChar c = mnemonicOf(bar->GetMenuLabel(i))) taken.insert(c);
    return taken;
}

}  // namespace

wxUniChar mnemonicOf(const wxString& label) {
    for (size_t i = 0; i + 1 < label.length(); ++i) {
        if (label[i] != '&') continue;
        if (label[i + 1] == '&') {
            ++i;
            continue;
        }
        return lower(label[i + 1]);
    }
    return 0;
}

wxString withMnemonic(const wxString& label, TakenLetters& taken, const LetterDemand& demand) {
    const wxString plain = plainLabel(label);
    // A free letter; among them a word's first letter, unless another letter
    // is wanted by fewer of the labels still to come.
    std::optional<size_t> chosen;
    int best = 0;
    for (size_t i = 0; i < plain.length(); ++i) {
        const wxUniChar c = plain[i];
        if (!mnemonicLetter(c) || taken.count(lower(c))) continue;
        const bool wordStart = i == 0 || !mnemonicLetter(plain[i - 1]);
        const auto wanted = demand.find(lower(c));
        const int score = 2 * (wanted == demand.end() ? 0 : wanted->second) + (wordStart ? 0 : 1);
        if (!chosen || score < best) {
            chosen = i;
            best = score;
        }
    }
    wxString result;
    for (size_t i = 0; i < plain.length(); ++i) {
        if (chosen && i == *chosen) result += '&';
        result += plain[i];
        if (plain[i] == '&') result += '&';
    }
    if (chosen) taken.insert(lower(plain[*chosen]));
    return result;
}

wxString withMnemonic(const wxString& label, TakenLetters& taken) { return withMnemonic(label, taken, {}); }

void addMenuMnemonics(wxMenu& menu) {
    TakenLetters taken;
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator()) continue;
        // The accelerator after the tab stays as it is.
        const wxString label = item->GetItemLabel();
        const wxString accelerator = label.Find('\t') == wxNOT_FOUND ? wxString() : "\t" + label.AfterFirst('\t');
        item->SetItemLabel(withMnemonic(label.BeforeFirst('\t'), taken) + accelerator);
        if (wxMenu* sub = item->GetSubMenu()) addMenuMnemonics(*sub);
    }
}

void addMenuMnemonics(wxMenuBar& menuBar) {
    TakenLetters taken;
    for (size_t i = 0; i < menuBar.GetMenuCount(); ++i) {
        menuBar.SetMenuLabel(i, withMnemonic(menuBar.GetMenuLabel(i), taken));
        addMenuMnemonics(*menuBar.GetMenu(i));
    }
}

namespace {

/// How many of `labels` could take each letter.
LetterDemand demandOf(const std::vector<wxAnyButton*>& labels) {
    LetterDemand demand;
    for (wxAnyButton* button : labels) {
        TakenLetters letters;
        for (const wxUniChar c : plainLabel(button->GetLabel()))
            if (mnemonicLetter(c)) letters.insert(lower(c));
        for (const wxUniChar c : letters) ++demand[c];
    }
    return demand;
}

/// Letters for one group of buttons: the ones with the fewest letters to
/// choose from first, each avoiding what the others still need.
void giveLetters(std::vector<wxAnyButton*> group, TakenLetters& taken, LetterDemand demand) {
    const auto choices = [&taken](wxAnyButton* button) {
        TakenLetters free;
        for (const wxUniChar c : plainLabel(button->GetLabel()))
            if (mnemonicLetter(c) && !taken.count(lower(c))) free.insert(lower(c));
        return free.size();
    };
    while (!group.empty()) {
        const auto next = std::min_element(group.begin(), group.end(),
                                           [&](wxAnyButton* a, wxAnyButton* b) { return choices(a) < choices(b); });
        wxAnyButton* button = *next;
        group.erase(next);
        for (auto& [letter, count] : demandOf({button})) demand[letter] -= count;
        button->SetLabel(withMnemonic(button->GetLabel(), taken, demand));
    }
}

}  // namespace

void addButtonMnemonics(wxWindow& topLevel) {
    std::vector<wxAnyButton*> buttons;
    collectButtons(topLevel, buttons);
    std::vector<wxAnyButton*> frame;
    std::map<wxWindow*, std::vector<wxAnyButton*>> pages;
    std::vector<wxAnyButton*> onPages;
    for (wxAnyButton* button : buttons) {
        if (button->GetLabel().empty()) continue;
        if (wxWindow* page = pageOf(button)) {
            pages[page].push_back(button);
            onPages.push_back(button);
        } else
            frame.push_back(button);
    }
    // The frame's buttons first: their letters are taken on every page, so
    // they take the letters the pages' buttons need least.
    TakenLetters everywhere = menuBarLetters(topLevel);
    LetterDemand demand = demandOf(onPages);
    for (auto& [letter, count] : demandOf(frame)) demand[letter] += count;
    giveLetters(frame, everywhere, demand);
    for (auto& [page, group] : pages) {
        TakenLetters taken = everywhere;
        giveLetters(group, taken, demandOf(group));
    }
}

void relabelButton(wxAnyButton& button, const wxString& label) {
    wxWindow* top = wxGetTopLevelParent(&button);
    TakenLetters taken = top ? menuBarLetters(*top) : TakenLetters{};
    std::vector<wxAnyButton*> buttons;
    if (top) collectButtons(*top, buttons);
    // The letters of the buttons seen together with this one.
    wxWindow* page = pageOf(&button);
    for (wxAnyButton* other : buttons) {
        if (other == &button) continue;
        wxWindow* otherPage = pageOf(other);
        // A frame button is seen with every page; a page's button with its page and the frame's.
        if (page && otherPage && otherPage != page) continue;
        if (const wxUniChar c = mnemonicOf(other->GetLabel())) taken.insert(c);
    }
    button.SetLabel(withMnemonic(label, taken));
}

}  // namespace ondaris
