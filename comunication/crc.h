// The two checksums the modems use, from their published definitions.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace ondaris {

/// CRC-16/MODBUS (poly 0x8005 reflected, init 0xFFFF): framed protocol.
std::uint16_t crc16Modbus(std::span<const std::uint8_t> bytes);
/// CRC-16/CCITT-FALSE (poly 0x1021, init 0xFFFF, no reflection): old firmware.
std::uint16_t crc16CcittFalse(std::span<const std::uint8_t> bytes, std::uint16_t initValue = 0xFFFF);

/// CRC-16/CCITT-FALSE of the bytes, low byte first, as the old protocol sends it.
std::array<std::uint8_t, 2> calcCrc16_oldFirmware(std::span<const std::uint8_t> stringa, std::uint16_t initValue = 0xFFFF);

/// True when the two received bytes are the CRC-16/MODBUS of the bytes, high byte first.
bool CheckCRC(std::span<const std::uint8_t> stringaDaControllare, std::span<const std::uint8_t> CrcRicevuto);

}  // namespace ondaris
