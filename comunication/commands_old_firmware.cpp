// The unframed exchange of old-firmware modems (19200 baud, 10 ms read wait).
#include <algorithm>

#include "comunication/commands.h"
#include "comunication/old_firmware_reply.h"
#include "comunication/protocol.h"

namespace ondaris {

namespace {

constexpr int kFirstByteWaitMs = 50;     // the modem starts its reply within this
constexpr int kRestOfReplyWaitMs = 100;  // the rest follows our ACK within this
constexpr int kWriteAnswerWaitMs = 500;
constexpr int kLinkRequestWaitMs = 2000;
constexpr int kModeModBus = 2;

}  // namespace

Bytes commands::SendCommandOld(std::span<const std::uint8_t> command) {
    if (!portUsable()) return {};
    serialDevice_->discardInput();
    if (!serialDevice_->write(command)) {
        notePortFailure();
        return {};
    }
    pause(kFirstByteWaitMs);
    Bytes reply;
    if (const auto first = serialDevice_->readByte()) reply.push_back(*first);
    if (portVanished()) return {};

    const std::array<std::uint8_t, 1> ack = {wire::ACK};
    if (!serialDevice_->write(ack)) {
        notePortFailure();
        return {};
    }
    pause(kRestOfReplyWaitMs);
    const auto rest = serialDevice_->readAvailable();
    if (portVanished()) return {};
    reply.insert(reply.end(), rest.begin(), rest.end());
    if (!serialDevice_->write(ack)) notePortFailure();
    return reply;
}

std::optional<ParameterSet> commands::getConfigurationOld() {
    const Bytes reply = SendCommandOld(wire::READ_CONFIG_OLD);
    auto read = decodeOldConfigurationReply(reply, codecContext(), parametriDict_);
    if (!read) return std::nullopt;
    if (!oldConfigurationReplySumMatches(reply, modelRadio_.value_or(-1))) {
        // The block's sum after it does not match: the reply may have been damaged
        // on the line. Read once more. A second reply whose sum matches is taken.
        // Two replies that agree byte for byte are taken too: the sum rule of
        // some old firmware may differ from the one our write frame uses, and a
        // line fault would hardly spoil two replies alike. Two that differ are
        // a failed read.
        const Bytes again = SendCommandOld(wire::READ_CONFIG_OLD);
        if (again != reply) {
            if (!oldConfigurationReplySumMatches(again, modelRadio_.value_or(-1))) return std::nullopt;
            read = decodeOldConfigurationReply(again, codecContext(), parametriDict_);
            if (!read) return std::nullopt;
        }
    }
    parametriDict_ = std::move(*read);
    return parametriDict_;
}

bool commands::setConfigurationOld(const ParameterSet& dizionarioParametri) {
    if (!portUsable()) return false;
    const auto block = DictToString(dizionarioParametri);
    if (!block.ok()) return false;
    const bool modBus = dizionarioParametri.intOr("deviceMode", -1) == kModeModBus;
    const RoutingTable table = modBus ? routingTableOf(dizionarioParametri) : RoutingTable{};
    if (!routingTableStorable(table)) return false;

    Bytes payload = block.block;
    // The modem checks the block against this plain sum (at most 72 x 255, no overflow).
    std::uint32_t sum = 0;
    for (const auto byte : block.block) sum += byte;
    payload.push_back(static_cast<std::uint8_t>(sum & 0xFF));
    payload.push_back(static_cast<std::uint8_t>((sum >> 8) & 0xFF));
    if (modBus) {
        const Bytes entries = RoutingTableToString(table);
        payload.insert(payload.end(), entries.begin(), entries.end());
    }

    if (!serialDevice_->write(buildOldWriteFrame(payload))) {
        notePortFailure();
        return false;
    }
    pause(kWriteAnswerWaitMs);
    const auto answer = serialDevice_->readAvailable();
    return std::find(answer.begin(), answer.end(), wire::ACK) != answer.end();
}

bool commands::setCounterValueOld(std::uint32_t nuovoValore) {
    if (!portUsable()) return false;
    if (!serialDevice_->write(buildOldCounterFrame(nuovoValore))) {
        notePortFailure();
        return false;
    }
    pause(kWriteAnswerWaitMs);
    // As for the configuration write: an answer that holds ACK means stored.
    const auto answer = serialDevice_->readAvailable();
    return std::find(answer.begin(), answer.end(), wire::ACK) != answer.end();
}

void commands::setLinkTestModeOld() {
    const auto request = wire::kOldLinkTestRequest;
    const Bytes bytes(request.begin(), request.end());
    if (!serialDevice_->write(bytes)) {
        notePortFailure();
        return;
    }
    pause(kLinkRequestWaitMs);
    serialDevice_->setBaudRate(wire::kOldLinkTestBaud);
}

}  // namespace ondaris
