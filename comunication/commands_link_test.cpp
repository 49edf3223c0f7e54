// Link test: putting the modem into its link-test mode, and test frames.
#include "comunication/commands.h"
#include "comunication/protocol.h"

namespace ondaris {

namespace {

constexpr int kAfterReopenWaitMs = 1000;  // the modem needs this after the port comes back
constexpr auto kReplyTimeout = std::chrono::milliseconds(1000);

}  // namespace

bool commands::SetLinkTestMode(int baudRate) {
    if (!serialDevice_) return false;
    if (oldFirmwareComunication_) {
        if (!serialDevice_->isOpen()) return false;
        setLinkTestModeOld();
        return true;
    }
    // New firmware takes the request on its data port, at the data-port rate.
    // The port is set up afresh at that rate without being let go (reopen).
    serialDevice_->setBaudRate(baudRate);
    if (!serialDevice_->reopen()) {
        notePortFailure();
        return false;
    }
    pause(kAfterReopenWaitMs);
    const auto request = wire::kLinkTestRequest;
    const Bytes bytes(request.begin(), request.end());
    if (!serialDevice_->write(bytes)) {
        notePortFailure();
        return false;
    }
    return true;
}

std::optional<Bytes> commands::SendLinkTestData(std::span<const std::uint8_t> frame) {
    if (!portUsable()) return std::nullopt;
    serialDevice_->discardInput();
    serialDevice_->discardOutput();
    if (!serialDevice_->write(frame)) {
        notePortFailure();
        return std::nullopt;
    }
    const auto written = clock_.now();
    Bytes reply;
    while (clock_.now() - written <= kReplyTimeout) {
        const auto before = clock_.now();
        if (const auto byte = serialDevice_->readByte()) {
            reply.push_back(*byte);
            // The reply ends at the first FF FF that ends at the third byte or later.
            const std::size_t n = reply.size();
            if (n >= 3 && reply[n - 2] == wire::kLinkTestEndMarker[0] && reply[n - 1] == wire::kLinkTestEndMarker[1])
                return reply;
            continue;
        }
        if (portVanished()) return std::nullopt;
        // A failed port may return at once: do not spin through the time-out.
        if (clock_.now() - before < std::chrono::microseconds(readWaitMs_ * 500))
            clock_.sleep(std::chrono::milliseconds(readWaitMs_));
    }
    return std::nullopt;
}

std::optional<Bytes> commands::strToBytes(std::u32string_view text) {
    Bytes bytes;
    bytes.reserve(text.size());
    for (const char32_t c : text) {
        if (c > 0xFF) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(c));
    }
    return bytes;
}

std::optional<Bytes> commands::strToBytes(std::string_view utf8Text) {
    std::u32string text;
    text.reserve(utf8Text.size());
    for (std::size_t i = 0; i < utf8Text.size();) {
        const auto lead = static_cast<unsigned char>(utf8Text[i]);
        int extra = 0;
        char32_t c = 0;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            c = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            c = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            c = lead & 0x07;
        } else {
            return std::nullopt;
        }
        if (i + static_cast<std::size_t>(extra) >= utf8Text.size()) return std::nullopt;  // cut short
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(utf8Text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms are not text.
        if ((extra == 1 && c < 0x80) || (extra == 2 && c < 0x800) || (extra == 3 && c < 0x10000)) return std::nullopt;
        text.push_back(c);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return strToBytes(std::u32string_view(text));
}

}  // namespace ondaris
