#include "rules/graph_render.h"

#include <graphviz/gvc.h>

#include "rules/graph_context.h"

#include <memory>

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

}  // namespace

Result<std::string> renderDot(std::string_view dot, std::string_view format) {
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
    if (gvLayout(context, graph.get(), "dot") != 0)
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
