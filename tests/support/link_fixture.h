// A device link over a fake line, with helpers to bring it into a connected
// state and to read back what went over the wire.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comunication/codec.h"
#include "comunication/commands.h"
#include "comunication/parameters.h"
#include "fake_modem.h"
#include "fake_serial_port.h"

namespace ondaris::fakes {

inline constexpr const char* kPortName = "/dev/ttyFAKE0";
inline constexpr int kConfiguredRate = 115200;

/// The pauses, port calls and exchanges of a run, in order, compact enough to
/// compare with a list: discards are left out, a framed command shows as
/// "cmd<code>" (with the 10 ms pause before it folded in), a probe attempt
/// as "probe" (with its 70 ms wait), and a run of equal entries as "probe x50".
inline std::vector<std::string> choreography(const FakeLine& line, std::size_t probeSize = 46) {
    using K = FakeEvent::Kind;
    std::vector<std::string> raw;
    for (const auto& e : line.events) {
        switch (e.kind) {
        case K::discardInput:
        case K::discardOutput: continue;
        case K::pause:
            if (e.value == 10) continue;
            if (e.value == 70 && !raw.empty() && raw.back() == "probe") continue;
            raw.push_back("pause " + std::to_string(e.value));
            break;
        case K::write:
            if (!e.bytes.empty() && e.bytes[0] == wire::STX && e.bytes.size() >= 12)
                raw.push_back("cmd" + std::to_string(e.bytes[1]));
            else if (e.bytes.size() == probeSize)
                raw.push_back("probe");
            else
                raw.push_back(FakeLine::describe(e));
            break;
        default: raw.push_back(FakeLine::describe(e));
        }
    }
    std::vector<std::string> out;
    for (std::size_t i = 0; i < raw.size();) {
        std::size_t j = i;
        while (j < raw.size() && raw[j] == raw[i]) ++j;
        out.push_back(j - i == 1 ? raw[i] : raw[i] + " x" + std::to_string(j - i));
        i = j;
    }
    return out;
}

/// A whole old-firmware configuration reply of a model's defaults: node count
/// 0, the length of block and sum, frame counters, block, sum, closing bytes.
inline Bytes oldConfigurationReplyOf(int model) {
    const auto encoded = encodeConfigurationBlock(defaultParameters(model), CodecContext{model, true}, 0);
    EXPECT_TRUE(encoded.ok());
    Bytes body = encoded.block;
    unsigned sum = 0;
    for (const auto b : encoded.block) sum += b;
    body.push_back(static_cast<std::uint8_t>(sum & 0xFF));
    body.push_back(static_cast<std::uint8_t>(sum >> 8));
    // Grown byte by byte: GCC 12 warns (-Warray-bounds) on inserting into a
    // vector made from a short initializer list.
    Bytes reply;
    reply.reserve(body.size() + 6);
    for (const std::uint8_t b : {std::uint8_t{0}, static_cast<std::uint8_t>(body.size()), std::uint8_t{0},
                                 std::uint8_t{0x11}})
        reply.push_back(b);
    for (const auto b : body) reply.push_back(b);
    reply.push_back(0x0D);
    reply.push_back(0x0A);
    return reply;
}

class LinkTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeLine> line = FakeLine::create();
    commands link{line->factory(), line->clock()};

    /// Connects to a new-firmware modem (new-firmware-first search, no break) and
    /// forgets what that exchange left on the line and in the modem's log.
    void connectNew(FramedModem& modem, int model) {
        modem.attach(*line);
        const auto outcome = link.OpenConnectionNewOld(kPortName, kConfiguredRate, 1, model, false);
        ASSERT_NE(outcome.version(), nullptr);
        line->events.clear();
        modem.received.clear();
    }

    /// Connects to an old-firmware modem that answers its access sequence (model
    /// 10, 13 or 14) and the configuration read after it (with the model's
    /// defaults, unless the test gave the modem a reply), then forgets the reads.
    void connectOld(OldModem& modem, int model) {
        const auto sequence = wire::stringaConfiguratoreVecchioFirmware(model);
        modem.accessSequence.assign(sequence.begin(), sequence.end());
        if (modem.configReply.empty()) modem.configReply = oldConfigurationReplyOf(model);
        modem.attach(*line);
        const auto outcome = link.OpenConnectionOldNew(kPortName, kConfiguredRate, 1, model, false);
        ASSERT_TRUE(outcome.oldFirmware());
        line->events.clear();
        modem.configReads = 0;
    }

    /// Time from the last write to now, on the fake clock.
    long long msSinceLastWrite() const {
        for (auto it = line->events.rbegin(); it != line->events.rend(); ++it)
            if (it->kind == FakeEvent::Kind::write) return line->nowMs() - it->atMs;
        return -1;
    }
};

}  // namespace ondaris::fakes
