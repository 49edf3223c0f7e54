// The network's picture as plain drawing operations: Graphviz lays the DOT
// text out and says how to draw it (its xdot attributes), and whatever draws
// takes these shapes, texts and colours as they are. The window draws them
// itself, so a Graphviz without any bitmap renderer (the Windows build has
// none) still shows the picture, and every system draws it the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace ondaris::project {

/// A colour with its opacity (alpha 0 is not drawn at all).
struct DrawingColour {
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
    bool operator==(const DrawingColour&) const = default;
};

/// A place in Graphviz's points (1/72 inch), y growing upwards from the bottom.
struct DrawingPoint {
    double x = 0, y = 0;
};

enum class DrawingShape { ellipse, polygon, polyline, bezier, text };
enum class DrawingAlign { left, centre, right };
enum class DrawingLine { solid, dashed, dotted };

/// One thing to draw, with the pen, fill and font that hold for it.
struct DrawingOperation {
    DrawingShape shape = DrawingShape::polyline;
    bool filled = false;               ///< ellipse, polygon, bezier: filled with `fill` and outlined with `pen`
    std::vector<DrawingPoint> points;  ///< polygon, polyline, bezier (cubic, 3n+1 points); ellipse: its centre;
                                       ///< text: its anchor on the baseline
    double radiusX = 0, radiusY = 0;   ///< ellipse
    std::string text;                  ///< text, UTF-8
    DrawingAlign align = DrawingAlign::centre;  ///< where `points[0]` is on the text's baseline
    double textWidth = 0;                       ///< the text's width as Graphviz measured it, in points
    std::string fontName = "Times-Roman";
    double fontSize = 14;  ///< in points
    bool bold = false, italic = false;
    DrawingColour pen;
    DrawingColour fill;
    double penWidth = 1;  ///< in points
    DrawingLine line = DrawingLine::solid;
};

/// The laid-out network: its bounding box and what to draw, in drawing order.
struct Drawing {
    DrawingPoint lowerLeft, upperRight;
    std::vector<DrawingOperation> operations;
};

/// The DOT text laid out by Graphviz (as renderDot lays it out, one layout at a
/// time) and read back as drawing operations: the graph's, each frame's, each
/// node's and each edge's with its arrow heads and labels. Graphviz's reason,
/// one line, when the text is refused.
Result<Drawing> drawDot(std::string_view dot);

/// The colour Graphviz means by a colour text: "#rrggbb", "#rrggbbaa", or one
/// of its names that pictures use ("black", "red", "blue", "lightgrey", "none",
/// ...), in any case; nothing for a text it cannot be.
std::optional<DrawingColour> drawingColour(std::string_view text);

/// Whether this build's Graphviz can draw the format ("svg", "png", ...).
bool canRender(std::string_view format);

}  // namespace ondaris::project
