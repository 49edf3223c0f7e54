// A build without Graphviz's library (ONDARIS_GRAPHVIZ=OFF): the DOT text is
// still written, pictures are refused with a reason the user can act on.
#include "rules/graph_drawing.h"
#include "rules/graph_render.h"

namespace ondaris::project {

Result<std::string> renderDot(std::string_view, std::string_view format) {
    return Result<std::string>::failure("drawing the network as " + std::string(format) +
                                        " is not available in this build; save it as .dot");
}

Result<Drawing> drawDot(std::string_view) {
    return Result<Drawing>::failure("drawing the network is not available in this build; save it as .dot");
}

bool canRender(std::string_view) { return false; }

}  // namespace ondaris::project
