// A configuration written with its proof: the model guard first, then the
// write, then the read-back compared with what was sent. The window and
// ondaris-cli both write through writeAndProve and act on its Outcome.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "comunication/codec.h"
#include "comunication/commands.h"
#include "comunication/parameters.h"
#include "rules/model_guard.h"

namespace ondaris {

/// What writing a configuration with its read-back came to.
struct WriteProof {
    enum class Outcome {
        verified,        ///< written, read back, and the modem holds what was sent
        differs,         ///< written, but the modem holds something else: `differingKeys`, `stored`
        readBackFailed,  ///< written, but the configuration could not be read back (or not compared)
        writeFailed,     ///< an exchange of the write went unanswered, or the set cannot be encoded
        stopped,         ///< the StopCheck ended the write part way
        refused,         ///< nothing sent: the set's model may not be written over this link (`wrongModel`)
        written,         ///< written; no read-back was asked for
    };
    Outcome outcome = Outcome::writeFailed;
    /// Keys that differ (as compareConfigurations names them) when the outcome is `differs`.
    std::vector<std::string> differingKeys;
    /// What was sent, and what the read-back found (when it succeeded).
    ParameterSet sent;
    std::optional<ParameterSet> stored;
    /// The codec layout both were compared in.
    CodecContext context;
    std::optional<WrongModelForLink> wrongModel;

    /// The write itself went through (whatever the read-back said).
    bool written() const {
        return outcome == Outcome::verified || outcome == Outcome::differs || outcome == Outcome::readBackFailed ||
               outcome == Outcome::written;
    }
};

/// The message when a write went through but its read-back did not.
inline constexpr const char* kReadBackFailedMessage =
    N_("The configuration was written, but the modem could not be read back to verify it.");

/// Writes `set` (a configuration of `setModel`) over a connected link and, when
/// `verify`, reads the configuration back with the read's one retry and
/// compares it with what was sent (compareConfigurations: the pulse counter and
/// what the modem's generation does not report are left out). The model guard
/// comes first; nothing is sent when it refuses. `stop` is handed to the write.
WriteProof writeAndProve(commands& link, const ParameterSet& set, int setModel, bool verify = true,
                         const StopCheck& stop = {});

}  // namespace ondaris
