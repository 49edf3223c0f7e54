#include "base/interrupt.h"

#include <atomic>
#include <csignal>

namespace ondaris::cli {

namespace {

std::atomic<bool> gRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");

struct sigaction gPrevious {};

extern "C" void noteInterrupt(int) { gRequested.store(true); }

}  // namespace

InterruptScope::InterruptScope() {
    gRequested.store(false);
    struct sigaction action {};
    action.sa_handler = noteInterrupt;
    sigemptyset(&action.sa_mask);
    // Waits on the port are restarted or retried; the sequences look at the flag between exchanges.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &gPrevious);
}

InterruptScope::~InterruptScope() { sigaction(SIGINT, &gPrevious, nullptr); }

bool InterruptScope::requested() { return gRequested.load(); }

}  // namespace ondaris::cli
