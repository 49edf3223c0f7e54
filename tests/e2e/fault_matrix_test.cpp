// Every operation of the device link against a simulated modem of either
// firmware generation that fails in one way at a time: no answer at all, an
// answer past the 1 s time-out, half an answer, an answer whose check bytes are
// spoiled, and the port going away while an exchange is under way.
//
// Each case checks that
//   - the operation reports the failure through its own result (false, null,
//     (false, null), a failed reading ...), or success where the operation is
//     meant not to look at the spoiled answer;
//   - it returns within what its pauses and time-outs allow, and no sooner than
//     the time-outs it had to sit out;
//   - it does not spin while it waits;
//   - the modem's memory holds nothing but what was sent to it: a write whose
//     answer came back is stored, a write whose answer was lost may or may not
//     be (a modem stores before it answers), and nothing else changes.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>

#include "comunication/codec.h"
#include "rules/connected_modem.h"
#include "comunication/protocol.h"
#include "device_link_helpers.h"
#include "tests/support/intel_hex_records.h"
#include "tests/support/link_test_frames.h"

namespace ondaris::e2e {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;
using ondaris::test::hexRecord;

// ---------------------------------------------------------------------------
// A port that records what the device link writes and reads, and can make the
// modem vanish right after a chosen write.

/// One write of the device link and the bytes it read until its next write.
struct Exchange {
    Bytes written;
    bool writeAccepted = false;
    Bytes read;
};

/// Shared by the test and every port the device link opens during a case.
class PortRecorder {
public:
    /// Starts recording afresh; with killAfterWrite > 0 the simulator ends just
    /// after that write, while the modem is still to answer it.
    void arm(int killAfterWrite, pid_t simulator) {
        exchanges_.clear();
        killAfterWrite_ = killAfterWrite;
        simulator_ = simulator;
        recording_ = true;
    }
    void disarm() {
        recording_ = false;
        killAfterWrite_ = 0;
    }
    const std::vector<Exchange>& exchanges() const { return exchanges_; }
    bool simulatorEnded() const { return simulatorEnded_; }

    void wrote(std::span<const std::uint8_t> bytes, bool accepted) {
        if (!recording_) return;
        exchanges_.push_back({Bytes(bytes.begin(), bytes.end()), accepted, {}});
        if (killAfterWrite_ > 0 && static_cast<int>(exchanges_.size()) == killAfterWrite_) endSimulator();
    }
    void read(std::span<const std::uint8_t> bytes) {
        if (recording_ && !exchanges_.empty()) exchanges_.back().read.insert(exchanges_.back().read.end(), bytes.begin(), bytes.end());
    }

private:
    /// As an adapter pulled out of the PC: the other side of the pseudo-terminal
    /// closes. The simulator answers a frame only after its time on the line, so
    /// the answer to the write just made never leaves. The exit status stays for
    /// the fixture to collect.
    void endSimulator() {
        ::kill(simulator_, SIGTERM);
        for (int i = 0; i < 500; ++i) {
            siginfo_t info{};
            if (::waitid(P_PID, static_cast<id_t>(simulator_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == simulator_) {
                simulatorEnded_ = true;
                return;
            }
            std::this_thread::sleep_for(10ms);
        }
        ADD_FAILURE() << "the simulator did not end on SIGTERM";
    }

    std::vector<Exchange> exchanges_;
    int killAfterWrite_ = 0;
    pid_t simulator_ = -1;
    bool recording_ = false;
    bool simulatorEnded_ = false;
};

class ExchangeRecordingPort final : public ForwardingSerialPort {
public:
    ExchangeRecordingPort(std::unique_ptr<SerialPort> inner, std::shared_ptr<PortRecorder> recorder)
        : ForwardingSerialPort(std::move(inner)), recorder_(std::move(recorder)) {}

    std::optional<std::uint8_t> readByte() override {
        const auto byte = ForwardingSerialPort::readByte();
        if (byte) recorder_->read(std::span(&*byte, 1));
        return byte;
    }
    std::vector<std::uint8_t> readAvailable() override {
        auto bytes = ForwardingSerialPort::readAvailable();
        recorder_->read(bytes);
        return bytes;
    }
    bool write(std::span<const std::uint8_t> bytes) override {
        const bool accepted = ForwardingSerialPort::write(bytes);
        recorder_->wrote(bytes, accepted);
        return accepted;
    }

private:
    std::shared_ptr<PortRecorder> recorder_;
};

// ---------------------------------------------------------------------------
// What the modem's memory may hold after the writes the device link sent.

constexpr std::size_t kExternalBase = sim::kInternalEepromBytes;
constexpr std::size_t kFlashBase = kExternalBase + sim::kExternalEepromBytes;
constexpr std::size_t kConfigBase = kFlashBase + sim::kFlashBytes;
constexpr std::size_t kMemoryBytes = kConfigBase + sim::kConfigFlashBytes;

Bytes flatten(const sim::MemoryImage& memory) {
    Bytes all;
    all.reserve(kMemoryBytes);
    for (const auto* part : {&memory.internalEeprom, &memory.externalEeprom, &memory.flash, &memory.configFlash})
        all.insert(all.end(), part->begin(), part->end());
    return all;
}

std::string locationName(std::size_t at) {
    char text[64];
    if (at < kExternalBase)
        std::snprintf(text, sizeof text, "internal EEPROM %zu", at);
    else if (at < kFlashBase)
        std::snprintf(text, sizeof text, "external EEPROM %zu", at - kExternalBase);
    else if (at < kConfigBase)
        std::snprintf(text, sizeof text, "flash 0x%zX", at - kFlashBase);
    else
        std::snprintf(text, sizeof text, "configuration flash 0x%zX", sim::kConfigFlashBase + (at - kConfigBase));
    return text;
}

/// The values each byte may hold: a write that was answered happened, one
/// that was not answered may have happened or not.
class MemoryOutcomes {
public:
    explicit MemoryOutcomes(const sim::MemoryImage& before) : before_(flatten(before)), possible_(kMemoryBytes) {}

    void store(std::size_t at, std::span<const std::uint8_t> data, bool certain) {
        for (std::size_t i = 0; i < data.size(); ++i) change(at + i, [&](std::uint8_t) { return data[i]; }, certain);
    }
    /// Flash cells only go from 1 to 0 when written.
    void program(std::size_t at, std::span<const std::uint8_t> data, bool certain) {
        for (std::size_t i = 0; i < data.size(); ++i)
            change(at + i, [&](std::uint8_t old) { return static_cast<std::uint8_t>(old & data[i]); }, certain);
    }
    void erase(std::size_t at, std::size_t count, bool certain) {
        for (std::size_t i = 0; i < count; ++i) change(at + i, [](std::uint8_t) { return std::uint8_t{0xFF}; }, certain);
    }

    /// Bytes that hold a value none of the writes could have left there.
    std::vector<std::string> violations(const sim::MemoryImage& afterImage) const {
        const Bytes after = flatten(afterImage);
        std::vector<std::string> found;
        for (std::size_t at = 0; at < kMemoryBytes && found.size() < 12; ++at) {
            const auto& allowed = possible_[at];
            const bool ok = allowed.empty() ? after[at] == before_[at]
                                            : std::find(allowed.begin(), allowed.end(), after[at]) != allowed.end();
            if (!ok) {
                char text[96];
                std::snprintf(text, sizeof text, "%s holds 0x%02X (was 0x%02X)", locationName(at).c_str(), after[at],
                              before_[at]);
                found.emplace_back(text);
            }
        }
        return found;
    }

private:
    template <typename Change>
    void change(std::size_t at, Change newValue, bool certain) {
        if (at >= kMemoryBytes) return;
        auto& values = possible_[at];
        if (values.empty()) values.push_back(before_[at]);
        std::vector<std::uint8_t> next;
        if (!certain) next = values;
        for (const auto old : values) {
            const std::uint8_t value = newValue(old);
            if (std::find(next.begin(), next.end(), value) == next.end()) next.push_back(value);
        }
        values = std::move(next);
    }

    Bytes before_;
    std::vector<std::vector<std::uint8_t>> possible_;  ///< empty: untouched
};

std::uint32_t littleEndian32(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

/// A framed write and what it does to the modem's memory; certain when a valid
/// response came back.
void addFramedWrite(MemoryOutcomes& outcomes, const Exchange& exchange) {
    const Bytes& frame = exchange.written;
    if (frame.size() < 12 || frame[0] != wire::STX) return;
    const auto command = parseCommandFrame(frame, frame.size() - 12);
    if (!command || !wire::isWriteCommand(command->command)) return;
    ResponseReader reader;
    for (const auto byte : exchange.read)
        if (!reader.complete()) reader.feed(byte);
    const bool answered = reader.result().has_value();
    const Bytes& data = command->data;
    const std::uint32_t address = littleEndian32(command->addressField);
    switch (command->command) {
    case wire::WRITE_INT_EEPROM: outcomes.store(address, data, answered); break;
    case wire::WRITE_I2C: {
        const std::uint32_t bus = command->addressField[0] | (command->addressField[1] << 8);
        const bool high = command->addressField[2] & wire::kI2cHighAddressBit;
        outcomes.store(kExternalBase + bus + (high ? 0x10000u : 0u), data, answered);
        break;
    }
    case wire::WRITE_FLASH: outcomes.program(kFlashBase + address, data, answered); break;
    case wire::WRITE_CONFIG:
        if (address >= sim::kConfigFlashBase)
            outcomes.store(kConfigBase + (address - sim::kConfigFlashBase), data, answered);
        else
            outcomes.program(kFlashBase + address, data, answered);
        break;
    case wire::ERASE_FLASH:
        outcomes.erase(kFlashBase + address, std::size_t{command->length} * wire::kFlashEraseRowSize, answered);
        break;
    default: break;
    }
}

/// An old-firmware configuration or counter frame and what it does to the
/// memory; certain when the modem's ACK came back.
void addOldWrite(MemoryOutcomes& outcomes, const Exchange& exchange, int model) {
    const Bytes& frame = exchange.written;
    const bool answered = std::find(exchange.read.begin(), exchange.read.end(), wire::ACK) != exchange.read.end();
    if (frame.size() == 15 && std::equal(wire::kCounterWritePrefix.begin(), wire::kCounterWritePrefix.end(), frame.begin())) {
        outcomes.store(wire::ADDRESS_COUNTER, std::span(frame).subspan(9, 4), answered);
        return;
    }
    if (frame.size() < 5 || frame[2] != wire::kConfigurationWriteCode ||
        static_cast<std::size_t>(frame[0] | (frame[1] << 8)) + 3 != frame.size())
        return;
    const auto payload = std::span(frame).subspan(3, frame.size() - 5);
    const std::size_t blockLength = isUhfModel(model) ? 72 : 52;
    if (payload.size() < blockLength + 2) return;
    const std::size_t nodes = (payload.size() - blockLength - 2) / 11;
    outcomes.store(0, payload.first(blockLength), answered);
    const std::uint8_t count = static_cast<std::uint8_t>(nodes);
    outcomes.store(wire::ADDRESS_INTERNAL_EEPROM_MODBUS_NODE_QUANTITY, std::span(&count, 1), answered);
    for (std::size_t k = 0; k < nodes; ++k) {
        const auto entry = payload.subspan(blockLength + 2 + 11 * k, 11);
        outcomes.store(wire::ADDRESS_INTERNAL_EEPROM_MODBUS_NODE + k, entry.first(1), answered);
        outcomes.store(kExternalBase + wire::externalNodeAddress(static_cast<int>(k)), entry.subspan(1), answered);
    }
}

// ---------------------------------------------------------------------------
// The matrix.

enum class Generation { newFirmware, oldFirmware };
enum class Operation { search, read, write, counter, programming, verification, linkTestTick };
enum class Fault { silent, late, truncated, corruptedCrc, portVanishes };

struct MatrixCase {
    Generation generation;
    Operation operation;
    Fault fault;
};

std::string nameOf(const MatrixCase& c) {
    static const char* const generations[] = {"NewFirmware", "OldFirmware"};
    static const char* const operations[] = {"Search", "Read", "Write", "Counter", "Programming", "Verification",
                                             "LinkTestTick"};
    static const char* const faults[] = {"Silent", "Late", "Truncated", "CorruptedCrc", "PortVanishes"};
    return std::string(generations[static_cast<int>(c.generation)]) + "_" + operations[static_cast<int>(c.operation)] +
           "_" + faults[static_cast<int>(c.fault)];
}

std::string caseName(const ::testing::TestParamInfo<MatrixCase>& info) { return nameOf(info.param); }

void PrintTo(const MatrixCase& c, std::ostream* out) { *out << nameOf(c); }

std::vector<MatrixCase> allCases() {
    std::vector<MatrixCase> cases;
    for (const auto generation : {Generation::newFirmware, Generation::oldFirmware})
        for (const auto operation : {Operation::search, Operation::read, Operation::write, Operation::counter,
                                     Operation::programming, Operation::verification, Operation::linkTestTick})
            for (const auto fault : {Fault::silent, Fault::late, Fault::truncated, Fault::corruptedCrc,
                                     Fault::portVanishes})
                cases.push_back({generation, operation, fault});
    return cases;
}

constexpr int kLateMs = 1200;                  // past the 1 s time-out of every exchange
constexpr int kNewFirmwareConnectAnswers = 3;  // version, application version, radio type
constexpr int kOldFirmwareConnectAnswers = 2;  // ACK CR to the access sequence, the configuration read
constexpr int kRoutingNodes = 2;

/// How a case is set up and what it must give.
struct Plan {
    std::string skip;                  ///< why the combination does not exist
    std::vector<std::string> options;  ///< simulator options that make the fault
    int killAfterWrite = 0;            ///< port vanishing: the modem goes after this write of the operation
    bool succeeds = false;             ///< the operation reports success despite the fault
    int fixedMs = 0;                   ///< pauses of the operation and its bytes on the wire
    int timeouts = 0;                  ///< 1 s time-outs the fault can cost
    int minimumMs = 0;                 ///< the operation cannot honestly be quicker than this
};

Plan planFor(const MatrixCase& c) {
    Plan plan;
    const bool old = c.generation == Generation::oldFirmware;

    // The answer each fault spoils (kind, how many, from which one), the
    // answers the modem gives before it (the silent modem stops after them),
    // the write of the operation that asks for it (the port vanishes right
    // after that write), and the time-outs each fault costs.
    std::string kind;
    std::string count = "1", from = "1";
    int answersBefore = 0;
    int silentTimeouts = 1, lateTimeouts = 1, truncatedTimeouts = 1, corruptedTimeouts = 0, vanishTimeouts = 1;
    bool spoiledAnswerIgnored = false;  // the operation does not look at the spoiled answer
    plan.killAfterWrite = 1;

    // Exchanges of the new protocol cost the 10 ms pause before each command
    // and a few ms on the line at 115200 baud: 15 ms each is an upper bound.
    constexpr int kExchangeMs = 15;
    // The old protocol and the link test pause for fixed times instead.
    constexpr int kProbeMs = 200 + 50 * 70;  // settle, then 50 attempts of 70 ms
    constexpr int kOldReadMs = 160;          // command, 50 ms, ACK, 100 ms, ACK

    if (!old) {
        switch (c.operation) {
        case Operation::search:
            // 2 x 200 ms settle, the version query, 200 ms and the old-firmware
            // probe, which a new-firmware modem never answers.
            kind = "GET_VERSION";
            plan.fixedMs = 400 + kExchangeMs + kProbeMs;
            if (c.fault == Fault::portVanishes) plan.fixedMs = 400 + kExchangeMs + 200;  // the probe cannot write
            break;
        case Operation::read:
            // ModBus with two nodes: block, count, then id and node data per node, counter: 7 exchanges.
            // The fault hits the second node's data, the sixth.
            kind = "READ_I2C", from = "2";
            answersBefore = kNewFirmwareConnectAnswers + 5;
            plan.killAfterWrite = 6;
            plan.fixedMs = 7 * kExchangeMs;
            break;
        case Operation::write:
            // Block, count, then id and node data per node: 6 exchanges; the write
            // stops at the first unanswered one. The fault hits the first node's
            // data, the fourth.
            kind = "WRITE_I2C";
            answersBefore = kNewFirmwareConnectAnswers + 3;
            silentTimeouts = 1;
            plan.killAfterWrite = 4;
            plan.fixedMs = 6 * kExchangeMs;
            break;
        case Operation::counter:
            // The counter written, then read back: both answers spoiled.
            kind = "ANY", count = "2", from = std::to_string(kNewFirmwareConnectAnswers + 1);
            answersBefore = kNewFirmwareConnectAnswers;
            silentTimeouts = lateTimeouts = truncatedTimeouts = 2;
            plan.fixedMs = 2 * kExchangeMs;
            break;
        case Operation::programming:
            // Erase, three flash records, one configuration record, the sum: 6 exchanges.
            // The fault hits the answer to the second flash record. A silent modem
            // leaves three records in a row unanswered, which ends the programming.
            kind = "WRITE_FLASH", from = "2";
            answersBefore = kNewFirmwareConnectAnswers + 2;
            silentTimeouts = 3;
            plan.killAfterWrite = 3;
            plan.fixedMs = 6 * kExchangeMs;
            // The answers to the records are not examined: the sums decide, and
            // the modem did store the record whose answer went wrong.
            spoiledAnswerIgnored = true;
            break;
        case Operation::verification:
            // The sum of an image programmed beforehand (5 answers).
            kind = "GET_CHECKSUM";
            answersBefore = kNewFirmwareConnectAnswers + 5;
            plan.fixedMs = kExchangeMs;
            break;
        case Operation::linkTestTick:
            if (c.fault == Fault::corruptedCrc) {
                plan.skip = "test-frame replies carry no CRC, only the FF FF end marker";
                return plan;
            }
            // Before: configuration read (2 answers) and the reset (1). One test
            // frame and its reply at the data-port rate, 60 ms on air.
            kind = "LINK_TEST";
            answersBefore = kNewFirmwareConnectAnswers + 3;
            plan.fixedMs = 250;
            break;
        }
    } else {
        switch (c.operation) {
        case Operation::search:
            if (c.fault == Fault::corruptedCrc) {
                plan.skip = "old firmware answers its access sequence with ACK CR, which has no CRC";
                return plan;
            }
            // 200 ms settle and the probe (and the configuration read that
            // confirms an answer); then 2 x 200 ms and the version query, which
            // an old modem does not answer.
            kind = "ACCESS", count = "", from = "";
            silentTimeouts = truncatedTimeouts = 1;
            plan.fixedMs = kProbeMs + kOldReadMs + 400 + kExchangeMs;
            if (c.fault == Fault::late) {
                // The first late ACK CR, 1.2 s on, passes the probe, but the
                // configuration read after it drowns in the late answers to the
                // attempts that followed: a modem this late is not taken.
                plan.minimumMs = kLateMs;
            }
            if (c.fault == Fault::portVanishes) {
                // One attempt, then the writes fail; the version query finds no port.
                vanishTimeouts = 0;
                plan.fixedMs = 200 + 70 + 400;
            }
            break;
        case Operation::read:
            // Command, 50 ms, ACK, 100 ms, ACK, and again until two replies agree;
            // a reply that does not decode ends the read at once. The reply's
            // closing CRC is not examined: a spoiled one differs from the next
            // two, which agree. The search's own read was the first.
            kind = "OLD_READ", from = "2";
            answersBefore = kOldFirmwareConnectAnswers;
            silentTimeouts = lateTimeouts = truncatedTimeouts = vanishTimeouts = 0;
            spoiledAnswerIgnored = c.fault == Fault::corruptedCrc;
            plan.fixedMs = (c.fault == Fault::corruptedCrc ? 3 : 1) * kOldReadMs;
            break;
        case Operation::write:
            if (c.fault == Fault::corruptedCrc) {
                plan.skip = "old firmware acknowledges a configuration write with a single ACK byte, no CRC";
                return plan;
            }
            // The frame, its time on the line, then 500 ms for the ACK.
            kind = "OLD_WRITE";
            answersBefore = kOldFirmwareConnectAnswers;
            silentTimeouts = lateTimeouts = truncatedTimeouts = vanishTimeouts = 0;
            plan.fixedMs = 550;
            break;
        case Operation::counter:
            if (c.fault == Fault::corruptedCrc) {
                plan.skip = "old firmware has no CRC on the counter's answer (a single ACK byte)";
                return plan;
            }
            // The frame, then 500 ms; the answer is not examined, the counter
            // read back with the configuration decides (two reads, or a read
            // that fails, 100 ms and one more). A late answer still on its way
            // spoils both tries of the read-back; a cut one is no answer at all.
            kind = "OLD_COUNTER";
            answersBefore = kOldFirmwareConnectAnswers;
            silentTimeouts = lateTimeouts = truncatedTimeouts = vanishTimeouts = 0;
            spoiledAnswerIgnored = c.fault == Fault::truncated;
            plan.fixedMs = 500 + 2 * kOldReadMs + 100;
            break;
        case Operation::programming:
        case Operation::verification:
            plan.skip = "old firmware has no bootloader commands: firmware is updated only on new firmware";
            return plan;
        case Operation::linkTestTick:
            if (c.fault == Fault::corruptedCrc) {
                plan.skip = "test-frame replies carry no CRC, only the FF FF end marker";
                return plan;
            }
            // One test frame and its reply at 9600 baud, 60 ms on air.
            kind = "LINK_TEST";
            answersBefore = kOldFirmwareConnectAnswers;
            plan.fixedMs = 250;
            break;
        }
    }

    const std::string range = count.empty() ? "" : ":" + count + ":" + from;
    switch (c.fault) {
    case Fault::silent:
        plan.options = {"--silent-after", std::to_string(answersBefore)};
        plan.timeouts = silentTimeouts;
        plan.minimumMs = std::max(plan.minimumMs, 1000 * silentTimeouts);
        break;
    case Fault::late:
        plan.options = {"--fault", "delay:" + kind + ":" + std::to_string(kLateMs) + range};
        plan.timeouts = lateTimeouts;
        plan.minimumMs = std::max(plan.minimumMs, 1000 * std::min(lateTimeouts, 1));
        plan.succeeds = spoiledAnswerIgnored;
        break;
    case Fault::truncated:
        plan.options = {"--fault", "truncate:" + kind + range};
        plan.timeouts = truncatedTimeouts;
        plan.minimumMs = std::max(plan.minimumMs, 1000 * std::min(truncatedTimeouts, 1));
        plan.succeeds = spoiledAnswerIgnored;
        break;
    case Fault::corruptedCrc:
        plan.options = {"--fault", "corrupt-crc:" + kind + range};
        plan.timeouts = corruptedTimeouts;
        plan.succeeds = spoiledAnswerIgnored;
        break;
    case Fault::portVanishes:
        // The modem takes its time over the answer, so that the port is
        // certainly gone before the answer could leave.
        plan.options = {"--fault", "delay:" + kind + ":500" + range};
        plan.timeouts = vanishTimeouts;
        break;
    }
    return plan;
}

bool replyCarriesText(const Bytes& reply, int number) {
    const std::string text = test::numberedTestText(number);
    return reply.size() >= 9 && std::string(reply.begin() + 7, reply.end() - 2) == text;
}

/// Three 16-byte flash records from 0x2000, the version bytes at 0x200000.
struct SmallImage {
    Bytes application;
    Bytes version = {6, 4, 2};
    std::string hex;

    SmallImage() {
        for (int i = 0; i < 48; ++i) application.push_back(static_cast<std::uint8_t>(0x5A ^ (i * 37)));
        for (int r = 0; r < 3; ++r)
            hex += hexRecord(0, static_cast<std::uint16_t>(wire::kFlashApplicationStart + 16 * r),
                             Bytes(application.begin() + 16 * r, application.begin() + 16 * (r + 1))) + "\n";
        hex += hexRecord(4, 0, Bytes{0x00, 0x20}) + "\n";
        hex += hexRecord(0, 0, version) + "\n";
        hex += test::kHexEndOfFile + "\n";
    }
};

/// A ModBus configuration with two routing nodes, unlike the modem's own.
ParameterSet modBusConfiguration(commands& link, int model) {
    ParameterSet set = link.GetDefaultConfiguration(model);
    set.set("deviceMode", std::int64_t{2});
    set.set("systemCode", std::int64_t{9});
    set.set("deviceAddress", std::int64_t{4});
    RoutingTable table;
    NodeRecord eight, three;
    eight.idNodo = 8;
    eight.systemId = 9;
    eight.digipeater = {1, 2, 3, 4, 5, 6, 7, 8};
    eight.idTarget = 77;
    three.idNodo = 3;
    three.systemId = 2;
    three.digipeater[0] = 5;
    three.idTarget = 33;
    table.rows = {{0, eight}, {1, three}};
    set.set("modBus_routingTable", table);
    return set;
}

class FaultMatrixTest : public SimTest, public ::testing::WithParamInterface<MatrixCase> {
protected:
    FaultMatrixTest()
        : recorder_(std::make_shared<PortRecorder>()),
          link_([recorder = recorder_] {
              return std::unique_ptr<SerialPort>(new ExchangeRecordingPort(makeSystemSerialPort(), recorder));
          }) {}

    void TearDown() override {
        recorder_->disarm();
        link_.CloseConnection();
        SimTest::TearDown();
    }

    bool oldFirmware() const { return GetParam().generation == Generation::oldFirmware; }
    std::string model() const { return oldFirmware() ? "K85-A" : "K88-A"; }

    SearchOutcome search() {
        return oldFirmware() ? link_.OpenConnectionOldNew(sim.link(), 115200, 1, modelNumber(model()), false)
                             : connectQuickly(link_, sim.link(), model());
    }

    std::shared_ptr<PortRecorder> recorder_;
    commands link_;
};

TEST_P(FaultMatrixTest, ReportsTheFailureInTimeAndStoresOnlyWhatWasSent) {
    const MatrixCase c = GetParam();
    const Plan plan = planFor(c);
    if (!plan.skip.empty()) GTEST_SKIP() << plan.skip;

    SimOptions options = SimOptions{}.withModel(model());
    if (oldFirmware()) options.old();
    if (c.operation == Operation::read || c.operation == Operation::write)
        options.with({"--modbus-nodes", std::to_string(kRoutingNodes)});
    // Old firmware's read takes whatever has arrived after fixed pauses (50 +
    // 100 ms); a simulator that paces its reply at 19200 baud leaves under
    // 60 ms to spare, which a busy test machine can eat. Its reply leaves at
    // once here, so that only the fault decides the outcome.
    if (oldFirmware() && c.operation == Operation::read) options.with({"--no-wire-time"});
    options.extra.insert(options.extra.end(), plan.options.begin(), plan.options.end());
    startSim(options);
    const int modelNo = modelNumber(model());

    // Set up what the operation needs, without faults yet.
    const SmallImage image;
    std::uint8_t systemCode = 0;
    if (c.operation != Operation::search) {
        const auto outcome = search();
        ASSERT_TRUE(outcome.connected()) << "no modem found before the fault";
        ASSERT_EQ(link_.oldFirmwareComunication(), oldFirmware());
    }
    if (c.operation == Operation::verification) {
        ASSERT_TRUE(link_.EraseDevice(wire::kFlashApplicationStart).ok());
        ASSERT_TRUE(link_.ProgramDeviceFromText(image.hex).ok);
    }
    if (c.operation == Operation::linkTestTick) {
        if (oldFirmware()) {
            systemCode = sim.memory().internalEeprom[6];
            ASSERT_TRUE(link_.SetLinkTestMode(19200));  // the rate is not used on old firmware
        } else {
            // As the window's first start: read, reset, 1 s, link-test request,
            // and the first tick one interval later.
            const auto configuration = link_.GetConfiguration();
            ASSERT_TRUE(configuration.has_value());
            ASSERT_NE(configuration->intOr("deviceMode", -1), 2) << "a ModBus read would shift the silent count";
            systemCode = static_cast<std::uint8_t>(configuration->intOr("systemCode", 1));
            link_.ResetDevice();
            std::this_thread::sleep_for(1s);
            ASSERT_TRUE(link_.SetLinkTestMode(wire::kDteRates.at(static_cast<std::size_t>(configuration->intOr("baudDte", 3)))));
            std::this_thread::sleep_for(500ms);
        }
    }
    const ParameterSet toWrite = modBusConfiguration(link_, modelNo);
    const std::uint32_t newCounter = sim.memory().counter() ^ 0x5A5A5A5Au;
    const sim::MemoryImage before = sim.memory();
    const ParameterSet deviceSetBefore = link_.parametriDict();

    // The operation, with the fault.
    recorder_->arm(c.fault == Fault::portVanishes ? plan.killAfterWrite : 0, sim.pid());
    const auto cpuBefore = processCpuTime();
    const auto start = SteadyClock::now();
    bool reported = false;
    SearchOutcome searchOutcome;
    std::optional<ParameterSet> readResult;
    std::optional<Bytes> reply;
    switch (c.operation) {
    case Operation::search:
        searchOutcome = search();
        reported = searchOutcome.connected();
        break;
    case Operation::read:
        readResult = link_.GetConfiguration();
        reported = readResult.has_value();
        break;
    case Operation::write: reported = link_.SetConfiguration(toWrite); break;
    case Operation::counter: {
        const bool written = link_.SetCounterValue(newCounter);
        const CounterReading reading = link_.GetCounterValue();
        if (oldFirmware()) {
            EXPECT_EQ(reading.status, CounterReading::Status::notAvailable) << "old firmware sends no counter alone";
            const CounterReadBack back = readCounterBack(link_, [this] { return readConfigurationWithRetry(link_); });
            reported = written && back.ok() && back.value == newCounter;
        } else {
            // Both answers are spoiled: neither the write nor the reading may pass.
            EXPECT_EQ(written, plan.succeeds) << "counter write";
            EXPECT_EQ(reading.ok(), plan.succeeds) << "counter reading";
            reported = written && reading.ok() && reading.value == newCounter;
        }
        break;
    }
    case Operation::programming: {
        // As the window does it: erase (answer not examined), program, compare the sums.
        (void)link_.EraseDevice(wire::kFlashApplicationStart);
        const ProgramResult program = link_.ProgramDeviceFromText(image.hex);
        if (program.ok) {
            const auto modemSum =
                commands::checksumFromReply(link_.VerifyDevice(wire::kFlashApplicationStart, program.endAddress));
            reported = modemSum && *modemSum == program.imageSum;
        }
        break;
    }
    case Operation::verification: {
        const auto expected = commands::expectedImageChecksum(image.hex);
        const auto modemSum =
            commands::checksumFromReply(link_.VerifyDevice(wire::kFlashApplicationStart, expected.endAddress));
        reported = modemSum && *modemSum == expected.imageSum;
        break;
    }
    case Operation::linkTestTick:
        reply = link_.SendLinkTestData(test::numberedTestFrame(systemCode, 1));
        reported = reply.has_value();
        break;
    }
    const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start);
    const auto cpu = std::chrono::duration_cast<std::chrono::milliseconds>(processCpuTime() - cpuBefore);
    const std::vector<Exchange> exchanges = recorder_->exchanges();
    recorder_->disarm();
    if (c.fault == Fault::portVanishes) {
        ASSERT_TRUE(recorder_->simulatorEnded()) << "the port did not vanish";
    }

    // 1. The failure comes back as the operation's result.
    EXPECT_EQ(reported, plan.succeeds) << (plan.succeeds ? "failure reported" : "failure reported as success");
    if (c.operation == Operation::search) {
        EXPECT_EQ(link_.ConnectionIsOpen(), plan.succeeds);
        if (c.fault != Fault::portVanishes) {
            EXPECT_FALSE(searchOutcome.error.has_value())
                << "the port opened, so no platform error: " << *searchOutcome.error;
        }
    }
    if (c.operation == Operation::read && !reported) {
        EXPECT_EQ(link_.parametriDict(), deviceSetBefore) << "a failed read must leave the device-side set alone";
    }

    // 2. Within the time the pauses and time-outs allow, with room for a busy machine.
    const int boundMs = plan.fixedMs + 1000 * plan.timeouts;
    const auto allowed = std::chrono::milliseconds(boundMs + boundMs / 4 + 500);
    std::cout << "[ measure  ] " << wall.count() << " ms (protocol bound " << boundMs << " ms, allowed "
              << allowed.count() << " ms), CPU " << cpu.count() << " ms\n";
    RecordProperty("wall_ms", static_cast<int>(wall.count()));
    RecordProperty("bound_ms", boundMs);
    EXPECT_LE(wall, allowed) << "longer than its time-outs allow";
    EXPECT_GE(wall, std::chrono::milliseconds(plan.minimumMs)) << "gave up before its time-out";
    EXPECT_LE(cpu, wall / 4 + 50ms) << "spinning while waiting";

    // 3. Nothing but what was sent, and everything that was acknowledged.
    MemoryOutcomes outcomes(before);
    bool allAnswered = true;
    for (const auto& exchange : exchanges) {
        if (oldFirmware()) {
            addOldWrite(outcomes, exchange, modelNo);
        } else {
            addFramedWrite(outcomes, exchange);
            ResponseReader reader;
            for (const auto byte : exchange.read)
                if (!reader.complete()) reader.feed(byte);
            allAnswered = allAnswered && reader.result().has_value();
        }
    }
    const sim::MemoryImage after = sim.memory();
    const auto wrong = outcomes.violations(after);
    EXPECT_TRUE(wrong.empty()) << "the modem's memory changed beyond what was sent:\n  " << [&] {
        std::string all;
        for (const auto& line : wrong) all += line + "\n  ";
        return all;
    }();
    if (c.operation == Operation::write && !oldFirmware()) {
        EXPECT_EQ(reported, allAnswered) << "a write is reported as done exactly when every exchange was answered";
    }
    if (c.operation == Operation::programming && reported) {
        EXPECT_EQ(slice(after.flash, wire::kFlashApplicationStart, image.application.size()), image.application);
        EXPECT_EQ(slice(after.configFlash, 0, 3), image.version);
    }
    if (c.operation == Operation::read && reported) {
        // The read that ignores a spoiled closing CRC must still give the modem's data.
        EXPECT_EQ(readResult->intOr("systemCode", -1), after.internalEeprom[6]);
        const Value* table = readResult->find("modBus_routingTable");
        ASSERT_TRUE(table && table->isRoutingTable());
        ASSERT_EQ(table->routingTable().size(), static_cast<std::size_t>(kRoutingNodes));
        for (int k = 0; k < kRoutingNodes; ++k)
            EXPECT_EQ(table->routingTable().rows[k].second.idNodo, after.internalEeprom[256 + k]);
    }

    // 4. The link test goes on after a lost reply: the next tick, one interval
    //    later, gets its own reply and not the late one of the tick before.
    if (c.operation == Operation::linkTestTick) {
        std::this_thread::sleep_for(1s);
        const auto nextStart = SteadyClock::now();
        const auto next = link_.SendLinkTestData(test::numberedTestFrame(systemCode, 2));
        if (c.fault == Fault::late || c.fault == Fault::truncated) {
            ASSERT_TRUE(next.has_value()) << "the tick after a lost reply got nothing";
            EXPECT_TRUE(replyCarriesText(*next, 2)) << "the next tick took a stale reply";
        }
        if (c.fault == Fault::portVanishes) {
            EXPECT_FALSE(next.has_value());
            EXPECT_LT(SteadyClock::now() - nextStart, 500ms) << "a tick on a vanished port must fail at once";
            EXPECT_FALSE(link_.ConnectionIsOpen());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Matrix, FaultMatrixTest, ::testing::ValuesIn(allCases()), caseName);

}  // namespace
}  // namespace ondaris::e2e
