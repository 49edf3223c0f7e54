#include "res/resources.h"

#include <wx/image.h>
#include <wx/mstream.h>

namespace ondaris {

namespace embedded {
extern const unsigned char icon_png[];
extern const std::size_t icon_png_size;
extern const unsigned char logo_png[];
extern const std::size_t logo_png_size;
extern const unsigned char logo2x_png[];
extern const std::size_t logo2x_png_size;
}  // namespace embedded

namespace {

wxBitmap decodePng(std::span<const unsigned char> bytes) {
    // wx registers only the BMP handler by itself; the PNG one is added on
    // first use so that callers need not remember wxInitAllImageHandlers().
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
        wxImage::AddHandler(new wxPNGHandler);
    }
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    wxImage image;
    if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG)) {
        return wxBitmap();
    }
    return wxBitmap(image);
}

}  // namespace

std::span<const unsigned char> iconPng() {
    return {embedded::icon_png, embedded::icon_png_size};
}

std::span<const unsigned char> logoPng() {
    return {embedded::logo_png, embedded::logo_png_size};
}

wxBitmap iconBitmap() {
    return decodePng(iconPng());
}

wxBitmap logoBitmap() {
    return decodePng(logoPng());
}

wxBitmapBundle logoBundle() {
    return wxBitmapBundle::FromBitmaps(logoBitmap(), decodePng({embedded::logo2x_png, embedded::logo2x_png_size}));
}

}  // namespace ondaris
