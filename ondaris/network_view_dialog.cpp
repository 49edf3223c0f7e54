#include "ondaris/network_view_dialog.h"

#include <wx/image.h>
#include <wx/intl.h>
#include <wx/mstream.h>
#include <wx/sizer.h>

#include <algorithm>

#include "ondaris/tool_dialog.h"

namespace ondaris {

wxBitmap bitmapOfPng(std::string_view png) {
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream stream(png.data(), png.size());
    const wxImage image(stream, wxBITMAP_TYPE_PNG);
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

networkViewDialog::networkViewDialog(wxWindow* parent, const wxString& projectName, const wxBitmap& bitmap, Save save)
    : wxDialog(parent, wxID_ANY, wxString::Format(_("Network View: %s"), projectName), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX),
      save_(std::move(save)) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    pictureArea = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL);
    pictureArea->SetBackgroundColour(*wxWHITE);
    picture = new wxStaticBitmap(pictureArea, wxID_ANY, bitmap);
    auto* pictureSizer = new wxBoxSizer(wxVERTICAL);
    pictureSizer->Add(picture, 0, wxALL, 4);
    pictureArea->SetSizer(pictureSizer);
    pictureArea->SetScrollRate(10, 10);
    // Large enough for a small plant at a glance, never larger than most screens;
    // a larger network scrolls.
    const wxSize shown(std::clamp(bitmap.GetWidth() + 24, 320, 1000), std::clamp(bitmap.GetHeight() + 24, 200, 700));
    pictureArea->SetMinSize(shown);
    sizer->Add(pictureArea, 1, wxEXPAND | wxALL, 8);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    saveButton = new wxButton(this, wxID_SAVE, _("Save..."));
    buttons->Add(saveButton, 0, wxRIGHT, 8);
    buttons->Add(addCloseButton(this), 0);
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(sizer);
    // The dialog may be made smaller than the picture once shown: it scrolls then.
    pictureArea->SetMinSize(wxSize(160, 120));

    saveButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (save_) save_();
    });
}

}  // namespace ondaris
