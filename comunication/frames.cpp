/*
 * Builds and takes apart the byte frames exchanged with the modem. BuildCommand turns loosely
 * typed arguments into a command body, frameForWire adds the start byte and CRC, and
 * parseCommandFrame reverses both steps on the receiving side. Answers travel the other way:
 * buildResponseFrame lays one out, and ResponseReader collects its bytes one at a time until
 * result() can check the CRC and hand over the data. The CRC byte order differs by direction, low
 * byte first in commands and high byte first in responses. The two old-firmware builders stand
 * apart, with their own layouts and CRC routine.
 */
#include "comunication/frames.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "comunication/crc.h"
#include "comunication/protocol.h"

namespace ondaris {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Strips outer blanks, then one sign, then a "0x" prefix, and parses what remains as an unsigned
// magnitude. " -0x10 " therefore gives -16, while "0x", "x10" and "--5" give nothing.
std::optional<std::int64_t> numberFromText(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Callers write hexadecimal as "0x10"; any text with an x in it is read that way.
    const bool hex = text.find_first_of("xX") != std::string_view::npos;
    if (hex && text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    if (text.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, hex ? 16 : 10);
    // from_chars stops quietly at the first character it cannot use, so the end pointer must be
    // compared too; otherwise "12abc" would pass as 12.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // Keeps both the cast and the negation below within range. The limit is the same for either
    // sign, so text for -2^63 is refused.
    if (magnitude > kMax) return std::nullopt;
    const auto value = static_cast<std::int64_t>(magnitude);
    return negative ? -value : value;
}

void appendLe(Bytes& out, std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i) out.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::optional<std::int64_t> numberFromArg(const NumberArg& arg) {
    if (const auto* i = std::get_if<std::int64_t>(&arg)) return *i;
    if (const auto* d = std::get_if<double>(&arg)) {
        if (!std::isfinite(*d)) return std::nullopt;
        const double whole = std::trunc(*d);
        // The bounds are uneven because -2^63 fits in an int64 and 2^63 does not. Converting a
        // double outside this range is undefined behaviour, so the test has to come before the
        // cast.
        if (whole < -9223372036854775808.0 || whole >= 9223372036854775808.0) return std::nullopt;
        return static_cast<std::int64_t>(whole);
    }
    return numberFromText(std::get<std::string>(arg));
}

// The body has a fixed nine-byte header: code, length (2), guard (2) and address field (4),
// followed by the data. Every address branch must append exactly four bytes, because
// parseCommandFrame takes the data from a fixed offset.
std::optional<Bytes> BuildCommand(std::uint8_t command, const NumberArg& address, const NumberArg& length,
                                  const DataArg& data, std::optional<std::uint8_t> deviceCommand,
                                  bool extendedAddress) {
    Bytes frame{command};

    auto addressValue = numberFromArg(address);
    if (!addressValue) return std::nullopt;
    std::int64_t addr = *addressValue;
    // The internal EEPROM ends at 1023: such a command is not sent at all.
    if ((command == wire::READ_INT_EEPROM || command == wire::WRITE_INT_EEPROM) &&
        addr > wire::kMaxInternalEepromAddress)
        return std::nullopt;
    if (addr < 0) return std::nullopt;

    const auto lengthValue = numberFromArg(length);
    // The length field comes from this argument alone and is not compared with the size of data,
    // so a command can name a length while carrying no data bytes.
    if (!lengthValue || *lengthValue < 0 || *lengthValue > 0xFFFF) return std::nullopt;
    appendLe(frame, static_cast<std::uint64_t>(*lengthValue), 2);

    if (wire::isWriteCommand(command))
        frame.insert(frame.end(), wire::kWriteEnablePattern.begin(), wire::kWriteEnablePattern.end());
    else
        frame.insert(frame.end(), {0x00, 0x00});

    const std::uint8_t extendedFlag = extendedAddress ? 0x01 : 0x00;
    if (wire::isSpiCommand(command)) {
        // SPI addresses get two bytes of the field; the other two are a zero and the extended
        // flag.
        if (addr > 0xFFFF) return std::nullopt;
        appendLe(frame, static_cast<std::uint64_t>(addr), 2);
        frame.push_back(0x00);
        frame.push_back(extendedFlag);
    } else if (wire::isI2cCommand(command)) {
        if (!deviceCommand) return std::nullopt;
        std::uint8_t device = *deviceCommand;
        // The bus address has 16 bits; the device command carries the bit above them.
        if (addr > 0xFFFF) {
            // Address 0x12345, for example, goes out as 45 23 with kI2cHighAddressBit set in the
            // device byte.
            addr &= 0xFFFF;
            device |= wire::kI2cHighAddressBit;
        }
        appendLe(frame, static_cast<std::uint64_t>(addr), 2);
        frame.push_back(device);
        frame.push_back(extendedFlag);
    } else {
        if (addr > 0xFFFFFFFFLL) return std::nullopt;
        appendLe(frame, static_cast<std::uint64_t>(addr), 4);
    }

    // A single value outside one byte is refused rather than truncated. With monostate neither
    // branch runs and the frame ends after the address field.
    if (const auto* single = std::get_if<std::int64_t>(&data)) {
        if (*single < 0 || *single > 0xFF) return std::nullopt;
        frame.push_back(static_cast<std::uint8_t>(*single));
    } else if (const auto* bytes = std::get_if<Bytes>(&data)) {
        frame.insert(frame.end(), bytes->begin(), bytes->end());
    }
    return frame;
}

Bytes frameForWire(std::span<const std::uint8_t> body) {
    Bytes frame;
    frame.reserve(body.size() + 3);
    frame.push_back(wire::STX);
    frame.insert(frame.end(), body.begin(), body.end());
    // Commands carry their CRC low byte first.
    const std::uint16_t crc = crc16Modbus(body);
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

// Expects 11 bytes at first, nine of header and two of CRC, and raises that once the length byte
// arrives: a length byte of 4 makes it 15. After completion further bytes are ignored until
// reset().
bool ResponseReader::feed(std::uint8_t byte) {
    if (complete()) return true;
    // The modem may send its STX (or several); they are dropped until the first kept byte.
    if (kept_.empty() && byte == wire::STX) return false;
    kept_.push_back(byte);
    // The second kept byte is the low byte of the length: that many data bytes follow the header.
    if (kept_.size() == 2) expected_ += byte;
    return complete();
}

std::optional<Bytes> ResponseReader::result() const {
    // A reception cut short can end in bytes that happen to look like a CRC; only a
    // whole frame counts.
    if (!complete() || kept_.size() < 11) return std::nullopt;
    // With 15 bytes kept, body is 13, the CRC sits at 13 and 14, and the data is bytes 9 to 12. A
    // valid frame without data yields an empty Bytes, which differs from the nullopt of a failed
    // reception.
    const std::size_t body = kept_.size() - 2;
    if (!CheckCRC(std::span(kept_).first(body), std::span(kept_).subspan(body))) return std::nullopt;
    return Bytes(kept_.begin() + 9, kept_.begin() + static_cast<std::ptrdiff_t>(body));
}

// expected_ must be restored along with the bytes, since feed() adds to it; otherwise the next
// response would also wait for the previous one's data length.
void ResponseReader::reset() {
    kept_.clear();
    expected_ = 11;
}

std::optional<ParsedCommand> parseCommandFrame(std::span<const std::uint8_t> frame, std::size_t dataLength) {
    // The first test keeps 12 + dataLength from wrapping round for a huge dataLength. The 12 is
    // STX, the nine header bytes and the CRC, and the exact match makes all fixed indexes below
    // valid.
    if (dataLength > frame.size() || frame.size() != 12 + dataLength) return std::nullopt;
    if (frame[0] != wire::STX) return std::nullopt;
    const auto body = frame.subspan(1, 9 + dataLength);
    const std::uint16_t crc = crc16Modbus(body);
    if (frame[10 + dataLength] != (crc & 0xFF) || frame[11 + dataLength] != (crc >> 8)) return std::nullopt;

    ParsedCommand parsed;
    parsed.command = frame[1];
    parsed.length = static_cast<std::uint16_t>(frame[2] | (frame[3] << 8));
    parsed.guard = {frame[4], frame[5]};
    parsed.addressField = {frame[6], frame[7], frame[8], frame[9]};
    parsed.data.assign(frame.begin() + 10, frame.begin() + 10 + static_cast<std::ptrdiff_t>(dataLength));
    return parsed;
}

Bytes buildResponseFrame(std::uint8_t command, std::span<const std::uint8_t> data) {
    Bytes frame{wire::STX, command};
    appendLe(frame, data.size() & 0xFFFF, 2);
    frame.insert(frame.end(), 6, 0x00);
    frame.insert(frame.end(), data.begin(), data.end());
    // Responses carry their CRC high byte first.
    const std::uint16_t crc = crc16Modbus(std::span(frame).subspan(1));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    return frame;
}

Bytes buildOldWriteFrame(std::span<const std::uint8_t> payload) {
    Bytes frame;
    frame.reserve(payload.size() + 5);
    // The count covers the payload plus two more, not the whole frame: a 4-byte payload is
    // announced as 06 00 in a frame of 9 bytes. The CRC is taken over the count and the code as
    // well as the payload.
    appendLe(frame, (payload.size() + 2) & 0xFFFF, 2);
    frame.push_back(wire::kConfigurationWriteCode);
    frame.insert(frame.end(), payload.begin(), payload.end());
    const auto crc = calcCrc16_oldFirmware(frame);
    frame.insert(frame.end(), crc.begin(), crc.end());
    return frame;
}

Bytes buildOldCounterFrame(std::uint32_t value) {
    Bytes frame(wire::kCounterWritePrefix.begin(), wire::kCounterWritePrefix.end());
    frame.insert(frame.end(), wire::kCounterFrameTag.begin(), wire::kCounterFrameTag.end());
    appendLe(frame, value, 4);
    // The CRC covers the tag and the value, not the prefix.
    const auto crc = calcCrc16_oldFirmware(std::span(frame).subspan(wire::kCounterWritePrefix.size()));
    frame.insert(frame.end(), crc.begin(), crc.end());
    return frame;
}

}  // namespace ondaris
