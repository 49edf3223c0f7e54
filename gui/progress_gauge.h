// The progress bar of a long operation that runs with the window disabled (a
// firmware update): the bar is then the only sign that the work goes on, so
// it must show its fill while disabled, and at a height that can be seen.
#pragma once

#include <wx/gauge.h>

namespace ondaris::layout {

class ProgressGauge : public wxGauge {
public:
    ProgressGauge(wxWindow* parent, int range);

private:
    /// What the platform's own bar needs for that (one file per platform).
    void showFillWhileDisabled();
};

}  // namespace ondaris::layout
