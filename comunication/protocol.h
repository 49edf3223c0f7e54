// Wire constants shared by the device link and the simulated modem. The modem
// firmware holds the same values; change them here and nowhere else.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace ondaris::wire {

/// Start byte of every framed command and response.
inline constexpr std::uint8_t STX = 0x55;

/// Command codes of the framed (new-firmware) protocol.
enum Command : std::uint8_t {
    GET_VERSION = 0,
    READ_FLASH = 1,
    WRITE_FLASH = 2,
    ERASE_FLASH = 3,
    READ_INT_EEPROM = 4,
    WRITE_INT_EEPROM = 5,
    READ_CONFIG = 6,
    WRITE_CONFIG = 7,
    GET_CHECKSUM = 8,
    RESET_DEVICE = 9,
    READ_SPI = 10,
    READ_I2C = 11,
    WRITE_SPI = 12,
    WRITE_I2C = 13,
    VALIDATE_FW = 14,
    ACTIVATE_RF = 15,
};

/// Write-type commands carry the write-enable pattern in the guard field.
constexpr bool isWriteCommand(std::uint8_t code) {
    return code == WRITE_FLASH || code == ERASE_FLASH || code == WRITE_INT_EEPROM || code == WRITE_CONFIG ||
           code == WRITE_SPI || code == WRITE_I2C || code == VALIDATE_FW;
}
constexpr bool isSpiCommand(std::uint8_t code) { return code == READ_SPI || code == WRITE_SPI; }
constexpr bool isI2cCommand(std::uint8_t code) { return code == READ_I2C || code == WRITE_I2C; }

/// Guard field of write-type commands: the modem refuses writes without it.
inline constexpr std::array<std::uint8_t, 2> kWriteEnablePattern = {0xA7, 0x3C};

/// Device command bytes of the external EEPROM on the modem's I2C bus.
inline constexpr std::uint8_t I2C_EEPROM_WRITE = 160;  // 0xA0
inline constexpr std::uint8_t I2C_EEPROM_READ = 161;   // 0xA1
/// Bit set in the device command when an I2C address needs more than 16 bits.
inline constexpr std::uint8_t kI2cHighAddressBit = 0x08;

// Memory map of a new-firmware modem.
inline constexpr int kInternalEepromSize = 1024;
inline constexpr int kMaxInternalEepromAddress = 1023;
inline constexpr int ADDRESS_CONFIGURATION_BLOCK = 0;
inline constexpr int kConfigurationReadLength = 74;
inline constexpr int kConfigurationWriteLength = 72;
inline constexpr int ADDRESS_RADIO_TYPE = 70;
inline constexpr int ADDRESS_COUNTER = 106;
inline constexpr int ADDRESS_INTERNAL_EEPROM_MODBUS_NODE_QUANTITY = 255;
inline constexpr int ADDRESS_INTERNAL_EEPROM_MODBUS_NODE = 256;
inline constexpr int ADDRESS_EXTERNAL_EEPROM_MODBUS_NODE_DATA = 0;
inline constexpr int kNodeDataLength = 10;
inline constexpr std::uint32_t ADDRESS_FIRMWARE_VERSION = 0x200000;

/// External EEPROM address of routing node k: three 10-byte records per 32 bytes.
constexpr int externalNodeAddress(int k) { return ADDRESS_EXTERNAL_EEPROM_MODBUS_NODE_DATA + 10 * k + (k / 3) * 2; }

// Application flash area and its erase unit.
inline constexpr std::uint32_t kFlashApplicationStart = 8192;
inline constexpr std::uint32_t kFlashApplicationEnd = 65536;
inline constexpr std::uint32_t kFlashEraseRowSize = 64;

/// Board types of the version record (data bytes 4 and 5 of the GET_VERSION
/// response); any other pair is a radio modem / radio data board.
inline constexpr std::array<std::uint8_t, 2> kRtuBoardType = {255, 0};
inline constexpr std::array<std::uint8_t, 2> kEthernetBoardType = {0, 16};

// Old-firmware protocol.
inline constexpr std::array<std::uint8_t, 3> READ_CONFIG_OLD = {0x03, 0x05, 0x41};
inline constexpr std::array<std::uint8_t, 3> kCounterWritePrefix = {0x05, 0x05, 0x41};
/// Six bytes between the counter prefix and the value ("FeRaMW"); both CRCs of
/// the counter frame are computed over these bytes.
inline constexpr std::array<std::uint8_t, 6> kCounterFrameTag = {0x46, 0x65, 0x52, 0x61, 0x4D, 0x57};
inline constexpr std::uint8_t kConfigurationWriteCode = 0x11;
inline constexpr std::uint8_t ACK = 0x06;
inline constexpr std::uint8_t CR = 0x0D;
inline constexpr std::string_view kOldLinkTestRequest = "LINK";
inline constexpr int kOldProtocolBaud = 19200;
inline constexpr int kOldLinkTestBaud = 9600;

/// Rates of the modem's data port (DTE), by the index `baudDte` holds; the
/// link-test request of new firmware goes out at this rate.
inline constexpr std::array<int, 7> kDteRates = {1200, 2400, 4800, 9600, 19200, 38400, 57600};

/// Link-test request of new firmware, written at the data-port rate after a reset.
inline constexpr std::string_view kLinkTestRequest = "#UrvpGmwo@";
/// Test frames and their replies end with these two bytes.
inline constexpr std::array<std::uint8_t, 2> kLinkTestEndMarker = {0xFF, 0xFF};

/// Access sequence of a model (`stringaConfiguratoreVecchioFirmware`): 23 bytes
/// for the models whose row in the model table has one, empty for every other
/// model number.
std::span<const std::uint8_t> stringaConfiguratoreVecchioFirmware(int model);

}  // namespace ondaris::wire
