// Firmware programming through the bootloader: erase, one command per Intel HEX
// record, and the 16-bit sum the modem must find afterwards.
#include <fstream>
#include <sstream>

#include "comunication/commands.h"
#include "comunication/protocol.h"
#include "base/bounded_file.h"

namespace ondaris {

namespace {

constexpr int kRecordData = 0;
constexpr int kRecordExtendedAddress = 4;

/// A modem that leaves this many records in a row unanswered has stopped
/// answering: the rest of the image would only cost a time-out per record.
constexpr int kUnansweredRecordsToGiveUp = 3;

/// Walks an image as the programming does. sendConfig and sendFlash send one
/// record each and give the exchange's status: the walk stops when the port
/// failed, or when the modem left kUnansweredRecordsToGiveUp records in a row
/// unanswered. Other unanswered records are passed over: the sums decide.
template <typename SendConfig, typename SendFlash>
ProgramResult walkImage(std::string_view text, const ProgressCallback& progress, const StopCheck& stop,
                        SendConfig sendConfig, SendFlash sendFlash) {
    ProgramResult result;
    const auto lines = splitHexLines(text);
    const int total = static_cast<int>(lines.size());
    std::uint32_t pendingExtended = 0;
    bool anyFlashRecord = false;
    int unanswered = 0;
    int firstUnansweredLine = 0;
    // false when the walk must stop after this record's exchange.
    const auto carryOn = [&](CommandReply::Status status, int lineNumber) {
        if (status == CommandReply::Status::portError) {
            result.failedLine = lineNumber;
            result.reason = "the serial port failed at line " + std::to_string(lineNumber);
            return false;
        }
        if (status != CommandReply::Status::failed) {
            unanswered = 0;
            return true;
        }
        if (unanswered++ == 0) firstUnansweredLine = lineNumber;
        if (unanswered < kUnansweredRecordsToGiveUp) return true;
        result.failedLine = firstUnansweredLine;
        result.modemSilentFromLine = firstUnansweredLine;
        result.reason = "the modem stopped answering at line " + std::to_string(firstUnansweredLine);
        return false;
    };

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
            pendingExtended = programmerExtendedAddress(record->data);
        } else if (record->type == kRecordData && pendingExtended != 0) {
            // Only the one record after an extended address goes there (configuration words).
            const std::uint32_t fullAddress = pendingExtended + record->address;
            pendingExtended = 0;
            if (!carryOn(sendConfig(fullAddress, *record), index + 1)) return result;
        } else if (record->type == kRecordData) {
            result.endAddress = record->address + static_cast<std::uint32_t>(record->count);
            anyFlashRecord = true;
            if (!carryOn(sendFlash(*record), index + 1)) return result;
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
    // What the answers hold is not examined: the final comparison of sums
    // decides. A port that refuses to write, or a modem that stopped answering,
    // stops the programming.
    const auto sendConfig = [this](std::uint32_t fullAddress, const HexRecord& record) {
        return SendCommand(wire::WRITE_CONFIG, std::int64_t{fullAddress}, std::int64_t{record.count}, record.data).status;
    };
    const auto sendFlash = [this](const HexRecord& record) {
        return _writeFlash(record.address, record.count, record.data).status;
    };
    return walkImage(text, progress, stop, sendConfig, sendFlash);
}

ProgramResult commands::expectedImageChecksum(std::string_view hexText) {
    const auto nothingSent = [](auto&&...) { return CommandReply::Status::ok; };
    return walkImage(hexText, {}, {}, nothingSent, nothingSent);
}

std::uint16_t commands::addRecordToImageSum(std::uint16_t sum, std::span<const std::uint8_t> recordData) {
    return addToImageSum(sum, recordData);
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
