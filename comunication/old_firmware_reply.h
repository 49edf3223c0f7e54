// The configuration reply of old-firmware modems, read without a port: the
// exchange in commands_old_firmware.cpp collects the bytes, this turns them into
// a parameter set. Pure, so that tests and the fuzzer can feed it anything.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "comunication/codec.h"
#include "comunication/parameters.h"

namespace ondaris {

/// Reply to READ_CONFIG_OLD: node count (1), length (2), frame counters (1), block, two closing bytes.
inline constexpr std::size_t kOldReplyHeaderSize = 4;
inline constexpr std::size_t kOldReplyTrailerSize = 2;
/// Bytes 32-35 of the block hold the counter: anything shorter is not a configuration.
inline constexpr std::size_t kShortestOldBlock = 36;

/// The parameter set a reply describes: `current` with the block's fields (the
/// counter, and in ModBus mode the routing table of the announced node count)
/// decoded over it. Nothing when the reply is too short for its header and
/// closing bytes, the block is shorter than 36 bytes, or a ModBus block carries
/// fewer routing entries than byte 0 announces.
/// Whether the reply carries, right after the block (52 bytes, 72 for the UHF
/// family), the 2-byte sum that the configuration write frame uses (the plain
/// sum of the block's bytes, little-endian), and it matches the block.
bool oldConfigurationReplySumMatches(std::span<const std::uint8_t> reply, int model);

std::optional<ParameterSet> decodeOldConfigurationReply(std::span<const std::uint8_t> reply, CodecContext context,
                                                        const ParameterSet& current);

}  // namespace ondaris
