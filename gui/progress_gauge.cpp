#include "gui/progress_gauge.h"

namespace ondaris::layout {

ProgressGauge::ProgressGauge(wxWindow* parent, int range)
    : wxGauge(parent, wxID_ANY, range, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL | wxGA_SMOOTH) {
    showFillWhileDisabled();
    // The platform's bar may have grown with its style.
    InvalidateBestSize();
    SetMinSize(GetBestSize());
}

}  // namespace ondaris::layout
