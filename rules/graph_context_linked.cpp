// Graphviz linked in statically (the Windows build): there is no plugin folder,
// and gvContext() alone would know no layout ("Layout type: "dot" not
// recognized"). The two plugins the program uses are handed over by name;
// Graphviz takes only entries named *_LTX_library.
#include "rules/graph_context.h"

extern "C" {
extern gvplugin_library_t gvplugin_dot_layout_LTX_library;
extern gvplugin_library_t gvplugin_core_LTX_library;
}

namespace ondaris::project {

namespace {

// Not named lt_preloaded_symbols: Graphviz's own header declares that name.
const lt_symlist_t linkedPlugins[] = {
    {"gvplugin_dot_layout_LTX_library", &gvplugin_dot_layout_LTX_library},
    {"gvplugin_core_LTX_library", &gvplugin_core_LTX_library},
    {nullptr, nullptr},
};

}  // namespace

GVC_t* newGraphvizContext() { return gvContextPlugins(linkedPlugins, 0); }

}  // namespace ondaris::project
