// Value checks of a parameter set before it is written to a modem or accepted
// from a file: every value must fit its field of the configuration block, the
// key must be 16 bytes (or none), a routing table at most 255 rows. The
// encoder itself masks values to their fields and never refuses one, so a
// wrong value would reach the modem silently; these checks name each bad key
// instead. Used by the command line (write, check) and by the window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "comunication/parameters.h"

namespace ondaris {

/// One thing wrong with a parameter set.
struct ValueProblem {
    std::string key;      ///< the parameter key, or "modBus_routingTable row N" for a routing row
    std::string message;  ///< English, without the key: "300 is not a whole number from 0 to 255"

    bool operator==(const ValueProblem&) const = default;
};

/// "key: message", one line.
std::string describeProblem(const ValueProblem& problem);

/// Checks a parameter set as it would be written to a modem of `model`, by the
/// rows of the parameter schema (comunication/parameter_schema.h):
///
/// - Keys without an encoder default must be present (`safeOutTimer`, `canalization`,
///   `deviceMode`, `powerLevel`, `ACK`, `activeChannels`, `AES_KEY`, and for the
///   868 MHz family the six frequencies).
/// - Whole numbers lie in their storable range (one-byte fields 0-255,
///   `startReadingAddress` and `numberReadingAddress` 0-65535, `safeAnalogOut1`/`2` 0-31).
/// - Choices hold an index of their list (`canalization` 0-2 for 169 MHz models and
///   0-1 for 868 MHz models, `bandInUse` 0-3 for 868 MHz models, ...).
/// - Flags hold true/false or 0/1.
/// - `AES_KEY` is a text of 16 bytes (one byte per key character) or empty.
/// - 868 MHz frequencies are numbers whose frequency word fits 24 bits.
/// - `modBus_routingTable`, when present and not null, is a routing table of at
///   most 255 rows whose fields are whole numbers 0-255.
///
/// Keys the encoder does not take from the set (`counter`, `lenDataConf`, `K3Mode`,
/// `radioVhfUhf`, and anything unknown) are not checked. Problems come in the order of
/// the keys in the set, missing keys last. Empty when the set can be written.
std::vector<ValueProblem> checkConfigurationValues(const ParameterSet& parameters, int model);

/// Routing rows a modem can hold: its node count is one byte.
inline constexpr std::size_t kMaxRoutingRows = 255;
/// Length of the key field of the configuration block.
inline constexpr std::size_t kAesKeyLength = 16;

/// A value as a short English text for messages: 12, -1, 3.5, true, null, "text".
std::string describeValue(const Value& value);

}  // namespace ondaris
