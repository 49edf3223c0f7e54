// What diff reports: the differences of one configuration from another, as a
// modem would store them. diff prints them; apply shows what its write changes.
#pragma once

#include <string>
#include <vector>

#include "cli/output.h"
#include "comunication/codec.h"
#include "comunication/parameters.h"

namespace ondaris::cli {

struct DifferenceReport {
    /// The key the encoder stopped at when a set cannot be stored; nothing was compared then.
    std::string unencodableKey;
    /// One line per difference: "Radio Address (deviceAddress): 16 -> 17", then the routing rows.
    std::vector<std::string> lines;
    /// The same as an array of {key, label, from, to} (routing rows with idNodo and change).
    Json json = Json::array();

    bool ok() const { return unencodableKey.empty(); }
};

/// The differences of `second` from `first` (a model of its own counts as one),
/// both laid out as `context` says.
DifferenceReport describeDifferences(const ParameterSet& first, int firstModel, const ParameterSet& second,
                                     int secondModel, CodecContext context);

}  // namespace ondaris::cli
