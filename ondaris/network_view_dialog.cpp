#include "ondaris/network_view_dialog.h"

#include <wx/image.h>
#include <wx/intl.h>
#include <wx/mstream.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include "ondaris/keyboard_access.h"
#include "ondaris/tool_dialog.h"

namespace ondaris {

wxBitmap bitmapOfPng(std::string_view png) {
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream stream(png.data(), png.size());
    const wxImage image(stream, wxBITMAP_TYPE_PNG);
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

networkViewDialog::networkViewDialog(wxWindow* parent, const wxString& projectName, const wxBitmap& bitmap, Save save,
                                     Cancel cancel)
    : wxDialog(parent, wxID_ANY, wxString::Format(_("Network View: %s"), projectName), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX),
      save_(std::move(save)),
      cancel_(std::move(cancel)) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    pictureArea = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL);
    pictureArea->SetBackgroundColour(*wxWHITE);
    picture = new wxStaticBitmap(pictureArea, wxID_ANY, bitmap);
    auto* pictureSizer = new wxBoxSizer(wxVERTICAL);
    pictureSizer->Add(picture, 0, wxALL, 4);
    pictureArea->SetSizer(pictureSizer);
    pictureArea->SetScrollRate(10, 10);
    sizer->Add(pictureArea, 1, wxEXPAND | wxALL, 8);

    // While a large network is laid out (on a thread of the window's), the
    // dialog says so and can be given up; the main window stays usable.
    progressText = new wxStaticText(this, wxID_ANY, _("Laying out the network..."));
    progress = new wxGauge(this, wxID_ANY, 100);
    sizer->Add(progressText, 0, wxLEFT | wxRIGHT, 8);
    sizer->Add(progress, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    cancelButton = new wxButton(this, wxID_CANCEL, _("Cancel"));
    saveButton = new wxButton(this, wxID_SAVE, _("Save..."));
    buttons->Add(cancelButton, 0, wxRIGHT, 8);
    buttons->Add(saveButton, 0, wxRIGHT, 8);
    buttons->Add(addCloseButton(this), 0);
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(sizer);
    addButtonMnemonics(*this);
    fitPicture(bitmap);

    const bool laidOut = bitmap.IsOk();
    progress->Show(!laidOut);
    progressText->Show(!laidOut);
    cancelButton->Show(!laidOut);
    saveButton->Enable(laidOut);
    if (!laidOut) {
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { progress->Pulse(); });
        pulse_.Start(100);
        Layout();
    }

    saveButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (save_) save_();
    });
    // Giving up the layout takes the view away; its picture, when it comes, is
    // dropped. However the view is closed while it waits, the layout is given up.
    cancelButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        pulse_.Stop();
        if (progress->IsShown() && cancel_) cancel_();
        event.Skip();  // on to the close button's own handling, which destroys the view
    });
}

void networkViewDialog::fitPicture(const wxBitmap& bitmap) {
    // Large enough for a small plant at a glance, never larger than most screens;
    // a larger network scrolls.
    const wxSize shown(std::clamp(bitmap.IsOk() ? bitmap.GetWidth() + 24 : 0, 320, 1000),
                       std::clamp(bitmap.IsOk() ? bitmap.GetHeight() + 24 : 0, 200, 700));
    pictureArea->SetMinSize(shown);
    Fit();
    keepTitleWhole(this);
    // The dialog may be made smaller than the picture once shown: it scrolls then.
    pictureArea->SetMinSize(wxSize(160, 120));
}

void networkViewDialog::showPicture(const wxBitmap& bitmap) {
    pulse_.Stop();
    progress->Hide();
    progressText->Hide();
    cancelButton->Hide();
    picture->SetBitmap(bitmap);
    pictureArea->FitInside();
    saveButton->Enable();
    fitPicture(bitmap);
}

}  // namespace ondaris
