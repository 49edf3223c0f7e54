// The simulated modem's behaviour, apart from the pseudo-terminal that carries
// its bytes: main.cpp feeds it what arrives (with the line rate the program
// has set) and writes out what it schedules.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "comunication/frames.h"
#include "tools/modem-sim/sim_state.h"

namespace ondaris::sim {

using SimClock = std::chrono::steady_clock;

/// What an answer answers: a framed command code 0-15, or one of the exchanges
/// of old firmware and of the link test.
enum AnswerKind : int {
    kOldRead = 100,     ///< READ_CONFIG_OLD reply
    kOldWrite = 101,    ///< ACK of a configuration write frame
    kOldCounter = 102,  ///< ACK of a counter frame
    kAccess = 103,      ///< ACK CR after the access sequence
    kLinkTest = 104,    ///< reply to a test frame
    kAnyAnswer = 255,
};

/// Name of an answer kind as the --fault option spells it; nothing when unknown.
std::optional<int> answerKindFromName(const std::string& name);

/// The answer kinds that store something: the framed memory writes, the old
/// firmware's configuration and counter writes, and ANY.
bool storesData(int kind);

struct Fault {
    /// corruptCrc spoils the last byte (the check bytes); corruptData flips the
    /// lowest bit of the middle byte (the data, as a fault on the line would).
    /// storeWrong spoils no answer: the write is acknowledged as usual but one
    /// byte of what it carries is stored one higher (see storesWrongly()).
    enum class Kind { drop, delay, truncate, corruptCrc, corruptData, storeWrong };
    Kind kind = Kind::drop;
    int target = kAnyAnswer;
    int remaining = -1;  ///< answers still to spoil; -1 for every one
    int skip = 0;        ///< matching answers to let through before the first spoiled one
    int delayMs = 0;
};

/// A small seeded generator (splitmix64): the same seed gives the same
/// sequence on every machine, so a test can name what the modem will do.
class SimRandom {
public:
    explicit SimRandom(std::uint64_t seed = 1) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    /// A whole number from low to high, both included.
    int between(int low, int high) {
        return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1));
    }

private:
    std::uint64_t state_;
};

struct Settings {
    int model = 13;
    bool oldFirmware = false;
    int baud = 115200;  ///< configured rate of the framed protocol
    std::vector<Fault> faults;
    int corruptFlashWrite = 0;            ///< the n-th WRITE_FLASH stores a flipped bit (0: none)
    std::optional<long> silentAfter;      ///< no answer at all after this many
    std::optional<long> hangUpAfter;      ///< after this many answers the next one hangs the line up
    bool wireTime = true;                 ///< pace answers as a real line at the rate in use would
    bool verbose = false;
    int modbusNodes = -1;                 ///< preload ModBus mode with this many routing nodes
    int remoteRssi16 = -77 * 16 - 4;      ///< remote signal strength in sixteenths of a dBm (-77.25)
    int localRssi16 = -60 * 16;           ///< local signal strength (-60.0)
    int battery16 = 12 * 16 + 8;          ///< remote battery (12.5)
    std::optional<std::uint64_t> rssiWalkSeed;  ///< signal strengths walk around the two levels above
    int lossBasisPoints = 0;              ///< share of link-test replies withheld, in hundredths of a percent
    int latencyMs = 0;                    ///< link-test replies leave this much later...
    int jitterMs = 0;                     ///< ...give or take up to this much
    std::uint64_t seed = 1;               ///< seeds the losses and the jitter
    /// No modem, only noise: the line carries random bytes from this seed
    /// without a pause, and nothing that arrives is answered.
    std::optional<std::uint64_t> noiseSeed;
    std::uint8_t bootloaderMajor = 1, bootloaderMinor = 3;
    std::uint8_t appMajor = 2, appMinor = 5, appBuild = 7;
};

/// Memory of a modem fresh from the factory: a plausible configuration of its
/// model, the version bytes, a counter, and an application in flash.
MemoryImage factoryMemory(const Settings& settings);

class SimulatedModem {
public:
    enum class Mode {
        configuration,  ///< new firmware: answers framed commands at the configured rate
        restarting,     ///< after RESET_DEVICE, deaf for a moment
        running,        ///< new firmware, data mode: waits for the link-test request at the data-port rate
        linkTest,       ///< answers test frames (data-port rate, or 9600 on old firmware)
        oldData,        ///< old firmware before the access sequence
        oldConfiguration,
    };

    SimulatedModem(Settings settings, MemoryImage memory);

    /// Bytes that arrived while the line ran at `baud`.
    void receive(std::span<const std::uint8_t> bytes, int baud, SimClock::time_point now);
    /// Runs the modem's timers.
    void tick(SimClock::time_point now);
    /// When tick() or takeDue() next has something to do.
    std::optional<SimClock::time_point> nextEvent() const;
    /// Answers whose time has come, in order.
    std::vector<Bytes> takeDue(SimClock::time_point now);
    /// With --noise: the random bytes the line has carried since the last call
    /// (more than any buffer holds, so what nobody reads is lost); else none.
    Bytes takeNoise(SimClock::time_point now);

    const MemoryImage& memory() const { return memory_; }
    /// True once after each change of memory.
    bool takeMemoryChanged();
    Mode mode() const { return mode_; }
    long answersSent() const { return answers_; }
    /// The modem hung the line up instead of answering (--hang-up-after): the
    /// pseudo-terminal is to be closed, as a pulled adapter would vanish.
    bool hungUp() const { return hungUp_; }
    const LinkTestCounts& linkTestCounts() const { return linkTestCounts_; }

private:
    struct Scheduled {
        SimClock::time_point at;
        Bytes bytes;
    };

    void processFramed(SimClock::time_point now);
    void processOld(SimClock::time_point now);
    void processLinkTest(SimClock::time_point now);
    /// Data of the answer to one framed command; nothing when the modem stays silent.
    std::optional<Bytes> executeCommand(const ParsedCommand& command);
    /// Applies faults and pacing and queues an answer.
    void answer(int kind, Bytes bytes, std::size_t requestBytes, SimClock::time_point now, int extraDelayMs = 0);
    void enterMode(Mode mode, SimClock::time_point now);
    int dataPortBaud() const;
    bool uhf() const;
    std::size_t oldBlockLength() const;
    Bytes oldConfigurationReply() const;
    /// Stores a configuration write frame; the byte to answer (ACK, or NAK for a bad frame).
    std::uint8_t storeOldConfiguration(std::span<const std::uint8_t> frame);
    /// True when a store-wrong fault takes this write of `kind` (and counts it).
    bool storesWrongly(int kind);
    /// The data of a framed write to `address` as a store-wrong fault leaves it:
    /// the byte of the radio address when the data covers it, else the first
    /// byte, one higher.
    Bytes storedWrongly(int kind, std::uint32_t address, Bytes data);
    void log(const std::string& text) const;

    Settings settings_;
    MemoryImage memory_;
    Mode mode_;
    bool memoryChanged_ = false;
    long answers_ = 0;
    bool hungUp_ = false;
    int flashWrites_ = 0;
    LinkTestCounts linkTestCounts_;
    SimRandom walkRandom_, lossRandom_, jitterRandom_, noiseRandom_;
    std::optional<SimClock::time_point> lastNoise_;
    int remoteWalk16_ = 0, localWalk16_ = 0;  ///< where the walk has taken each side from its level

    Bytes rx_;
    int rxBaud_ = 0;
    SimClock::time_point lastRx_{};
    SimClock::time_point restartEnds_{};
    std::deque<Scheduled> out_;
    // Old firmware sends the first byte of its configuration reply at once and
    // the rest after the program's ACK.
    std::optional<Bytes> oldReplyRest_;
    SimClock::time_point oldReplyExpires_{};
};

}  // namespace ondaris::sim
