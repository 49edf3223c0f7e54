#include "base/interrupt.h"

#include <atomic>

#include <windows.h>

namespace ondaris::cli {

namespace {

std::atomic<bool> gRequested{false};

// Windows calls this on a thread of its own; returning TRUE keeps the process
// running so that the operation in progress can finish its exchange.
BOOL WINAPI noteInterrupt(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    gRequested.store(true);
    return TRUE;
}

}  // namespace

InterruptScope::InterruptScope() {
    gRequested.store(false);
    ::SetConsoleCtrlHandler(noteInterrupt, TRUE);
}

InterruptScope::~InterruptScope() { ::SetConsoleCtrlHandler(noteInterrupt, FALSE); }

bool InterruptScope::requested() { return gRequested.load(); }

}  // namespace ondaris::cli
