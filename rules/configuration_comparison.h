// Which keys of two parameter sets would leave different bytes in a modem, the
// routing rows they store differently, and the texts that list such
// differences as the editor shows the values. The write's read-back, the
// comparison before a write and ondaris-cli's diff all use these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "comunication/codec.h"
#include "comunication/parameter_schema.h"
#include "comunication/parameters.h"

namespace ondaris {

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

}  // namespace ondaris
