// Saving a file so that it is never left half written: the bytes go to a new
// file beside the target, are flushed to the disk, and only then is the new
// file renamed over the target. A failure at any step leaves the old file as it
// was and removes the new one.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "comunication/result.h"

namespace ondaris {

/// Done, or the English reason (with the system's error text) it was not.
using FileWriteResult = Outcome;

/// Steps that a test can make fail, to check that a failure leaves no trace.
enum class AtomicWriteFault { None, Write, Sync, Rename };

/// Replaces target with bytes. A target that is a symbolic link is followed, so
/// the link stays and the file it names is replaced. A new file gets the usual
/// permissions for a new file; a replaced one keeps its permissions.
FileWriteResult writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                    AtomicWriteFault fault = AtomicWriteFault::None);

}  // namespace ondaris
