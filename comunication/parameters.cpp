/*
 * Converts configuration values between kinds, keeps them in a keyed set, and fills starting sets
 * from the schema table. Lookup is a linear scan over a vector in insertion order, and set goes
 * through find, so storing a key twice leaves one entry. Both builders pass schema literals
 * through literalValue and set, so row order becomes key order.
 */
#include "comunication/parameters.h"

#include <cmath>

#include "comunication/parameter_schema.h"
#include "listaModelli/listaModelli.h"

namespace ondaris {

std::optional<std::int64_t> Value::toInt() const {
    if (const auto* b = std::get_if<bool>(&v_)) return *b ? 1 : 0;
    if (const auto* i = std::get_if<std::int64_t>(&v_)) return *i;
    if (const auto* d = std::get_if<double>(&v_)) {
        // Only reals whose whole part fits: converting anything else is undefined.
        if (!std::isfinite(*d)) return std::nullopt;
        const double whole = std::trunc(*d);
        // The upper bound is exclusive because 2^63 is one past the largest int64, while -2^63
        // fits exactly. So -3.7 is cut to -3, and 9223372036854775808.0 gives nothing.
        if (whole < -9223372036854775808.0 || whole >= 9223372036854775808.0) return std::nullopt;
        return static_cast<std::int64_t>(whole);
    }
    return std::nullopt;
}

std::optional<double> Value::toReal() const {
    if (const auto* b = std::get_if<bool>(&v_)) return *b ? 1.0 : 0.0;
    // Beyond 2^53 in magnitude the nearest double may differ from the integer.
    if (const auto* i = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&v_)) return *d;
    return std::nullopt;
}

bool Value::truthy() const {
    if (const auto* b = std::get_if<bool>(&v_)) return *b;
    if (const auto* i = std::get_if<std::int64_t>(&v_)) return *i != 0;
    // NaN compares unequal to zero, so it counts as true; text and tables fall through to false,
    // even when filled.
    if (const auto* d = std::get_if<double>(&v_)) return *d != 0.0;
    return false;
}

ParameterSet::ParameterSet(std::initializer_list<Entry> entries) {
    for (const auto& [key, value] : entries) set(key, value);
}

namespace {

// Many keys have the same length ("freq_A_rx", "freq_B_tx"): their last
// characters tell most of them apart before a whole comparison.
bool sameKey(const std::string& entry, std::string_view key) {
    return entry.size() == key.size() && (key.empty() || entry.back() == key.back()) && entry == key;
}

}  // namespace

const Value* ParameterSet::find(std::string_view key) const {
    for (const auto& entry : entries_)
        if (sameKey(entry.first, key)) return &entry.second;
    return nullptr;
}

Value* ParameterSet::find(std::string_view key) {
    for (auto& entry : entries_)
        if (sameKey(entry.first, key)) return &entry.second;
    return nullptr;
}

void ParameterSet::set(std::string_view key, Value value) {
    if (Value* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    // Appending may reallocate entries_, so a pointer from find must not be kept across a set that
    // adds a key.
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
    // A stored real is cut, so 2.9 gives 2; null, text, a table or a non-finite real gives the
    // fallback.
    return value->toInt().value_or(fallback);
}

ParameterSet initialDeviceParameters() {
    ParameterSet set;
    for (const auto& row : schema::kParameters)
        if (row.initial.present()) set.set(row.key, schema::literalValue(row.initial));
    return set;
}

Value schema::literalValue(const Literal& literal) {
    switch (literal.type) {
        case Literal::Type::boolean: return literal.number != 0.0;
        case Literal::Type::integer: return static_cast<std::int64_t>(literal.number);
        case Literal::Type::real: return literal.number;
        case Literal::Type::emptyText: return std::string();
        case Literal::Type::absent:
        case Literal::Type::null: break;
    }
    return nullptr;
}

// The channel value goes in after the schema rows, so it replaces whatever a row gave for that key
// but keeps the row's place.
ParameterSet defaultParameters(int model) {
    ParameterSet set;
    for (const auto& row : schema::kParameters)
        if (row.byDefault.present()) set.set(row.key, schema::literalValue(row.byDefault));
    // UHF modems start with receive and transmit linked on CH1 only.
    set.set("activeChannels", std::int64_t{isUhfModel(model) ? 17 : 1});
    return set;
}

}  // namespace ondaris
