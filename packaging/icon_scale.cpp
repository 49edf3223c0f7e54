// Scales the program's icon to a size of the desktop's icon theme, at build time:
//   ondaris-icon-scale INPUT.png SIZE OUTPUT.png
// One drawing (res/icon.png) stays the source; the smaller sizes follow it.
#include <wx/image.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: ondaris-icon-scale INPUT.png SIZE OUTPUT.png\n", stderr);
        return 2;
    }
    const int size = std::atoi(argv[2]);
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "ondaris-icon-scale: not an icon size: %s\n", argv[2]);
        return 2;
    }
    // No display is needed: only the image code of the toolkit runs.
    wxInitializer toolkit;
    if (!toolkit.IsOk()) return 1;
    wxImage::AddHandler(new wxPNGHandler);
    wxImage image;
    if (!image.LoadFile(argv[1], wxBITMAP_TYPE_PNG)) {
        std::fprintf(stderr, "ondaris-icon-scale: cannot read %s\n", argv[1]);
        return 1;
    }
    image.Rescale(size, size, wxIMAGE_QUALITY_HIGH);
    if (!image.SaveFile(argv[3], wxBITMAP_TYPE_PNG)) {
        std::fprintf(stderr, "ondaris-icon-scale: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
