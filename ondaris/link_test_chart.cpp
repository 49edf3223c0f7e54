#include "ondaris/link_test_chart.h"

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/mstream.h>
#include <wx/settings.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>

namespace ondaris {

namespace {

constexpr double kLeftMargin = 52;
constexpr double kRightMargin = 14;
constexpr double kLegendGap = 10;
/// The smallest span of the dBm axis before its margin, and that margin.
constexpr double kLeastDbmSpan = 4;
constexpr double kDbmMarginShare = 0.1;
/// The whole session is shown over ten seconds at least.
constexpr double kLeastWholeSeconds = 10;
/// Room one time label needs, and one dBm grid line.
constexpr double kTimeLabelPixels = 80;
constexpr double kDbmLinePixels = 28;

wxFont chartFont() { return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT); }

/// Height of one line of the chart's text, without a context to measure with.
double textHeight() {
    const int points = chartFont().GetPointSize();
    return std::ceil((points > 0 ? points : 10) * 1.6);
}

double seconds(std::chrono::system_clock::duration d) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()) / 1000.0;
}

/// The smallest step of the list that keeps the lines at least `pixels` apart.
double niceStep(double span, double length, double pixels, std::initializer_list<double> steps) {
    for (const double step : steps)
        if (span / step * pixels <= length) return step;
    return *(steps.end() - 1) * std::ceil(span * pixels / length / *(steps.end() - 1));
}

/// What one pixel column of a series holds: the lowest and highest row of
/// the values that fall in it. Drawing a column as its range keeps the
/// extremes of a signal that swings at two points per column, however many
/// ticks fall in it.
struct ChartColumn {
    bool used = false;
    double top = 0, bottom = 0;

    void add(double y) {
        if (!used) {
            used = true;
            top = bottom = y;
            return;
        }
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
};

/// A series: a line through the middle of each column's range, and the band
/// between the ranges' tops and bottoms filled in the same colour. Where a
/// column holds one value the band is empty and the line goes through it.
void strokeSeries(wxGraphicsContext& gc, const std::vector<ChartColumn>& columns, double left, const wxColour& colour) {
    std::vector<std::size_t> used;
    used.reserve(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (columns[c].used) used.push_back(c);
    if (used.empty()) return;
    const auto xOf = [left](std::size_t column) { return left + static_cast<double>(column) + 0.5; };

    if (used.size() == 1) {
        // One column alone would be a dot too small to see.
        const ChartColumn& only = columns[used.front()];
        gc.SetPen(*wxTRANSPARENT_PEN);
        gc.SetBrush(wxBrush(colour));
        gc.DrawRoundedRectangle(xOf(used.front()) - 3, only.top - 3, 6, only.bottom - only.top + 6, 3);
        return;
    }

    bool spread = false;
    for (const std::size_t c : used) spread = spread || columns[c].bottom - columns[c].top >= 1;
    if (spread) {
        wxGraphicsPath band = gc.CreatePath();
        band.MoveToPoint(xOf(used.front()), columns[used.front()].top);
        for (const std::size_t c : used) band.AddLineToPoint(xOf(c), columns[c].top);
        for (auto c = used.rbegin(); c != used.rend(); ++c) band.AddLineToPoint(xOf(*c), columns[*c].bottom);
        band.CloseSubpath();
        gc.SetPen(*wxTRANSPARENT_PEN);
        gc.SetBrush(wxBrush(colour));
        gc.FillPath(band);
    }

    wxGraphicsPath line = gc.CreatePath();
    line.MoveToPoint(xOf(used.front()), (columns[used.front()].top + columns[used.front()].bottom) / 2);
    for (const std::size_t c : used) line.AddLineToPoint(xOf(c), (columns[c].top + columns[c].bottom) / 2);
    // Bevelled joins: a round join on every point of a long series costs more
    // than the rest of the chart together.
    gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(colour).Width(2).Join(wxJOIN_BEVEL).Cap(wxCAP_BUTT)));
    gc.StrokePath(line);
}

}  // namespace

wxColour linkTestLocalColour() { return wxColour(0, 114, 178); }    // blue
wxColour linkTestRemoteColour() { return wxColour(230, 159, 0); }   // orange
wxColour linkTestLostColour() { return wxColour(220, 0, 0); }

LinkTestChartLayout::LinkTestChartLayout(const std::vector<LinkTestTick>& ticks, wxSize size, bool wholeSession) {
    const double line = textHeight();
    const double top = line + kLegendGap;
    const double bottom = line + 12;
    plot_ = wxRect2DDouble(kLeftMargin, top, std::max(1.0, size.GetWidth() - kLeftMargin - kRightMargin),
                           std::max(1.0, size.GetHeight() - top - bottom));

    if (!ticks.empty()) {
        origin_ = ticks.front().sentAt;
        const double last = secondOf(ticks.back());
        if (wholeSession) {
            begin_ = 0;
            end_ = std::max(last, kLeastWholeSeconds);
        } else {
            // The first five minutes fill from the left; after that the view follows the newest tick.
            end_ = std::max(last, kRecentSeconds);
            begin_ = end_ - kRecentSeconds;
        }
    }

    std::optional<double> low, high;
    for (const auto& tick : ticks) {
        if (!tick.answered || !visible(tick)) continue;
        for (const auto& value : {tick.localRssi16, tick.remoteRssi16}) {
            if (!value) continue;
            const double dbm = *value / 16.0;
            low = low ? std::min(*low, dbm) : dbm;
            high = high ? std::max(*high, dbm) : dbm;
        }
    }
    if (low) {
        double lo = *low, hi = *high;
        if (hi - lo < kLeastDbmSpan) {
            const double middle = (lo + hi) / 2;
            lo = middle - kLeastDbmSpan / 2;
            hi = middle + kLeastDbmSpan / 2;
        }
        const double margin = (hi - lo) * kDbmMarginShare;
        lo -= margin;
        hi += margin;
        dbmStep_ = niceStep(hi - lo, plot_.m_height, kDbmLinePixels, {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000});
        low_ = std::floor(lo / dbmStep_) * dbmStep_;
        high_ = std::ceil(hi / dbmStep_) * dbmStep_;
    } else {
        dbmStep_ = niceStep(high_ - low_, plot_.m_height, kDbmLinePixels, {10, 20, 50});
    }
    timeStep_ = niceStep(end_ - begin_, plot_.m_width, kTimeLabelPixels,
                         {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 14400, 28800, 86400});
}

double LinkTestChartLayout::secondOf(const LinkTestTick& tick) const {
    return origin_ ? seconds(tick.sentAt.instant - origin_->instant) : 0;
}

bool LinkTestChartLayout::visible(const LinkTestTick& tick) const {
    const double s = secondOf(tick);
    return s >= begin_ && s <= end_;
}

double LinkTestChartLayout::xOf(double second) const {
    return plot_.m_x + (second - begin_) / (end_ - begin_) * plot_.m_width;
}

double LinkTestChartLayout::yOf(double dbm) const {
    return plot_.m_y + (high_ - dbm) / (high_ - low_) * plot_.m_height;
}

void drawLinkTestChart(wxGraphicsContext& gc, const std::vector<LinkTestTick>& ticks, wxSize size, bool wholeSession) {
    const LinkTestChartLayout layout(ticks, size, wholeSession);
    const wxRect2DDouble plot = layout.plot();
    const wxColour text(51, 51, 51), grid(224, 224, 224), frame(160, 160, 160);

    gc.SetAntialiasMode(wxANTIALIAS_DEFAULT);
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(*wxWHITE_BRUSH);
    gc.DrawRectangle(0, 0, size.GetWidth(), size.GetHeight());
    gc.SetFont(chartFont(), text);

    // dBm grid and labels.
    gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(grid).Width(1)));
    for (double dbm = layout.lowDbm(); dbm <= layout.highDbm() + layout.dbmStep() / 2; dbm += layout.dbmStep()) {
        const double y = std::round(layout.yOf(dbm)) + 0.5;
        gc.StrokeLine(plot.m_x, y, plot.m_x + plot.m_width, y);
        const wxString label = wxString::Format("%g", dbm);
        double w = 0, h = 0;
        gc.GetTextExtent(label, &w, &h);
        gc.DrawText(label, plot.m_x - 6 - w, y - h / 2);
    }

    // Time grid and the local clock under it.
    if (!ticks.empty()) {
        const LocalTimestamp origin = ticks.front().sentAt;
        const double originClock =
            seconds(origin.instant.time_since_epoch()) + static_cast<double>(origin.utcOffsetMinutes) * 60;
        const double step = layout.timeStep();
        for (double clock = std::ceil((originClock + layout.firstSecond()) / step) * step;
             clock <= originClock + layout.lastSecond() + 1e-6; clock += step) {
            const double second = clock - originClock;
            const double x = std::round(layout.xOf(second)) + 0.5;
            gc.StrokeLine(x, plot.m_y, x, plot.m_y + plot.m_height);
            LocalTimestamp at = origin;
            at.instant += std::chrono::milliseconds(std::llround(second * 1000));
            const wxString label = wxString::FromUTF8(isoLocalTime(at).substr(11, 8));
            double w = 0, h = 0;
            gc.GetTextExtent(label, &w, &h);
            gc.DrawText(label, std::clamp(x - w / 2, 0.0, size.GetWidth() - w), plot.m_y + plot.m_height + 6);
        }
    }
    gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(frame).Width(1)));
    gc.SetBrush(*wxTRANSPARENT_BRUSH);
    gc.DrawRectangle(plot.m_x + 0.5, plot.m_y + 0.5, plot.m_width - 1, plot.m_height - 1);

    // The series, thinned to the pixel columns of the plot.
    const auto width = static_cast<std::size_t>(std::max(1.0, std::floor(plot.m_width)));
    std::vector<ChartColumn> local(width), remote(width);
    std::vector<bool> lost(width, false);
    const auto columnOf = [&](double second) {
        const double offset = std::floor(layout.xOf(second) - plot.m_x);
        return static_cast<std::size_t>(std::clamp(offset, 0.0, static_cast<double>(width - 1)));
    };
    for (const auto& tick : ticks) {
        if (!layout.visible(tick)) continue;
        const std::size_t column = columnOf(layout.secondOf(tick));
        if (!tick.answered) {
            lost[column] = true;
            continue;
        }
        if (tick.localRssi16) local[column].add(layout.yOf(*tick.localRssi16 / 16.0));
        if (tick.remoteRssi16) remote[column].add(layout.yOf(*tick.remoteRssi16 / 16.0));
    }
    gc.Clip(plot.m_x, plot.m_y - 4, plot.m_width, plot.m_height + 8);
    strokeSeries(gc, remote, plot.m_x, linkTestRemoteColour());
    strokeSeries(gc, local, plot.m_x, linkTestLocalColour());
    gc.ResetClip();

    // Lost frames: red marks across the time axis.
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(linkTestLostColour()));
    const double axis = plot.m_y + plot.m_height;
    for (std::size_t c = 0; c < width; ++c)
        if (lost[c]) gc.DrawRectangle(plot.m_x + static_cast<double>(c) - 0.5, axis - 6, 2, 10);

    // Legend above the plot: the unit, then each colour and what it stands for.
    double x = 4;
    const double middle = plot.m_y - kLegendGap / 2 - textHeight() / 2;
    const auto legendText = [&](const wxString& label) {
        double w = 0, h = 0;
        gc.GetTextExtent(label, &w, &h);
        gc.DrawText(label, x, middle - h / 2);
        x += w + 16;
    };
    legendText(_("dBm"));
    x = plot.m_x;
    const auto legendLine = [&](const wxColour& colour, const wxString& label) {
        gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(colour).Width(3)));
        gc.StrokeLine(x, middle, x + 18, middle);
        x += 24;
        legendText(label);
    };
    legendLine(linkTestLocalColour(), _("Local RSSI"));
    legendLine(linkTestRemoteColour(), _("Remote RSSI"));
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(linkTestLostColour()));
    gc.DrawRectangle(x + 8, middle - 5, 2, 10);
    x += 24;
    legendText(_("Lost frame"));
}

wxBitmap linkTestChartBitmap(const std::vector<LinkTestTick>& ticks, wxSize size, bool wholeSession) {
    wxBitmap bitmap(size.GetWidth(), size.GetHeight(), 24);
    wxMemoryDC dc(bitmap);
    {
        const std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        if (gc) drawLinkTestChart(*gc, ticks, size, wholeSession);
    }
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

namespace {

constexpr double kTitlePadding = 8;

wxFont titleFont(bool first) {
    wxFont font = chartFont();
    if (first) font.MakeBold();
    return font;
}

/// The title lines as drawn: each broken at its separators where it is wider
/// than `width`, measured with the context's fonts. Bold marks a first line's pieces.
std::vector<std::pair<wxString, bool>> titleRows(wxGraphicsContext& gc, const std::vector<wxString>& lines, double width) {
    const wxString separator = wxString::FromUTF8(" \u00b7 ");
    std::vector<std::pair<wxString, bool>> rows;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool bold = i == 0;
        gc.SetFont(titleFont(bold), *wxBLACK);
        wxString row;
        wxString rest = lines[i];
        while (!rest.empty()) {
            const int at = rest.Find(separator);
            const wxString piece = at == wxNOT_FOUND ? rest : rest.Left(static_cast<size_t>(at));
            rest = at == wxNOT_FOUND ? wxString() : rest.Mid(static_cast<size_t>(at) + separator.length());
            const wxString joined = row.empty() ? piece : row + separator + piece;
            double w = 0, h = 0;
            gc.GetTextExtent(joined, &w, &h);
            if (!row.empty() && w > width) {
                rows.emplace_back(row, bold);
                row = piece;
            } else {
                row = joined;
            }
        }
        rows.emplace_back(row, bold);
    }
    return rows;
}

double titleRowHeight() { return std::ceil(textHeight() * 0.9); }

/// A scratch context for measuring text outside a paint.
template <typename Use>
auto withMeasuringContext(Use use) {
    wxBitmap scratch(1, 1, 24);
    wxMemoryDC dc(scratch);
    const std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    return use(*gc);
}

}  // namespace

int linkTestTitleBlockHeight(const std::vector<wxString>& titleLines, int width) {
    if (titleLines.empty()) return 0;
    const std::size_t rows = withMeasuringContext([&](wxGraphicsContext& gc) {
        return titleRows(gc, titleLines, width - 2 * kTitlePadding).size();
    });
    return static_cast<int>(std::ceil(2 * kTitlePadding + static_cast<double>(rows) * titleRowHeight()));
}

wxBitmap linkTestRecordBitmap(const std::vector<wxString>& titleLines, const std::vector<LinkTestTick>& ticks,
                              wxSize size, bool wholeSession) {
    const int block = std::min(linkTestTitleBlockHeight(titleLines, size.GetWidth()), size.GetHeight());
    const wxSize chartSize(size.GetWidth(), size.GetHeight() - block);
    wxBitmap bitmap(size.GetWidth(), size.GetHeight(), 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    {
        const std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        if (gc) {
            double y = kTitlePadding;
            for (const auto& [row, bold] : titleRows(*gc, titleLines, size.GetWidth() - 2 * kTitlePadding)) {
                gc->SetFont(titleFont(bold), wxColour(0, 0, 0));
                gc->DrawText(row, kTitlePadding, y);
                y += titleRowHeight();
            }
        }
    }
    // The chart is drawn on its own and copied under the block, so that it is
    // exactly the chart of that size.
    if (chartSize.GetHeight() > 0) {
        const wxBitmap chart = linkTestChartBitmap(ticks, chartSize, wholeSession);
        dc.DrawBitmap(chart, 0, block);
    }
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

std::string pngBytes(const wxBitmap& bitmap) {
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
    const wxImage image = bitmap.ConvertToImage();
    wxMemoryOutputStream stream;
    if (!image.IsOk() || !image.SaveFile(stream, wxBITMAP_TYPE_PNG)) return {};
    std::string bytes(stream.GetLength(), '\0');
    stream.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

}  // namespace ondaris
