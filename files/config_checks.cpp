#include "files/config_checks.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>

#include "comunication/codec.h"
#include "comunication/parameter_schema.h"
#include "listaModelli/listaModelli.h"

namespace ondaris {

namespace {

enum class Kind {
    whole,      ///< whole number from min to max
    choice,     ///< index of a list, 0 to max
    flag,       ///< true/false or 0/1
    frequency,  ///< MHz, frequency word of 24 bits
    key,        ///< 16-byte text or empty
    table,      ///< routing table
};

struct Rule {
    std::string_view key;
    Kind kind;
    std::int64_t min = 0;
    std::int64_t max = 0;
};

/// How a key of the set is checked for a modem of the given family; nothing for
/// keys that the encoder does not take from the set (`counter`, `lenDataConf`,
/// `K3Mode`, `radioVhfUhf`, unknown keys) or that the family's block does not hold
/// (a 169 MHz block has no frequency words: whatever a file holds there is not sent).
std::optional<Rule> ruleFor(const schema::Parameter& p, bool uhf) {
    if (!p.encodedFromSet() || !p.inFamily(uhf)) return std::nullopt;
    switch (p.kind) {
        case schema::ValueKind::flag: return Rule{p.key, Kind::flag};
        case schema::ValueKind::whole: return Rule{p.key, Kind::whole, p.min, p.max};
        case schema::ValueKind::choice:
            // A choice only where the family has a list for it (the 868 MHz band);
            // elsewhere the field's range.
            if (const auto count = p.choicesFor(uhf); count > 0) return Rule{p.key, Kind::choice, 0, count - 1};
            return Rule{p.key, Kind::whole, p.min, p.max};
        case schema::ValueKind::frequency: return Rule{p.key, Kind::frequency};
        case schema::ValueKind::aesKey: return Rule{p.key, Kind::key};
        case schema::ValueKind::routingTable: return Rule{p.key, Kind::table};
    }
    return std::nullopt;
}

std::string numberText(double value) {
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value);
    if (written.ec != std::errc()) return "a number";
    std::string result(text, written.ptr);
    // Keep a real recognisable as one: "3.0", not "3".
    if (result.find_first_of(".eEn") == std::string::npos) result += ".0";
    return result;
}

/// The whole number a value stands for: an integer, a boolean (0/1) or a real
/// without fraction. Nothing for anything else.
std::optional<std::int64_t> wholeNumber(const Value& value) {
    if (value.isIntegral()) return value.toInt();
    if (value.isReal()) {
        const double real = *value.toReal();
        if (std::isfinite(real) && std::trunc(real) == real && std::fabs(real) < 9.0e18)
            return static_cast<std::int64_t>(real);
    }
    return std::nullopt;
}

std::string rangeText(std::int64_t min, std::int64_t max) {
    return std::to_string(min) + " to " + std::to_string(max);
}

std::optional<std::string> checkRoutingTable(const Value& value, std::vector<ValueProblem>& problems,
                                             std::string_view key) {
    if (value.isNull()) return std::nullopt;  // no table: nothing is written
    if (!value.isRoutingTable()) return describeValue(value) + " is not a routing table";
    const RoutingTable& table = value.routingTable();
    if (table.size() > kMaxRoutingRows)
        return std::to_string(table.size()) + " rows; a modem holds at most " + std::to_string(kMaxRoutingRows);
    static constexpr std::string_view kFields[] = {"idNodo",      "systemId",    "digipeater1", "digipeater2",
                                                   "digipeater3", "digipeater4", "digipeater5", "digipeater6",
                                                   "digipeater7", "digipeater8", "idTarget"};
    for (const auto& [row, node] : table.rows) {
        const std::int64_t numbers[] = {node.idNodo,        node.systemId,      node.digipeater[0], node.digipeater[1],
                                        node.digipeater[2], node.digipeater[3], node.digipeater[4], node.digipeater[5],
                                        node.digipeater[6], node.digipeater[7], node.idTarget};
        for (std::size_t i = 0; i < std::size(kFields); ++i)
            if (numbers[i] < 0 || numbers[i] > 255)
                problems.push_back({std::string(key) + " row " + std::to_string(row),
                                    std::string(kFields[i]) + " " + std::to_string(numbers[i]) +
                                        " is not a whole number from 0 to 255"});
    }
    return std::nullopt;
}

/// The message for a value that breaks its rule, or nothing when it fits.
std::optional<std::string> checkValue(const Rule& rule, const Value& value, std::vector<ValueProblem>& problems) {
    switch (rule.kind) {
        case Kind::whole: {
            const auto number = wholeNumber(value);
            if (!number || *number < rule.min || *number > rule.max)
                return describeValue(value) + " is not a whole number from " + rangeText(rule.min, rule.max);
            return std::nullopt;
        }
        case Kind::choice: {
            const auto number = wholeNumber(value);
            if (!number || *number < rule.min || *number > rule.max)
                return describeValue(value) + " is not one of the choices " + rangeText(rule.min, rule.max);
            return std::nullopt;
        }
        case Kind::flag: {
            const auto number = wholeNumber(value);
            if (!number || (*number != 0 && *number != 1))
                return describeValue(value) + " is not true, false, 0 or 1";
            return std::nullopt;
        }
        case Kind::frequency: {
            const auto megahertz = value.isText() || value.isNull() || value.isRoutingTable() || value.isBool()
                                       ? std::nullopt
                                       : value.toReal();
            if (!megahertz || !std::isfinite(*megahertz)) return describeValue(value) + " is not a frequency in MHz";
            const double word = std::nearbyint(FtoFvco(*megahertz));
            if (word < 0 || word > 16777215.0)
                return describeValue(value) + " MHz does not fit the 24-bit frequency word (0 to 2047.9998 MHz)";
            return std::nullopt;
        }
        case Kind::key: {
            if (!value.isText()) return describeValue(value) + " is not a text";
            const std::size_t length = value.text().size();
            if (length != 0 && length != kAesKeyLength)
                return "the key has " + std::to_string(length) + " characters; it needs " +
                       std::to_string(kAesKeyLength) + ", or none";
            return std::nullopt;
        }
        case Kind::table:
            return checkRoutingTable(value, problems, rule.key);
    }
    return std::nullopt;
}

}  // namespace

std::string describeProblem(const ValueProblem& problem) { return problem.key + ": " + problem.message; }

std::string describeValue(const Value& value) {
    if (value.isNull()) return "null";
    if (value.isBool()) return value.truthy() ? "true" : "false";
    if (value.isInt()) return std::to_string(*value.toInt());
    if (value.isReal()) return numberText(*value.toReal());
    if (value.isRoutingTable()) return "a routing table";
    // Text: printable ASCII as it is, every other byte as \xNN, so a message stays one line.
    static constexpr char kHex[] = "0123456789abcdef";
    std::string quoted = "\"";
    for (unsigned char c : value.text()) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            quoted += static_cast<char>(c);
        } else {
            quoted += "\\x";
            quoted += kHex[c >> 4];
            quoted += kHex[c & 0xF];
        }
    }
    return quoted + "\"";
}

std::vector<ValueProblem> checkConfigurationValues(const ParameterSet& parameters, int model) {
    std::vector<ValueProblem> problems;
    const bool uhf = isUhfModel(model);
    // The schema's rows that the set has, for the keys it must have below.
    std::array<bool, schema::kParameters.size()> present{};
    // A set read from a file or a modem has its keys mostly in the schema's
    // order: each key is looked for first just after the previous one.
    std::size_t next = 0;
    for (const auto& [key, value] : parameters) {
        const schema::Parameter* parameter = nullptr;
        if (next < schema::kParameters.size() && schema::kParameters[next].key == key)
            parameter = &schema::kParameters[next];
        else
            parameter = schema::find(key);
        if (parameter) {
            next = static_cast<std::size_t>(parameter - schema::kParameters.data());
            present[next++] = true;
        }
        const auto rule = parameter ? ruleFor(*parameter, uhf) : std::nullopt;
        if (!rule) continue;
        // Row problems of a routing table are appended inside, under their own names.
        std::vector<ValueProblem> rowProblems;
        if (auto message = checkValue(*rule, value, rowProblems)) problems.push_back({key, std::move(*message)});
        problems.insert(problems.end(), rowProblems.begin(), rowProblems.end());
    }
    // Keys without an encoder default, in block order.
    for (const schema::Parameter* p : schema::kBlockOrder)
        if (p->required() && p->inFamily(uhf) && !present[static_cast<std::size_t>(p - schema::kParameters.data())])
            problems.push_back({std::string(p->key), "missing; the modem needs a value"});
    return problems;
}

}  // namespace ondaris
