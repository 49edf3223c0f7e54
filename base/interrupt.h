// Ctrl-C during an operation that changes a modem: the handler only notes the
// request; the operation finishes the exchange in progress, stops between two
// exchanges and says what state the modem is left in.
#pragma once

namespace ondaris::cli {

/// While one exists, SIGINT is noted instead of ending the program; the
/// previous handling comes back when it ends.
class InterruptScope {
public:
    InterruptScope();
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;

    /// Whether Ctrl-C was pressed since this scope began. Safe to ask from any thread.
    static bool requested();
};

}  // namespace ondaris::cli
