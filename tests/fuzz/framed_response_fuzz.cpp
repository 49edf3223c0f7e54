// Any bytes arriving after a command: the framed-response reader fed one byte at
// a time never crashes, keeps exactly what a plain reading of the protocol keeps
// (leading 0x55 dropped, 11 + second byte kept), and gives data only when the
// kept bytes end in their CRC-16/MODBUS, high byte first. The bytes that follow
// a whole response start the next one, as the next exchange would read them.
//
// First input byte, bit 0: seal each response with its correct CRC before
// feeding it, so that the accepting path is explored as much as the refusing one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "comunication/crc.h"
#include "comunication/frames.h"
#include "comunication/protocol.h"

namespace {

using ondaris::Bytes;

/// Where one response lies in the stream, read the plain way.
struct ModelFrame {
    Bytes kept;
    std::size_t keptTotal = 11;
    std::size_t end = 0;                  ///< stream index after the last byte taken (dropped or kept)
    std::optional<std::size_t> crcAt;     ///< stream index of the first CRC byte, when whole
};

ModelFrame readPlainly(std::span<const std::uint8_t> stream, std::size_t from) {
    ModelFrame frame;
    std::size_t i = from;
    for (; i < stream.size() && frame.kept.size() < frame.keptTotal; ++i) {
        if (frame.kept.empty() && stream[i] == ondaris::wire::STX) continue;
        frame.kept.push_back(stream[i]);
        if (frame.kept.size() == 2) frame.keptTotal = 11 + stream[i];
    }
    frame.end = i;
    if (frame.kept.size() == frame.keptTotal) frame.crcAt = i - 2;  // the last two kept bytes are consecutive
    return frame;
}

bool endsInCrc(const Bytes& kept) {
    if (kept.size() < 3) return false;
    const std::uint16_t crc = ondaris::crc16Modbus(std::span(kept).first(kept.size() - 2));
    return kept[kept.size() - 2] == (crc >> 8) && kept[kept.size() - 1] == (crc & 0xFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool seal = data[0] & 1;
    Bytes stream(data + 1, data + size);

    ondaris::ResponseReader reader;
    std::size_t at = 0;
    while (at < stream.size()) {
        ModelFrame model = readPlainly(stream, at);
        if (seal && model.crcAt) {
            // Bytes 9 onwards of a response are neither the first kept byte nor
            // its length, so rewriting them leaves the framing as it was.
            model.kept.resize(model.kept.size() - 2);
            const std::uint16_t crc = ondaris::crc16Modbus(model.kept);
            stream[*model.crcAt] = static_cast<std::uint8_t>(crc >> 8);
            stream[*model.crcAt + 1] = static_cast<std::uint8_t>(crc & 0xFF);
            model.kept.push_back(stream[*model.crcAt]);
            model.kept.push_back(stream[*model.crcAt + 1]);
        }

        reader.reset();
        bool done = false;
        for (std::size_t i = at; i < model.end; ++i) {
            if (done) std::abort();  // the reader said complete before the plain reading did
            done = reader.feed(stream[i]);
        }
        if (done != reader.complete()) std::abort();
        if (reader.kept() != model.kept) std::abort();
        if (reader.complete() != model.crcAt.has_value()) std::abort();
        if (reader.complete() && !reader.feed(0x00)) std::abort();  // a whole response takes no more bytes
        if (reader.kept() != model.kept) std::abort();

        const auto result = reader.result();
        const bool whole = model.crcAt.has_value();
        // Data only from a whole response that ends in its CRC, and always from one.
        if (result.has_value() != (whole && endsInCrc(model.kept))) std::abort();
        if (seal && whole && !result) std::abort();
        if (result) {
            if (result->size() != model.kept[1]) std::abort();  // the length's low byte counts the data
            if (!std::equal(result->begin(), result->end(), model.kept.begin() + 9)) std::abort();
        }
        if (!whole) break;
        at = model.end;
    }
    return 0;
}
