#include "rules/graph_render.h"

#include <graphviz/gvc.h>

#include "rules/graph_context.h"

#include <charconv>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

#include "rules/graph_drawing.h"
#include "rules/graph_xdot.h"

namespace ondaris::project {

namespace {

/// Graphviz's messages of the current rendering; its library reports through a
/// global handler, so the text is collected here instead of going to stderr.
thread_local std::string graphvizMessages;

int collectMessage(char* message) {
    graphvizMessages += message;
    return 0;
}

/// The collected messages as one line, or `fallback` when there were none.
std::string reason(std::string fallback) {
    std::string text;
    for (const char c : graphvizMessages) {
        if (c == '\n' || c == '\r') {
            if (!text.empty() && text.back() != ' ') text += "; ";
        } else {
            text += c;
        }
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == ';')) text.pop_back();
    return text.empty() ? fallback : "Graphviz: " + text;
}

/// Above this many nodes dot's cluster layout grows about as the cube of the
/// graph (a thousand radios take minutes), so the picture is laid out by sfdp,
/// the multilevel force-directed layout, which stays near-linear (3,000 radios
/// in about half a second) but draws no frames around the system codes.
/// Graphs up to this size keep dot's layered picture with its frames.
constexpr int kLargestDotLayout = 300;

/// Lays the graph out: sfdp for a large graph when the library has that plugin,
/// dot otherwise (a Graphviz built with the dot layout alone still draws, slowly).
/// sfdp's boxes are moved apart (overlap=prism: readable labels, about twice
/// sfdp's own time), and a bitmap of them is kept to at most 40 inches a side
/// (3,000 radios would otherwise be a bitmap of about half a gigabyte).
int layOut(GVC_t* context, Agraph_t* graph, std::string_view format) {
    if (agnnodes(graph) > kLargestDotLayout) {
        agattr(graph, AGRAPH, const_cast<char*>("overlap"), const_cast<char*>("prism"));
        if (format == "png") agattr(graph, AGRAPH, const_cast<char*>("size"), const_cast<char*>("40,40"));
        const std::string before = graphvizMessages;
        if (gvLayout(context, graph, "sfdp") == 0) return 0;
        graphvizMessages = before;  // "sfdp not recognized" is no reason to show
    }
    return gvLayout(context, graph, "dot");
}

/// Graphviz's library is not safe for two layouts at once, and the window lays
/// out on a thread of its own while it may save a picture: every use of the
/// library takes its turn.
std::mutex& graphvizTurn() {
    static std::mutex turn;
    return turn;
}

/// One context for the whole process: Graphviz's text plugin keeps font data
/// across contexts, and a second context after the first was freed reads freed
/// memory (seen with Graphviz 2.42). The context is kept, never freed.
GVC_t* sharedContext() {
    static GVC_t* const gvc = newGraphvizContext();
    return gvc;
}

/// Lays the DOT text out as `format` wants it and hands the laid-out graph to
/// `use`, whose outcome is the call's; Graphviz's reason, one line, when the text
/// is refused or cannot be laid out.
Outcome withLayout(std::string_view dot, std::string_view format,
                   const std::function<Outcome(GVC_t*, Agraph_t*)>& use) {
    const std::lock_guard<std::mutex> lock(graphvizTurn());
    graphvizMessages.clear();
    const agusererrf previous = agseterrf(collectMessage);
    GVC_t* const context = sharedContext();
    const auto finish = [&](Outcome outcome) {
        agseterrf(previous);
        return outcome;
    };
    if (!context) return finish(Outcome::failure("Graphviz could not start"));
    const std::string text(dot);
    const std::unique_ptr<Agraph_t, int (*)(Agraph_t*)> graph(agmemread(text.c_str()), agclose);
    if (!graph) return finish(Outcome::failure(reason("Graphviz refused the graph text")));
    if (layOut(context, graph.get(), format) != 0)
        return finish(Outcome::failure(reason("Graphviz could not lay out the graph")));
    Outcome used = use(context, graph.get());
    gvFreeLayout(context, graph.get());
    return finish(std::move(used));
}

/// The text of one of an object's attributes; empty when the graph has none of that name.
std::string_view attributeOf(void* object, const char* name) {
    const char* value = agget(object, const_cast<char*>(name));
    return value ? std::string_view(value) : std::string_view();
}

/// Reads the xdot attributes of `object` in the order Graphviz draws them.
Outcome addDrawing(void* object, std::initializer_list<const char*> attributes, std::vector<DrawingOperation>& into) {
    for (const char* name : attributes)
        if (!addXdotOperations(attributeOf(object, name), into))
            return Outcome::failure(std::string("Graphviz gave a drawing that cannot be read (") + name + " of " +
                                    agnameof(object) + ")");
    return Outcome::success({});
}

/// The frames (clusters) of `graph` and of its subgraphs, outer ones first so
/// that an inner frame is drawn over its outer one.
Outcome addFrames(Agraph_t* graph, std::vector<DrawingOperation>& into) {
    for (Agraph_t* sub = agfstsubg(graph); sub; sub = agnxtsubg(sub)) {
        if (std::string_view(agnameof(sub)).rfind("cluster", 0) == 0)
            if (Outcome added = addDrawing(sub, {"_draw_", "_ldraw_"}, into); !added) return added;
        if (Outcome inner = addFrames(sub, into); !inner) return inner;
    }
    return Outcome::success({});
}

/// The bounding box "llx,lly,urx,ury" that the layout gives the graph, read
/// without the C library, whose numbers follow the user's locale.
bool readBox(std::string_view box, Drawing& drawing) {
    double values[4] = {};
    const char* at = box.data();
    const char* const end = box.data() + box.size();
    for (double& value : values) {
        const auto [next, fault] = std::from_chars(at, end, value);
        if (fault != std::errc()) return false;
        at = next < end && *next == ',' ? next + 1 : next;
    }
    drawing.lowerLeft = {values[0], values[1]};
    drawing.upperRight = {values[2], values[3]};
    return true;
}

}  // namespace

Result<std::string> renderDot(std::string_view dot, std::string_view format) {
    std::string bytes;
    const Outcome drawn = withLayout(dot, format, [&](GVC_t* context, Agraph_t* graph) {
        char* data = nullptr;
        unsigned int length = 0;
        const std::string formatName(format);
        const int rendered = gvRenderData(context, graph, formatName.c_str(), &data, &length);
        if (rendered == 0 && data) bytes.assign(data, length);
        if (data) gvFreeRenderData(data);
        if (rendered != 0) return Outcome::failure(reason("Graphviz cannot draw the format '" + formatName + "'"));
        return Outcome::success({});
    });
    if (!drawn) return Result<std::string>::failure(drawn.error);
    return Result<std::string>::success(std::move(bytes));
}

Result<Drawing> drawDot(std::string_view dot) {
    // An edge's path, its tail and head arrows, then its labels.
    static const std::initializer_list<const char*> kEdgeDrawing = {"_draw_",   "_tdraw_",  "_hdraw_",
                                                                    "_ldraw_",  "_tldraw_", "_hldraw_"};
    Drawing drawing;
    const Outcome read = withLayout(dot, "xdot", [&](GVC_t* context, Agraph_t* graph) {
        // Without a file the xdot renderer only writes its attributes into the graph.
        if (gvRender(context, graph, "xdot", nullptr) != 0)
            return Outcome::failure(reason("Graphviz cannot draw the format 'xdot'"));
        if (!readBox(attributeOf(graph, "bb"), drawing))
            return Outcome::failure("Graphviz gave the graph no bounding box");
        std::vector<DrawingOperation>& ops = drawing.operations;
        if (Outcome added = addDrawing(graph, {"_draw_", "_ldraw_"}, ops); !added) return added;
        if (Outcome added = addFrames(graph, ops); !added) return added;
        for (Agnode_t* node = agfstnode(graph); node; node = agnxtnode(graph, node))
            if (Outcome added = addDrawing(node, {"_draw_", "_ldraw_"}, ops); !added) return added;
        for (Agnode_t* node = agfstnode(graph); node; node = agnxtnode(graph, node))
            for (Agedge_t* edge = agfstout(graph, node); edge; edge = agnxtout(graph, edge))
                if (Outcome added = addDrawing(edge, kEdgeDrawing, ops); !added) return added;
        return Outcome::success({});
    });
    if (!read) return Result<Drawing>::failure(read.error);
    return Result<Drawing>::success(std::move(drawing));
}

bool canRender(std::string_view format) {
    const std::lock_guard<std::mutex> lock(graphvizTurn());
    GVC_t* const context = sharedContext();
    if (!context) return false;
    int count = 0;
    char** devices = gvPluginList(context, "device", &count, nullptr);
    bool found = false;
    for (int i = 0; i < count; ++i) {
        found = found || std::string_view(devices[i]) == format;
        std::free(devices[i]);
    }
    std::free(devices);
    return found;
}

}  // namespace ondaris::project
