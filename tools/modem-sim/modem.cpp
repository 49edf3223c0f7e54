#include "tools/modem-sim/modem.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "comunication/codec.h"
#include "comunication/crc.h"
#include "comunication/intel_hex.h"
#include "comunication/parameter_schema.h"
#include "comunication/parameters.h"
#include "comunication/protocol.h"
#include "listaModelli/listaModelli.h"

namespace ondaris::sim {

namespace {

using namespace std::chrono_literals;

/// A pause this long on the line ends whatever half-received frame there was.
constexpr auto kInterFrameGap = 100ms;
/// How long the modem is deaf after RESET_DEVICE.
constexpr auto kRestartTime = 300ms;
/// How long old firmware keeps the rest of its configuration reply for the program's ACK.
constexpr auto kOldReplyHold = 1000ms;
/// Time on air for one hop of a test frame and its reply.
constexpr int kAirTimePerHopMs = 60;
/// A moving signal changes by at most half a dBm a frame and stays within
/// 6 dBm of its level (in sixteenths of a dBm).
constexpr int kWalkStep16 = 8;
constexpr int kWalkBound16 = 96;
/// --noise sends this many bytes a second, in pieces this far apart: more than
/// the pseudo-terminal holds, so that the program finds its input full of noise
/// whenever it reads.
constexpr long long kNoiseBytesPerSecond = 64000;
constexpr auto kNoisePeriod = 5ms;
/// A response frame carries at most 255 data bytes (the program reads one length byte).
constexpr std::size_t kMaxReadLength = 255;

// Ties the spelling a user may type to the kind of answer a fault applies to.
struct NamedKind {
    const char* name;
    int kind;
};
// The names stay in upper case, because answerKindFromName raises its input to upper case before
// it compares.
constexpr NamedKind kAnswerNames[] = {
    {"GET_VERSION", wire::GET_VERSION},     {"READ_FLASH", wire::READ_FLASH},
    {"WRITE_FLASH", wire::WRITE_FLASH},     {"ERASE_FLASH", wire::ERASE_FLASH},
    {"READ_INT_EEPROM", wire::READ_INT_EEPROM}, {"WRITE_INT_EEPROM", wire::WRITE_INT_EEPROM},
    {"READ_CONFIG", wire::READ_CONFIG},     {"WRITE_CONFIG", wire::WRITE_CONFIG},
    {"GET_CHECKSUM", wire::GET_CHECKSUM},   {"RESET_DEVICE", wire::RESET_DEVICE},
    {"READ_SPI", wire::READ_SPI},           {"READ_I2C", wire::READ_I2C},
    {"WRITE_SPI", wire::WRITE_SPI},         {"WRITE_I2C", wire::WRITE_I2C},
    {"VALIDATE_FW", wire::VALIDATE_FW},     {"ACTIVATE_RF", wire::ACTIVATE_RF},
    {"OLD_READ", kOldRead},                 {"OLD_WRITE", kOldWrite},
    {"OLD_COUNTER", kOldCounter},           {"ACCESS", kAccess},
    {"LINK_TEST", kLinkTest},               {"ANY", kAnyAnswer},
};

/// Where a store-wrong fault changes a configuration: the radio address, a
/// field every read-back compares (a byte of padding would go unnoticed).
constexpr int kStoreWrongBlockByte = schema::find("deviceAddress")->field.byte;

// Tells whether the length field counts bytes that follow in the frame. For other commands it is
// only the amount to read, erase or sum, so their frames keep the bare 12 bytes; treating an erase
// of 4 rows as carrying 4 data bytes would make the parser wait for bytes that never come.
bool carriesData(std::uint8_t code) {
    return code == wire::WRITE_FLASH || code == wire::WRITE_INT_EEPROM || code == wire::WRITE_CONFIG ||
           code == wire::WRITE_SPI || code == wire::WRITE_I2C;
}

// Each byte is widened to unsigned before the shift, so a top byte of 0x80 or more does not run
// into the sign bit of an int.
std::uint32_t le32(const std::array<std::uint8_t, 4>& b) {
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// Keeps the low 16 bits, low byte first, so negative values go out in two's complement: -1600,
// which is -100 dBm in sixteenths, is 0xF9C0 and is sent as C0 F9.
void appendLe16(Bytes& out, int value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// The size is compared first because std::equal reads as many bytes as the prefix has, whatever
// the buffer holds.
bool startsWith(const Bytes& bytes, std::span<const std::uint8_t> prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

/// True when the bytes are the beginning of the pattern but not all of it yet.
bool properPrefixOf(const Bytes& bytes, std::span<const std::uint8_t> pattern) {
    // A complete match gives false, so a caller that waits on true stops waiting once the pattern
    // is all there. An empty pattern gives false as well, which suits models without an access
    // sequence.
    return bytes.size() < pattern.size() && std::equal(bytes.begin(), bytes.end(), pattern.begin());
}

// The span only points into the text and must not outlive it.
std::span<const std::uint8_t> asBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Each cell takes two digits, a space and the terminating zero, hence four characters. Beyond the
// limit only an ellipsis is added, which keeps log lines short for long frames.
std::string hexOf(std::span<const std::uint8_t> bytes, std::size_t limit = 48) {
    std::string text;
    char cell[4];
    for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
        std::snprintf(cell, sizeof cell, "%02X ", bytes[i]);
        text += cell;
    }
    if (bytes.size() > limit) text += "...";
    return text;
}

}  // namespace

// Accepts a name in either case or a decimal command code: "read_flash" and its number give the
// same kind. The kinds that are not protocol commands, such as OLD_READ or ANY, are meant to be
// given by name. Returns nothing for text it does not know.
std::optional<int> answerKindFromName(const std::string& name) {
    std::string upper = name;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const auto& entry : kAnswerNames)
        if (upper == entry.name) return entry.kind;
    // At most two digits are taken, so std::stoi cannot overflow.
    if (!name.empty() && name.size() <= 2 && std::all_of(name.begin(), name.end(), ::isdigit)) {
        const int code = std::stoi(name);
        if (code <= wire::ACTIVATE_RF) return code;
    }
    return std::nullopt;
}

// Lists the kinds whose handling asks storesWrongly(), so that a store-wrong fault on them can
// take effect. WRITE_SPI is left out because executeCommand stores nothing for it, and ERASE_FLASH
// because it brings no data to spoil. A new kind of write has to be added both here and where it
// is stored.
bool storesData(int kind) {
    switch (kind) {
    case wire::WRITE_FLASH:
    case wire::WRITE_INT_EEPROM:
    case wire::WRITE_CONFIG:
    case wire::WRITE_I2C:
    case kOldWrite:
    case kOldCounter:
    case kAnyAnswer: return true;
    default: return false;
    }
}

// Builds the memory of a modem as delivered. A negative modbusNodes leaves the default device mode
// alone; zero or more sets mode 2 with that many routing entries, so 0 means the mode with an
// empty table.
MemoryImage factoryMemory(const Settings& settings) {
    MemoryImage memory;
    const int model = settings.model;

    ParameterSet parameters = defaultParameters(model);
    RoutingTable table;
    if (settings.modbusNodes >= 0) {
        parameters.set("deviceMode", std::int64_t{2});
        for (int k = 0; k < settings.modbusNodes; ++k) {
            NodeRecord node;
            // The values differ from row to row so that mixed-up entries show: row 5 gets node 11,
            // first digipeater 1 and target 105.
            node.idNodo = 1 + 2 * k;
            node.systemId = 1;
            node.digipeater[0] = k % 4;
            node.idTarget = 100 + k;
            table.rows.emplace_back(k, node);
        }
    }
    const auto encoded = encodeConfigurationBlock(parameters, CodecContext{model, settings.oldFirmware},
                                                  isUhfModel(model) ? 1 : 0);
    // Cleared first, so that whatever the encoded block does not cover reads as zero. If encoding
    // fails the zeros stay, a message goes to stderr and the image is still returned.
    std::fill(memory.internalEeprom.begin(), memory.internalEeprom.begin() + 256, 0x00);
    if (encoded.ok())
        std::copy(encoded.block.begin(), encoded.block.end(), memory.internalEeprom.begin());
    else
        std::fprintf(stderr, "ondaris-modem-sim: cannot lay out the factory configuration (%s)\n",
                     encoded.missingKey.c_str());
    // Radio type, counter and node count come after the block copy, so that the copy cannot
    // overwrite them.
    memory.internalEeprom[wire::ADDRESS_RADIO_TYPE] = isUhfModel(model) ? 1 : 0;
    memory.setCounter(isRtuModel(model) ? 1234u : 0u);
    memory.internalEeprom[wire::ADDRESS_INTERNAL_EEPROM_MODBUS_NODE_QUANTITY] =
        static_cast<std::uint8_t>(table.size());
    // Each routing entry is split: the node number goes to internal EEPROM, while system id,
    // digipeaters and target go one after the other to external EEPROM. oldConfigurationReply and
    // storeOldConfiguration rely on the same split.
    for (std::size_t k = 0; k < table.size(); ++k) {
        const NodeRecord& node = table.rows[k].second;
        memory.internalEeprom[wire::ADDRESS_INTERNAL_EEPROM_MODBUS_NODE + k] = static_cast<std::uint8_t>(node.idNodo);
        auto at = memory.externalEeprom.begin() + wire::externalNodeAddress(static_cast<int>(k));
        *at++ = static_cast<std::uint8_t>(node.systemId);
        for (auto d : node.digipeater) *at++ = static_cast<std::uint8_t>(d);
        *at = static_cast<std::uint8_t>(node.idTarget);
    }

    // A bootloader and an application, as bytes that are not all alike.
    std::uint32_t seed = 0x1234567u + static_cast<std::uint32_t>(model);
    // A linear congruential generator. The top byte is used because the low bits of such a
    // generator repeat after a short period. The seed depends only on the model, so a model gets
    // the same flash contents on every run.
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(seed >> 24);
    };
    // Covers the bootloader area and the first 24576 bytes of the application; flash above that
    // keeps what MemoryImage starts with.
    for (std::size_t a = 0; a < wire::kFlashApplicationStart + 24576; ++a) memory.flash[a] = next();
    memory.configFlash[0] = settings.appMinor;
    memory.configFlash[1] = settings.appMajor;
    memory.configFlash[2] = settings.appBuild;
    return memory;
}

SimulatedModem::SimulatedModem(Settings settings, MemoryImage memory)
    : settings_(std::move(settings)),
      memory_(std::move(memory)),
      walkRandom_(settings_.rssiWalkSeed.value_or(0)),
      // Streams of their own, so that adding loss does not change the jitter, nor the other way round.
      lossRandom_(settings_.seed),
      jitterRandom_(settings_.seed ^ 0x6A09E667F3BCC908ULL),
      noiseRandom_(settings_.noiseSeed.value_or(0)) {
    if (!settings_.oldFirmware)
        mode_ = Mode::configuration;
    else
        // Without an access sequence the user puts the modem into configuration mode by hand.
        mode_ = hasAccessSequence(settings_.model) ? Mode::oldData : Mode::oldConfiguration;
}

// Reading the flag clears it, so several changes between two calls are reported as one and the
// caller must act on a true result.
bool SimulatedModem::takeMemoryChanged() {
    const bool changed = memoryChanged_;
    memoryChanged_ = false;
    return changed;
}

bool SimulatedModem::uhf() const { return isUhfModel(settings_.model); }

// Both the configuration reply and the length check of a write frame build on this: with 52 bytes
// the shortest valid payload is 54, the block and its two sum bytes.
std::size_t SimulatedModem::oldBlockLength() const { return uhf() ? 72 : 52; }

// The low four bits of configuration byte 17 hold a code from 1 to 7; code 3, for example, picks
// kDteRates[2]. Other codes fall back to 9600. The byte is read on each call, so a configuration
// write counts from the next bytes received.
int SimulatedModem::dataPortBaud() const {
    const int code = memory_.internalEeprom[17] & 0x0F;
    return code >= 1 && code <= 7 ? wire::kDteRates[static_cast<std::size_t>(code - 1)] : 9600;
}

void SimulatedModem::log(const std::string& text) const {
    if (settings_.verbose) std::fprintf(stderr, "modem-sim: %s\n", text.c_str());
}

// Drops half-received input and a held configuration reply even when the mode stays the same.
// Answers already queued in out_ are kept, which lets the reply to RESET_DEVICE still go out while
// the modem restarts.
void SimulatedModem::enterMode(Mode mode, SimClock::time_point now) {
    // Indexed by the numeric value of Mode, so the names must stand in the order of that enum.
    static constexpr const char* kModeNames[] = {"configuration", "restarting", "running",
                                                 "link test",     "old data",   "old configuration"};
    if (mode != mode_) log(std::string("mode ") + kModeNames[static_cast<int>(mode)]);
    mode_ = mode;
    if (mode == Mode::restarting) restartEnds_ = now + kRestartTime;
    rx_.clear();
    oldReplyRest_.reset();
}

void SimulatedModem::receive(std::span<const std::uint8_t> bytes, int baud, SimClock::time_point now) {
    if (bytes.empty()) return;
    if (settings_.noiseSeed) {
        log("noise only: " + std::to_string(bytes.size()) + " bytes unheard");
        return;
    }
    if (mode_ == Mode::restarting && now >= restartEnds_) enterMode(Mode::running, now);
    if (mode_ == Mode::restarting) {
        log("restarting, " + std::to_string(bytes.size()) + " bytes lost");
        return;
    }
    // Bytes at another rate than the ones before, or after a pause, start afresh:
    // the modem's UART would have garbled or timed out the unfinished frame.
    if (!rx_.empty() && (baud != rxBaud_ || now - lastRx_ > kInterFrameGap)) {
        log("unfinished input dropped: " + hexOf(rx_));
        rx_.clear();
    }
    rxBaud_ = baud;
    lastRx_ = now;
    rx_.insert(rx_.end(), bytes.begin(), bytes.end());
    log("rx @" + std::to_string(baud) + ": " + hexOf(bytes));

    if (!settings_.oldFirmware) {
        const bool dataPortMode = mode_ == Mode::running || mode_ == Mode::linkTest;
        const bool atDataRate = dataPortMode && baud == dataPortBaud();
        const bool atConfiguredRate = baud == settings_.baud;
        if (atConfiguredRate && !(atDataRate && rx_.front() != wire::STX))
            processFramed(now);
        else if (atDataRate)
            processLinkTest(now);
        else {
            log("nothing listens at " + std::to_string(baud) + " baud");
            rx_.clear();
        }
        return;
    }
    // Old RTU modems are put into link-test mode by hand, so they take test
    // frames whenever they come at 9600 baud.
    const bool linkTestByHand = !hasAccessSequence(settings_.model);
    if (baud == wire::kOldLinkTestBaud && (mode_ == Mode::linkTest || linkTestByHand))
        processLinkTest(now);
    else if (baud == wire::kOldProtocolBaud)
        processOld(now);
    else {
        log("nothing listens at " + std::to_string(baud) + " baud");
        rx_.clear();
    }
}

// Takes every complete command frame out of rx_. A frame is STX, the code, a 16-bit length with
// the low byte first, and further fields, 12 bytes in all plus any data. One call may find several
// frames, or only part of one.
void SimulatedModem::processFramed(SimClock::time_point now) {
    for (;;) {
        const auto stx = std::find(rx_.begin(), rx_.end(), wire::STX);
        if (stx != rx_.begin()) {
            log("skipped before STX: " + hexOf(std::span(rx_.begin(), stx)));
            rx_.erase(rx_.begin(), stx);
        }
        // Enough bytes to read the code and length; the full size is checked below. A
        // WRITE_INT_EEPROM with length 16 needs 12 + 16 = 28 bytes.
        if (rx_.size() < 10) return;
        const std::uint8_t code = rx_[1];
        const std::size_t length = static_cast<std::size_t>(rx_[2] | (rx_[3] << 8));
        const std::size_t dataLength = carriesData(code) ? length : 0;
        const std::size_t frameLength = 12 + dataLength;
        if (rx_.size() < frameLength) return;
        const auto parsed = parseCommandFrame(std::span(rx_).first(frameLength), dataLength);
        if (!parsed) {
            // Not a frame after all (bad CRC): look for the next STX.
            log("bad frame: " + hexOf(std::span(rx_).first(frameLength)));
            // Only one byte goes, because the start of a real frame may lie inside the bytes just
            // rejected.
            rx_.erase(rx_.begin());
            continue;
        }
        rx_.erase(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(frameLength));
        if (mode_ != Mode::configuration) {
            // A pseudo-terminal carries no break: a valid frame at the configured
            // rate stands for the break the program sends before its commands.
            const Bytes following = rx_;
            // enterMode empties rx_, so commands that arrived right behind this one are saved and
            // put back.
            enterMode(Mode::configuration, now);
            rx_ = following;
        }
        log("command " + std::to_string(parsed->command) + " length " + std::to_string(parsed->length) +
            " address field " + hexOf(parsed->addressField));
        // No value means the command was refused and the program hears nothing; an empty value is
        // a success that carries no data.
        const auto data = executeCommand(*parsed);
        if (data) answer(parsed->command, buildResponseFrame(parsed->command, *data), frameLength, now);
        // The restart begins only after the answer is queued. It happens even if a fault swallowed
        // that answer, and input behind the reset is discarded.
        if (parsed->command == wire::RESET_DEVICE && data) {
            enterMode(Mode::restarting, now);
            return;
        }
    }
}

std::optional<Bytes> SimulatedModem::executeCommand(const ParsedCommand& command) {
    if (wire::isWriteCommand(command.command) &&
        !std::equal(command.guard.begin(), command.guard.end(), wire::kWriteEnablePattern.begin())) {
        log("write refused: the guard field lacks the write-enable pattern");
        return std::nullopt;
    }
    const std::uint32_t address = le32(command.addressField);
    const std::size_t length = command.length;
    auto& internal = memory_.internalEeprom;
    auto& flash = memory_.flash;
    auto& config = memory_.configFlash;

    switch (command.command) {
    case wire::GET_VERSION: {
        std::array<std::uint8_t, 2> board = {1, 0};  // radio modem / radio data
        if (isRtuModel(settings_.model)) board = wire::kRtuBoardType;
        if (isEthernetModel(settings_.model)) board = wire::kEthernetBoardType;
        return Bytes{settings_.bootloaderMinor, settings_.bootloaderMajor, 0, 0, board[0], board[1]};
    }
    case wire::READ_FLASH:
    case wire::READ_CONFIG: {
        if (length > kMaxReadLength) return std::nullopt;
        Bytes data;
        for (std::size_t i = 0; i < length; ++i) {
            const std::uint64_t a = std::uint64_t{address} + i;
            if (a < flash.size())
                data.push_back(flash[a]);
            else if (a >= kConfigFlashBase && a < kConfigFlashBase + config.size())
                data.push_back(config[a - kConfigFlashBase]);
            else
                return std::nullopt;
        }
        return data;
    }
    case wire::ERASE_FLASH: {
        // The length counts 64-byte rows; the bootloader below 8192 cannot be erased.
        const std::uint64_t end = std::uint64_t{address} + std::uint64_t{length} * wire::kFlashEraseRowSize;
        if (address < wire::kFlashApplicationStart || address % wire::kFlashEraseRowSize != 0 ||
            end > wire::kFlashApplicationEnd)
            return std::nullopt;
        std::fill(flash.begin() + address, flash.begin() + static_cast<std::ptrdiff_t>(end), 0xFF);
        memoryChanged_ = true;
        return Bytes{};
    }
    case wire::WRITE_FLASH: {
        if (address < wire::kFlashApplicationStart || std::uint64_t{address} + length > wire::kFlashApplicationEnd)
            return std::nullopt;
        Bytes data = storedWrongly(command.command, address, command.data);
        if (++flashWrites_ == settings_.corruptFlashWrite && !data.empty()) {
            log("fault: flash write " + std::to_string(flashWrites_) + " stores a flipped bit");
            data[0] ^= 0x01;
        }
        // Flash cells only go from 1 to 0 when written; erasing sets them back to 1.
        for (std::size_t i = 0; i < data.size(); ++i) flash[address + i] &= data[i];
        memoryChanged_ = true;
        return Bytes{};
    }
    case wire::WRITE_CONFIG: {
        const bool toConfigFlash =
            address >= kConfigFlashBase && std::uint64_t{address} + length <= kConfigFlashBase + config.size();
        const bool toFlash =
            address >= wire::kFlashApplicationStart && std::uint64_t{address} + length <= wire::kFlashApplicationEnd;
        if (!toConfigFlash && !toFlash) return std::nullopt;
        const Bytes data = storedWrongly(command.command, address, command.data);
        if (toConfigFlash)
            std::copy(data.begin(), data.end(), config.begin() + (address - kConfigFlashBase));
        else
            for (std::size_t i = 0; i < data.size(); ++i) flash[address + i] &= data[i];
        memoryChanged_ = true;
        return Bytes{};
    }
    case wire::GET_CHECKSUM: {
        if (std::uint64_t{address} + length > flash.size()) return std::nullopt;
        // Little-endian words from the start of the range, summed modulo 65536.
        const std::uint16_t sum = flashWordSum(std::span(flash).subspan(address, length));
        return Bytes{static_cast<std::uint8_t>(sum & 0xFF), static_cast<std::uint8_t>((sum >> 8) & 0xFF)};
    }
    case wire::RESET_DEVICE:
    case wire::VALIDATE_FW:
    case wire::ACTIVATE_RF: return Bytes{};
    case wire::READ_INT_EEPROM:
        if (length > kMaxReadLength || std::uint64_t{address} + length > internal.size()) return std::nullopt;
        return Bytes(internal.begin() + address, internal.begin() + static_cast<std::ptrdiff_t>(address + length));
    case wire::WRITE_INT_EEPROM: {
        if (std::uint64_t{address} + length > internal.size()) return std::nullopt;
        const Bytes data = storedWrongly(command.command, address, command.data);
        std::copy(data.begin(), data.end(), internal.begin() + address);
        memoryChanged_ = true;
        return Bytes{};
    }
    case wire::READ_I2C:
    case wire::WRITE_I2C: {
        const std::uint32_t busAddress = command.addressField[0] | (command.addressField[1] << 8);
        const std::uint8_t device = command.addressField[2];
        const std::uint32_t full = busAddress + ((device & wire::kI2cHighAddressBit) ? 0x10000u : 0u);
        const std::uint8_t expected = command.command == wire::READ_I2C ? wire::I2C_EEPROM_READ : wire::I2C_EEPROM_WRITE;
        auto& external = memory_.externalEeprom;
        // Nobody answers on the bus at another device address, nor beyond the chip.
        if ((device & ~wire::kI2cHighAddressBit) != expected || std::uint64_t{full} + length > external.size())
            return std::nullopt;
        if (command.command == wire::READ_I2C) {
            if (length > kMaxReadLength) return std::nullopt;
            return Bytes(external.begin() + full, external.begin() + static_cast<std::ptrdiff_t>(full + length));
        }
        const Bytes data = storedWrongly(command.command, full, command.data);
        std::copy(data.begin(), data.end(), external.begin() + full);
        memoryChanged_ = true;
        return Bytes{};
    }
    default: return std::nullopt;  // no SPI device on this board
    }
}

// Every reply except the later pieces of an old configuration read passes through here: hang-up,
// silence, faults, delay, then the queue. requestBytes serves only to work out the time on the
// line.
void SimulatedModem::answer(int kind, Bytes bytes, std::size_t requestBytes, SimClock::time_point now,
                            int extraDelayMs) {
    // answers_ counts replies that were really queued, so dropped ones do not bring the hang-up
    // nearer. With hangUpAfter at 3, three answers go out and the line is gone at the fourth.
    // hungUp_ is tested first, so later requests stay unanswered too.
    if (hungUp_ || (settings_.hangUpAfter && answers_ >= *settings_.hangUpAfter)) {
        if (!hungUp_) log("hang-up: the line goes away instead of the answer");
        hungUp_ = true;
        return;
    }
    if (settings_.silentAfter && answers_ >= *settings_.silentAfter) {
        log("silent: answer withheld");
        return;
    }
    int delayMs = extraDelayMs;
    for (auto& fault : settings_.faults) {
        if (fault.kind == Fault::Kind::storeWrong) continue;  // spoils what is stored, not the answer
        // remaining is the number of answers still to spoil: 0 is used up, and a negative value is
        // never counted down and so has no limit. With skip 2 and remaining 1, only the third
        // matching answer is hit. Several faults may act on one answer, in list order.
        if ((fault.target != kind && fault.target != kAnyAnswer) || fault.remaining == 0) continue;
        if (fault.skip > 0) {
            --fault.skip;
            continue;
        }
        if (fault.remaining > 0) --fault.remaining;
        switch (fault.kind) {
        // Returns at once, so faults further down the list do not count this answer.
        case Fault::Kind::drop: log("fault: answer dropped"); return;
        case Fault::Kind::delay:
            log("fault: answer delayed by " + std::to_string(fault.delayMs) + " ms");
            delayMs += fault.delayMs;
            break;
        case Fault::Kind::truncate:
            log("fault: answer truncated");
            // The division rounds down, so a one-byte answer becomes empty; the cases below
            // therefore check for that.
            bytes.resize(bytes.size() / 2);
            break;
        case Fault::Kind::corruptCrc:
            log("fault: answer corrupted");
            // Spoils the last byte, whatever it is: in a one-byte ACK that is the ACK itself.
            if (!bytes.empty()) bytes.back() ^= 0xFF;
            break;
        case Fault::Kind::corruptData:
            log("fault: a data bit of the answer flipped");
            // The answer was built before this point and its CRC is not computed again.
            if (!bytes.empty()) bytes[bytes.size() / 2] ^= 0x01;
            break;
        case Fault::Kind::storeWrong: break;
        }
    }
    ++answers_;
    auto at = now + std::chrono::milliseconds(delayMs);
    if (settings_.wireTime && rxBaud_ > 0) {
        // Ten bits a byte: the request reaches the modem, then the answer comes
        // back. Of old firmware's configuration reply only the first byte goes
        // now; the rest is paced when the program's ACK has come.
        const std::size_t answerBytes = kind == kOldRead && !bytes.empty() ? 1 : bytes.size();
        // A 12-byte request with a 12-byte answer is 240 bits, which takes 25 ms at 9600 baud. The
        // product with a million needs more than 32 bits for longer exchanges, hence long long.
        const auto bits = static_cast<long long>(requestBytes + answerBytes) * 10;
        at += std::chrono::microseconds(bits * 1000000 / rxBaud_);
    }
    // An answer never becomes due before the one queued ahead of it, even when jitter or a shorter
    // delay would place it earlier. takeDue depends on this order.
    if (!out_.empty() && at < out_.back().at) at = out_.back().at;
    // The split comes after the faults, so a truncated or corrupted reply is spoiled as a whole
    // and not just in its first byte. The wait for the ACK is counted from when that byte is due.
    if (kind == kOldRead && !bytes.empty()) {
        // First byte now, the rest once the program has sent its ACK.
        oldReplyRest_ = Bytes(bytes.begin() + 1, bytes.end());
        oldReplyExpires_ = at + kOldReplyHold;
        bytes.resize(1);
    }
    log("answer: " + hexOf(bytes));
    out_.push_back({at, std::move(bytes)});
}

// Uses up the skip and remaining counts, so it must be asked once per write, and only after the
// write has passed its checks.
bool SimulatedModem::storesWrongly(int kind) {
    // Every fault counts the writes of its kind, as the answer faults count
    // answers; the write is spoiled once however many of them take it.
    bool wrong = false;
    for (auto& fault : settings_.faults) {
        if (fault.kind != Fault::Kind::storeWrong || fault.remaining == 0) continue;
        if (fault.target != kind && fault.target != kAnyAnswer) continue;
        if (fault.skip > 0) {
            --fault.skip;
            continue;
        }
        if (fault.remaining > 0) --fault.remaining;
        wrong = true;
    }
    return wrong;
}

// Works on its own copy of the data and returns what memory should receive. Normally the first
// byte is raised by one. In an internal EEPROM write that covers the radio address, that byte is
// chosen: if it lay at 10, a write of 4 bytes from 8 would change index 2. A value of 255 becomes
// 0. Empty data returns before any fault is counted.
Bytes SimulatedModem::storedWrongly(int kind, std::uint32_t address, Bytes data) {
    if (data.empty() || !storesWrongly(kind)) return data;
    std::size_t at = 0;
    const std::uint64_t radioAddress = wire::ADDRESS_CONFIGURATION_BLOCK + kStoreWrongBlockByte;
    if (kind == wire::WRITE_INT_EEPROM && address <= radioAddress && radioAddress < address + data.size())
        at = static_cast<std::size_t>(radioAddress - address);
    ++data[at];
    log("fault: the write is stored with byte " + std::to_string(at) + " one higher");
    return data;
}

// Takes the older firmware's requests from rx_. They share no common frame, so the known
// beginnings are tried in turn. Each pass removes at least one byte or returns, which ends the
// loop.
void SimulatedModem::processOld(SimClock::time_point now) {
    const auto sequence = wire::stringaConfiguratoreVecchioFirmware(settings_.model);
    // The access sequence has to arrive twice in a row. For a model without one it stays empty,
    // and the search for it is skipped.
    Bytes doubled(sequence.begin(), sequence.end());
    doubled.insert(doubled.end(), sequence.begin(), sequence.end());

    while (!rx_.empty()) {
        if (!sequence.empty()) {
            // Looked for anywhere in the buffer and before anything else, so noise in front of it
            // is dropped with it. In configuration mode it is simply acknowledged again.
            const auto found = std::search(rx_.begin(), rx_.end(), doubled.begin(), doubled.end());
            if (found != rx_.end()) {
                rx_.erase(rx_.begin(), found + static_cast<std::ptrdiff_t>(doubled.size()));
                if (mode_ != Mode::oldConfiguration) {
                    // The mode change empties rx_, and a request may already follow the access
                    // sequence.
                    const Bytes keep = rx_;
                    enterMode(Mode::oldConfiguration, now);
                    rx_ = keep;
                }
                answer(kAccess, Bytes{wire::ACK, wire::CR}, doubled.size(), now);
                continue;
            }
        }
        if (mode_ != Mode::oldConfiguration) {
            // Outside configuration mode only the access sequence means anything;
            // keep a tail that may be its beginning.
            if (rx_.size() >= doubled.size())
                rx_.erase(rx_.begin(), rx_.end() - static_cast<std::ptrdiff_t>(doubled.size() - 1));
            return;
        }
        // Without this wait the first byte of a request that arrives in pieces would reach the end
        // of the loop and be thrown away as unknown.
        if (properPrefixOf(rx_, doubled) || properPrefixOf(rx_, wire::READ_CONFIG_OLD) ||
            properPrefixOf(rx_, wire::kCounterWritePrefix) || properPrefixOf(rx_, asBytes(wire::kOldLinkTestRequest)))
            return;  // wait for the rest

        // With no reply being held, an ACK is taken out and has no other effect.
        if (rx_.front() == wire::ACK) {
            rx_.erase(rx_.begin());
            if (oldReplyRest_) {
                // The program's ACK after the first byte: the rest of the
                // configuration follows, in pieces at the pace of the line, so
                // that a long reply arrives bit by bit as on a real line.
                constexpr std::size_t kPiece = 16;
                const Bytes rest = std::move(*oldReplyRest_);
                oldReplyRest_.reset();
                for (std::size_t from = 0; from < rest.size(); from += kPiece) {
                    const std::size_t to = std::min(rest.size(), from + kPiece);
                    auto at = now;
                    // Counts the ACK and all bytes up to the end of this piece. A rest of 20 bytes
                    // goes as 16 and 4, due after 17 and 21 byte times.
                    if (settings_.wireTime) at += std::chrono::microseconds((1 + to) * 10 * 1000000 / rxBaud_);
                    if (!out_.empty() && at < out_.back().at) at = out_.back().at;
                    out_.push_back({at, Bytes(rest.begin() + static_cast<std::ptrdiff_t>(from),
                                              rest.begin() + static_cast<std::ptrdiff_t>(to))});
                }
            }
            continue;
        }
        if (startsWith(rx_, wire::READ_CONFIG_OLD)) {
            rx_.erase(rx_.begin(), rx_.begin() + 3);
            log("old firmware: configuration read");
            answer(kOldRead, oldConfigurationReply(), 3, now);
            continue;
        }
        if (startsWith(rx_, wire::kCounterWritePrefix)) {
            // Three bytes of prefix, then the tag, the counter in bytes 9 to 12 with the low byte
            // first, and the CRC in 13 and 14. The CRC covers bytes 3 to 12, so it leaves out the
            // prefix.
            constexpr std::size_t kCounterFrameLength = 15;
            if (rx_.size() < kCounterFrameLength) return;
            const Bytes frame(rx_.begin(), rx_.begin() + kCounterFrameLength);
            rx_.erase(rx_.begin(), rx_.begin() + kCounterFrameLength);
            const auto crc = calcCrc16_oldFirmware(std::span(frame).subspan(3, 10));
            const bool tagOk = std::equal(wire::kCounterFrameTag.begin(), wire::kCounterFrameTag.end(), frame.begin() + 3);
            // Preset to refusal: with a wrong tag or CRC the frame is still consumed and answered,
            // but the counter keeps its value.
            std::uint8_t reply = 0x15;  // NAK
            if (tagOk && crc[0] == frame[13] && crc[1] == frame[14]) {
                std::uint32_t counter = static_cast<std::uint32_t>(frame[9]) |
                                        static_cast<std::uint32_t>(frame[10]) << 8 |
                                        static_cast<std::uint32_t>(frame[11]) << 16 |
                                        static_cast<std::uint32_t>(frame[12]) << 24;
                if (storesWrongly(kOldCounter)) {
                    log("fault: the counter is stored one higher");
                    ++counter;
                }
                memory_.setCounter(counter);
                memoryChanged_ = true;
                reply = wire::ACK;
                log("old firmware: counter set to " + std::to_string(memory_.counter()));
            }
            answer(kOldCounter, Bytes{reply}, kCounterFrameLength, now);
            continue;
        }
        // Gets no answer. The mode change also discards anything that came behind the request.
        if (startsWith(rx_, asBytes(wire::kOldLinkTestRequest))) {
            enterMode(Mode::linkTest, now);
            return;
        }
        // A write frame has no fixed beginning: bytes 0 and 1 are its length and only byte 2 is
        // recognisable.
        if (rx_.size() < 3) return;  // maybe the start of a write frame
        if (rx_[2] == wire::kConfigurationWriteCode) {
            const std::size_t declared = rx_[0] | (rx_[1] << 8);
            // The declared length covers payload and CRC, so it cannot be below 2. A 52-byte block
            // without routing entries has 54 bytes of payload, declares 56 and makes a frame of
            // 59. This check also gives storeOldConfiguration the five bytes it needs at least.
            if (declared >= 2) {
                const std::size_t frameLength = declared + 3;
                if (rx_.size() < frameLength) return;
                const Bytes frame(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(frameLength));
                rx_.erase(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(frameLength));
                const auto reply = storeOldConfiguration(frame);
                answer(kOldWrite, Bytes{reply}, frameLength, now);
                continue;
            }
        }
        log("old firmware: byte ignored " + hexOf(std::span(rx_).first(1)));
        // One byte at a time, so that a request starting at the next byte is still found.
        rx_.erase(rx_.begin());
    }
}

// Builds the whole reply: node count, payload length, a frame marker, the payload and a CRC over
// all of that. The payload is the block, its byte sum and the routing entries. A 52-byte block
// without entries gives 54 bytes of payload and a reply of 60. answer() later holds back
// everything after the first byte.
Bytes SimulatedModem::oldConfigurationReply() const {
    const std::size_t blockLength = oldBlockLength();
    const auto& internal = memory_.internalEeprom;
    Bytes block(internal.begin(), internal.begin() + static_cast<std::ptrdiff_t>(blockLength));
    // Old firmware reports its pulse counter in bytes 32-35 of the block.
    std::copy(internal.begin() + wire::ADDRESS_COUNTER, internal.begin() + wire::ADDRESS_COUNTER + 4,
              block.begin() + 32);
    // Bits 2 and 3 of byte 1 must hold the value 2, as in 0x08. Otherwise no entries are reported,
    // even if some are still in memory.
    const bool modbus = ((block[1] >> 2) & 0x03) == 2;
    const int nodes = modbus ? internal[wire::ADDRESS_INTERNAL_EEPROM_MODBUS_NODE_QUANTITY] : 0;

    Bytes payload = block;
    int sum = 0;
    // Summed after the counter was put into the block, so the sum matches the bytes sent. Even 72
    // bytes of 255 make only 18360, which fits the two bytes.
    for (auto b : block) sum += b;
    appendLe16(payload, sum);
    for (int k = 0; k < nodes; ++k) {
        payload.push_back(internal[wire::ADDRESS_INTERNAL_EEPROM_MODBUS_NODE + k]);
        const auto at = memory_.externalEeprom.begin() + wire::externalNodeAddress(k);
        payload.insert(payload.end(), at, at + wire::kNodeDataLength);
    }
    Bytes reply{static_cast<std::uint8_t>(nodes)};
    appendLe16(reply, static_cast<int>(payload.size()));
    reply.push_back(0x11);  // one frame to receive, this is frame 1
    reply.insert(reply.end(), payload.begin(), payload.end());
    const auto crc = calcCrc16_oldFirmware(reply);
    reply.insert(reply.end(), crc.begin(), crc.end());
    return reply;
}

// Checks a write frame and stores it, returning the byte to answer with. All checks come before
// the first change, so a refused frame leaves the old configuration whole. The frame must have at
// least 5 bytes: three of header and two of CRC.
std::uint8_t SimulatedModem::storeOldConfiguration(std::span<const std::uint8_t> frame) {
    constexpr std::uint8_t kNak = 0x15;
    const std::size_t payloadLength = frame.size() - 5;
    const auto crc = calcCrc16_oldFirmware(frame.first(frame.size() - 2));
    if (crc[0] != frame[frame.size() - 2] || crc[1] != frame[frame.size() - 1]) {
        log("old firmware: write frame with a bad CRC");
        return kNak;
    }
    const auto payload = frame.subspan(3, payloadLength);
    const std::size_t blockLength = oldBlockLength();
    // The minimum is tested first because the unsigned subtraction would wrap for a shorter
    // payload. What follows block and sum must be whole entries of 11 bytes: with a 52-byte block,
    // a payload of 76 leaves 22, which is two entries.
    if (payloadLength < blockLength + 2 || (payloadLength - blockLength - 2) % 11 != 0) {
        log("old firmware: write frame of a wrong length " + std::to_string(payloadLength));
        return kNak;
    }
    int sum = 0;
    for (std::size_t i = 0; i < blockLength; ++i) sum += payload[i];
    if ((payload[blockLength] | (payload[blockLength + 1] << 8)) != (sum & 0xFFFF)) {
        log("old firmware: write frame with a wrong block sum");
        return kNak;
    }
    const std::size_t nodes = (payloadLength - blockLength - 2) / 11;
    // The number of entries is kept in one byte.
    if (nodes > 255) return kNak;
    auto& internal = memory_.internalEeprom;
    std::copy(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(blockLength), internal.begin());
    // Applied to the stored copy, after the CRC and sum were checked on the frame as sent, so the
    // program gets an ACK and can notice the difference only by reading back.
    if (storesWrongly(kOldWrite)) {
        log("fault: the radio address is stored one higher");
        ++internal[wire::ADDRESS_CONFIGURATION_BLOCK + kStoreWrongBlockByte];
    }
    const bool modbus = ((payload[1] >> 2) & 0x03) == 2;
    // In other modes the entries sent along are still written below, but a count of 0 keeps them
    // out of later replies.
    internal[wire::ADDRESS_INTERNAL_EEPROM_MODBUS_NODE_QUANTITY] = modbus ? static_cast<std::uint8_t>(nodes) : 0;
    for (std::size_t k = 0; k < nodes; ++k) {
        // The first byte is the node number for internal EEPROM, the other ten go to external
        // EEPROM.
        const auto entry = payload.subspan(blockLength + 2 + 11 * k, 11);
        internal[wire::ADDRESS_INTERNAL_EEPROM_MODBUS_NODE + k] = entry[0];
        std::copy(entry.begin() + 1, entry.end(),
                  memory_.externalEeprom.begin() + wire::externalNodeAddress(static_cast<int>(k)));
    }
    memoryChanged_ = true;
    log("old firmware: configuration stored, " + std::to_string(nodes) + " routing entries");
    return wire::ACK;
}

// Handles what arrives at the data port's rate. A running modem first waits for the link-test
// request; once in link-test mode it answers test frames as if a remote modem had sent them back.
void SimulatedModem::processLinkTest(SimClock::time_point now) {
    if (mode_ == Mode::running) {
        const auto request = asBytes(wire::kLinkTestRequest);
        const auto found = std::search(rx_.begin(), rx_.end(), request.begin(), request.end());
        if (found == rx_.end()) {
            // Keeps one byte less than the request is long, since the rest of the request may come
            // with the next call.
            if (rx_.size() >= request.size())
                rx_.erase(rx_.begin(), rx_.end() - static_cast<std::ptrdiff_t>(request.size() - 1));
            return;
        }
        rx_.erase(rx_.begin(), found + static_cast<std::ptrdiff_t>(request.size()));
        // A test frame may follow the request at once, and enterMode would discard it.
        const Bytes keep = rx_;
        enterMode(Mode::linkTest, now);
        rx_ = keep;
    }
    const bool linkTestByHand = settings_.oldFirmware && !hasAccessSequence(settings_.model);
    if (mode_ != Mode::linkTest && !linkTestByHand) return;
    // The program's closing ACK of a configuration read can reach the pseudo-
    // terminal just before it switches to 9600 baud and be read at the new rate;
    // a modem's UART would have taken it at the old one. It is no test frame.
    if (linkTestByHand && !rx_.empty() && rx_.front() == wire::ACK) {
        log("ACK of the configuration exchange passed over");
        rx_.erase(rx_.begin());
    }
    for (;;) {
        // A test frame ends with FF FF; the shortest has a few bytes before it.
        std::size_t end = 0;
        // The search starts at the third byte, so a system code of FF is not taken for part of the
        // end mark. If there is no end yet, the bytes stay in rx_ for the next call.
        for (std::size_t i = 2; i + 1 < rx_.size(); ++i)
            if (rx_[i] == 0xFF && rx_[i + 1] == 0xFF) {
                end = i + 2;
                break;
            }
        if (end == 0) return;
        const Bytes frame(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(end));
        rx_.erase(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(end));

        const std::size_t hops = frame.size() > 2 ? frame[2] : 0;
        // A test frame is the system code, 0A, the number of hops, one byte per hop, the text and
        // FF FF. Two hops and a text of 5 bytes make 3 + 2 + 5 + 2 = 12 bytes. The last test keeps
        // the copy of the text below from starting behind its end.
        if (frame.size() < 6 || frame[1] != 0x0A || hops < 1 || hops > 9 || frame.size() < 3 + hops + 2) {
            log("not a test frame: " + hexOf(frame));
            continue;
        }
        const std::uint8_t systemCode = memory_.internalEeprom[6];
        if (frame[0] != systemCode) {
            log("test frame for system code " + std::to_string(frame[0]) + ": nobody answers");
            continue;
        }
        // Counted before the loss is drawn, so withheld replies are part of this number.
        ++linkTestCounts_.framesHeard;
        if (settings_.rssiWalkSeed) {
            // The signal moves whether or not the reply gets through.
            const auto step = [this](int& offset) {
                // Near the limit a step is cut short: from 92 a step of +8 ends at 96, not 100.
                offset = std::clamp(offset + walkRandom_.between(-kWalkStep16, kWalkStep16), -kWalkBound16, kWalkBound16);
            };
            step(remoteWalk16_);
            step(localWalk16_);
        }
        // Given in hundredths of a percent: 250 loses about 2.5 % of the replies.
        if (settings_.lossBasisPoints > 0 && lossRandom_.between(0, 9999) < settings_.lossBasisPoints) {
            ++linkTestCounts_.repliesDropped;
            log("loss: reply to test frame withheld");
            continue;
        }
        int latencyMs = settings_.latencyMs;
        if (settings_.jitterMs > 0) latencyMs += jitterRandom_.between(-settings_.jitterMs, settings_.jitterMs);
        // The remote modem sends the text back with the signal strengths.
        Bytes reply{frame[0]};
        appendLe16(reply, settings_.remoteRssi16 + remoteWalk16_);
        appendLe16(reply, settings_.battery16);
        appendLe16(reply, settings_.localRssi16 + localWalk16_);
        reply.insert(reply.end(), frame.begin() + static_cast<std::ptrdiff_t>(3 + hops), frame.end() - 2);
        reply.insert(reply.end(), wire::kLinkTestEndMarker.begin(), wire::kLinkTestEndMarker.end());
        // Two hops with a latency of 50 ms give 120 + 50 = 170 ms. Jitter may push the latency
        // below zero; it is then taken as zero, so the reply never beats the time on air.
        answer(kLinkTest, std::move(reply), frame.size(), now,
               kAirTimePerHopMs * static_cast<int>(hops) + std::max(0, latencyMs));
    }
}

// Lets time pass when no bytes arrive: ends a restart and drops unfinished input or a reply whose
// ACK did not come. It sends nothing, so the caller still has to call takeDue.
void SimulatedModem::tick(SimClock::time_point now) {
    if (mode_ == Mode::restarting && now >= restartEnds_) enterMode(Mode::running, now);
    if (!rx_.empty() && now - lastRx_ > kInterFrameGap) {
        log("unfinished input dropped: " + hexOf(rx_));
        rx_.clear();
    }
    if (oldReplyRest_ && now >= oldReplyExpires_) {
        log("old firmware: no ACK, rest of the reply dropped");
        oldReplyRest_.reset();
    }
}

std::optional<SimClock::time_point> SimulatedModem::nextEvent() const {
    std::optional<SimClock::time_point> next;
    const auto consider = [&next](SimClock::time_point t) {
        if (!next || t < *next) next = t;
    };
    if (!out_.empty()) consider(out_.front().at);
    if (mode_ == Mode::restarting) consider(restartEnds_);
    if (!rx_.empty()) consider(lastRx_ + kInterFrameGap + std::chrono::milliseconds(1));
    if (oldReplyRest_) consider(oldReplyExpires_);
    if (settings_.noiseSeed) consider(lastNoise_.value_or(SimClock::time_point{}) + kNoisePeriod);
    return next;
}

Bytes SimulatedModem::takeNoise(SimClock::time_point now) {
    if (!settings_.noiseSeed || (lastNoise_ && now < *lastNoise_ + kNoisePeriod)) return {};
    const auto since = lastNoise_ ? now - *lastNoise_ : kNoisePeriod;
    lastNoise_ = now;
    const auto count = std::clamp<long long>(
        std::chrono::duration_cast<std::chrono::microseconds>(since).count() * kNoiseBytesPerSecond / 1000000, 1,
        kNoiseBytesPerSecond / 10);
    Bytes noise(static_cast<std::size_t>(count));
    for (auto& byte : noise) byte = static_cast<std::uint8_t>(noiseRandom_.next());
    return noise;
}

// Stops at the first answer that is not due yet, which is enough because due times in out_ never
// decrease. Each entry is returned as a chunk of its own, in sending order, and a truncated one
// may be empty.
std::vector<Bytes> SimulatedModem::takeDue(SimClock::time_point now) {
    std::vector<Bytes> due;
    while (!out_.empty() && out_.front().at <= now) {
        due.push_back(std::move(out_.front().bytes));
        out_.pop_front();
    }
    return due;
}

}  // namespace ondaris::sim
