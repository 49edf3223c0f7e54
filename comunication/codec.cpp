#include "comunication/codec.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "listaModelli/listaModelli.h"

namespace ondaris {

namespace {

constexpr std::size_t kKeyOffset = 36;
constexpr std::size_t kKeyLength = 16;
constexpr std::size_t kFrequencyOffset = 52;
constexpr std::size_t kShortBlockLength = 52;  // old firmware, VHF and other models
constexpr std::size_t kFullBlockLength = 72;
constexpr std::size_t kOldMinimumLength = 36;
constexpr std::size_t kRoutingEntryLength = 11;
// Routing entries follow the block and its 2-byte sum.
constexpr std::size_t kRoutingOffsetVhf = 54;
constexpr std::size_t kRoutingOffsetUhf = 74;

// Block order of the six UHF frequency words.
constexpr std::array<const char*, 6> kFrequencyKeys = {"freq_A_rx", "freq_B_rx", "freq_C_rx",
                                                      "freq_A_tx", "freq_B_tx", "freq_C_tx"};
constexpr std::array<const char*, 8> kDigipeaterKeys = {"digipeater_1", "digipeater_2", "digipeater_3",
                                                       "digipeater_4", "digipeater_5", "digipeater_6",
                                                       "digipeater_7", "digipeater_8"};

// Reads the keys of a parameter set for the encoder. A key without a default that is
// missing, or a value that cannot be encoded, is remembered (the first one only) and
// reads as 0 so that encoding can run on to the end without special cases.
class FieldReader {
public:
    explicit FieldReader(const ParameterSet& parameters) : parameters_(parameters) {}

    std::int64_t integer(const char* key, std::optional<std::int64_t> fallback = std::nullopt) {
        const Value* value = parameters_.find(key);
        if (!value) {
            if (fallback) return *fallback;
            fail(key);
            return 0;
        }
        const auto number = value->toInt();
        if (!number) {
            fail(key);
            return 0;
        }
        return *number;
    }

    // Masked to the given number of bits: a value too large for its field never
    // spills into the neighbouring ones.
    std::uint8_t bits(const char* key, int width, std::optional<std::int64_t> fallback = std::nullopt) {
        return static_cast<std::uint8_t>(integer(key, fallback) & ((1 << width) - 1));
    }

    std::uint8_t byte(const char* key, std::optional<std::int64_t> fallback = std::nullopt) {
        return bits(key, 8, fallback);
    }

    std::uint8_t flag(const char* key, std::optional<bool> fallback = std::nullopt) {
        const Value* value = parameters_.find(key);
        if (!value) {
            if (!fallback) fail(key);
            return fallback.value_or(false) ? 1 : 0;
        }
        return value->truthy() ? 1 : 0;
    }

    double real(const char* key) {
        const Value* value = parameters_.find(key);
        const auto number = value ? value->toReal() : std::nullopt;
        if (!number || !std::isfinite(*number)) {
            fail(key);
            return 0.0;
        }
        return *number;
    }

    const std::string* text(const char* key) {
        const Value* value = parameters_.find(key);
        if (!value || !value->isText()) {
            fail(key);
            return nullptr;
        }
        return &value->text();
    }

    const std::string& failedKey() const { return failed_; }

private:
    void fail(const char* key) {
        if (failed_.empty()) failed_ = key;
    }

    const ParameterSet& parameters_;
    std::string failed_;
};

void appendFrequency(std::vector<std::uint8_t>& block, std::uint32_t word) {
    block.push_back(static_cast<std::uint8_t>(word & 0xFF));
    block.push_back(static_cast<std::uint8_t>((word >> 8) & 0xFF));
    block.push_back(static_cast<std::uint8_t>((word >> 16) & 0xFF));
}

// Byte access for the decoder: an old UHF block may end before its frequency
// words, whose missing bytes read as 0.
class BlockView {
public:
    explicit BlockView(std::span<const std::uint8_t> block) : block_(block) {}
    std::uint8_t operator[](std::size_t i) const { return i < block_.size() ? block_[i] : 0; }
    bool bit(std::size_t i, int n) const { return ((*this)[i] >> n) & 1; }
    std::int64_t bits(std::size_t i, int shift, int width) const {
        return ((*this)[i] >> shift) & ((1 << width) - 1);
    }
    std::int64_t le16(std::size_t i) const { return (*this)[i] | ((*this)[i + 1] << 8); }
    std::uint32_t le24(std::size_t i) const {
        return static_cast<std::uint32_t>((*this)[i] | ((*this)[i + 1] << 8) | ((*this)[i + 2] << 16));
    }
    std::uint32_t le32(std::size_t i) const { return le24(i) | (static_cast<std::uint32_t>((*this)[i + 3]) << 24); }

private:
    std::span<const std::uint8_t> block_;
};

}  // namespace

double FtoFvco(double frequenza) { return frequenza * 4 * 65536 * 1000000 / 32000000; }

double FvcoToF(std::uint32_t valoreVCO) {
    const double megahertz = static_cast<double>(valoreVCO) * 32000000 / 262144 / 1000000;
    // Rounded to 4 decimals on the exact binary value, halves to even, as a decimal
    // text would be; to_chars and from_chars ignore the user's locale.
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, megahertz, std::chars_format::fixed, 4);
    if (written.ec != std::errc()) return megahertz;
    double rounded = megahertz;
    std::from_chars(text, written.ptr, rounded);
    return rounded;
}

std::uint32_t frequencyWord(double frequenza) {
    // nearbyint under the default rounding mode sends halves to the even integer.
    const double word = std::nearbyint(FtoFvco(frequenza));
    if (!std::isfinite(word)) return 0;
    // Keep the low 24 bits, as the field holds; fmod is exact for whole numbers.
    double low = std::fmod(word, 16777216.0);
    if (low < 0) low += 16777216.0;
    return static_cast<std::uint32_t>(low);
}

EncodeResult encodeConfigurationBlock(const ParameterSet& parameters, CodecContext context, std::int64_t radioVhfUhf) {
    const bool uhf = isUhfModel(context.model);
    // Keys without a default, in the order the block holds them.
    for (const char* required : {"safeOutTimer", "canalization", "deviceMode", "powerLevel", "ACK", "activeChannels",
                                 "AES_KEY"})
        if (!parameters.contains(required)) return EncodeResult{{}, required};
    if (uhf)
        for (const char* frequencyKey : kFrequencyKeys)
            if (!parameters.contains(frequencyKey)) return EncodeResult{{}, frequencyKey};

    FieldReader p(parameters);
    std::vector<std::uint8_t> block;
    block.reserve(kFullBlockLength);

    block.push_back(p.byte("safeOutTimer"));
    // The block holds 1 for 25 kHz and 2 for 50 kHz in both families; the UHF list starts at 25 kHz.
    const std::int64_t canalization = p.integer("canalization") + (uhf ? 1 : 0);
    block.push_back(static_cast<std::uint8_t>((canalization & 0x3) | (p.bits("deviceMode", 2) << 2) |
                                              (p.flag("slaveMaster", true) << 4) | (p.bits("powerLevel", 2) << 5) |
                                              (p.flag("flowControl", false) << 7)));
    block.push_back(static_cast<std::uint8_t>(
        p.flag("ACK") | (p.flag("NAKtoDTE", false) << 1) | (p.flag("addressFromDTE", false) << 2) |
        (p.flag("rxAddressForTx", false) << 3) | (p.flag("broadcasting", true) << 4) |
        (p.flag("addressToDTE", false) << 5) | (p.flag("LBT", false) << 6) | (p.flag("AES", false) << 7)));
    block.push_back(static_cast<std::uint8_t>(
        p.bits("cycleUpdateStep", 2, 0) | (p.flag("analogOnOff", false) << 2) |
        (p.flag("diagnosticData", false) << 3) | (p.flag("use485", false) << 4) | (p.flag("ledOnOff", false) << 5) |
        (p.flag("safe_Tbase", false) << 6) | (p.flag("safe_polarity", false) << 7)));
    block.push_back(p.byte("activeChannels"));
    block.push_back(static_cast<std::uint8_t>((p.integer("bandInUse", 0) + (uhf ? 1 : 0)) & 0xFF));
    block.push_back(p.byte("systemCode", 1));
    block.push_back(p.byte("deviceAddress", 1));
    for (const char* key : kDigipeaterKeys) block.push_back(p.byte(key, 0));
    block.push_back(p.byte("targetAddress", 2));
    block.push_back(static_cast<std::uint8_t>(((p.integer("baudDte", 3) + 1) & 0xF) | (p.bits("parity", 4, 0) << 4)));
    block.push_back(p.byte("timeDTX", 15));
    block.push_back(p.byte("pwsavoff", 0));
    block.push_back(p.byte("pwsava", 0));
    block.push_back(p.byte("repetitionNumber", 0));
    block.push_back(p.byte("cycleUpdate", 0));
    block.push_back(p.byte("internalNodeAddress", 0));
    block.push_back(p.byte("unitQuantity", 0));
    block.push_back(p.byte("addressExternalNode", 0));
    for (const char* key : {"startReadingAddress", "numberReadingAddress"}) {
        const std::int64_t value = p.integer(key, 0);
        block.push_back(static_cast<std::uint8_t>(value & 0xFF));
        block.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    }
    block.push_back(p.byte("externalNodeBootTime", 0));
    block.push_back(p.byte("modBusTimeOut", 30));
    // Bytes 32-35 are the relay-2 and analog settings; old firmware keeps its pulse
    // counter there and reports it on a read, but a write still fills them from these keys.
    block.push_back(p.byte("safeOutTimer2", 0));
    block.push_back(static_cast<std::uint8_t>(p.flag("safe_Tbase2", false) | (p.flag("safe_polarity2", false) << 1) |
                                              (p.flag("receiveEventFromSlave", false) << 2) |
                                              (p.bits("safeAnalogOut1", 5, 0) << 3)));
    block.push_back(static_cast<std::uint8_t>(p.bits("safeAnalogOut2", 5, 0) | (p.flag("safe_TbaseAnalog", false) << 5) |
                                              (p.flag("lowEnergyEnableRL1", false) << 6)));
    block.push_back(p.byte("safeOutTimerAnalog", 0));

    // The key field is always 16 bytes: a shorter key is padded with zero bytes and a
    // longer one cut, so no field behind it ever moves.
    std::array<std::uint8_t, kKeyLength> key{};
    if (const std::string* text = p.text("AES_KEY"))
        for (std::size_t i = 0; i < kKeyLength && i < text->size(); ++i) key[i] = static_cast<std::uint8_t>((*text)[i]);
    block.insert(block.end(), key.begin(), key.end());

    if (uhf) {
        for (const char* frequencyKey : kFrequencyKeys) appendFrequency(block, frequencyWord(p.real(frequencyKey)));
    } else if (!context.oldFirmware) {
        block.insert(block.end(), 18, 0x00);
    }
    if (uhf || !context.oldFirmware) {
        // The radio type goes back as the connected modem reported it.
        block.push_back(static_cast<std::uint8_t>(radioVhfUhf & 0xFF));
        block.push_back(static_cast<std::uint8_t>((p.integer("externalNodeCommand", 2) + 1) & 0xFF));
    }

    EncodeResult result;
    result.missingKey = p.failedKey();
    if (result.ok()) result.block = std::move(block);
    return result;
}

bool decodeConfigurationBlock(std::span<const std::uint8_t> block, std::optional<int> modbusNodes, CodecContext context,
                              ParameterSet& into) {
    const bool uhf = isUhfModel(context.model);
    // Everything is checked before the set is touched: a failed read leaves it as it was.
    if (block.size() < (context.oldFirmware ? kOldMinimumLength : kFullBlockLength)) return false;
    const BlockView b(block);
    const std::int64_t deviceMode = b.bits(1, 2, 2);
    const bool readRoutingEntries = deviceMode == 2 && modbusNodes.has_value();
    const std::size_t routingOffset = uhf ? kRoutingOffsetUhf : kRoutingOffsetVhf;
    if (readRoutingEntries) {
        if (*modbusNodes < 0) return false;
        if (block.size() < routingOffset + kRoutingEntryLength * static_cast<std::size_t>(*modbusNodes)) return false;
    }

    auto& p = into;
    p.set("lenDataConf", static_cast<std::int64_t>(block.size()));
    p.set("safeOutTimer", std::int64_t{b[0]});
    p.set("canalization", b.bits(1, 0, 2) - (uhf ? 1 : 0));
    p.set("deviceMode", deviceMode);
    p.set("slaveMaster", b.bit(1, 4));
    p.set("powerLevel", b.bits(1, 5, 2));
    p.set("flowControl", b.bit(1, 7));
    p.set("ACK", b.bit(2, 0));
    p.set("NAKtoDTE", b.bit(2, 1));
    p.set("addressFromDTE", b.bit(2, 2));
    p.set("rxAddressForTx", b.bit(2, 3));
    p.set("broadcasting", b.bit(2, 4));
    p.set("addressToDTE", b.bit(2, 5));
    p.set("LBT", b.bit(2, 6));
    p.set("AES", b.bit(2, 7));
    p.set("cycleUpdateStep", b.bits(3, 0, 2));
    p.set("analogOnOff", b.bit(3, 2));
    p.set("diagnosticData", b.bit(3, 3));
    p.set("use485", b.bit(3, 4));
    p.set("ledOnOff", b.bit(3, 5));
    p.set("safe_Tbase", b.bit(3, 6));
    p.set("safe_polarity", b.bit(3, 7));
    p.set("activeChannels", std::int64_t{b[4]});
    // A UHF band byte of 0 gives -1, which the window takes for a wrong model.
    p.set("bandInUse", std::int64_t{b[5]} - (uhf ? 1 : 0));
    p.set("systemCode", std::int64_t{b[6]});
    p.set("deviceAddress", std::int64_t{b[7]});
    for (std::size_t i = 0; i < kDigipeaterKeys.size(); ++i) p.set(kDigipeaterKeys[i], std::int64_t{b[8 + i]});
    p.set("targetAddress", std::int64_t{b[16]});
    p.set("baudDte", b.bits(17, 0, 4) - 1);
    p.set("parity", b.bits(17, 4, 4));
    p.set("timeDTX", std::int64_t{b[18]});
    p.set("pwsavoff", std::int64_t{b[19]});
    p.set("pwsava", std::int64_t{b[20]});
    p.set("repetitionNumber", std::int64_t{b[21]});
    p.set("cycleUpdate", std::int64_t{b[22]});
    p.set("internalNodeAddress", std::int64_t{b[23]});
    p.set("unitQuantity", std::int64_t{b[24]});
    p.set("addressExternalNode", std::int64_t{b[25]});
    p.set("startReadingAddress", b.le16(26));
    p.set("numberReadingAddress", b.le16(28));
    p.set("externalNodeBootTime", std::int64_t{b[30]});
    p.set("modBusTimeOut", std::int64_t{b[31]});

    if (context.oldFirmware) {
        p.set("counter", std::int64_t{b.le32(32)});
    } else {
        p.set("safeOutTimer2", std::int64_t{b[32]});
        p.set("safe_Tbase2", b.bit(33, 0));
        p.set("safe_polarity2", b.bit(33, 1));
        p.set("receiveEventFromSlave", b.bit(33, 2));
        p.set("safeAnalogOut1", b.bits(33, 3, 5));
        p.set("safeAnalogOut2", b.bits(34, 0, 5));
        p.set("safe_TbaseAnalog", b.bit(34, 5));
        p.set("lowEnergyEnableRL1", b.bit(34, 6));
        p.set("safeOutTimerAnalog", std::int64_t{b[35]});
    }

    // The key as the modem holds it: raw bytes, NULs included.
    const std::size_t keyEnd = std::min(block.size(), kKeyOffset + kKeyLength);
    p.set("AES_KEY", std::string(block.begin() + kKeyOffset, block.begin() + static_cast<std::ptrdiff_t>(keyEnd)));

    if (uhf)
        for (std::size_t i = 0; i < kFrequencyKeys.size(); ++i)
            p.set(kFrequencyKeys[i], FvcoToF(b.le24(kFrequencyOffset + 3 * i)));

    if (!context.oldFirmware) {
        p.set("radioVhfUhf", b.bit(70, 0));
        p.set("externalNodeCommand", std::int64_t{b[71]} - 1);
    }

    if (readRoutingEntries) {
        RoutingTable table;
        for (int k = 0; k < *modbusNodes; ++k) {
            const std::size_t at = routingOffset + kRoutingEntryLength * static_cast<std::size_t>(k);
            NodeRecord node;
            node.idNodo = b[at];
            node.systemId = b[at + 1];
            for (std::size_t d = 0; d < node.digipeater.size(); ++d) node.digipeater[d] = b[at + 2 + d];
            node.idTarget = b[at + 10];
            table.rows.emplace_back(k, node);
        }
        p.set("modBus_routingTable", std::move(table));
    } else if (deviceMode != 2) {
        p.set("modBus_routingTable", nullptr);
    }
    // In ModBus mode without a node count (new firmware) the table is read separately
    // and the one held so far stays.
    return true;
}

std::vector<NodeRecord> rowsInStorageOrder(const RoutingTable& table) {
    std::vector<NodeRecord> rows;
    rows.reserve(table.rows.size());
    for (const auto& row : table.rows) rows.push_back(row.second);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const NodeRecord& a, const NodeRecord& b) { return a.idNodo < b.idNodo; });
    return rows;
}

std::vector<std::uint8_t> RoutingTableToString(const RoutingTable& routingTableDict) {
    std::vector<std::uint8_t> entries;
    entries.reserve(routingTableDict.size() * kRoutingEntryLength);
    const auto toByte = [](std::int64_t value) { return static_cast<std::uint8_t>(value & 0xFF); };
    for (const NodeRecord& node : rowsInStorageOrder(routingTableDict)) {
        entries.push_back(toByte(node.idNodo));
        entries.push_back(toByte(node.systemId));
        for (std::int64_t digipeater : node.digipeater) entries.push_back(toByte(digipeater));
        entries.push_back(toByte(node.idTarget));
    }
    return entries;
}

}  // namespace ondaris
