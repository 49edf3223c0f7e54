// What makes a write provable: the model a configuration may be written as, and
// which keys of two parameter sets would leave different bytes in a modem.
// The window and ondaris-cli both ask these functions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "comunication/codec.h"
#include "comunication/commands.h"
#include "rules/connected_modem.h"
#include "comunication/parameter_schema.h"
#include "comunication/parameters.h"

namespace ondaris {

/// Message shown when a configuration of one model is about to be written over a
/// link connected as another; the first %s is the configuration's model code,
/// the second the link's. The window translates it.
inline constexpr const char* kWrongModelForLinkMessage =
    N_("The configuration shown is for %s, but the modem was connected as %s. Connect again with the right model.");

/// Message shown when a configuration's model is the link's, but the board the
/// modem reported is of another kind (an RTU board against an RM/RD model, or
/// the other way round); the first %s is the model code, the second the
/// board's kind ("RTU", "RM/RD"). The window translates it.
inline constexpr const char* kWrongBoardForLinkMessage =
    N_("The configuration shown is for %s, but the connected modem is an %s board. Connect again with the right model.");

/// Why a configuration of `configurationModel` may not be written over a link
/// connected as `linkModel`.
struct WrongModelForLink {
    int configurationModel = 0;
    int linkModel = 0;
    /// Set when the models agree but the board the modem reported is of another kind.
    std::optional<BoardKind> board;
};

/// A configuration is laid out for the model the link was connected with (the
/// codec encodes for that model's block), so only that model's configuration
/// may be written over it. Where the modem reported its board (new firmware),
/// the model's kind must also be the board's: an RTU model on an RTU board, an
/// RM/RD model on any other but an Ethernet board (which names neither).
/// Nothing when it may be written.
std::optional<WrongModelForLink> checkModelForLink(int configurationModel, int linkModel,
                                                   std::optional<BoardKind> board = std::nullopt);
/// The same for a connected link: its model and, on new firmware, its board.
std::optional<WrongModelForLink> checkModelForLink(int configurationModel, const commands& link);

/// The untranslated message for a refusal (kWrongModelForLinkMessage or kWrongBoardForLinkMessage).
const char* wrongModelForLinkFormat(const WrongModelForLink& wrong);
/// The message with its two %s filled in: `format` when given (the window's
/// translation of wrongModelForLinkFormat), else the English one.
std::string wrongModelForLinkText(const WrongModelForLink& wrong, std::string_view format = {});

/// Which keys of two parameter sets would leave different contents in a modem
/// laid out as `context`: both sets are encoded into the configuration block and
/// the block fields of the schema that differ are named; routing rows are
/// compared in the order the modem stores them. So values that encode the same
/// (true and 1, 869.4125 and 869.41250001) are no difference, and keys the block
/// does not carry (the pulse counter among them) are not compared.
struct ConfigurationComparison {
    /// Keys in schema order; "modBus_routingTable" when the rows differ.
    std::vector<std::string> differingKeys;
    /// A set that cannot be encoded (the key the encoder stopped at); nothing compared then.
    std::string unencodableKey;
    bool ok() const { return unencodableKey.empty(); }
    bool equal() const { return ok() && differingKeys.empty(); }
};

/// Compares what `sent` and `stored` put into a modem. The routing rows are
/// compared when `stored` holds a routing table (the modem reports one in
/// ModBus mode); a missing or null table counts as empty.
ConfigurationComparison compareConfigurations(const ParameterSet& sent, const ParameterSet& stored,
                                              CodecContext context);

/// One routing row that two sets store differently. Rows are matched by their
/// node number (idNodo), the key the modem stores them in ascending order of;
/// a node number that appears more than once is matched by its occurrence.
struct RoutingRowDifference {
    enum class Kind {
        added,    ///< only in the second set
        removed,  ///< only in the first set
        changed,  ///< in both, with another system code, digipeater or target
    };
    Kind kind = Kind::changed;
    std::int64_t idNodo = 0;
    /// The row in each set (absent on the side that lacks it) and its place
    /// among the rows as the modem stores them (0-based; -1 when absent).
    std::optional<NodeRecord> first, second;
    int firstPosition = -1, secondPosition = -1;
};

/// The rows of `first` and `second` ("modBus_routingTable"; a missing or null
/// table has no rows) that a modem would store differently, in storage order.
/// Empty exactly when both store the same rows.
std::vector<RoutingRowDifference> compareRoutingRows(const ParameterSet& first, const ParameterSet& second);

/// "systemId 1, digipeaters 1 2 3 4 5 6 7 8, idTarget 9": a row's fields besides
/// its node number, by the names files give them.
std::string routingRowText(const NodeRecord& row);

/// A key's label as the window shows it, without the trailing colon
/// ("Radio Address" for deviceAddress); the key itself when no control shows it.
std::string keyLabel(std::string_view key);

/// A value as the editor shows it, for the lines that list differences
/// ("sent -> stored", "modem -> new").
struct ValueText {
    std::string text;
    /// The text is an English message id (marked with N_()): the window shows
    /// its translation. Otherwise it is a number or the value itself.
    bool translatable = false;
    bool operator==(const ValueText&) const = default;
};

/// Message ids valueText gives besides the choices' texts.
inline constexpr const char* kValueNone = N_("(none)");
inline constexpr const char* kValueEmpty = N_("(empty)");
inline constexpr const char* kValueOn = N_("On");
inline constexpr const char* kValueOff = N_("Off");
/// A key that is not shown: always the same length, whatever the key.
inline constexpr const char* kMaskedKey = "********";

/// `value` of `key` as the editor of `model` shows it: a frequency in MHz with
/// five decimals, a choice as its entry's text, a check box as On or Off, the
/// AES key masked unless it is empty, a whole number as it is, a routing table
/// as its number of rows. A missing or null value is "(none)"; a value the key
/// cannot hold (text in a number) is shown as it is.
ValueText valueText(std::string_view key, const Value* value, int model);

/// The two sides of one line of differences, each as valueText gives it, but
/// the AES key masked on both sides unless both are empty: the listing tells
/// that the key changed, never what it is.
std::pair<ValueText, ValueText> valueTexts(std::string_view key, const Value* first, const Value* second, int model);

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
