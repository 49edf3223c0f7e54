#include "ondaris/network_view_dialog.h"

#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/mstream.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "ondaris/keyboard_access.h"
#include "ondaris/tool_dialog.h"

namespace ondaris {

wxBitmap bitmapOfPng(std::string_view png) {
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream stream(png.data(), png.size());
    const wxImage image(stream, wxBITMAP_TYPE_PNG);
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

namespace {

/// Graphviz's margin around its bounding box, in points.
constexpr double kMarginPoints = 4;
/// The largest side of the drawn network, in points (40 inches).
constexpr double kLargestSidePoints = 40 * 72;

wxColour colourOf(const project::DrawingColour& colour) {
    return wxColour(colour.red, colour.green, colour.blue, colour.alpha);
}

/// Graphviz's points as the bitmap's pixels.
struct DrawingPixels {
    const project::Drawing& drawing;
    double scale;

    wxPoint2DDouble at(const project::DrawingPoint& p) const {
        return {(p.x - drawing.lowerLeft.x + kMarginPoints) * scale, (drawing.upperRight.y - p.y + kMarginPoints) * scale};
    }
};

/// Draws the shapes (everything but texts) with smoothed lines and curves.
class ShapePainter {
public:
    ShapePainter(wxGraphicsContext& gc, DrawingPixels pixels) : gc_(gc), pixels_(pixels) {}

    void paint(const project::DrawingOperation& op) {
        using project::DrawingShape;
        if (op.shape == DrawingShape::text || op.points.empty()) return;
        gc_.SetPen(penOf(op));
        gc_.SetBrush(op.filled && op.fill.alpha > 0 ? wxBrush(colourOf(op.fill)) : *wxTRANSPARENT_BRUSH);
        if (op.shape == DrawingShape::ellipse) {
            const wxPoint2DDouble centre = at(op.points[0]);
            const double rx = op.radiusX * pixels_.scale, ry = op.radiusY * pixels_.scale;
            gc_.DrawEllipse(centre.m_x - rx, centre.m_y - ry, 2 * rx, 2 * ry);
            return;
        }
        wxGraphicsPath path = gc_.CreatePath();
        path.MoveToPoint(at(op.points[0]));
        if (op.shape == DrawingShape::bezier) {
            for (std::size_t i = 1; i + 2 < op.points.size(); i += 3)
                path.AddCurveToPoint(at(op.points[i]), at(op.points[i + 1]), at(op.points[i + 2]));
        } else {
            for (std::size_t i = 1; i < op.points.size(); ++i) path.AddLineToPoint(at(op.points[i]));
        }
        const bool closed = op.shape == DrawingShape::polygon || (op.shape == DrawingShape::bezier && op.filled);
        if (closed) {
            path.CloseSubpath();
            gc_.DrawPath(path);
        } else {
            gc_.StrokePath(path);
        }
    }

private:
    wxPoint2DDouble at(const project::DrawingPoint& p) const { return pixels_.at(p); }

    wxGraphicsPen penOf(const project::DrawingOperation& op) const {
        if (op.pen.alpha == 0 || op.penWidth <= 0)
            return gc_.CreatePen(wxGraphicsPenInfo(wxColour(), 0, wxPENSTYLE_TRANSPARENT));
        const wxPenStyle style = op.line == project::DrawingLine::dashed  ? wxPENSTYLE_SHORT_DASH
                                 : op.line == project::DrawingLine::dotted ? wxPENSTYLE_DOT
                                                                           : wxPENSTYLE_SOLID;
        return gc_.CreatePen(wxGraphicsPenInfo(colourOf(op.pen), op.penWidth * pixels_.scale, style));
    }

    wxGraphicsContext& gc_;
    DrawingPixels pixels_;
};

/// Draws a text on the bitmap's device context, in the window's font family,
/// its em `op.fontSize` points of the drawing. The device context, not the
/// graphics context: the Windows graphics renderer (GDI+) drew no text at all
/// on this memory bitmap under Wine, while the device context draws it on both.
void paintText(wxDC& dc, const DrawingPixels& pixels, const project::DrawingOperation& op, const wxFont& family) {
    if (op.text.empty() || op.points.empty() || op.pen.alpha == 0 || op.fontSize <= 0) return;
    const wxString text = wxString::FromUTF8(op.text);
    wxFont font(family);
    font.SetWeight(op.bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
    font.SetStyle(op.italic ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
    font.SetUnderlined(false);
    // Sized in pixels to the em (both toolkits take a font's pixel size so),
    // not in points, which each toolkit turns into pixels at its own resolution.
    const auto sizedTo = [&](double pixelsToTheEm) {
        font.SetPixelSize(wxSize(0, std::max(1, wxRound(pixelsToTheEm))));
        dc.SetFont(font);
    };
    double size = op.fontSize * pixels.scale;
    sizedTo(size);
    wxCoord width = 0, height = 0, descent = 0;
    dc.GetTextExtent(text, &width, &height, &descent);
    // Graphviz made room for the text as its own font measures it; a wider
    // family is drawn smaller so that the label stays inside its node.
    const double room = op.textWidth * pixels.scale;
    if (room > 0 && width > room * 1.02) {
        sizedTo(size * room / width);
        dc.GetTextExtent(text, &width, &height, &descent);
    }
    dc.SetTextForeground(colourOf(op.pen));
    const wxPoint2DDouble anchor = pixels.at(op.points[0]);
    const double left = op.align == project::DrawingAlign::left    ? anchor.m_x
                        : op.align == project::DrawingAlign::right ? anchor.m_x - width
                                                                   : anchor.m_x - width / 2.0;
    dc.DrawText(text, wxRound(left), wxRound(anchor.m_y - (height - descent)));
}

}  // namespace

wxBitmap bitmapOfDrawing(const project::Drawing& drawing, const wxFont& font) {
    const double width = drawing.upperRight.x - drawing.lowerLeft.x + 2 * kMarginPoints;
    const double height = drawing.upperRight.y - drawing.lowerLeft.y + 2 * kMarginPoints;
    if (!(width > 2 * kMarginPoints && height > 2 * kMarginPoints)) return wxBitmap();
    const DrawingPixels pixels{drawing,
                               std::min(kPixelsPerPoint, kLargestSidePoints * kPixelsPerPoint / std::max(width, height))};
    wxBitmap bitmap(static_cast<int>(std::ceil(width * pixels.scale)), static_cast<int>(std::ceil(height * pixels.scale)),
                    24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    {
        const std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        if (!gc) return wxBitmap();
        ShapePainter painter(*gc, pixels);
        for (const project::DrawingOperation& op : drawing.operations) painter.paint(op);
    }
    // The labels over the shapes, once the graphics context has put its shapes on the bitmap.
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    for (const project::DrawingOperation& op : drawing.operations)
        if (op.shape == project::DrawingShape::text) paintText(dc, pixels, op, font);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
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
