// Small scripted modems for the unit tests of the device link, answering on a
// FakeLine: one speaks the framed protocol of new firmware, one the unframed
// exchange of old firmware. They keep only what the tests look at.
#pragma once

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <memory>
#include <set>

#include "comunication/crc.h"
#include "comunication/protocol.h"
#include "fake_serial_port.h"

namespace ondaris::fakes {

/// A framed command as the modem received it.
struct ReceivedCommand {
    std::uint8_t command = 0;
    std::uint16_t length = 0;
    std::array<std::uint8_t, 2> guard{};
    std::array<std::uint8_t, 4> addressField{};
    Bytes data;
    long long atMs = 0;

    std::uint32_t standardAddress() const {
        return addressField[0] | (addressField[1] << 8) | (addressField[2] << 16) |
               (static_cast<std::uint32_t>(addressField[3]) << 24);
    }
    /// Address of an I2C command, with the high bit the device command carries.
    std::uint32_t i2cAddress() const {
        return (addressField[0] | (addressField[1] << 8)) + ((addressField[2] & wire::kI2cHighAddressBit) ? 0x10000 : 0);
    }
};

/// A response frame as a modem sends it: STX, code, length, six zero bytes,
/// data, CRC-16/MODBUS of everything after STX, high byte first.
inline Bytes responseFrame(std::uint8_t command, std::span<const std::uint8_t> data) {
    Bytes frame;
    frame.reserve(12 + data.size());
    for (const std::uint8_t b : {wire::STX, command, static_cast<std::uint8_t>(data.size() & 0xFF),
                                 static_cast<std::uint8_t>(data.size() >> 8)})
        frame.push_back(b);
    frame.resize(10, 0x00);  // guard and address field: not examined by the link
    for (const auto b : data) frame.push_back(b);
    const auto crc = crc16Modbus(std::span(frame).subspan(1));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    return frame;
}

class FramedModem {
public:
    int baud = 115200;  ///< it answers only at this rate
    Bytes versionData = {3, 1, 0, 0, 255, 0};    ///< bootloader 1.3, RTU board
    std::array<std::uint8_t, 3> applicationVersion = {2, 4, 7};      ///< firmware 4.2.7
    std::array<std::uint8_t, wire::kInternalEepromSize> internal{};
    std::vector<std::uint8_t> external = std::vector<std::uint8_t>(0x20000, 0xFF);
    std::map<std::uint32_t, std::uint8_t> flash;  ///< programmed bytes; the rest reads 0xFF
    std::vector<ReceivedCommand> received;

    // Faults
    bool silent = false;
    std::set<std::size_t> dropAnswer;     ///< 0-based numbers of commands left unanswered
    std::set<std::size_t> corruptAnswer;  ///< ... answered with a wrong CRC
    int leadingStx = 1;                   ///< how many 0x55 precede an answer
    int answerDelayMs = 2;

    void attach(FakeLine& line) {
        line.responder = [this](FakeLine& l, const Bytes& written) { onWrite(l, written); };
    }

    std::vector<std::uint8_t> commandCodes() const {
        std::vector<std::uint8_t> codes;
        for (const auto& c : received) codes.push_back(c.command);
        return codes;
    }

    void onWrite(FakeLine& line, const Bytes& frame) {
        if (silent || line.baud != baud || frame.size() < 12 || frame[0] != wire::STX) return;
        const auto body = std::span(frame).subspan(1, frame.size() - 3);
        const auto crc = crc16Modbus(body);
        if (frame[frame.size() - 2] != (crc & 0xFF) || frame[frame.size() - 1] != (crc >> 8)) return;

        ReceivedCommand c;
        c.command = frame[1];
        c.length = static_cast<std::uint16_t>(frame[2] | (frame[3] << 8));
        c.guard = {frame[4], frame[5]};
        c.addressField = {frame[6], frame[7], frame[8], frame[9]};
        c.data.assign(frame.begin() + 10, frame.end() - 2);
        c.atMs = line.nowMs();
        received.push_back(c);
        const std::size_t number = received.size() - 1;

        const Bytes data = execute(c);
        if (dropAnswer.count(number)) return;
        Bytes answer(static_cast<std::size_t>(leadingStx), wire::STX);
        const Bytes response = responseFrame(c.command, data);
        answer.insert(answer.end(), response.begin() + 1, response.end());
        if (corruptAnswer.count(number)) answer.back() ^= 0x01;
        line.send(answer, answerDelayMs);
    }

    std::uint16_t flashSum(std::uint32_t from, std::uint32_t to) const {
        std::uint32_t sum = 0;
        for (std::uint32_t a = from; a < to; ++a) {
            const auto it = flash.find(a);
            const std::uint32_t byte = it == flash.end() ? 0xFF : it->second;
            sum = (sum + ((a - from) % 2 == 0 ? byte : byte * 256)) & 0xFFFF;
        }
        return static_cast<std::uint16_t>(sum);
    }

private:
    Bytes execute(const ReceivedCommand& c) {
        const std::uint32_t address = c.standardAddress();
        switch (c.command) {
        case wire::GET_VERSION: return versionData;
        case wire::READ_FLASH:
            if (address == wire::ADDRESS_FIRMWARE_VERSION)
                return Bytes(applicationVersion.begin(), applicationVersion.end());
            return {};
        case wire::READ_INT_EEPROM:
            return Bytes(internal.begin() + address, internal.begin() + std::min<std::size_t>(address + c.length, internal.size()));
        case wire::WRITE_INT_EEPROM:
            if (writeEnabled(c))
                for (std::size_t i = 0; i < c.data.size() && address + i < internal.size(); ++i) internal[address + i] = c.data[i];
            return {};
        case wire::READ_I2C: {
            const auto a = c.i2cAddress();
            return Bytes(external.begin() + a, external.begin() + a + c.length);
        }
        case wire::WRITE_I2C:
            if (writeEnabled(c))
                for (std::size_t i = 0; i < c.data.size(); ++i) external[c.i2cAddress() + i] = c.data[i];
            return {};
        case wire::ERASE_FLASH: flash.clear(); return {};
        case wire::WRITE_FLASH:
        case wire::WRITE_CONFIG:
            if (writeEnabled(c))
                for (std::size_t i = 0; i < c.data.size(); ++i) flash[address + static_cast<std::uint32_t>(i)] = c.data[i];
            return {};
        case wire::GET_CHECKSUM: {
            const auto sum = flashSum(address, address + c.length);
            return Bytes{static_cast<std::uint8_t>(sum & 0xFF), static_cast<std::uint8_t>(sum >> 8)};
        }
        default: return {};
        }
    }
    static bool writeEnabled(const ReceivedCommand& c) { return c.guard == wire::kWriteEnablePattern; }
};

/// An old-firmware modem in configuration mode, answering at 19200 baud.
class OldModem {
public:
    Bytes accessSequence;        ///< the probe it answers; empty: answers no probe
    int probeAnswersFrom = 0;    ///< 0-based attempt from which it answers ACK CR
    Bytes configReply;           ///< whole reply to READ_CONFIG_OLD (first byte at once, the rest after ACK)
    int restPerByteUs = 0;       ///< the rest of the reply paced as a line would (521 at 19200 baud); 0: at once
    std::deque<Bytes> nextConfigReplies;  ///< replies to the next reads, one each, before configReply again
    int configReads = 0;
    Bytes writeAnswer = {wire::ACK};
    Bytes counterAnswer = {wire::ACK};
    std::vector<Bytes> configWrites;
    std::vector<Bytes> counterWrites;
    int probesSeen = 0;
    bool linkRequested = false;

    void attach(FakeLine& line) {
        line.responder = [this](FakeLine& l, const Bytes& written) { onWrite(l, written); };
    }

    void onWrite(FakeLine& line, const Bytes& written) {
        if (line.baud != wire::kOldProtocolBaud) return;
        if (!accessSequence.empty() && std::search(written.begin(), written.end(), accessSequence.begin(),
                                                   accessSequence.end()) != written.end()) {
            if (probesSeen++ >= probeAnswersFrom) line.send(Bytes{wire::ACK, wire::CR}, 20);
            return;
        }
        if (std::equal(wire::READ_CONFIG_OLD.begin(), wire::READ_CONFIG_OLD.end(), written.begin(), written.end())) {
            ++configReads;
            replying_ = configReply;
            if (!nextConfigReplies.empty()) {
                replying_ = std::move(nextConfigReplies.front());
                nextConfigReplies.pop_front();
            }
            if (!replying_.empty()) line.send(std::span(replying_).first(1), 10);
            restPending_ = true;
            return;
        }
        if (written == Bytes{wire::ACK}) {
            if (restPending_ && replying_.size() > 1) line.send(std::span(replying_).subspan(1), 20, restPerByteUs);
            restPending_ = false;
            return;
        }
        if (written.size() >= 3 && std::equal(wire::kCounterWritePrefix.begin(), wire::kCounterWritePrefix.end(),
                                              written.begin())) {
            counterWrites.push_back(written);
            if (!counterAnswer.empty()) line.send(counterAnswer, 20);
            return;
        }
        if (written.size() >= 5 && written[2] == wire::kConfigurationWriteCode) {
            configWrites.push_back(written);
            // It answers once the whole frame has come, ten bits a byte at 19200 baud.
            line.send(writeAnswer, static_cast<int>(written.size() * 10 * 1000 / wire::kOldProtocolBaud) + 100);
            return;
        }
        if (std::string(written.begin(), written.end()) == wire::kOldLinkTestRequest) linkRequested = true;
    }

private:
    bool restPending_ = false;
    Bytes replying_;
};

}  // namespace ondaris::fakes
