// Graphviz as the system installs it: plugins found in its plugin folder.
#include "rules/graph_context.h"

namespace ondaris::project {

GVC_t* newGraphvizContext() { return gvContext(); }

}  // namespace ondaris::project
