// Graphviz's xdot drawing attributes read into drawing operations; used by the
// layout in graph_render.cpp, apart from it so that the reading of one attribute
// stands on its own.
#pragma once

#include <string_view>
#include <vector>

#include "rules/graph_drawing.h"

namespace ondaris::project {

/// Appends the operations of one xdot attribute's text (a node's `_draw_`, an
/// edge's `_hdraw_`, ...). Each attribute starts from Graphviz's defaults
/// (black pen, solid line one point wide, 14 point Times-Roman), as Graphviz
/// writes every attribute so that it draws on its own. False when the text is
/// no xdot drawing; what was read before the fault is kept.
bool addXdotOperations(std::string_view attribute, std::vector<DrawingOperation>& into);

}  // namespace ondaris::project
