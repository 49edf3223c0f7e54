// Saving a file so that it is never left half written: the bytes go to a new
// file beside the target, are flushed to the disk, and only then is the new
// file renamed over the target. A failure at any step leaves the old file as it
// was and removes the new one. Only a regular file is ever replaced: a device,
// a FIFO, a folder or a symbolic link loop at the target is refused untouched.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace ondaris {

/// Why a save refused its target before writing anything (the window shows
/// these in its own language).
enum class SaveRefusal {
    none,            ///< not refused; any failure is in the reason
    notRegularFile,  ///< "'%s' is not a regular file; nothing was saved"
    readOnly,        ///< "'%s' is read-only; nothing was saved"
};

/// Done, or the English reason (with the system's error text) it was not.
using FileWriteResult = Result<Done, SaveRefusal>;

/// Steps that a test can make fail, to check that a failure leaves no trace.
enum class AtomicWriteFault { None, Write, Sync, Rename };

/// Replaces target with bytes. A target that is a symbolic link is followed, so
/// the link stays and the file it names is replaced. A new file gets the usual
/// permissions for a new file; a replaced one keeps its permissions. Refused,
/// with nothing written: a target that exists and is not a regular file (a
/// link loop included), and one without any write permission. The new file's
/// name is short whatever the target's name, and temporary files that an
/// earlier save of the same target left behind (a save that was killed) are
/// removed once they are certainly not in use.
FileWriteResult writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                    AtomicWriteFault fault = AtomicWriteFault::None);

/// Whether writeFileAtomically could replace target, asked before the work whose
/// result goes there (a link test) is begun: refused as writeFileAtomically
/// refuses, and when the target's folder takes no new file. Nothing is written.
FileWriteResult checkSaveTarget(const std::filesystem::path& target);

/// Name prefix of the temporary files of saves of a file with this name
/// (".ondaris-" and 16 hex digits of the name's hash, then "-"). Followed by the
/// writer's process id, "-", a random part and ".tmp".
std::string temporaryNamePrefix(const std::filesystem::path& fileName);

/// Removes the temporary files of earlier saves of target's file that are not
/// in use: their writer's process no longer runs on this machine, or they are
/// older than an hour. Gives how many were removed.
int removeStaleTemporaryFiles(const std::filesystem::path& target);

}  // namespace ondaris
