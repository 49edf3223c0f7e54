#include "rules/graph_xdot.h"

#include <graphviz/xdot.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace ondaris::project {

namespace {

DrawingColour colourOr(const char* text, DrawingColour fallback) {
    return text ? drawingColour(text).value_or(fallback) : fallback;
}

/// A gradient is drawn in its first colour: our pictures have none, and a plain
/// colour keeps the shape visible.
DrawingColour gradientColour(const xdot_color& colour, DrawingColour fallback) {
    switch (colour.type) {
        case xd_none: return colourOr(colour.u.clr, fallback);
        case xd_linear:
            return colour.u.ling.n_stops > 0 ? colourOr(colour.u.ling.stops[0].color, fallback) : fallback;
        case xd_radial:
            return colour.u.ring.n_stops > 0 ? colourOr(colour.u.ring.stops[0].color, fallback) : fallback;
    }
    return fallback;
}

/// One item of a style op: a line kind, a width ("setlinewidth(2)", "bold"), or
/// something that changes nothing drawn here ("filled", "rounded": Graphviz has
/// drawn those into the shapes already).
void applyStyle(std::string_view style, DrawingOperation& state) {
    if (style == "solid") state.line = DrawingLine::solid;
    else if (style == "dashed") state.line = DrawingLine::dashed;
    else if (style == "dotted") state.line = DrawingLine::dotted;
    else if (style == "bold") state.penWidth = 2;
    else if (style.rfind("setlinewidth(", 0) == 0) {
        const std::string width(style.substr(13));
        const double value = std::strtod(width.c_str(), nullptr);
        if (value >= 0) state.penWidth = value;
    }
}

std::vector<DrawingPoint> pointsOf(const xdot_polyline& line) {
    std::vector<DrawingPoint> points;
    points.reserve(static_cast<std::size_t>(std::max(line.cnt, 0)));
    for (int i = 0; i < line.cnt; ++i) points.push_back({line.pts[i].x, line.pts[i].y});
    return points;
}

}  // namespace

bool addXdotOperations(std::string_view attribute, std::vector<DrawingOperation>& into) {
    if (attribute.empty()) return true;
    std::string text(attribute);  // the parser takes a writable text
    const std::unique_ptr<xdot, void (*)(xdot*)> ops(parseXDot(text.data()), freeXDot);
    if (!ops) return false;
    // The state that each shape takes with it; fill starts black as Graphviz's does.
    DrawingOperation state;
    for (int i = 0; i < ops->cnt; ++i) {
        const xdot_op& op = ops->ops[i];
        DrawingOperation shape = state;
        switch (op.kind) {
            case xd_filled_ellipse:
            case xd_unfilled_ellipse:
                shape.shape = DrawingShape::ellipse;
                shape.filled = op.kind == xd_filled_ellipse;
                shape.points = {{op.u.ellipse.x, op.u.ellipse.y}};
                shape.radiusX = op.u.ellipse.w;
                shape.radiusY = op.u.ellipse.h;
                into.push_back(std::move(shape));
                break;
            case xd_filled_polygon:
            case xd_unfilled_polygon:
                shape.shape = DrawingShape::polygon;
                shape.filled = op.kind == xd_filled_polygon;
                shape.points = pointsOf(op.u.polygon);
                into.push_back(std::move(shape));
                break;
            case xd_filled_bezier:
            case xd_unfilled_bezier:
                shape.shape = DrawingShape::bezier;
                shape.filled = op.kind == xd_filled_bezier;
                shape.points = pointsOf(op.u.bezier);
                into.push_back(std::move(shape));
                break;
            case xd_polyline:
                shape.shape = DrawingShape::polyline;
                shape.points = pointsOf(op.u.polyline);
                into.push_back(std::move(shape));
                break;
            case xd_text:
                shape.shape = DrawingShape::text;
                shape.points = {{op.u.text.x, op.u.text.y}};
                shape.align = op.u.text.align == xd_left    ? DrawingAlign::left
                              : op.u.text.align == xd_right ? DrawingAlign::right
                                                            : DrawingAlign::centre;
                shape.textWidth = op.u.text.width;
                shape.text = op.u.text.text ? op.u.text.text : "";
                into.push_back(std::move(shape));
                break;
            case xd_fill_color: state.fill = colourOr(op.u.color, state.fill); break;
            case xd_pen_color: state.pen = colourOr(op.u.color, state.pen); break;
            case xd_grad_fill_color: state.fill = gradientColour(op.u.grad_color, state.fill); break;
            case xd_grad_pen_color: state.pen = gradientColour(op.u.grad_color, state.pen); break;
            case xd_font:
                state.fontSize = op.u.font.size;
                if (op.u.font.name) state.fontName = op.u.font.name;
                break;
            case xd_fontchar:
                // Graphviz's text flags: 1 bold, 2 italic.
                state.bold = (op.u.fontchar & 1u) != 0;
                state.italic = (op.u.fontchar & 2u) != 0;
                break;
            case xd_style:
                if (op.u.style) applyStyle(op.u.style, state);
                break;
            case xd_image: break;  // pictures inside nodes: our labels are text only
        }
    }
    return (ops->flags & XDOT_PARSE_ERROR) == 0;
}

}  // namespace ondaris::project
