// GTK: screen readers read the ATK object of each widget (through the AT-SPI
// bridge); its name is set directly, since the toolkit sets none for a field.
// The three functions come from the GTK and ATK libraries the toolkit has
// already loaded into the process, looked up by name, so building needs no
// GTK development files; where they are missing, nothing is named.
#include "gui/accessible_names.h"

#include <dlfcn.h>

namespace ondaris::layout {

namespace {

// The C signatures of the GTK and ATK calls used here; every object is
// handled through its pointer only.
using GetAccessible = void* (*)(void* widget);
using SetName = void (*)(void* atkObject, const char* name);
using GetName = const char* (*)(void* atkObject);

struct AtkCalls {
    GetAccessible getAccessible = nullptr;
    SetName setName = nullptr;
    GetName getName = nullptr;
    bool usable() const { return getAccessible && setName && getName; }
};

const AtkCalls& atkCalls() {
    static const AtkCalls calls = [] {
        AtkCalls found;
        found.getAccessible = reinterpret_cast<GetAccessible>(dlsym(RTLD_DEFAULT, "gtk_widget_get_accessible"));
        found.setName = reinterpret_cast<SetName>(dlsym(RTLD_DEFAULT, "atk_object_set_name"));
        found.getName = reinterpret_cast<GetName>(dlsym(RTLD_DEFAULT, "atk_object_get_name"));
        return found;
    }();
    return calls;
}

void* atkOf(wxWindow* control) {
    const AtkCalls& calls = atkCalls();
    void* widget = control->GetHandle();
    return calls.usable() && widget ? calls.getAccessible(widget) : nullptr;
}

}  // namespace

void setAccessibleName(wxWindow* control, const wxString& name) {
    if (void* atk = atkOf(control)) atkCalls().setName(atk, name.utf8_str());
}

wxString accessibleName(wxWindow* control) {
    void* atk = atkOf(control);
    const char* name = atk ? atkCalls().getName(atk) : nullptr;
    return name ? wxString::FromUTF8(name) : wxString();
}

}  // namespace ondaris::layout
