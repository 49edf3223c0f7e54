/* Lays out a three-node graph with the statically linked Graphviz and writes
 * its SVG and then its xdot to stdout: proof that the archives link on their
 * own and that the preloaded dot layout and core renderers are found. */
#include <graphviz/gvc.h>

#include <stdio.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

extern gvplugin_library_t gvplugin_dot_layout_LTX_library;
extern gvplugin_library_t gvplugin_core_LTX_library;

static const lt_symlist_t builtinPlugins[] = {
    {"gvplugin_dot_layout_LTX_library", (void*)&gvplugin_dot_layout_LTX_library},
    {"gvplugin_core_LTX_library", (void*)&gvplugin_core_LTX_library},
    {0, 0}};

static int render(GVC_t* gvc, Agraph_t* graph, const char* format) {
    char* data = NULL;
    unsigned int length = 0;
    if (gvRenderData(gvc, graph, format, &data, &length) != 0 || !data) {
        fprintf(stderr, "cannot render %s\n", format);
        return 1;
    }
    const int written = fwrite(data, 1, length, stdout) == length;
    gvFreeRenderData(data);
    return written ? 0 : 1;
}

int main(void) {
#ifdef _WIN32
    /* Graphviz's bytes as they are: no CR added before each LF. */
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    GVC_t* gvc = gvContextPlugins(builtinPlugins, 0);
    if (!gvc) return 1;
    Agraph_t* graph = agmemread("digraph g { a -> b; a -> c; b -> c; c [label=\"città\"]; }");
    if (!graph) {
        fprintf(stderr, "cannot read the graph\n");
        return 1;
    }
    if (gvLayout(gvc, graph, "dot") != 0) {
        fprintf(stderr, "cannot lay out with dot\n");
        return 1;
    }
    int failed = render(gvc, graph, "svg");
    failed |= render(gvc, graph, "xdot");
    gvFreeLayout(gvc, graph);
    agclose(graph);
    return gvFreeContext(gvc) != 0 || failed;
}
