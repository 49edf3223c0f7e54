// The signal history under the Link Test page's counters: local and remote
// signal strength against time, lost frames as red marks on the time axis.
// The same drawing serves the page, "Save Chart..." and the tests, which draw
// into bitmaps.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/geometry.h>
#include <wx/graphics.h>

#include <optional>
#include <string>
#include <vector>

#include "rules/link_test_session.h"

namespace ondaris {

/// Where one chart puts things: plot area, time and dBm scales. Built from the
/// ticks and the size, so the page, a saved picture and a test agree.
class LinkTestChartLayout {
public:
    /// The last five minutes, or the whole session.
    static constexpr double kRecentSeconds = 300;

    LinkTestChartLayout(const std::vector<LinkTestTick>& ticks, wxSize size, bool wholeSession);

    wxRect2DDouble plot() const { return plot_; }
    /// Seconds since the first tick at the left and right edge of the plot.
    double firstSecond() const { return begin_; }
    double lastSecond() const { return end_; }
    /// dBm at the bottom and top edge of the plot.
    double lowDbm() const { return low_; }
    double highDbm() const { return high_; }
    double dbmStep() const { return dbmStep_; }
    double timeStep() const { return timeStep_; }

    double xOf(double second) const;
    double yOf(double dbm) const;
    /// Seconds of a tick since the session's first tick.
    double secondOf(const LinkTestTick& tick) const;
    /// Whether a tick falls in the visible time range.
    bool visible(const LinkTestTick& tick) const;

private:
    wxRect2DDouble plot_;
    std::optional<LocalTimestamp> origin_;
    double begin_ = 0, end_ = kRecentSeconds;
    double low_ = -100, high_ = -40, dbmStep_ = 10, timeStep_ = 60;
};

/// The chart's colours: blue and orange from the palette made for people who
/// do not tell red from green, and red for lost frames.
wxColour linkTestLocalColour();
wxColour linkTestRemoteColour();
wxColour linkTestLostColour();

/// Draws the chart on a context the size of `size` (background included).
void drawLinkTestChart(wxGraphicsContext& gc, const std::vector<LinkTestTick>& ticks, wxSize size, bool wholeSession);

/// The chart drawn into a bitmap of that size.
wxBitmap linkTestChartBitmap(const std::vector<LinkTestTick>& ticks, wxSize size, bool wholeSession);

/// A saved chart that can be filed as the record of a site visit: a title
/// block of text lines (the first in bold; a line too wide for the picture is
/// broken at its " \u00b7 " separators) above the chart, the two together of
/// `size`. The chart below is the one linkTestChartBitmap draws at the size
/// the block leaves.
wxBitmap linkTestRecordBitmap(const std::vector<wxString>& titleLines, const std::vector<LinkTestTick>& ticks,
                              wxSize size, bool wholeSession);

/// The height the title block of linkTestRecordBitmap takes in a picture of that width.
int linkTestTitleBlockHeight(const std::vector<wxString>& titleLines, int width);

/// The PNG bytes of a bitmap; empty when it cannot be encoded.
std::string pngBytes(const wxBitmap& bitmap);

}  // namespace ondaris
