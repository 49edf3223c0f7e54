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

/// The frequency family a whole reply shows by its length: 0 when the bytes
/// between header and closing bytes are a 169 MHz block with its sum (54
/// bytes) and the routing entries byte 0 announces (11 bytes each), 1 when they
/// are an 868 MHz block with its sum (74 bytes) and those entries. Nothing when
/// the length bytes of the header do not announce exactly the bytes that came,
/// or that length is neither: a reply cut on the line, or a line that carries
/// only noise, which can hold anything else a reply holds.
std::optional<int> oldConfigurationReplyRadioType(std::span<const std::uint8_t> reply);

/// The parameter set a reply describes: `current` with the block's fields (the
/// counter, and in ModBus mode the routing table of the announced node count)
/// decoded over it. Nothing when the reply is too short for its header and
/// closing bytes, the block is shorter than 36 bytes, or a ModBus block carries
/// fewer routing entries than byte 0 announces.
std::optional<ParameterSet> decodeOldConfigurationReply(std::span<const std::uint8_t> reply, CodecContext context,
                                                        const ParameterSet& current);

}  // namespace ondaris
