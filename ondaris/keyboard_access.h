// Keyboard access to menus and buttons: every label gets a mnemonic (an
// underlined letter reached with Alt), chosen so that no two labels of one
// menu, or of one window's buttons and menu bar, share a letter. Labels keep
// their catalogue texts; the letter is chosen at run time, so the Italian
// labels get letters of their own words.
#pragma once

#include <wx/string.h>

#include <map>
#include <set>

class wxAnyButton;
class wxMenu;
class wxMenuBar;
class wxWindow;

namespace ondaris {

/// Letters already given, lower-case.
using TakenLetters = std::set<wxUniChar>;
/// How many labels still to be given a letter could take each letter.
using LetterDemand = std::map<wxUniChar, int>;

/// `label` with a mnemonic before the first letter not in `taken`, preferring
/// the first letter of a word; that letter joins `taken`. A literal '&' of the
/// label is kept as "&&"; a label with no free letter gets no mnemonic.
wxString withMnemonic(const wxString& label, TakenLetters& taken);
/// The same, choosing among the free letters the one `demand` wants least.
wxString withMnemonic(const wxString& label, TakenLetters& taken, const LetterDemand& demand);

/// The mnemonic letter of a label (lower-case), or 0 when it has none.
wxUniChar mnemonicOf(const wxString& label);

/// Mnemonics for the menu bar's titles and, menu by menu, for every item.
void addMenuMnemonics(wxMenuBar& menuBar);
/// Mnemonics for every item of one menu and its submenus.
void addMenuMnemonics(wxMenu& menu);

/// Mnemonics for every button of a top-level window (its menu bar's letters
/// stay free for the menus).
void addButtonMnemonics(wxWindow& topLevel);

/// A button's new label, with a mnemonic that none of its window's other
/// buttons or menu titles uses.
void relabelButton(wxAnyButton& button, const wxString& label);

}  // namespace ondaris
