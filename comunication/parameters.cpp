#include "comunication/parameters.h"

#include <cmath>

#include "listaModelli/listaModelli.h"

namespace ondaris {

std::optional<std::int64_t> Value::toInt() const {
    if (const auto* b = std::get_if<bool>(&v_)) return *b ? 1 : 0;
    if (const auto* i = std::get_if<std::int64_t>(&v_)) return *i;
    if (const auto* d = std::get_if<double>(&v_)) {
        // Only reals whose whole part fits: converting anything else is undefined.
        if (!std::isfinite(*d)) return std::nullopt;
        const double whole = std::trunc(*d);
        if (whole < -9223372036854775808.0 || whole >= 9223372036854775808.0) return std::nullopt;
        return static_cast<std::int64_t>(whole);
    }
    return std::nullopt;
}

std::optional<double> Value::toReal() const {
    if (const auto* b = std::get_if<bool>(&v_)) return *b ? 1.0 : 0.0;
    if (const auto* i = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&v_)) return *d;
    return std::nullopt;
}

bool Value::truthy() const {
    if (const auto* b = std::get_if<bool>(&v_)) return *b;
    if (const auto* i = std::get_if<std::int64_t>(&v_)) return *i != 0;
    if (const auto* d = std::get_if<double>(&v_)) return *d != 0.0;
    return false;
}

ParameterSet::ParameterSet(std::initializer_list<Entry> entries) {
    for (const auto& [key, value] : entries) set(key, value);
}

const Value* ParameterSet::find(std::string_view key) const {
    for (const auto& entry : entries_)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

Value* ParameterSet::find(std::string_view key) {
    for (auto& entry : entries_)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

void ParameterSet::set(std::string_view key, Value value) {
    if (Value* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    entries_.emplace_back(std::string(key), std::move(value));
}

bool ParameterSet::erase(std::string_view key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first == key) {
            entries_.erase(it);
            return true;
        }
    }
    return false;
}

std::int64_t ParameterSet::intOr(std::string_view key, std::int64_t fallback) const {
    const Value* value = find(key);
    if (!value) return fallback;
    return value->toInt().value_or(fallback);
}

namespace {

// The value kinds of the parameter table.
enum class Kind { Integer, Flag, Real, Text, Null };

// One row of the parameter table: the value the device link starts with and the
// value of the default set (when the key is in the default set at all).
struct TableRow {
    const char* key;
    Kind kind;
    double initial;
    bool inDefaultSet;
    double byDefault;
};

// clang-format off
constexpr TableRow kParameterTable[] = {
    {"safeOutTimer", Kind::Integer, 0, true, 0},
    {"canalization", Kind::Integer, 0, true, 0},
    {"deviceMode", Kind::Integer, 3, true, 3},
    {"slaveMaster", Kind::Flag, 1, true, 1},
    {"powerLevel", Kind::Integer, 2, true, 2},
    {"flowControl", Kind::Flag, 0, true, 0},
    {"ACK", Kind::Flag, 0, true, 0},
    {"NAKtoDTE", Kind::Flag, 0, true, 0},
    {"addressFromDTE", Kind::Flag, 0, true, 0},
    {"rxAddressForTx", Kind::Flag, 0, true, 0},
    {"broadcasting", Kind::Flag, 1, true, 1},
    {"addressToDTE", Kind::Flag, 0, true, 0},
    {"LBT", Kind::Flag, 0, true, 0},
    {"AES", Kind::Flag, 0, true, 0},
    {"cycleUpdateStep", Kind::Integer, 0, true, 0},
    {"analogOnOff", Kind::Flag, 0, true, 1},
    {"diagnosticData", Kind::Flag, 0, true, 0},
    {"use485", Kind::Flag, 0, true, 1},
    {"ledOnOff", Kind::Flag, 1, true, 1},
    {"safe_Tbase", Kind::Flag, 0, true, 0},
    {"safe_polarity", Kind::Integer, 0, true, 0},
    {"activeChannels", Kind::Integer, 1, true, 1},
    {"bandInUse", Kind::Integer, 0, true, 3},
    {"systemCode", Kind::Integer, 1, true, 1},
    {"deviceAddress", Kind::Integer, 1, true, 1},
    {"digipeater_1", Kind::Integer, 0, true, 0},
    {"digipeater_2", Kind::Integer, 0, true, 0},
    {"digipeater_3", Kind::Integer, 0, true, 0},
    {"digipeater_4", Kind::Integer, 0, true, 0},
    {"digipeater_5", Kind::Integer, 0, true, 0},
    {"digipeater_6", Kind::Integer, 0, true, 0},
    {"digipeater_7", Kind::Integer, 0, true, 0},
    {"digipeater_8", Kind::Integer, 0, true, 0},
    {"targetAddress", Kind::Integer, 2, true, 2},
    {"baudDte", Kind::Integer, 4, true, 3},
    {"parity", Kind::Integer, 0, true, 0},
    {"timeDTX", Kind::Integer, 10, true, 15},
    {"pwsavoff", Kind::Integer, 0, true, 0},
    {"pwsava", Kind::Integer, 0, true, 0},
    {"repetitionNumber", Kind::Integer, 3, true, 0},
    {"cycleUpdate", Kind::Integer, 0, true, 0},
    {"internalNodeAddress", Kind::Integer, 0, true, 0},
    {"unitQuantity", Kind::Integer, 0, true, 0},
    {"addressExternalNode", Kind::Integer, 0, true, 0},
    {"startReadingAddress", Kind::Integer, 0, true, 0},
    {"numberReadingAddress", Kind::Integer, 0, true, 0},
    {"externalNodeBootTime", Kind::Integer, 0, true, 0},
    {"modBusTimeOut", Kind::Integer, 0, true, 0},
    {"safeOutTimer2", Kind::Integer, 0, true, 0},
    {"safe_Tbase2", Kind::Flag, 0, true, 0},
    {"safe_polarity2", Kind::Integer, 0, true, 0},
    {"receiveEventFromSlave", Kind::Flag, 0, true, 0},
    {"safe_TbaseAnalog", Kind::Flag, 0, true, 0},
    {"K3Mode", Kind::Flag, 0, true, 0},
    {"safeAnalogOut1", Kind::Integer, 0, true, 0},
    {"safeAnalogOut2", Kind::Integer, 0, true, 0},
    {"safeOutTimerAnalog", Kind::Integer, 0, true, 0},
    {"AES_KEY", Kind::Text, 0, true, 0},
    {"freq_A_rx", Kind::Real, 0.0, true, 869.4125},
    {"freq_A_tx", Kind::Real, 0.0, true, 869.4125},
    {"freq_B_rx", Kind::Real, 0.0, true, 869.4625},
    {"freq_B_tx", Kind::Real, 0.0, true, 869.4625},
    {"freq_C_rx", Kind::Real, 0.0, true, 869.5125},
    {"freq_C_tx", Kind::Real, 0.0, true, 869.5125},
    // Only the device side knows the radio type the connected modem reported.
    {"radioVhfUhf", Kind::Integer, 0, false, 0},
    {"externalNodeCommand", Kind::Integer, 2, true, 2},
    {"modBus_routingTable", Kind::Null, 0, true, 0},
};
// clang-format on

Value makeValue(Kind kind, double number) {
    switch (kind) {
    case Kind::Integer: return static_cast<std::int64_t>(number);
    case Kind::Flag: return number != 0.0;
    case Kind::Real: return number;
    case Kind::Text: return std::string();
    case Kind::Null: break;
    }
    return nullptr;
}

}  // namespace

ParameterSet initialDeviceParameters() {
    ParameterSet set;
    for (const auto& row : kParameterTable) set.set(row.key, makeValue(row.kind, row.initial));
    return set;
}

ParameterSet defaultParameters(int model) {
    ParameterSet set;
    for (const auto& row : kParameterTable)
        if (row.inDefaultSet) set.set(row.key, makeValue(row.kind, row.byDefault));
    // UHF modems start with receive and transmit linked on CH1 only.
    set.set("activeChannels", std::int64_t{isUhfModel(model) ? 17 : 1});
    return set;
}

}  // namespace ondaris
