// Where Graphviz finds its dot layout and its renderers: on Linux its plugins
// are loaded at run time from the system's plugin folder; the Windows build has
// Graphviz linked in statically, where nothing can be loaded, so the plugins
// are handed over from the program itself. One file each, chosen by the build.
#pragma once

#include <graphviz/gvc.h>

namespace ondaris::project {

/// A new Graphviz context that knows the dot layout and the core renderers.
GVC_t* newGraphvizContext();

}  // namespace ondaris::project
