// The program's embedded images: the window icon and the logo shown at the top
// of every notebook page, the logo also drawn at twice its size for screens at
// 200 %. All are PNG with alpha, drawn by res/make_art.py.
#pragma once

#include <cstddef>
#include <span>

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>

namespace ondaris {

/// PNG bytes of the 256 x 256 window icon.
std::span<const unsigned char> iconPng();
/// PNG bytes of the 153 x 75 logo.
std::span<const unsigned char> logoPng();

/// The icon as a bitmap (invalid only if the PNG could not be decoded).
wxBitmap iconBitmap();
/// The logo as a bitmap (invalid only if the PNG could not be decoded).
wxBitmap logoBitmap();
/// The logo at 153 x 75 and 306 x 150: the toolkit takes the one that fits
/// the screen's scale (other scales are made from the nearer one).
wxBitmapBundle logoBundle();

}  // namespace ondaris
