// File > "Network View" and the project pane's button of that name: the
// project drawn as a network (the picture ondaris-cli graph draws) in a
// scrollable dialog beside the window. "Save..." hands the saving back to the
// window, which asks for the file and writes the picture it showed.
#pragma once

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/font.h>
#include <wx/gauge.h>
#include <wx/scrolwin.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <functional>
#include <string_view>

#include "rules/graph_drawing.h"

namespace ondaris {

/// The bitmap of PNG bytes; not IsOk() when they are no PNG picture.
wxBitmap bitmapOfPng(std::string_view png);

/// Screen pixels per Graphviz point (1/72 inch) at 96 pixels an inch, as
/// Graphviz's own bitmaps are drawn.
inline constexpr double kPixelsPerPoint = 96.0 / 72.0;

/// The laid-out network drawn on white, at kPixelsPerPoint (less for a network
/// wider or taller than 40 inches, so that its bitmap stays a few megabytes),
/// with a margin of 4 points as Graphviz leaves; Graphviz's y, which grows
/// upwards, turned to the bitmap's. Texts are in `font`'s family at the size the
/// layout gives, made smaller only where the family is wider than the layout's
/// room for them. Not IsOk() for an empty box.
wxBitmap bitmapOfDrawing(const project::Drawing& drawing, const wxFont& font);

class networkViewDialog : public wxDialog {
public:
    using Save = std::function<void()>;
    using Cancel = std::function<void()>;

    /// With a picture that is not IsOk(), the dialog says the network is being
    /// laid out, with a moving gauge and "Cancel" (which runs `cancel` and closes
    /// the dialog), until showPicture.
    networkViewDialog(wxWindow* parent, const wxString& projectName, const wxBitmap& picture, Save save,
                      Cancel cancel = {});

    /// The laid-out picture in place of the progress; "Save..." becomes usable.
    void showPicture(const wxBitmap& bitmap);

    wxScrolledWindow* pictureArea = nullptr;  ///< scrolls when the picture is larger than the dialog
    wxStaticBitmap* picture = nullptr;        ///< the network as drawn
    wxButton* saveButton = nullptr;           ///< "Save...", usable once the picture is shown
    wxStaticText* progressText = nullptr;     ///< "Laying out the network..." meanwhile
    wxGauge* progress = nullptr;              ///< moves while the network is laid out
    wxButton* cancelButton = nullptr;         ///< "Cancel" while the network is laid out

private:
    void fitPicture(const wxBitmap& bitmap);

    Save save_;
    Cancel cancel_;
    wxTimer pulse_{this};
};

}  // namespace ondaris
