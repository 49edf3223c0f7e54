// Windows: the common control keeps its fill and its height when disabled.
#include "gui/progress_gauge.h"

namespace ondaris::layout {

void ProgressGauge::showFillWhileDisabled() {}

}  // namespace ondaris::layout
