// Any bytes an old-firmware modem sends back to READ_CONFIG_OLD: the reply
// decoder never crashes, accepts exactly the replies long enough for their
// header, block and (in ModBus mode) announced routing entries, and then gives
// the counter, mode and entries those bytes hold, over the set it was given.
// What it accepts can be written back to a modem.
//
// First input byte: bit 0 picks the family (VHF K85-A, UHF K88-A), bits 1-2 the
// operating mode written into the block (as sent, ModBus, Radiomodem), so that
// both families and both kinds of mode are explored from any seed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "comunication/codec.h"
#include "comunication/frames.h"
#include "comunication/old_firmware_reply.h"
#include "comunication/parameters.h"
#include "comunication/parameter_schema.h"
#include "listaModelli/listaModelli.h"

namespace {

constexpr std::size_t kEntrySize = 11;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ondaris;
    if (size == 0) return 0;
    const int model = (data[0] & 1) ? K88_A : K85_A;
    const int forcedMode = (data[0] >> 1) & 3;
    Bytes reply(data + 1, data + size);
    constexpr std::size_t kModeByte = kOldReplyHeaderSize + 1;  // block byte 1, bits 2-3
    if (reply.size() > kModeByte && (forcedMode == 1 || forcedMode == 2)) {
        const int mode = forcedMode == 1 ? Mode::modBus : Mode::radiomodem;
        reply[kModeByte] = static_cast<std::uint8_t>((reply[kModeByte] & ~0x0C) | (mode << 2));
    }

    const CodecContext context{model, true};
    static const ParameterSet vhfDefaults = defaultParameters(K85_A);
    static const ParameterSet uhfDefaults = defaultParameters(K88_A);
    const ParameterSet& current = model == K88_A ? uhfDefaults : vhfDefaults;
    const auto read = decodeOldConfigurationReply(reply, context, current);

    // Which replies are configurations, read the plain way.
    const bool framed = reply.size() >= kOldReplyHeaderSize + kOldReplyTrailerSize;
    const std::size_t blockSize = framed ? reply.size() - kOldReplyHeaderSize - kOldReplyTrailerSize : 0;
    const int mode = reply.size() > kModeByte ? (reply[kModeByte] >> 2) & 3 : -1;
    const std::size_t nodes = reply.empty() ? 0 : reply[0];
    const std::size_t entriesAt = static_cast<std::size_t>(isUhfModel(model) ? LEN_CONF_UHF : LEN_CONF_VHF);
    const bool enough = framed && blockSize >= kShortestOldBlock &&
                        (mode != Mode::modBus || blockSize >= entriesAt + kEntrySize * nodes);
    if (read.has_value() != enough) std::abort();
    if (!read) return 0;

    const std::uint8_t* block = reply.data() + kOldReplyHeaderSize;
    for (const auto& [key, value] : current)
        if (!read->find(key)) std::abort();  // nothing of the set it was given is lost
    if (read->intOr("lenDataConf", -1) != static_cast<std::int64_t>(blockSize)) std::abort();
    const std::int64_t counter = block[32] | (block[33] << 8) | (block[34] << 16) | (std::int64_t{block[35]} << 24);
    if (read->intOr("counter", -1) != counter) std::abort();
    if (read->intOr("deviceMode", -1) != mode) std::abort();

    const Value* table = read->find("modBus_routingTable");
    if (!table) std::abort();
    if (mode == Mode::modBus) {
        if (!table->isRoutingTable() || table->routingTable().size() != nodes) std::abort();
        for (std::size_t k = 0; k < nodes; ++k) {
            const NodeRecord& node = table->routingTable().rows[k].second;
            const std::uint8_t* entry = block + entriesAt + kEntrySize * k;
            if (node.idNodo != entry[0] || node.systemId != entry[1] || node.idTarget != entry[10]) std::abort();
            for (std::size_t d = 0; d < node.digipeater.size(); ++d)
                if (node.digipeater[d] != entry[2 + d]) std::abort();
        }
    } else if (!table->isNull()) {
        std::abort();
    }

    // A configuration read from a modem must go back to it.
    if (!encodeConfigurationBlock(*read, context, 0).ok()) std::abort();
    return 0;
}
