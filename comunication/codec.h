// The configuration block: the byte layout a modem keeps its configuration in,
// and its conversion to and from the parameter set.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "comunication/parameters.h"

namespace ondaris {

/// What the layout depends on: the model family and the firmware generation.
struct CodecContext {
    int model = 0;
    bool oldFirmware = false;
};

struct EncodeResult {
    std::vector<std::uint8_t> block;  ///< 52 or 72 bytes when ok
    /// First required key that was absent, or a key whose value cannot be encoded
    /// (text where a number belongs, a key that is not text, a frequency that is not finite);
    /// the block is empty then.
    std::string missingKey;
    bool ok() const { return missingKey.empty(); }
};

/// `DictToString`: encodes a parameter set. radioVhfUhf is the device-side radio type written at byte 70.
EncodeResult encodeConfigurationBlock(const ParameterSet& parameters, CodecContext context, std::int64_t radioVhfUhf);

/// `StringToDict`: decodes a block into `into`. modbusNodes is the number of
/// routing entries behind the block (old firmware) or nothing (new firmware).
/// Returns false, leaving `into` untouched, when the block is too short.
bool decodeConfigurationBlock(std::span<const std::uint8_t> block, std::optional<int> modbusNodes, CodecContext context,
                              ParameterSet& into);

/// Unrounded frequency word of a UHF frequency in MHz.
double FtoFvco(double frequenza);
/// Frequency in MHz of a frequency word, rounded to 4 decimal places.
double FvcoToF(std::uint32_t valoreVCO);
/// The rounded 24-bit word stored in the block (halves to even).
std::uint32_t frequencyWord(double frequenza);

/// Routing entries for the old-firmware write: 11 bytes per row, ascending idNodo (stable).
std::vector<std::uint8_t> RoutingTableToString(const RoutingTable& routingTableDict);

/// Rows of a routing table in the order a modem stores them (ascending idNodo, stable).
std::vector<NodeRecord> rowsInStorageOrder(const RoutingTable& table);

}  // namespace ondaris
