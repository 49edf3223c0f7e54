// The project as a picture: the DOT text of a small project, and that text
// drawn by Graphviz's library.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "listaModelli/listaModelli.h"
#include "rules/graph_drawing.h"
#include "rules/graph_render.h"
#if ONDARIS_GRAPHVIZ_BUILT
#include "rules/graph_xdot.h"
#endif
#include "rules/project_graph.h"

using namespace ondaris;
using namespace ondaris::project;

namespace {

ProjectRadio radio(const char* name, int system, int address, int target, std::vector<int> digipeaters = {}) {
    ParameterSet parameters = defaultParameters(K88_A);
    parameters.set("systemCode", system);
    parameters.set("deviceAddress", address);
    parameters.set("targetAddress", target);
    for (std::size_t i = 0; i < digipeaters.size(); ++i)
        parameters.set("digipeater_" + std::to_string(i + 1), digipeaters[i]);
    return {name, parameters, {modelDisplayText(K88_A), K88_A}, K88_A};
}

/// Three radios: one sends through a repeater, the repeater straight back, and a
/// ModBus radio of another system code routes node 4 through the repeater's
/// address to an address outside the project; "the \"gate\"" is named by a finding.
/// A routing row of a system code no radio has draws its addresses outside every frame.
ProjectDocument threeRadios() {
    ProjectDocument project{"Plant", {radio("pump", 7, 1, 3, {2}), radio("relay", 7, 2, 1),
                                      radio("the \"gate\"", 8, 3, 1)}};
    ParameterSet& gate = project.radios[2].configurazione;
    gate.set("deviceMode", 2);
    NodeRecord row;
    row.idNodo = 4;
    row.systemId = 7;
    row.digipeater = {2, 0, 0, 0, 0, 0, 0, 0};
    row.idTarget = 9;
    NodeRecord elsewhere;
    elsewhere.idNodo = 5;
    elsewhere.systemId = 9;
    elsewhere.idTarget = 1;
    gate.set("modBus_routingTable", RoutingTable{{{0, row}, {1, elsewhere}}});
    // The key pump lacks counts with the model's default (Radiomodem).
    project.radios[0].configurazione.erase("deviceMode");
    return project;
}

}  // namespace

TEST(ProjectGraph, DotTextOfAThreeRadioProject) {
    const ProjectFinding finding{FindingRule::mixedModes, Severity::warning, {"the \"gate\""}, {"deviceMode"}, {}, ""};
    EXPECT_EQ(projectDot(threeRadios(), {finding}),
              "digraph \"Plant\" {\n"
              "  label=\"Plant\";\n"
              "  labelloc=t;\n"
              "  fontname=\"Helvetica\";\n"
              "  node [shape=box, fontname=\"Helvetica\"];\n"
              "  edge [fontname=\"Helvetica\"];\n"
              "  subgraph cluster_7 {\n"
              "    label=\"system code 7\";\n"
              "    r0 [label=\"pump\\naddress 1\\nRadiomodem\"];\n"
              "    r1 [label=\"relay\\naddress 2\\nRadiomodem\"];\n"
              "    s7_a3 [shape=ellipse, style=dashed, label=\"address 3\\noutside the project\"];\n"
              "    s7_a9 [shape=ellipse, style=dashed, label=\"address 9\\noutside the project\"];\n"
              "  }\n"
              "  subgraph cluster_8 {\n"
              "    label=\"system code 8\";\n"
              "    r2 [label=\"the \\\"gate\\\"\\naddress 3\\nModBus\", color=red, penwidth=2];\n"
              "    s8_a1 [shape=ellipse, style=dashed, label=\"address 1\\noutside the project\"];\n"
              "  }\n"
              "  s9_a1 [shape=ellipse, style=dashed, label=\"address 1\\nsystem code 9, outside the project\"];\n"
              // pump to its target 3, which only system code 8 has: dashed hops through the relay.
              "  r0 -> r1 [style=dashed];\n"
              "  r1 -> s7_a3 [style=dashed];\n"
              "  r1 -> r0;\n"
              // The gate's own target 1 is no radio of system code 8.
              "  r2 -> s8_a1;\n"
              "  r2 -> r1 [color=blue, fontcolor=blue];\n"
              "  r1 -> s7_a9 [color=blue, fontcolor=blue, label=\"node 4\"];\n"
              "  r2 -> s9_a1 [color=blue, fontcolor=blue, label=\"node 5\"];\n"
              "}\n");
}

// A window shows the picture in its language: every word of a label goes
// through the caller's catalogue (here one that brackets what it is given),
// with the number put in afterwards; names are never looked up.
TEST(ProjectGraph, LabelWordsGoThroughTheCatalogue) {
    const std::string dot =
        projectDot(threeRadios(), {}, [](const std::string& english) { return "[" + english + "]"; });
    for (const char* label : {"label=\"[system code 7]\"", "label=\"pump\\n[address 1]\\n[Radiomodem]\"",
                              "label=\"[address 3]\\n[outside the project]\"",
                              "label=\"[address 1]\\n[system code 9, outside the project]\"", "label=\"[node 4]\"",
                              "label=\"the \\\"gate\\\"\\n[address 3]\\n[ModBus]\""})
        EXPECT_NE(dot.find(label), std::string::npos) << label << "\n" << dot;
    EXPECT_EQ(dot.rfind("digraph \"Plant\" {\n  label=\"Plant\";\n", 0), 0u) << "the project's name stays";
}

TEST(ProjectGraph, GraphvizDrawsTheTextAsSvgAndPng) {
    const std::string dot = projectDot(threeRadios(), {});
    if (!ONDARIS_GRAPHVIZ_BUILT) {
        // Built without Graphviz: every picture is refused with the way out, the DOT text stays.
        for (const char* format : {"svg", "png"}) {
            const auto refused = pictureBytes(dot, format);
            ASSERT_FALSE(refused);
            EXPECT_NE(refused.error.find("is not available in this build; save it as .dot"), std::string::npos);
        }
        EXPECT_EQ(*pictureBytes(dot, "dot"), dot);
        return;
    }
    const auto svg = renderDot(dot, "svg");
    ASSERT_TRUE(svg) << svg.error;
    EXPECT_NE(svg->find("<svg"), std::string::npos);
    EXPECT_NE(svg->find("the &quot;gate&quot;"), std::string::npos);
    EXPECT_NE(svg->find("system code 8"), std::string::npos);
    // A PNG only where this Graphviz has a bitmap renderer (the Windows build has
    // none); elsewhere it is refused with the reason, not with empty bytes.
    EXPECT_TRUE(canRender("svg"));
    EXPECT_FALSE(canRender("frobnicate"));
    const auto png = renderDot(dot, "png");
    if (canRender("png")) {
        ASSERT_TRUE(png) << png.error;
        EXPECT_EQ(png->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    } else {
        ASSERT_FALSE(png);
        EXPECT_NE(png.error.find("png"), std::string::npos) << png.error;
    }

    const auto refused = renderDot("digraph {", "svg");
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.error.find('\n'), std::string::npos) << refused.error;
    const auto unknownFormat = renderDot(dot, "frobnicate");
    EXPECT_FALSE(unknownFormat);
    EXPECT_NE(unknownFormat.error.find("frobnicate"), std::string::npos) << unknownFormat.error;
}

// A plant too large for dot's frames (its layout grows as the cube of the radios)
// is laid out another way; the picture still holds every radio and every frame's radios.
TEST(ProjectGraph, ALargePlantIsDrawnWithEveryRadio) {
    ProjectDocument plant{"Large", {}};
    for (int i = 0; i < 1000; ++i)
        plant.radios.push_back(radio(("radio " + std::to_string(i)).c_str(), i / 250 + 1, i % 250 + 1,
                                     (i + 1) % 250 + 1, i % 10 == 0 ? std::vector<int>{(i + 2) % 250 + 1} : std::vector<int>{}));
    const auto svg = renderDot(projectDot(plant, {}), "svg");
    ASSERT_TRUE(svg) << svg.error;
    for (std::size_t i = 0; i < plant.radios.size(); ++i) {
        ASSERT_NE(svg->find("<title>r" + std::to_string(i) + "</title>"), std::string::npos) << i;
        ASSERT_NE(svg->find(">radio " + std::to_string(i) + "</text>"), std::string::npos) << i;
    }
}

namespace {

/// The operations that draw a text, or none.
std::vector<const DrawingOperation*> textsOf(const Drawing& drawing, const std::string& text) {
    std::vector<const DrawingOperation*> found;
    for (const DrawingOperation& op : drawing.operations)
        if (op.shape == DrawingShape::text && op.text == text) found.push_back(&op);
    return found;
}

struct Box {
    double left, bottom, right, top;
    bool holds(DrawingPoint p) const { return p.x >= left && p.x <= right && p.y >= bottom && p.y <= top; }
    double area() const { return (right - left) * (top - bottom); }
};

Box boxOf(const std::vector<DrawingPoint>& points) {
    Box box{points.at(0).x, points.at(0).y, points.at(0).x, points.at(0).y};
    for (const DrawingPoint& p : points)
        box = {std::min(box.left, p.x), std::min(box.bottom, p.y), std::max(box.right, p.x), std::max(box.top, p.y)};
    return box;
}

/// The smallest outlined polygon around a place: the node's own box, not its frame.
const DrawingOperation* innermostPolygonAround(const Drawing& drawing, DrawingPoint place) {
    const DrawingOperation* innermost = nullptr;
    for (const DrawingOperation& op : drawing.operations)
        if (op.shape == DrawingShape::polygon && !op.filled && boxOf(op.points).holds(place) &&
            (!innermost || boxOf(op.points).area() < boxOf(innermost->points).area()))
            innermost = &op;
    return innermost;
}

constexpr DrawingColour kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kBlack{0, 0, 0, 255};

}  // namespace

// The window draws the layout itself: each radio is a box holding its three
// label lines and no other radio's name, the radio a finding names is outlined
// red and twice as wide, the hops are dashed and the routing rows blue with
// arrow heads, and the bounding box holds everything drawn.
TEST(ProjectGraph, TheLayoutIsReadAsShapesTextsAndColours) {
    if (!ONDARIS_GRAPHVIZ_BUILT) {
        const auto refused = drawDot(projectDot(threeRadios(), {}));
        ASSERT_FALSE(refused);
        EXPECT_NE(refused.error.find("save it as .dot"), std::string::npos);
        return;
    }
    const ProjectFinding finding{FindingRule::mixedModes, Severity::warning, {"the \"gate\""}, {"deviceMode"}, {}, ""};
    const auto drawing = drawDot(projectDot(threeRadios(), {finding}));
    ASSERT_TRUE(drawing) << drawing.error;

    const struct {
        const char* name;
        const char* address;
        const char* mode;
        bool flagged;
    } radios[] = {{"pump", "address 1", "Radiomodem", false},
                  {"relay", "address 2", "Radiomodem", false},
                  {"the \"gate\"", "address 3", "ModBus", true}};
    for (const auto& radio : radios) {
        SCOPED_TRACE(radio.name);
        const auto names = textsOf(*drawing, radio.name);
        ASSERT_EQ(names.size(), 1u);
        const DrawingOperation* box = innermostPolygonAround(*drawing, names[0]->points.at(0));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->points.size(), 4u) << "a box";
        const Box area = boxOf(box->points);
        bool holdsAddress = false, holdsMode = false;
        for (const DrawingOperation* line : textsOf(*drawing, radio.address))
            holdsAddress |= area.holds(line->points[0]);
        for (const DrawingOperation* line : textsOf(*drawing, radio.mode)) holdsMode |= area.holds(line->points[0]);
        EXPECT_TRUE(holdsAddress);
        EXPECT_TRUE(holdsMode);
        for (const auto& other : radios)
            if (&other != &radio) {
                EXPECT_FALSE(area.holds(textsOf(*drawing, other.name).at(0)->points[0])) << other.name;
            }
        EXPECT_EQ(box->pen, radio.flagged ? kRed : kBlack);
        EXPECT_EQ(box->penWidth, radio.flagged ? 2.0 : 1.0);
        EXPECT_EQ(names[0]->fontName, "Helvetica");
        EXPECT_GT(names[0]->fontSize, 0);
        EXPECT_GT(names[0]->textWidth, 0);
    }

    int dashedPaths = 0, bluePaths = 0, arrowHeads = 0, outsideRadios = 0;
    for (const DrawingOperation& op : drawing->operations) {
        if (op.shape == DrawingShape::bezier) {
            EXPECT_EQ(op.points.size() % 3, 1u) << "a cubic path";
            dashedPaths += op.line == DrawingLine::dashed;
            bluePaths += op.pen == kBlue;
        }
        arrowHeads += op.shape == DrawingShape::polygon && op.filled && op.points.size() == 3;
        outsideRadios += op.shape == DrawingShape::ellipse && op.line == DrawingLine::dashed;
    }
    EXPECT_EQ(dashedPaths, 2) << "the pump's two hops through the relay";
    EXPECT_EQ(bluePaths, 3) << "the gate's routing rows";
    EXPECT_EQ(arrowHeads, 7) << "one per edge";
    EXPECT_EQ(outsideRadios, 4) << "the addresses outside the project";
    const auto routed = textsOf(*drawing, "node 4");
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_EQ(routed[0]->pen, kBlue);
    EXPECT_EQ(textsOf(*drawing, "Plant").size(), 1u);
    EXPECT_EQ(textsOf(*drawing, "system code 8").size(), 1u);

    // Graphviz's box is written to a tenth of a point and leaves out the pen's
    // width: a shape may pass it by a fraction of a point (the window pads it).
    const double rounding = 1;
    const Box bounds{drawing->lowerLeft.x - rounding, drawing->lowerLeft.y - rounding,
                     drawing->upperRight.x + rounding, drawing->upperRight.y + rounding};
    EXPECT_GT(bounds.area(), 100 * 100);
    for (const DrawingOperation& op : drawing->operations) {
        for (const DrawingPoint& p : op.points) EXPECT_TRUE(bounds.holds(p)) << p.x << "," << p.y;
        if (op.shape == DrawingShape::ellipse) {
            EXPECT_TRUE(bounds.holds({op.points[0].x - op.radiusX, op.points[0].y - op.radiusY}));
            EXPECT_TRUE(bounds.holds({op.points[0].x + op.radiusX, op.points[0].y + op.radiusY}));
        }
        if (op.shape == DrawingShape::text && op.align == DrawingAlign::centre) {
            EXPECT_TRUE(bounds.holds({op.points[0].x - op.textWidth / 2, op.points[0].y})) << op.text;
            EXPECT_TRUE(bounds.holds({op.points[0].x + op.textWidth / 2, op.points[0].y})) << op.text;
        }
    }
}

TEST(ProjectGraph, ColourTextsOfADrawing) {
    const struct {
        const char* text;
        std::optional<DrawingColour> colour;
    } cases[] = {
        {"#ff0000", kRed},
        {"#0000FF", kBlue},
        {"#fffffe00", DrawingColour{255, 255, 254, 0}},
        {"#12345678", DrawingColour{0x12, 0x34, 0x56, 0x78}},
        {"red", kRed},
        {"Blue", kBlue},
        {"black", kBlack},
        {"lightgrey", DrawingColour{211, 211, 211, 255}},
        {"lightgray", DrawingColour{211, 211, 211, 255}},
        {"none", DrawingColour{255, 255, 255, 0}},
        {"#ff000", std::nullopt},
        {"#ff00zz", std::nullopt},
        {"", std::nullopt},
        {"redd", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(drawingColour(c.text), c.colour) << c.text;
}

#if ONDARIS_GRAPHVIZ_BUILT
// Each xdot attribute draws on its own: its pen, fill, line and font hold for
// the shapes after them within it, and the next attribute starts afresh.
TEST(ProjectGraph, XdotAttributesBecomeOperationsWithTheirPenFillAndFont) {
    std::vector<DrawingOperation> ops;
    ASSERT_TRUE(addXdotOperations("S 15 -setlinewidth(3) S 6 -dashed c 3 -red C 4 -blue E 10 20 5 6 "
                                  "c 7 -#00ff00 B 4 0 0 1 1 2 2 3 3 "
                                  "F 12 9 -Helvetica t 1 T 5 7 -1 30 4 -left",
                                  ops));
    ASSERT_TRUE(addXdotOperations("p 3 0 0 4 0 4 4 L 2 1 1 2 2 T 1 2 1 8 3 -end", ops));
    ASSERT_EQ(ops.size(), 6u);
    EXPECT_EQ(ops[0].shape, DrawingShape::ellipse);
    EXPECT_TRUE(ops[0].filled);
    EXPECT_EQ(ops[0].points[0].x, 10);
    EXPECT_EQ(ops[0].points[0].y, 20);
    EXPECT_EQ(ops[0].radiusX, 5);
    EXPECT_EQ(ops[0].radiusY, 6);
    EXPECT_EQ(ops[0].pen, kRed);
    EXPECT_EQ(ops[0].fill, kBlue);
    EXPECT_EQ(ops[0].penWidth, 3);
    EXPECT_EQ(ops[0].line, DrawingLine::dashed);
    EXPECT_EQ(ops[1].shape, DrawingShape::bezier);
    EXPECT_FALSE(ops[1].filled);
    EXPECT_EQ(ops[1].points.size(), 4u);
    EXPECT_EQ(ops[1].pen, (DrawingColour{0, 255, 0, 255}));
    EXPECT_EQ(ops[1].line, DrawingLine::dashed);
    EXPECT_EQ(ops[2].shape, DrawingShape::text);
    EXPECT_EQ(ops[2].text, "left");
    EXPECT_EQ(ops[2].align, DrawingAlign::left);
    EXPECT_EQ(ops[2].textWidth, 30);
    EXPECT_EQ(ops[2].fontName, "Helvetica");
    EXPECT_EQ(ops[2].fontSize, 12);
    EXPECT_TRUE(ops[2].bold);
    EXPECT_FALSE(ops[2].italic);
    // The second attribute: Graphviz's defaults again.
    EXPECT_EQ(ops[3].shape, DrawingShape::polygon);
    EXPECT_FALSE(ops[3].filled);
    EXPECT_EQ(ops[3].points.size(), 3u);
    EXPECT_EQ(ops[3].pen, kBlack);
    EXPECT_EQ(ops[3].penWidth, 1);
    EXPECT_EQ(ops[3].line, DrawingLine::solid);
    EXPECT_EQ(ops[4].shape, DrawingShape::polyline);
    EXPECT_EQ(ops[5].align, DrawingAlign::right);
    EXPECT_EQ(ops[5].fontName, "Times-Roman");
    EXPECT_FALSE(ops[5].bold);

    EXPECT_FALSE(addXdotOperations("E 1 2", ops)) << "a shape cut short";
}
#endif
