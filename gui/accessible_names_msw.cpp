// Windows: MSAA asks a window's wxAccessible for its name where the toolkit
// was built with accessibility; without it Windows itself names a field after
// the static text before it in the tab order, which our layouts keep.
#include "gui/accessible_names.h"

#if wxUSE_ACCESSIBILITY
#include <wx/access.h>
#endif

namespace ondaris::layout {

#if wxUSE_ACCESSIBILITY
namespace {

class NamedAccessible : public wxWindowAccessible {
public:
    NamedAccessible(wxWindow* window, const wxString& name) : wxWindowAccessible(window), name_(name) {}
    wxAccStatus GetName(int childId, wxString* name) override {
        if (childId != wxACC_SELF) return wxWindowAccessible::GetName(childId, name);
        *name = name_;
        return wxACC_OK;
    }
    const wxString& name() const { return name_; }

private:
    wxString name_;
};

}  // namespace

void setAccessibleName(wxWindow* control, const wxString& name) {
    control->SetAccessible(new NamedAccessible(control, name));
}

wxString accessibleName(wxWindow* control) {
    const auto* named = dynamic_cast<const NamedAccessible*>(control->GetAccessible());
    return named ? named->name() : wxString();
}
#else
void setAccessibleName(wxWindow* /*control*/, const wxString& /*name*/) {}

wxString accessibleName(wxWindow* /*control*/) { return {}; }
#endif

}  // namespace ondaris::layout
