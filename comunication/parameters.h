// The parameter set: the one form in which every part of the program handles a
// modem configuration (editor, codec, files, projects).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ondaris {

/// One row of the ModBus routing table. Values are kept wide so that a bad
/// value coming from a file or a grid cell can be reported instead of wrapped.
struct NodeRecord {
    std::int64_t idNodo = 0;
    std::int64_t systemId = 0;
    std::array<std::int64_t, 8> digipeater{};  ///< digipeater1 .. digipeater8
    std::int64_t idTarget = 0;

    bool operator==(const NodeRecord&) const = default;
};

/// Routing table: row number -> node record, kept in insertion order (files
/// keep the order in which the editor filled the table).
struct RoutingTable {
    std::vector<std::pair<std::int64_t, NodeRecord>> rows;

    std::size_t size() const { return rows.size(); }
    bool empty() const { return rows.empty(); }
    bool operator==(const RoutingTable&) const = default;
};

/// A value of the parameter set: null, bool, integer, real, text (raw bytes)
/// or routing table.
class Value {
public:
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string, RoutingTable>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(int i) : v_(static_cast<std::int64_t>(i)) {}
    Value(std::int64_t i) : v_(i) {}
    Value(double d) : v_(d) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(RoutingTable t) : v_(std::move(t)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
    bool isBool() const { return std::holds_alternative<bool>(v_); }
    bool isInt() const { return std::holds_alternative<std::int64_t>(v_); }
    bool isReal() const { return std::holds_alternative<double>(v_); }
    bool isText() const { return std::holds_alternative<std::string>(v_); }
    bool isRoutingTable() const { return std::holds_alternative<RoutingTable>(v_); }
    /// bool or integer: booleans and 0/1 stand for each other.
    bool isIntegral() const { return isBool() || isInt(); }

    /// Integer view: bool gives 0/1, a real is cut to its whole part; other kinds give nothing.
    std::optional<std::int64_t> toInt() const;
    /// Real view of an integer, bool or real.
    std::optional<double> toReal() const;
    /// Truth as the codec sees it: any non-zero number or true.
    bool truthy() const;

    const std::string& text() const { return std::get<std::string>(v_); }
    const RoutingTable& routingTable() const { return std::get<RoutingTable>(v_); }
    RoutingTable& routingTable() { return std::get<RoutingTable>(v_); }
    const Storage& storage() const { return v_; }

    bool operator==(const Value&) const = default;

private:
    Storage v_;
};

/// Insertion-ordered map from key to value (`dizionarioParametri`).
class ParameterSet {
public:
    using Entry = std::pair<std::string, Value>;

    ParameterSet() = default;
    ParameterSet(std::initializer_list<Entry> entries);

    bool contains(std::string_view key) const { return find(key) != nullptr; }
    /// The value under key, or nullptr.
    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    /// Sets key; a new key goes to the end, an existing one keeps its place.
    void set(std::string_view key, Value value);
    /// Appends a key the caller knows is not in the set (the keys of a document map are distinct).
    void append(std::string key, Value value) { entries_.emplace_back(std::move(key), std::move(value)); }
    void reserve(std::size_t n) { entries_.reserve(n); }
    bool erase(std::string_view key);
    void clear() { entries_.clear(); }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    /// Integer value of key (bool as 0/1), or fallback when missing or not a number.
    std::int64_t intOr(std::string_view key, std::int64_t fallback) const;
    bool operator==(const ParameterSet&) const = default;

private:
    std::vector<Entry> entries_;
};

using dizionarioParametri = ParameterSet;

/// Length of an old-firmware configuration block without routing entries.
inline constexpr int LEN_CONF_VHF = 54;
inline constexpr int LEN_CONF_UHF = 74;

/// The device-side parameter set as the device link starts with it.
ParameterSet initialDeviceParameters();

/// The default parameter set of a model (activeChannels 17 for the UHF family, 1 otherwise).
ParameterSet defaultParameters(int model);

}  // namespace ondaris
