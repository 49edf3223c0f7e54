// File > "Network View" and the project pane's button of that name: the
// project drawn as a network (the picture ondaris-cli graph draws) in a
// scrollable dialog beside the window. "Save..." hands the saving back to the
// window, which asks for the file and writes the picture it showed.
#pragma once

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/scrolwin.h>
#include <wx/statbmp.h>

#include <functional>
#include <string_view>

namespace ondaris {

/// The bitmap of PNG bytes; not IsOk() when they are no PNG picture.
wxBitmap bitmapOfPng(std::string_view png);

class networkViewDialog : public wxDialog {
public:
    using Save = std::function<void()>;

    networkViewDialog(wxWindow* parent, const wxString& projectName, const wxBitmap& picture, Save save);

    wxScrolledWindow* pictureArea = nullptr;  ///< scrolls when the picture is larger than the dialog
    wxStaticBitmap* picture = nullptr;        ///< the network as drawn
    wxButton* saveButton = nullptr;           ///< "Save..."

private:
    Save save_;
};

}  // namespace ondaris
