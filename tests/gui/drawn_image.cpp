#include "tests/gui/drawn_image.h"

#include <wx/mstream.h>

#include <dlfcn.h>

#include <vector>

namespace ondaris::testing {
namespace {

// GTK draws the window into an image surface. The few GTK and cairo calls
// are looked up in the process, which has both loaded.
using SurfaceCreate = void* (*)(int format, int width, int height);
using CairoCreate = void* (*)(void* surface);
using WidgetDraw = void (*)(void* widget, void* cairo);
using WriteStream = int (*)(void* surface, int (*write)(void* closure, const unsigned char* data, unsigned length),
                            void* closure);
using Destroy = void (*)(void*);

template <typename F>
F symbol(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

int appendBytes(void* closure, const unsigned char* data, unsigned length) {
    auto* bytes = static_cast<std::vector<unsigned char>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return 0;  // CAIRO_STATUS_SUCCESS
}

}  // namespace

wxImage drawnImage(wxWindow* window) {
    const auto surfaceCreate = symbol<SurfaceCreate>("cairo_image_surface_create");
    const auto cairoCreate = symbol<CairoCreate>("cairo_create");
    const auto widgetDraw = symbol<WidgetDraw>("gtk_widget_draw");
    const auto writePng = symbol<WriteStream>("cairo_surface_write_to_png_stream");
    const auto cairoDestroy = symbol<Destroy>("cairo_destroy");
    const auto surfaceDestroy = symbol<Destroy>("cairo_surface_destroy");
    if (!surfaceCreate || !cairoCreate || !widgetDraw || !writePng || !cairoDestroy || !surfaceDestroy) return {};

    const wxSize size = window->GetSize();
    void* surface = surfaceCreate(0 /* CAIRO_FORMAT_ARGB32 */, size.x, size.y);
    void* cairo = cairoCreate(surface);
    widgetDraw(window->GetHandle(), cairo);
    std::vector<unsigned char> png;
    const bool written = writePng(surface, appendBytes, &png) == 0;
    cairoDestroy(cairo);
    surfaceDestroy(surface);
    if (!written) return {};
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream stream(png.data(), png.size());
    return wxImage(stream, wxBITMAP_TYPE_PNG);
}

}  // namespace ondaris::testing
