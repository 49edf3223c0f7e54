// File > "Network View" and the project pane's button of that name: the
// project drawn as a network (the picture ondaris-cli graph draws) in a
// scrollable dialog beside the window. "Save..." hands the saving back to the
// window, which asks for the file and writes the picture it showed.
#pragma once

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/scrolwin.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <functional>
#include <string_view>

namespace ondaris {

/// The bitmap of PNG bytes; not IsOk() when they are no PNG picture.
wxBitmap bitmapOfPng(std::string_view png);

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
