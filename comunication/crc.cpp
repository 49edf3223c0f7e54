#include "comunication/crc.h"

#include <boost/crc.hpp>

namespace ondaris {

namespace {
// CRC-16/MODBUS: poly 0x8005, init 0xFFFF, reflected in and out, no final XOR.
using Crc16Modbus = boost::crc_optimal<16, 0x8005, 0xFFFF, 0, true, true>;
// CRC-16/CCITT-FALSE: poly 0x1021, no reflection, no final XOR; the initial value is given per call.
using Crc16CcittFalse = boost::crc_optimal<16, 0x1021, 0xFFFF, 0, false, false>;
}  // namespace

std::uint16_t crc16Modbus(std::span<const std::uint8_t> bytes) {
    Crc16Modbus crc;
    crc.process_bytes(bytes.data(), bytes.size());
    return static_cast<std::uint16_t>(crc.checksum());
}

std::uint16_t crc16CcittFalse(std::span<const std::uint8_t> bytes, std::uint16_t initValue) {
    Crc16CcittFalse crc(initValue);
    crc.process_bytes(bytes.data(), bytes.size());
    return static_cast<std::uint16_t>(crc.checksum());
}

std::array<std::uint8_t, 2> calcCrc16_oldFirmware(std::span<const std::uint8_t> stringa, std::uint16_t initValue) {
    const std::uint16_t crc = crc16CcittFalse(stringa, initValue);
    return {static_cast<std::uint8_t>(crc & 0xFF), static_cast<std::uint8_t>(crc >> 8)};
}

bool CheckCRC(std::span<const std::uint8_t> stringaDaControllare, std::span<const std::uint8_t> CrcRicevuto) {
    if (CrcRicevuto.size() != 2) return false;
    const std::uint16_t crc = crc16Modbus(stringaDaControllare);
    // Responses carry their CRC high byte first.
    return CrcRicevuto[0] == (crc >> 8) && CrcRicevuto[1] == (crc & 0xFF);
}

}  // namespace ondaris
