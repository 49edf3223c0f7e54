#include "comunication/codec.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "comunication/parameter_schema.h"
#include "listaModelli/listaModelli.h"

namespace ondaris {

namespace {

constexpr std::size_t kKeyOffset = 36;
constexpr std::size_t kKeyLength = 16;
constexpr std::size_t kFrequencyOffset = 52;
constexpr std::size_t kShortBlockLength = 52;  // old firmware, VHF and other models
constexpr std::size_t kFullBlockLength = 72;
constexpr std::size_t kRadioTypeOffset = 70;
constexpr std::size_t kOldMinimumLength = 36;
constexpr std::size_t kRoutingEntryLength = 11;
// Routing entries follow the block and its 2-byte sum.
constexpr std::size_t kRoutingOffsetVhf = 54;
constexpr std::size_t kRoutingOffsetUhf = 74;

// Block order of the six UHF frequency words.
constexpr std::array<const char*, 6> kFrequencyKeys = {"freq_A_rx", "freq_B_rx", "freq_C_rx",
                                                      "freq_A_tx", "freq_B_tx", "freq_C_tx"};

// Reads the keys of a parameter set for the encoder. A key without a default that is
// missing, or a value that cannot be encoded, is remembered (the first one only) and
// reads as 0 so that encoding can run on to the end without special cases.
class FieldReader {
public:
    explicit FieldReader(const ParameterSet& parameters) : parameters_(parameters) {}

    std::int64_t integer(std::string_view key, std::optional<std::int64_t> fallback = std::nullopt) {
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
    std::uint8_t bits(std::string_view key, int width, std::optional<std::int64_t> fallback = std::nullopt) {
        return static_cast<std::uint8_t>(integer(key, fallback) & ((1 << width) - 1));
    }

    std::uint8_t byte(std::string_view key, std::optional<std::int64_t> fallback = std::nullopt) {
        return bits(key, 8, fallback);
    }

    std::uint8_t flag(std::string_view key, std::optional<bool> fallback = std::nullopt) {
        const Value* value = parameters_.find(key);
        if (!value) {
            if (!fallback) fail(key);
            return fallback.value_or(false) ? 1 : 0;
        }
        return value->truthy() ? 1 : 0;
    }

    double real(std::string_view key) {
        const Value* value = parameters_.find(key);
        const auto number = value ? value->toReal() : std::nullopt;
        if (!number || !std::isfinite(*number)) {
            fail(key);
            return 0.0;
        }
        return *number;
    }

    const std::string* text(std::string_view key) {
        const Value* value = parameters_.find(key);
        if (!value || !value->isText()) {
            fail(key);
            return nullptr;
        }
        return &value->text();
    }

    const std::string& failedKey() const { return failed_; }

private:
    void fail(std::string_view key) {
        if (failed_.empty()) failed_ = key;
    }

    const ParameterSet& parameters_;
    std::string failed_;
};

void putFrequency(std::vector<std::uint8_t>& block, std::size_t at, std::uint32_t word) {
    block[at] = static_cast<std::uint8_t>(word & 0xFF);
    block[at + 1] = static_cast<std::uint8_t>((word >> 8) & 0xFF);
    block[at + 2] = static_cast<std::uint8_t>((word >> 16) & 0xFF);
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

namespace {

// The plain fields of the block, in block order.
constexpr auto kPlainFields =
    schema::orderedRows<[](const schema::Parameter& p) { return p.coding == schema::Coding::field; },
                        schema::inBlockOrder>();

// Plain fields from byte `from` up to (not including) byte `to`.
template <typename Action>
void forPlainFields(std::size_t from, std::size_t to, Action action) {
    for (const schema::Parameter* p : kPlainFields) {
        const auto byte = static_cast<std::size_t>(p->field.byte);
        if (byte >= from && byte < to) action(*p);
    }
}

std::optional<std::int64_t> fallbackOf(const schema::Parameter& p) {
    if (p.required()) return std::nullopt;
    return static_cast<std::int64_t>(p.encoderFallback.number);
}

// Puts one plain field into the block. The value (plus the field's bias) is masked
// to the field's width, so a value too large for its field never spills into the
// neighbouring ones; a one-bit field is set by any true value.
void encodeField(std::vector<std::uint8_t>& block, const schema::Parameter& p, FieldReader& reader, bool uhf) {
    const schema::BlockField& f = p.field;
    std::uint64_t stored = 0;
    if (f.width == 1) {
        const auto fallback = fallbackOf(p);
        stored = reader.flag(p.key, fallback ? std::optional<bool>(*fallback != 0) : std::nullopt);
    } else {
        // Unsigned arithmetic: a huge value wraps instead of overflowing.
        stored = static_cast<std::uint64_t>(reader.integer(p.key, fallbackOf(p))) +
                 static_cast<std::uint64_t>(f.bias.of(uhf));
    }
    const auto at = static_cast<std::size_t>(f.byte);
    if (f.width == 16) {
        block[at] = static_cast<std::uint8_t>(stored & 0xFF);
        block[at + 1] = static_cast<std::uint8_t>((stored >> 8) & 0xFF);
        return;
    }
    const std::uint64_t mask = (std::uint64_t{1} << f.width) - 1;
    block[at] = static_cast<std::uint8_t>(block[at] | ((stored & mask) << f.shift));
}

// Takes one plain field out of the block: the stored bits minus the bias; a
// one-bit field as true or false.
Value decodeField(const BlockView& b, const schema::Parameter& p, bool uhf) {
    const schema::BlockField& f = p.field;
    const auto at = static_cast<std::size_t>(f.byte);
    if (f.width == 1) return b.bit(at, f.shift);
    if (f.width == 16) return b.le16(at) - f.bias.of(uhf);
    return b.bits(at, f.shift, f.width) - f.bias.of(uhf);
}

}  // namespace

EncodeResult encodeConfigurationBlock(const ParameterSet& parameters, CodecContext context, std::int64_t radioVhfUhf) {
    const bool uhf = isUhfModel(context.model);
    // Keys without a default, in the order the block holds them.
    for (const schema::Parameter* p : schema::kBlockOrder)
        if (p->required() && p->inFamily(uhf) && !parameters.contains(p->key)) return EncodeResult{{}, std::string(p->key)};

    const std::size_t length = uhf || !context.oldFirmware ? kFullBlockLength : kShortBlockLength;
    FieldReader p(parameters);
    std::vector<std::uint8_t> block(length, 0);
    // Bytes 0-35. Bytes 32-35 are the relay-2 and analog settings; old firmware keeps
    // its pulse counter there and reports it on a read, but a write still fills them
    // from these keys.
    forPlainFields(0, kKeyOffset, [&](const schema::Parameter& field) { encodeField(block, field, p, uhf); });

    // The key field is always 16 bytes: a shorter key is padded with zero bytes and a
    // longer one cut, so no field behind it ever moves.
    if (const std::string* text = p.text("AES_KEY"))
        for (std::size_t i = 0; i < kKeyLength && i < text->size(); ++i)
            block[kKeyOffset + i] = static_cast<std::uint8_t>((*text)[i]);

    if (length == kFullBlockLength) {
        // A 169 MHz block on new firmware keeps zeros where the frequency words would be.
        if (uhf)
            for (std::size_t i = 0; i < kFrequencyKeys.size(); ++i)
                putFrequency(block, kFrequencyOffset + 3 * i, frequencyWord(p.real(kFrequencyKeys[i])));
        // The radio type goes back as the connected modem reported it.
        block[kRadioTypeOffset] = static_cast<std::uint8_t>(radioVhfUhf & 0xFF);
        forPlainFields(kRadioTypeOffset + 1, length,
                       [&](const schema::Parameter& field) { encodeField(block, field, p, uhf); });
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
    // Bytes 32-35 hold the relay-2 and analog settings on new firmware and the
    // pulse counter on old firmware.
    const auto decodePlain = [&](std::size_t from, std::size_t to) {
        forPlainFields(from, to, [&](const schema::Parameter& field) {
            if (field.generation == schema::Generation::newFirmware && context.oldFirmware) return;
            p.set(field.key, decodeField(b, field, uhf));
        });
    };
    decodePlain(0, kKeyOffset);
    if (context.oldFirmware) p.set("counter", std::int64_t{b.le32(32)});

    // The key as the modem holds it: raw bytes, NULs included.
    const std::size_t keyEnd = std::min(block.size(), kKeyOffset + kKeyLength);
    p.set("AES_KEY", std::string(block.begin() + kKeyOffset, block.begin() + static_cast<std::ptrdiff_t>(keyEnd)));

    if (uhf)
        for (std::size_t i = 0; i < kFrequencyKeys.size(); ++i)
            p.set(kFrequencyKeys[i], FvcoToF(b.le24(kFrequencyOffset + 3 * i)));

    if (!context.oldFirmware) {
        p.set("radioVhfUhf", b.bit(kRadioTypeOffset, 0));
        decodePlain(kRadioTypeOffset + 1, kFullBlockLength);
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
