#include "rules/configuration_comparison.h"

#include <cstdio>

#include "listaModelli/listaModelli.h"

namespace ondaris {

namespace {

/// The bytes and the bit mask a block field covers.
bool fieldDiffers(const schema::BlockField& field, const std::vector<std::uint8_t>& a,
                  const std::vector<std::uint8_t>& b) {
    if (field.byte < 0) return false;
    const auto at = static_cast<std::size_t>(field.byte);
    if (field.width % 8 == 0 && field.shift == 0) {
        const auto count = static_cast<std::size_t>(field.width / 8);
        if (at + count > a.size() || at + count > b.size()) return a.size() != b.size();
        for (std::size_t i = at; i < at + count; ++i)
            if (a[i] != b[i]) return true;
        return false;
    }
    if (at >= a.size() || at >= b.size()) return a.size() != b.size();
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
            if (table && table->isRoutingTable() && !compareRoutingRows(sent, stored).empty())
                result.differingKeys.emplace_back(parameter.key);
            continue;
        }
        // Old firmware keeps its pulse counter where new firmware keeps these
        // keys (bytes 32-35) and reports none of them: there is nothing to compare.
        if (context.oldFirmware && parameter.generation == schema::Generation::newFirmware) continue;
        if (fieldDiffers(parameter.field, a.block, b.block)) result.differingKeys.emplace_back(parameter.key);
    }
    return result;
}

std::vector<RoutingRowDifference> compareRoutingRows(const ParameterSet& first, const ParameterSet& second) {
    const std::vector<NodeRecord> a = storedRows(first), b = storedRows(second);
    std::vector<RoutingRowDifference> differences;
    // Both lists are in ascending idNodo order (stable), so one merge pass
    // pairs the k-th row of a node number in one with the k-th in the other.
    std::size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        RoutingRowDifference difference;
        if (j == b.size() || (i < a.size() && a[i].idNodo < b[j].idNodo)) {
            difference = {RoutingRowDifference::Kind::removed, a[i].idNodo, a[i], std::nullopt, static_cast<int>(i), -1};
            ++i;
        } else if (i == a.size() || b[j].idNodo < a[i].idNodo) {
            difference = {RoutingRowDifference::Kind::added, b[j].idNodo, std::nullopt, b[j], -1, static_cast<int>(j)};
            ++j;
        } else {
            const bool same = a[i] == b[j];
            difference = {RoutingRowDifference::Kind::changed, a[i].idNodo, a[i], b[j], static_cast<int>(i),
                          static_cast<int>(j)};
            ++i;
            ++j;
            if (same) continue;
        }
        differences.push_back(std::move(difference));
    }
    return differences;
}

std::string routingRowText(const NodeRecord& row) {
    std::string text = "systemId " + std::to_string(row.systemId) + ", digipeaters";
    for (const auto digipeater : row.digipeater) text += " " + std::to_string(digipeater);
    return text + ", idTarget " + std::to_string(row.idTarget);
}

std::string keyLabel(std::string_view key) {
    const schema::Parameter* parameter = schema::find(key);
    if (!parameter || parameter->label.empty()) return std::string(key);
    std::string label = parameter->label.own();
    while (!label.empty() && (label.back() == ' ' || label.back() == ':')) label.pop_back();
    return label;
}

namespace {

ValueText plain(std::string text) { return ValueText{std::move(text), false}; }
ValueText message(const char* id) { return ValueText{id, true}; }

/// A value that does not fit its key, as it is.
ValueText asItIs(const Value& value) {
    if (value.isText()) return plain(value.text());
    if (value.isReal()) {
        char text[64];
        std::snprintf(text, sizeof text, "%g", *value.toReal());
        return plain(text);
    }
    if (value.isRoutingTable()) return plain(std::to_string(value.routingTable().size()));
    return plain(std::to_string(value.toInt().value_or(0)));
}

bool emptyKey(const Value* value) { return !value || value->isNull() || (value->isText() && value->text().empty()); }

}  // namespace

ValueText valueText(std::string_view key, const Value* value, int model) {
    if (!value || value->isNull()) return message(kValueNone);
    const schema::Parameter* parameter = schema::find(key);
    if (!parameter) return asItIs(*value);
    switch (parameter->kind) {
    case schema::ValueKind::frequency: {
        const auto mhz = value->toReal();
        if (!mhz) return asItIs(*value);
        char text[64];
        std::snprintf(text, sizeof text, "%.5f", *mhz);
        return plain(text);
    }
    case schema::ValueKind::aesKey:
        if (!value->isText()) return asItIs(*value);
        return value->text().empty() ? message(kValueEmpty) : plain(kMaskedKey);
    case schema::ValueKind::routingTable:
        return value->isRoutingTable() ? plain(std::to_string(value->routingTable().size())) : asItIs(*value);
    case schema::ValueKind::flag:
    case schema::ValueKind::choice: {
        if (!value->isIntegral() && !value->isReal()) return asItIs(*value);
        const auto& texts = parameter->texts.of(isUhfModel(model));
        const std::int64_t index = *value->toInt();
        if (texts[0]) {
            if (index >= 0 && index < static_cast<std::int64_t>(texts.size()) && texts[static_cast<std::size_t>(index)])
                return message(texts[static_cast<std::size_t>(index)]);
            return asItIs(*value);
        }
        // A check box (no entries of its own): any true value ticks it.
        if (parameter->kind == schema::ValueKind::flag) return message(value->truthy() ? kValueOn : kValueOff);
        return asItIs(*value);
    }
    case schema::ValueKind::whole: break;
    }
    return value->isIntegral() ? plain(std::to_string(*value->toInt())) : asItIs(*value);
}

std::pair<ValueText, ValueText> valueTexts(std::string_view key, const Value* first, const Value* second, int model) {
    const schema::Parameter* parameter = schema::find(key);
    if (parameter && parameter->kind == schema::ValueKind::aesKey && !(emptyKey(first) && emptyKey(second)))
        return {plain(kMaskedKey), plain(kMaskedKey)};
    return {valueText(key, first, model), valueText(key, second, model)};
}

}  // namespace ondaris
