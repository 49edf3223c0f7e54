#include "comunication/protocol.h"

#include "listaModelli/listaModelli.h"

namespace ondaris::wire {

namespace {

constexpr std::size_t kAccessSequenceLength = kAccessTextLength + 2;
using AccessSequence = std::array<std::uint8_t, kAccessSequenceLength>;

/// The printable part of a model's access sequence, one separator byte, then ACK.
constexpr AccessSequence makeSequence(std::string_view text) {
    AccessSequence bytes{};
    for (std::size_t i = 0; i < kAccessTextLength; ++i) bytes[i] = static_cast<std::uint8_t>(text[i]);
    bytes[kAccessTextLength] = 0x1B;
    bytes[kAccessTextLength + 1] = ACK;
    return bytes;
}

constexpr bool accessTextsWhole() {
    for (const ModelRow& row : kModelTable)
        if (!row.accessText.empty() && row.accessText.size() != kAccessTextLength) return false;
    return true;
}
static_assert(accessTextsWhole(), "an access sequence's printable part has 21 characters");

/// Every model's sequence, built once from the model table; the rows without
/// one keep an unused all-zero entry.
constexpr std::array<AccessSequence, kModelCount> makeSequences() {
    std::array<AccessSequence, kModelCount> sequences{};
    for (std::size_t i = 0; i < kModelTable.size(); ++i)
        if (!kModelTable[i].accessText.empty()) sequences[i] = makeSequence(kModelTable[i].accessText);
    return sequences;
}

constexpr auto kSequences = makeSequences();

}  // namespace

std::span<const std::uint8_t> stringaConfiguratoreVecchioFirmware(int model) {
    if (!hasAccessSequence(model)) return {};
    return kSequences[static_cast<std::size_t>(model)];
}

}  // namespace ondaris::wire
