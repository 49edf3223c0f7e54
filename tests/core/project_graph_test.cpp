// The project as a picture: the DOT text of a small project, and that text
// drawn by Graphviz's library.
#include <gtest/gtest.h>

#include <string>

#include "listaModelli/listaModelli.h"
#include "rules/graph_render.h"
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
    const auto png = renderDot(dot, "png");
    ASSERT_TRUE(png) << png.error;
    EXPECT_EQ(png->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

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
