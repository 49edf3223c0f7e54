// Firmware programming through the bootloader: erase, one command per Intel HEX
// record, and the 16-bit sum the modem must find afterwards.
#include <fstream>
#include <sstream>

#include "comunication/commands.h"
#include "comunication/protocol.h"
#include "files/bounded_file.h"

namespace ondaris {

namespace {

constexpr int kRecordData = 0;
constexpr int kRecordExtendedAddress = 4;

/// Walks an image as the programming does. sendConfig and sendFlash send one
/// record each and give false when the port failed (the walk stops there).
template <typename SendConfig, typename SendFlash>
ProgramResult walkImage(std::string_view text, const ProgressCallback& progress, const StopCheck& stop,
                        SendConfig sendConfig, SendFlash sendFlash) {
    ProgramResult result;
    const auto lines = splitHexLines(text);
    const int total = static_cast<int>(lines.size());
    std::uint32_t pendingExtended = 0;
    bool anyFlashRecord = false;

    for (int index = 0; index < total; ++index) {
        // The window moves its gauge to the lines done and repaints here.
        if (progress) progress(index, total);
        if (stop && stop()) {
            result.stopped = true;
            result.failedLine = index + 1;
            result.reason = "stopped before line " + std::to_string(index + 1);
            return result;
        }
        const auto record = commands::_getHexDataFromLine(lines[static_cast<std::size_t>(index)]);
        if (!record) {
            result.failedLine = index + 1;
            result.reason = "line " + std::to_string(index + 1) + " is not an Intel HEX record";
            return result;
        }
        if (record->type == kRecordExtendedAddress) {
            // Upper address bits: the data read little-endian, shifted by 8 (00 hh gives hh * 65536).
            std::uint64_t value = 0;
            for (std::size_t i = 0; i < record->data.size() && i < 3; ++i)
                value |= static_cast<std::uint64_t>(record->data[i]) << (8 * i);
            pendingExtended = static_cast<std::uint32_t>(value << 8);
        } else if (record->type == kRecordData && pendingExtended != 0) {
            // Only the one record after an extended address goes there (configuration words).
            const std::uint32_t fullAddress = pendingExtended + record->address;
            pendingExtended = 0;
            if (!sendConfig(fullAddress, *record)) {
                result.failedLine = index + 1;
                result.reason = "the serial port failed at line " + std::to_string(index + 1);
                return result;
            }
        } else if (record->type == kRecordData) {
            result.endAddress = record->address + static_cast<std::uint32_t>(record->count);
            anyFlashRecord = true;
            if (!sendFlash(*record)) {
                result.failedLine = index + 1;
                result.reason = "the serial port failed at line " + std::to_string(index + 1);
                return result;
            }
            result.imageSum = commands::addRecordToImageSum(result.imageSum, record->data);
        }
    }
    if (progress) progress(total, total);
    if (!anyFlashRecord) {
        result.endAddress = 0;
        result.reason = "the file holds no data for the program flash";
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace

CommandReply commands::EraseDevice(std::uint32_t startAddress) {
    if (startAddress >= wire::kFlashApplicationEnd) return CommandReply::failure(CommandReply::Status::notSent);
    const std::uint32_t rows = (wire::kFlashApplicationEnd - startAddress) / wire::kFlashEraseRowSize;
    return SendCommand(wire::ERASE_FLASH, std::int64_t{startAddress}, std::int64_t{rows});
}

std::optional<HexRecord> commands::_getHexDataFromLine(std::string_view line) { return parseHexLine(line); }

CommandReply commands::_writeFlash(std::uint32_t startAddress, int dataLength, const Bytes& data) {
    return SendCommand(wire::WRITE_FLASH, std::int64_t{startAddress}, std::int64_t{dataLength}, data);
}

ProgramResult commands::ProgramDeviceDirect(const std::string& fileName, const ProgressCallback& progress) {
    const auto text = readFileBounded(fileName, kMaxFirmwareFileBytes);
    if (!text) {
        ProgramResult result;
        result.reason = text.error;
        return result;
    }
    return ProgramDeviceFromText(*text, progress);
}

ProgramResult commands::ProgramDeviceFromText(std::string_view text, const ProgressCallback& progress,
                                              const StopCheck& stop) {
    // The answers to the writes are not examined: the final comparison of sums
    // decides. Only a port that refuses to write stops the programming.
    const auto sendConfig = [this](std::uint32_t fullAddress, const HexRecord& record) {
        return SendCommand(wire::WRITE_CONFIG, std::int64_t{fullAddress}, std::int64_t{record.count}, record.data)
                   .status != CommandReply::Status::portError;
    };
    const auto sendFlash = [this](const HexRecord& record) {
        return _writeFlash(record.address, record.count, record.data).status != CommandReply::Status::portError;
    };
    return walkImage(text, progress, stop, sendConfig, sendFlash);
}

ProgramResult commands::expectedImageChecksum(std::string_view hexText) {
    const auto nothingSent = [](auto&&...) { return true; };
    return walkImage(hexText, {}, {}, nothingSent, nothingSent);
}

std::uint16_t commands::addRecordToImageSum(std::uint16_t sum, std::span<const std::uint8_t> recordData) {
    std::uint32_t running = sum;
    for (std::size_t i = 0; i < recordData.size(); ++i) {
        // Little-endian words, pairing afresh in every record.
        running += (i % 2 == 0) ? recordData[i] : recordData[i] * 256u;
        running &= 0xFFFF;
    }
    return static_cast<std::uint16_t>(running);
}

CommandReply commands::VerifyDevice(std::uint32_t startAddress, std::uint32_t endAddress) {
    if (endAddress <= startAddress) return CommandReply::failure(CommandReply::Status::notSent);
    return SendCommand(wire::GET_CHECKSUM, std::int64_t{startAddress}, std::int64_t{endAddress - startAddress});
}

std::optional<std::uint32_t> commands::checksumFromReply(const CommandReply& reply) {
    if (!reply.ok() || reply.data.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < reply.data.size() && i < 4; ++i)
        value |= static_cast<std::uint32_t>(reply.data[i]) << (8 * i);
    return value;
}

}  // namespace ondaris
