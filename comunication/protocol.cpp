/*
 * Builds the old-firmware access sequences at compile time and picks one by model number. The
 * returned span points into constants with static lifetime, so callers may keep it without copying
 * the bytes.
 */
#include "comunication/protocol.h"

#include "listaModelli/listaModelli.h"

namespace ondaris::wire {

namespace {
// 21 printable characters, one separator byte, then ACK.
constexpr std::array<std::uint8_t, 23> makeSequence(std::string_view text) {
    std::array<std::uint8_t, 23> bytes{};
    for (std::size_t i = 0; i < 21; ++i) bytes[i] = static_cast<std::uint8_t>(text[i]);
    bytes[21] = 0x1B;
    bytes[22] = ACK;
    return bytes;
}

constexpr std::string_view kK85A = "VLN#K85A.CFG-ENTER/01";
constexpr std::string_view kK88A = "VLN#K88A.CFG-ENTER/01";
constexpr std::string_view kK88B = "VLN#K88B.CFG-ENTER/01";
// makeSequence copies exactly 21 characters, so a longer text would be cut without notice; the
// check stops the build instead.
static_assert(kK85A.size() == 21 && kK88A.size() == 21 && kK88B.size() == 21);

constexpr auto kSequenceK85A = makeSequence(kK85A);
constexpr auto kSequenceK88A = makeSequence(kK88A);
constexpr auto kSequenceK88B = makeSequence(kK88B);
}  // namespace

std::span<const std::uint8_t> stringaConfiguratoreVecchioFirmware(int model) {
    switch (model) {
    case K85_A: return kSequenceK85A;
    case K88_A: return kSequenceK88A;
    case K88_B: return kSequenceK88B;
    default: return {};
    }
}

}  // namespace ondaris::wire
