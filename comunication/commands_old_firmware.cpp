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
/// After the wait for the rest of a reply, the bytes its header still announces
/// are waited for as long as the line needs for them (ten bits a byte at 19200
/// baud), and this much more.
constexpr auto kReplyMargin = std::chrono::milliseconds(30);
/// The longest configuration reply: header, 868 MHz block and its sum, 255
/// routing entries of 11 bytes, closing bytes. A longer announced length is noise.
constexpr std::size_t kLongestOldReply = kOldReplyHeaderSize + 72 + 2 + 255 * 11 + kOldReplyTrailerSize;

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
    // A long reply (the 868 MHz block with more than 10 routing entries) takes
    // longer at 19200 baud than the wait above. When its header announces more
    // than has come, wait for the rest as long as the line needs for it. The
    // length is only a hint (the decoder does not trust it), and bounded.
    if (reply.size() >= kOldReplyHeaderSize) {
        const std::size_t announced =
            kOldReplyHeaderSize + (reply[1] | (reply[2] << 8)) + kOldReplyTrailerSize;
        const std::size_t missing = announced > reply.size() ? announced - reply.size() : 0;
        const auto deadline = clock_.now() + kReplyMargin +
                              std::chrono::microseconds(static_cast<long long>(missing) * 10 * 1000000 /
                                                        wire::kOldProtocolBaud);
        while (announced <= kLongestOldReply && reply.size() < announced && clock_.now() < deadline) {
            const auto before = clock_.now();
            if (const auto byte = serialDevice_->readByte()) {
                reply.push_back(*byte);
                continue;
            }
            if (portVanished()) return {};
            // A failed port may answer at once instead of waiting: wait ourselves.
            if (clock_.now() - before < std::chrono::microseconds(readWaitMs_ * 500)) pause(readWaitMs_);
        }
    }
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
    const RoutingTable table = writtenRoutingRows(dizionarioParametri);
    if (!routingTableStorable(table)) return false;

    Bytes payload = block.block;
    // The modem checks the block against this plain sum (at most 72 x 255, no overflow).
    std::uint32_t sum = 0;
    for (const auto byte : block.block) sum += byte;
    payload.push_back(static_cast<std::uint8_t>(sum & 0xFF));
    payload.push_back(static_cast<std::uint8_t>((sum >> 8) & 0xFF));
    const Bytes entries = RoutingTableToString(table);  // none outside ModBus mode
    payload.insert(payload.end(), entries.begin(), entries.end());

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
