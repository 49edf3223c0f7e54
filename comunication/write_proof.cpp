#include "comunication/write_proof.h"

#include "listaModelli/listaModelli.h"

namespace ondaris {

std::optional<WrongModelForLink> checkModelForLink(int configurationModel, int linkModel) {
    if (configurationModel == linkModel) return std::nullopt;
    return WrongModelForLink{configurationModel, linkModel};
}

namespace {

std::string modelCode(int model) {
    const std::string_view code = displayCode(model);
    // A model without a display code still gets a name in the message, for example "model 57".
    return code.empty() ? "model " + std::to_string(model) : std::string(code);
}

}  // namespace

std::string wrongModelForLinkText(const WrongModelForLink& wrong) {
    std::string text = kWrongModelForLinkMessage;
    const std::string first = modelCode(wrong.configurationModel);
    const std::string second = modelCode(wrong.linkModel);
    text.replace(text.find("%s"), 2, first);
    text.replace(text.find("%s"), 2, second);
    return text;
}

namespace {

/// The bytes and the bit mask a block field covers.
bool fieldDiffers(const schema::BlockField& field, const std::vector<std::uint8_t>& a,
                  const std::vector<std::uint8_t>& b) {
    // A negative byte marks a key with no place in the block, so it can't differ here.
    if (field.byte < 0) return false;
    const auto at = static_cast<std::size_t>(field.byte);
    // Whole-byte fields are compared byte by byte: width 16 at byte 10 covers bytes 10 and 11.
    // Anything narrower or shifted falls through to the mask below, which looks at a single byte.
    if (field.width % 8 == 0 && field.shift == 0) {
        const auto count = static_cast<std::size_t>(field.width / 8);
        // A field reaching past the end of a block can't be read. It counts as different only when
        // the two blocks have different lengths; two equally short blocks both lack it.
        if (at + count > a.size() || at + count > b.size()) return a.size() != b.size();
        for (std::size_t i = at; i < at + count; ++i)
            if (a[i] != b[i]) return true;
        return false;
    }
    if (at >= a.size() || at >= b.size()) return a.size() != b.size();
    // Width 3 with shift 2 gives 7 << 2 = 0x1C. Bytes 0x14 and 0x10 XOR to 0x04, which lies under
    // the mask, so the field differs; 0x14 and 0x15 differ in bit 0 alone, which belongs to
    // another field.
    const unsigned mask = ((1u << field.width) - 1u) << field.shift;
    return ((a[at] ^ b[at]) & mask) != 0;
}

std::vector<NodeRecord> storedRows(const ParameterSet& set) {
    const Value* table = set.find("modBus_routingTable");
    if (!table || !table->isRoutingTable()) return {};
    return rowsInStorageOrder(table->routingTable());
}

}  // namespace

ConfigurationComparison compareConfigurations(const ParameterSet& sent, const ParameterSet& stored,
                                              CodecContext context) {
    ConfigurationComparison result;
    // Byte 70 comes from the device side for both, so it never differs.
    const EncodeResult a = encodeConfigurationBlock(sent, context, 0);
    if (!a.ok()) {
        result.unencodableKey = a.missingKey;
        return result;
    }
    const EncodeResult b = encodeConfigurationBlock(stored, context, 0);
    if (!b.ok()) {
        result.unencodableKey = b.missingKey;
        return result;
    }
    const bool uhf = isUhfModel(context.model);
    for (const schema::Parameter& parameter : schema::kParameters) {
        if (!parameter.inFamily(uhf)) continue;
        if (parameter.coding != schema::Coding::field && parameter.coding != schema::Coding::explicitCode) continue;
        if (parameter.key == "modBus_routingTable") {
            const Value* table = stored.find("modBus_routingTable");
            if (table && table->isRoutingTable() && storedRows(sent) != storedRows(stored))
                result.differingKeys.emplace_back(parameter.key);
            continue;
        }
        if (fieldDiffers(parameter.field, a.block, b.block)) result.differingKeys.emplace_back(parameter.key);
    }
    return result;
}

std::string keyLabel(std::string_view key) {
    const schema::Parameter* parameter = schema::find(key);
    if (!parameter || parameter->label.empty()) return std::string(key);
    std::string label = parameter->label.own();
    while (!label.empty() && (label.back() == ' ' || label.back() == ':')) label.pop_back();
    return label;
}

}  // namespace ondaris
