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
    // Neither the block's sum nor the reply's closing bytes cover all of it (the
    // routing entries have no sum), and a flipped bit may keep a sum: a reply is
    // only taken once a second one agrees with it byte for byte. When the
    // second differs, a third settles which of the two the line spoiled.
    std::vector<Bytes> replies;
    replies.push_back(SendCommandOld(wire::READ_CONFIG_OLD));
    if (!decodeOldConfigurationReply(replies.front(), codecContext(), parametriDict_)) return std::nullopt;
    for (int more = 0; more < 2; ++more) {
        Bytes reply = SendCommandOld(wire::READ_CONFIG_OLD);
        if (std::find(replies.begin(), replies.end(), reply) != replies.end()) {
            auto read = decodeOldConfigurationReply(reply, codecContext(), parametriDict_);
            if (!read) return std::nullopt;
            parametriDict_ = std::move(*read);
            return parametriDict_;
        }
        replies.push_back(std::move(reply));
    }
    return std::nullopt;
}

void commands::waitForTheLine(std::size_t bytesWritten, Clock::time_point writeStarted) {
    const int baud = serialDevice_ ? serialDevice_->baudRate() : 0;
    if (baud <= 0) return;
    // Ten bits a byte. The system's write returns once the bytes are in its
    // buffer, long before the last of a long frame is on the line.
    const auto onTheLine = std::chrono::ceil<std::chrono::milliseconds>(
        std::chrono::microseconds(static_cast<long long>(bytesWritten) * 10 * 1000000 / baud));
    const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now() - writeStarted);
    if (passed < onTheLine) clock_.sleep(onTheLine - passed);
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

    const Bytes frame = buildOldWriteFrame(payload);
    const auto started = clock_.now();
    if (!serialDevice_->write(frame)) {
        notePortFailure();
        return false;
    }
    // The modem answers once it has the whole frame: 255 routing rows are 1.5 s
    // on the line, and the wait for its answer starts after them.
    waitForTheLine(frame.size(), started);
    pause(kWriteAnswerWaitMs);
    // The answer is one byte, ACK or NAK. An ACK among other bytes is no
    // answer of a modem: a noisy line carries one now and then.
    const auto answer = serialDevice_->readAvailable();
    return answer.size() == 1 && answer.front() == wire::ACK;
}

bool commands::setCounterValueOld(std::uint32_t nuovoValore) {
    if (!portUsable()) return false;
    if (!serialDevice_->write(buildOldCounterFrame(nuovoValore))) {
        notePortFailure();
        return false;
    }
    pause(kWriteAnswerWaitMs);
    // Old firmware need not answer a counter frame at all: what it answers says
    // nothing, and only reading the counter back tells whether it was stored.
    (void)serialDevice_->readAvailable();
    return true;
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
