#include "files/config_checks.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>

#include "comunication/codec.h"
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
    bool required = false;
};

// Every key the block holds, in block order. Family-dependent rules are patched in
// rulesFor(); the encoder's defaults decide which keys may be missing.
constexpr std::array<Rule, 60> kRules = {{
    {"safeOutTimer", Kind::whole, 0, 255, true},
    {"canalization", Kind::choice, 0, 2, true},
    {"deviceMode", Kind::choice, 0, 3, true},
    {"slaveMaster", Kind::flag},
    {"powerLevel", Kind::choice, 0, 2, true},
    {"flowControl", Kind::flag},
    {"ACK", Kind::flag, 0, 0, true},
    {"NAKtoDTE", Kind::flag},
    {"addressFromDTE", Kind::flag},
    {"rxAddressForTx", Kind::flag},
    {"broadcasting", Kind::flag},
    {"addressToDTE", Kind::flag},
    {"LBT", Kind::flag},
    {"AES", Kind::flag},
    {"cycleUpdateStep", Kind::choice, 0, 2},
    {"analogOnOff", Kind::flag},
    {"diagnosticData", Kind::flag},
    {"use485", Kind::flag},
    {"ledOnOff", Kind::flag},
    {"safe_Tbase", Kind::flag},
    {"safe_polarity", Kind::flag},
    {"activeChannels", Kind::whole, 0, 255, true},
    {"bandInUse", Kind::whole, 0, 255},
    {"systemCode", Kind::whole, 0, 255},
    {"deviceAddress", Kind::whole, 0, 255},
    {"digipeater_1", Kind::whole, 0, 255},
    {"digipeater_2", Kind::whole, 0, 255},
    {"digipeater_3", Kind::whole, 0, 255},
    {"digipeater_4", Kind::whole, 0, 255},
    {"digipeater_5", Kind::whole, 0, 255},
    {"digipeater_6", Kind::whole, 0, 255},
    {"digipeater_7", Kind::whole, 0, 255},
    {"digipeater_8", Kind::whole, 0, 255},
    {"targetAddress", Kind::whole, 0, 255},
    {"baudDte", Kind::choice, 0, 6},
    {"parity", Kind::choice, 0, 2},
    {"timeDTX", Kind::whole, 0, 255},
    {"pwsavoff", Kind::whole, 0, 255},
    {"pwsava", Kind::whole, 0, 255},
    {"repetitionNumber", Kind::whole, 0, 255},
    {"cycleUpdate", Kind::whole, 0, 255},
    {"internalNodeAddress", Kind::whole, 0, 255},
    {"unitQuantity", Kind::whole, 0, 255},
    {"addressExternalNode", Kind::whole, 0, 255},
    {"startReadingAddress", Kind::whole, 0, 65535},
    {"numberReadingAddress", Kind::whole, 0, 65535},
    {"externalNodeBootTime", Kind::whole, 0, 255},
    {"modBusTimeOut", Kind::whole, 0, 255},
    {"safeOutTimer2", Kind::whole, 0, 255},
    {"safe_Tbase2", Kind::flag},
    {"safe_polarity2", Kind::flag},
    {"receiveEventFromSlave", Kind::flag},
    {"safeAnalogOut1", Kind::whole, 0, 31},
    {"safeAnalogOut2", Kind::whole, 0, 31},
    {"safe_TbaseAnalog", Kind::flag},
    {"lowEnergyEnableRL1", Kind::flag},
    {"safeOutTimerAnalog", Kind::whole, 0, 255},
    {"AES_KEY", Kind::key, 0, 0, true},
    {"externalNodeCommand", Kind::choice, 0, 3},
    {"modBus_routingTable", Kind::table},
}};

// The six frequencies: only the 868 MHz family carries them, and there they are required.
constexpr std::array<std::string_view, 6> kFrequencyKeys = {"freq_A_rx", "freq_B_rx", "freq_C_rx",
                                                           "freq_A_tx", "freq_B_tx", "freq_C_tx"};

std::optional<Rule> ruleFor(std::string_view key, int model) {
    const bool uhf = isUhfModel(model);
    for (std::string_view frequencyKey : kFrequencyKeys)
        if (key == frequencyKey) {
            // A 169 MHz block has no frequency words; whatever a file holds there is not sent.
            if (!uhf) return std::nullopt;
            return Rule{frequencyKey, Kind::frequency, 0, 0, true};
        }
    for (Rule rule : kRules) {
        if (rule.key != key) continue;
        if (uhf && key == "canalization") rule.max = 1;  // 25 kHz and 50 kHz only
        if (uhf && key == "bandInUse") rule = Rule{key, Kind::choice, 0, 3};
        return rule;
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
    for (const auto& [row, node] : table.rows) {
        std::vector<std::pair<std::string, std::int64_t>> fields = {{"idNodo", node.idNodo},
                                                                    {"systemId", node.systemId}};
        for (std::size_t i = 0; i < node.digipeater.size(); ++i)
            fields.emplace_back("digipeater" + std::to_string(i + 1), node.digipeater[i]);
        fields.emplace_back("idTarget", node.idTarget);
        for (const auto& [field, number] : fields)
            if (number < 0 || number > 255)
                problems.push_back({std::string(key) + " row " + std::to_string(row),
                                    field + " " + std::to_string(number) + " is not a whole number from 0 to 255"});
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
    for (const auto& [key, value] : parameters) {
        const auto rule = ruleFor(key, model);
        if (!rule) continue;
        // Row problems of a routing table are appended inside, under their own names.
        std::vector<ValueProblem> rowProblems;
        if (auto message = checkValue(*rule, value, rowProblems)) problems.push_back({key, std::move(*message)});
        problems.insert(problems.end(), rowProblems.begin(), rowProblems.end());
    }
    const auto requireKey = [&](std::string_view key) {
        if (!parameters.contains(key)) problems.push_back({std::string(key), "missing; the modem needs a value"});
    };
    for (const Rule& rule : kRules)
        if (rule.required) requireKey(rule.key);
    if (isUhfModel(model))
        for (std::string_view frequencyKey : kFrequencyKeys) requireKey(frequencyKey);
    return problems;
}

}  // namespace ondaris
