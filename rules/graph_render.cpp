#include "rules/graph_render.h"

#include <graphviz/gvc.h>

#include "rules/graph_context.h"

#include <memory>
#include <mutex>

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

}  // namespace

Result<std::string> renderDot(std::string_view dot, std::string_view format) {
    // Graphviz's library is not safe for two layouts at once, and the window
    // lays out on a thread of its own while it may save a picture.
    static std::mutex oneAtATime;
    const std::lock_guard<std::mutex> lock(oneAtATime);
    graphvizMessages.clear();
    const agusererrf previous = agseterrf(collectMessage);
    // One context for the whole process: Graphviz's text plugin keeps font data
    // across contexts, and a second context after the first was freed reads freed
    // memory (seen with Graphviz 2.42). The context is kept, never freed.
    static GVC_t* const gvc = newGraphvizContext();
    GVC_t* const context = gvc;
    const auto finish = [&](Result<std::string> result) {
        agseterrf(previous);
        return result;
    };
    if (!context) return finish(Result<std::string>::failure("Graphviz could not start"));
    const std::string text(dot);
    const std::unique_ptr<Agraph_t, int (*)(Agraph_t*)> graph(agmemread(text.c_str()), agclose);
    if (!graph) return finish(Result<std::string>::failure(reason("Graphviz refused the graph text")));
    if (layOut(context, graph.get(), format) != 0)
        return finish(Result<std::string>::failure(reason("Graphviz could not lay out the graph")));
    char* data = nullptr;
    unsigned int length = 0;
    const std::string formatName(format);
    const int rendered = gvRenderData(context, graph.get(), formatName.c_str(), &data, &length);
    std::string bytes = rendered == 0 && data ? std::string(data, length) : std::string();
    if (data) gvFreeRenderData(data);
    gvFreeLayout(context, graph.get());
    if (rendered != 0)
        return finish(Result<std::string>::failure(reason("Graphviz cannot draw the format '" + formatName + "'")));
    return finish(Result<std::string>::success(std::move(bytes)));
}

}  // namespace ondaris::project
