// Names that screen readers announce. A field whose label is a separate
// static text ("Radio Address :" then the field) has no name of its own, so a
// screen reader says only "edit text"; the chart is a drawing with nothing to
// read. The names are set after a window's layout is built: each input
// control takes the text of the label that stands before it in its sizer.
#pragma once

#include <wx/string.h>
#include <wx/window.h>

namespace ondaris::layout {

/// The name assistive technologies give `control` (the toolkit's own
/// accessibility object: ATK on GTK, MSAA on Windows).
void setAccessibleName(wxWindow* control, const wxString& name);

/// The name set by setAccessibleName, or the toolkit's own (a button's label);
/// empty when the control has none.
wxString accessibleName(wxWindow* control);

/// A label's text (mnemonics already taken out) as a name: without trailing
/// colons and spaces ("Radio Address :" -> "Radio Address").
wxString nameFromLabel(const wxString& labelText);

/// Walks the sizers under `root`: every input control (text field, choice,
/// combo box, spin control, list, grid) without a name of its own takes the
/// label text that precedes it in its sizer, or, without one, the title of the
/// framed box it sits in. Gives back how many it named.
int nameControlsAfterTheirLabels(wxWindow* root);

}  // namespace ondaris::layout
