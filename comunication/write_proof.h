// What makes a write provable: the model a configuration may be written as, and
// which keys of two parameter sets would leave different bytes in a modem.
// The window and ondaris-cli both ask these functions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "comunication/codec.h"
#include "comunication/parameter_schema.h"
#include "comunication/parameters.h"

namespace ondaris {

/// Message shown when a configuration of one model is about to be written over a
/// link connected as another; the first %s is the configuration's model code,
/// the second the link's. The window translates it.
inline constexpr const char* kWrongModelForLinkMessage =
    N_("The configuration shown is for %s, but the modem was connected as %s. Connect again with the right model.");

/// The two models when a configuration of `configurationModel` may not be
/// written over a link connected as `linkModel`.
struct WrongModelForLink {
    int configurationModel = 0;
    int linkModel = 0;
};

/// A configuration is laid out for the model the link was connected with (the
/// codec encodes for that model's block), so only that model's configuration
/// may be written over it. Nothing when it may be written.
std::optional<WrongModelForLink> checkModelForLink(int configurationModel, int linkModel);

/// kWrongModelForLinkMessage with both model codes filled in (untranslated).
std::string wrongModelForLinkText(const WrongModelForLink& wrong);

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

/// A key's label as the window shows it, without the trailing colon
/// ("Radio Address" for deviceAddress); the key itself when no control shows it.
std::string keyLabel(std::string_view key);

}  // namespace ondaris
