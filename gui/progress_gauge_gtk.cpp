// GTK: the theme draws a bar a few pixels tall and leaves out the fill of an
// insensitive one, and disabling the frame makes every child insensitive.
// The window's own style for this one widget keeps the fill and a height.
#include "gui/progress_gauge.h"

namespace ondaris::layout {

void ProgressGauge::showFillWhileDisabled() {
    GTKApplyCssStyle(
        "progressbar trough, progressbar progress { min-height: 14px; }"
        "progressbar progress, progressbar progress:disabled, progressbar:disabled progress {"
        " background-color: @theme_selected_bg_color; border-color: @theme_selected_bg_color;"
        " background-image: none; }");
}

}  // namespace ondaris::layout
