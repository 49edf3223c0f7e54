#include "comunication/old_firmware_reply.h"

#include "comunication/parameter_schema.h"
#include "listaModelli/listaModelli.h"

namespace ondaris {

namespace {

constexpr std::size_t kRoutingEntrySize = 11;

}  // namespace

std::optional<int> oldConfigurationReplyRadioType(std::span<const std::uint8_t> reply) {
    if (reply.size() < kOldReplyHeaderSize + kOldReplyTrailerSize) return std::nullopt;
    const std::size_t carried = reply.size() - kOldReplyHeaderSize - kOldReplyTrailerSize;
    const std::size_t announced = reply[1] | (reply[2] << 8);
    if (announced != carried) return std::nullopt;
    const std::size_t entries = kRoutingEntrySize * reply[0];
    // The two lengths differ by 20 bytes, never a multiple of 11: at most one fits.
    if (carried == static_cast<std::size_t>(LEN_CONF_VHF) + entries) return 0;
    if (carried == static_cast<std::size_t>(LEN_CONF_UHF) + entries) return 1;
    return std::nullopt;
}

std::optional<ParameterSet> decodeOldConfigurationReply(std::span<const std::uint8_t> reply, CodecContext context,
                                                        const ParameterSet& current) {
    if (reply.size() < kOldReplyHeaderSize + kOldReplyTrailerSize) return std::nullopt;
    const int nodes = reply[0];
    // The length and frame-counter bytes are not trusted: one reply is the whole
    // configuration, and the block runs up to the two closing bytes.
    const auto block = reply.subspan(kOldReplyHeaderSize, reply.size() - kOldReplyHeaderSize - kOldReplyTrailerSize);
    if (block.size() < kShortestOldBlock) return std::nullopt;

    // The routing entries only count in ModBus mode, which the block itself tells:
    // look at it first, so that a reply announcing more entries than it carries fails.
    ParameterSet probe = current;
    if (!decodeConfigurationBlock(block, std::nullopt, context, probe)) return std::nullopt;
    if (probe.intOr("deviceMode", -1) == modBus) {
        const std::size_t entriesStart = static_cast<std::size_t>(isUhfModel(context.model) ? LEN_CONF_UHF : LEN_CONF_VHF);
        if (block.size() < entriesStart + kRoutingEntrySize * static_cast<std::size_t>(nodes)) return std::nullopt;
    }

    ParameterSet read = current;
    if (!decodeConfigurationBlock(block, nodes, context, read)) return std::nullopt;
    return read;
}

}  // namespace ondaris
