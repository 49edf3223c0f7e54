/*
 * Turns typed text and stored parameter values into checked numbers, using plain values only and
 * no window controls. Typed integers pass through parseWholeNumber, and the field rules then
 * either correct the result or classify it. Frequencies are parsed from text into integer units,
 * so that stepping through a band and looking for colliding channels need no floating-point
 * comparison. bandChannels must first turn the band edges into channel centres, because stepUp and
 * stepDown work between those centres. For a whole parameter set, unusableKeysForShow walks one
 * table of keys and applies the choice counts, text limits and channel lists defined here. The
 * only shared state is constant tables.
 */
#include "ondaris/editor_rules.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "listaModelli/listaModelli.h"

namespace ondaris::editor {

namespace {

// A fixed set of six characters does not depend on the locale and, unlike std::isspace, is well
// defined for negative char values such as UTF-8 bytes.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The result is a view into the caller's text, so it is valid only as long as that text is. Text
// made up of blanks alone comes back empty.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

// ---- Numbers typed into text fields -----------------------------------------

std::optional<std::int64_t> parseWholeNumber(std::string_view text) {
    // Accepts blanks around the number and one sign directly before the digits. Numbers too large
    // for 64 bits are clamped instead of refused, so a caller with a limit still sees them as too
    // large.
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Refuses empty or blank text as well as a lone sign.
    if (text.empty()) return std::nullopt;
    // Accumulate as a negative number so that the most negative value fits too.
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    bool clamped = false;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        // Once clamped, the loop goes on only to check the remaining characters, so a very long
        // number with a letter at its end is still refused.
        if (clamped) continue;
        // Division truncates toward zero, so this bound is exactly the smallest value that can
        // take one more digit. With value -922337203685477580, digit 8 still fits and gives the
        // lowest number, while digit 9 moves the bound to -922337203685477579 and clamps.
        if (value < (lowest + digit) / 10) {
            clamped = true;
            value = lowest;
            continue;
        }
        value = value * 10 - digit;
    }
    if (negative) return value;
    // The lowest value has no positive counterpart in 64 bits, so negating it would overflow. This
    // catches both clamped input and an exact 9223372036854775808.
    if (value == lowest) return std::numeric_limits<std::int64_t>::max();
    return -value;
}

// Gives the number to work with and, only when the field must change, its new text. With limit
// 255, "300" gives 255 and the text "255", an empty field gives 0 and "0", and " 12 " gives 12 and
// is left as typed. Negative numbers pass unchanged; checkWholeNumber is the one that reports
// them.
NumericRuleOutcome numericFieldRule(std::string_view text, std::int64_t limit) {
    const auto number = parseWholeNumber(text);
    if (!number) return {0, std::string("0")};
    if (*number > limit) return {limit, std::to_string(limit)};
    return {*number, std::nullopt};
}

// Unlike numericFieldRule, this also normalises the spelling of acceptable input: "007" becomes
// "7".
std::string byteFieldText(std::string_view text) {
    const auto outcome = numericFieldRule(text, 255);
    return std::to_string(outcome.number);
}

// Reports a problem without correcting it, and max itself is allowed. Because huge input is
// clamped by the parser, it ends up as aboveLimit and not as notWholeNumber.
NumberProblem checkWholeNumber(std::string_view text, std::int64_t max) {
    const auto number = parseWholeNumber(text);
    if (!number) return NumberProblem::notWholeNumber;
    if (*number < 0) return NumberProblem::negative;
    if (*number > max) return NumberProblem::aboveLimit;
    return NumberProblem::none;
}

// The length counts code points, and each must fit in one byte, so an accepted key converts to
// exactly 16 bytes.
bool aesKeyIsValid(std::u32string_view key) {
    if (key.size() != 16) return false;
    for (char32_t c : key)
        if (c > 255) return false;
    return true;
}

// ---- VHF channels ------------------------------------------------------------

const std::vector<std::string>& vhfChannels(int canalization) {
    // The outer index is the canalization choice, and a position in the inner list is the bit
    // number used in activeChannels. The lists are static, so the returned reference stays valid.
    static const std::array<std::vector<std::string>, 3> listaFrequenzeVHF_ch = {{
        {"169.40625", "169.41875", "169.43125", "169.44375", "169.45625", "169.46875"},
        {"169.4125", "169.4375", "169.4625"},
        {"169.4375"},
    }};
    // An index out of range gets this empty list, so callers see zero channels and need no
    // separate error path.
    static const std::vector<std::string> none;
    if (canalization < 0 || canalization >= static_cast<int>(listaFrequenzeVHF_ch.size())) return none;
    return listaFrequenzeVHF_ch[static_cast<std::size_t>(canalization)];
}

// Returns the set bits in ascending order; bits from kAgilityBoxes upward are ignored, so a caller
// that cares about them must test them itself.
std::vector<int> setChannelBits(std::int64_t activeChannels) {
    std::vector<int> bits;
    for (int i = 0; i < kAgilityBoxes; ++i)
        if (activeChannels & (std::int64_t{1} << i)) bits.push_back(i);
    return bits;
}

// ---- UHF channel raster ------------------------------------------------------

FreqUnits toUnits(double mhz) { return std::llround(mhz * static_cast<double>(kUnitsPerMHz)); }

double toMHz(FreqUnits units) { return static_cast<double>(units) / static_cast<double>(kUnitsPerMHz); }

// Writes five decimals, so 86300000 units become "863.00000".
std::string formatFrequency(FreqUnits units) {
    const bool negative = units < 0;
    // The magnitude is taken in unsigned arithmetic, where even the most negative value can be
    // negated without overflow.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
    std::string fraction = std::to_string(magnitude % kUnitsPerMHz);
    // Leading zeros must be restored, or a remainder of 2500 would read as .2500 instead of
    // .02500.
    fraction.insert(0, 5 - fraction.size(), '0');
    // The sign is added separately because the whole part may be 0: -50000 units must give
    // "-0.50000".
    return (negative ? "-" : "") + std::to_string(magnitude / kUnitsPerMHz) + "." + fraction;
}

std::optional<FreqUnits> parseFrequency(std::string_view text) {
    text = trimmed(text);
    // std::from_chars does not accept a leading plus sign, so it is removed here. The decimal
    // separator is a point in every locale.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "868.3 MHz" is refused. The finite test is needed
    // because from_chars also reads "inf" and "nan".
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    // Keeps the scaled value well within the range of the rounding in toUnits.
    if (std::fabs(value) > 1e9) return std::nullopt;
    return toUnits(value);
}

// The steps are 0.025 MHz for choice 0 and 0.05 MHz for any other value.
FreqUnits uhfStep(int canalizationUhf) { return canalizationUhf == 0 ? 2500 : 5000; }

// Reads the first and third words as the edges and ignores the second, so "863.0 - 870.0 MHz"
// gives 86300000 and 87000000. Reading stops after three words, which leaves a trailing unit out.
std::optional<std::pair<FreqUnits, FreqUnits>> bandEdgesFromText(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (words.size() < 3 && at < text.size()) {
        const auto next = text.find(' ', at);
        const auto word = text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at);
        // Repeated spaces produce empty words, which must not count toward the three.
        if (!word.empty()) words.push_back(word);
        if (next == std::string_view::npos) break;
        at = next + 1;
    }
    if (words.size() < 3) return std::nullopt;
    const auto lower = parseFrequency(words[0]);
    const auto upper = parseFrequency(words[2]);
    // The upper edge must lie strictly above the lower one, so an empty or reversed band is
    // refused.
    if (!lower || !upper || *upper <= *lower) return std::nullopt;
    return std::make_pair(*lower, *upper);
}

std::pair<FreqUnits, FreqUnits> bandEdges(int band) {
    static constexpr std::array<std::pair<FreqUnits, FreqUnits>, 4> edges = {{
        {86300000, 87000000},
        {86800000, 86860000},
        {86870000, 86920000},
        {86940000, 86965000},
    }};
    // Any index outside the table, including the -1 that stands for no band, falls back to the
    // last band.
    if (band < 0 || band >= static_cast<int>(edges.size())) return edges.back();
    return edges[static_cast<std::size_t>(band)];
}

// Channel centres lie half a step inside the edges, so that a channel does not reach past the
// band. The first band with step 2500 runs from 86301250 to 86998750, which is 280 channels.
UhfBand bandChannels(std::pair<FreqUnits, FreqUnits> edges, FreqUnits step) {
    return UhfBand{edges.first + step / 2, edges.second - step / 2, step};
}

// Wraps round at the top: in the first band with step 2500, 86998750 steps to 86301250. A value
// far outside the band also lands on the lowest channel, so stepping always ends inside it.
FreqUnits stepUp(FreqUnits value, const UhfBand& band) {
    const FreqUnits next = value + band.step;
    if (next > band.maxF || next < band.minF) return band.minF;
    return next;
}

// Mirror of stepUp: going below the lowest channel, or starting far outside the band, lands on the
// highest one.
FreqUnits stepDown(FreqUnits value, const UhfBand& band) {
    const FreqUnits next = value - band.step;
    if (next < band.minF || next > band.maxF) return band.maxF;
    return next;
}

// Equal and directly neighbouring channels collide. Only a distance of exactly zero or one step
// counts, so both values must lie on the same raster.
bool channelsCollide(FreqUnits a, FreqUnits b, FreqUnits step) {
    const FreqUnits distance = a > b ? a - b : b - a;
    return distance == 0 || distance == step;
}

CollisionMarks collisionMarks(FreqUnits ch1, std::optional<FreqUnits> ch2, std::optional<FreqUnits> ch3,
                              FreqUnits step) {
    if (!ch2) ch3.reset();  // CH3 is in use only together with CH2
    // An unused channel is an empty optional and collides with nothing.
    const auto near = [step](FreqUnits a, std::optional<FreqUnits> b) { return b && channelsCollide(a, *b, step); };
    CollisionMarks marks;
    // Each channel is marked if it collides with either of the others. With step 2500 and channels
    // 86301250, 86303750 and 86306250, the outer two are 5000 apart, yet all three are marked
    // because of the middle one.
    marks.ch1 = near(ch1, ch2) || near(ch1, ch3);
    if (ch2) marks.ch2 = near(*ch2, ch1) || near(*ch2, ch3);
    if (ch3) marks.ch3 = near(*ch3, ch1) || near(*ch3, ch2);
    return marks;
}

// The results are sums of bits: 1 is present throughout, link adds 16, CH2 adds 2 and CH3 adds 4,
// so 23 is 16 + 4 + 2 + 1. CH2 counts only with link, and CH3 only with both. Bits 1 and 2 are the
// ones the uhfCh2 and uhfCh3 scopes test.
std::int64_t uhfActiveChannels(bool link, bool ch2, bool ch3) {
    if (link && ch2 && ch3) return 23;
    if (link && ch2) return 19;
    if (link) return 17;
    return 1;
}

// ---- Parameter sets shown in the window --------------------------------------

namespace {

enum class KeyKind { Integral, Real, Text, RoutingTableOrNull };

// Where a key is shown: by family, model kind, mode and the channels in use.
enum class Scope {
    all,
    uhf,
    uhfCh2,        // UHF with bit 1 of activeChannels
    uhfCh3,        // UHF with bit 2 of activeChannels
    rtu,
    specialMode,   // Mirror, Low Energy, ModBus
    withRouting,   // a routing table is shown
    notModBus,     // the keys every mode but ModBus collects
};

// One row of the table that unusableKeysForShow walks. A key may have several rows with different
// scopes, as externalNodeBootTime does, and is then checked once for each scope that applies.
struct ShowKey {
    const char* key;
    KeyKind kind;
    Scope scope;
    bool hasDefault;  // shown with a default when missing
};

// clang-format off
constexpr ShowKey kShownKeys[] = {
    {"canalization", KeyKind::Integral, Scope::all, false},
    {"activeChannels", KeyKind::Integral, Scope::all, false},
    {"bandInUse", KeyKind::Integral, Scope::uhf, false},
    {"freq_A_rx", KeyKind::Real, Scope::uhf, false},
    {"freq_A_tx", KeyKind::Real, Scope::uhf, false},
    {"freq_B_rx", KeyKind::Real, Scope::uhfCh2, false},
    {"freq_C_rx", KeyKind::Real, Scope::uhfCh3, false},
    {"baudDte", KeyKind::Integral, Scope::all, false},
    {"parity", KeyKind::Integral, Scope::all, false},
    {"use485", KeyKind::Integral, Scope::all, false},
    {"flowControl", KeyKind::Integral, Scope::all, false},
    {"timeDTX", KeyKind::Integral, Scope::all, false},
    {"deviceMode", KeyKind::Integral, Scope::all, false},
    {"systemCode", KeyKind::Integral, Scope::all, false},
    {"deviceAddress", KeyKind::Integral, Scope::all, false},
    {"targetAddress", KeyKind::Integral, Scope::all, false},
    {"broadcasting", KeyKind::Integral, Scope::all, false},
    {"rxAddressForTx", KeyKind::Integral, Scope::all, false},
    {"addressFromDTE", KeyKind::Integral, Scope::all, false},
    {"addressToDTE", KeyKind::Integral, Scope::all, false},
    {"K3Mode", KeyKind::Integral, Scope::all, false},
    {"ACK", KeyKind::Integral, Scope::all, false},
    {"repetitionNumber", KeyKind::Integral, Scope::all, false},
    {"NAKtoDTE", KeyKind::Integral, Scope::all, false},
    {"pwsavoff", KeyKind::Integral, Scope::all, false},
    {"pwsava", KeyKind::Integral, Scope::all, false},
    {"AES", KeyKind::Integral, Scope::all, false},
    {"AES_KEY", KeyKind::Text, Scope::all, false},
    {"safeOutTimer", KeyKind::Integral, Scope::all, true},
    {"safe_Tbase", KeyKind::Integral, Scope::all, false},
    {"safe_polarity", KeyKind::Integral, Scope::all, false},
    {"safeOutTimer2", KeyKind::Integral, Scope::rtu, false},
    {"safe_Tbase2", KeyKind::Integral, Scope::rtu, false},
    {"safe_polarity2", KeyKind::Integral, Scope::rtu, true},
    {"safeOutTimerAnalog", KeyKind::Integral, Scope::rtu, true},
    {"safe_TbaseAnalog", KeyKind::Integral, Scope::rtu, true},
    {"safeAnalogOut1", KeyKind::Integral, Scope::rtu, true},
    {"safeAnalogOut2", KeyKind::Integral, Scope::rtu, true},
    {"powerLevel", KeyKind::Integral, Scope::all, false},
    {"LBT", KeyKind::Integral, Scope::all, false},
    {"modBus_routingTable", KeyKind::RoutingTableOrNull, Scope::all, true},
    {"internalNodeAddress", KeyKind::Integral, Scope::withRouting, false},
    {"externalNodeBootTime", KeyKind::Integral, Scope::withRouting, false},
    {"slaveMaster", KeyKind::Integral, Scope::specialMode, false},
    {"cycleUpdate", KeyKind::Integral, Scope::all, true},
    {"cycleUpdateStep", KeyKind::Integral, Scope::all, true},
    {"unitQuantity", KeyKind::Integral, Scope::notModBus, false},
    {"addressExternalNode", KeyKind::Integral, Scope::notModBus, false},
    {"startReadingAddress", KeyKind::Integral, Scope::notModBus, false},
    {"numberReadingAddress", KeyKind::Integral, Scope::notModBus, false},
    {"externalNodeBootTime", KeyKind::Integral, Scope::notModBus, false},
    {"modBusTimeOut", KeyKind::Integral, Scope::notModBus, false},
    {"externalNodeCommand", KeyKind::Integral, Scope::all, true},
    {"lowEnergyEnableRL1", KeyKind::Integral, Scope::all, true},
    {"receiveEventFromSlave", KeyKind::Integral, Scope::all, true},
    {"digipeater_1", KeyKind::Integral, Scope::all, true},
    {"digipeater_2", KeyKind::Integral, Scope::all, true},
    {"digipeater_3", KeyKind::Integral, Scope::all, true},
    {"digipeater_4", KeyKind::Integral, Scope::all, true},
    {"digipeater_5", KeyKind::Integral, Scope::all, true},
    {"digipeater_6", KeyKind::Integral, Scope::all, true},
    {"digipeater_7", KeyKind::Integral, Scope::all, true},
    {"digipeater_8", KeyKind::Integral, Scope::all, true},
    {"analogOnOff", KeyKind::Integral, Scope::rtu, true},
    {"ledOnOff", KeyKind::Integral, Scope::rtu, true},
    {"counter", KeyKind::Integral, Scope::rtu, true},
};
// clang-format on

bool kindFits(const Value& value, KeyKind kind) {
    switch (kind) {
        case KeyKind::Integral: return value.isIntegral();
        // A whole number is accepted as a frequency too. The kind test must come first, because
        // toReal is dereferenced right after it.
        case KeyKind::Real: return (value.isIntegral() || value.isReal()) && std::isfinite(*value.toReal());
        case KeyKind::Text: return value.isText();
        case KeyKind::RoutingTableOrNull: return value.isNull() || value.isRoutingTable();
    }
    return false;
}

}  // namespace

// A stored index is valid from 0 to one below this count. No result means that the key is not held
// to a choice list.
std::optional<int> choiceCount(std::string_view key, int model) {
    struct Choice {
        std::string_view key;
        int count;
    };
    static constexpr Choice choices[] = {
        {"baudDte", 7},      {"parity", 3},          {"use485", 2},          {"deviceMode", 4},
        {"powerLevel", 3},   {"cycleUpdateStep", 3}, {"externalNodeCommand", 4}, {"safe_polarity", 2},
        {"safe_polarity2", 2}, {"analogOnOff", 2},   {"ledOnOff", 2},        {"slaveMaster", 2},
        {"bandInUse", 4},
    };
    // The only count that depends on the model; the three VHF entries match the three lists in
    // vhfChannels.
    if (key == "canalization") return isVhfModel(model) ? 3 : 2;
    for (const auto& choice : choices)
        if (choice.key == key) return choice.count;
    return std::nullopt;
}

// hasRule tells whether the field corrects its own number through numericFieldRule. That decides
// how unusableKeysForShow treats a value above the limit.
std::optional<TextFieldLimit> textFieldLimit(std::string_view key) {
    struct Field {
        std::string_view key;
        std::int64_t limit;
        bool hasRule;
    };
    static constexpr Field fields[] = {
        {"timeDTX", 255, true},
        {"pwsavoff", 200, true},
        {"safeOutTimer", 255, true},
        {"safeOutTimer2", 255, true},
        {"safeOutTimerAnalog", 255, true},
        {"safeAnalogOut1", 20, true},
        {"safeAnalogOut2", 20, true},
        {"counter", 4294967295, true},
        {"addressExternalNode", 255, true},
        {"startReadingAddress", 65535, true},
        {"numberReadingAddress", 96, true},
        {"externalNodeBootTime", 255, true},
        {"modBusTimeOut", 255, true},
        {"internalNodeAddress", 255, true},
        {"systemCode", 255, false},
        {"deviceAddress", 255, false},
        {"targetAddress", 255, false},
        {"repetitionNumber", 255, false},
        {"pwsava", 255, false},
        {"cycleUpdate", 255, false},
        {"unitQuantity", 255, false},
        {"digipeater_1", 255, false},
        {"digipeater_2", 255, false},
        {"digipeater_3", 255, false},
        {"digipeater_4", 255, false},
        {"digipeater_5", 255, false},
        {"digipeater_6", 255, false},
        {"digipeater_7", 255, false},
        {"digipeater_8", 255, false},
    };
    for (const auto& field : fields)
        if (field.key == key) return TextFieldLimit{field.limit, field.hasRule};
    return std::nullopt;
}

// A missing key and a value of another kind both give the fallback, so a caller cannot tell them
// apart here.
bool keyIsTrue(const ParameterSet& set, std::string_view key, bool fallback) {
    const Value* value = set.find(key);
    if (!value || !value->isIntegral()) return fallback;
    return value->truthy();
}

// Returns the keys whose values cannot be shown, each once and in the order found; an empty result
// means the set can be shown.
std::vector<std::string> unusableKeysForShow(const ParameterSet& set, int model, int fallbackMode) {
    const bool uhf = isUhfModel(model);
    const bool rtu = isRtuModel(model);
    int mode = fallbackMode;
    if (const Value* value = set.find("deviceMode"); value && value->isIntegral()) {
        const auto index = *value->toInt();
        // An index outside 0 to 3 leaves the fallback mode in charge of the scopes, while
        // deviceMode itself is still listed by the choice check below.
        if (index >= 0 && index <= 3) mode = static_cast<int>(index);
    }
    const std::int64_t channels = set.intOr("activeChannels", 0);
    const Value* routing = set.find("modBus_routingTable");
    const bool withRouting = routing && routing->isRoutingTable();

    const auto inScope = [&](Scope scope) {
        switch (scope) {
            case Scope::all: return true;
            case Scope::uhf: return uhf;
            case Scope::uhfCh2: return uhf && (channels & 2) != 0;
            case Scope::uhfCh3: return uhf && (channels & 4) != 0;
            case Scope::rtu: return rtu;
            case Scope::specialMode: return mode < 3;
            case Scope::withRouting: return withRouting;
            case Scope::notModBus: return mode != 2;
        }
        return false;
    };

    std::vector<std::string> unusable;
    // Keeps the list free of duplicates, since one key can fail in two table rows or for several
    // channel bits.
    const auto note = [&unusable](std::string_view key) {
        for (const auto& listed : unusable)
            if (listed == key) return;
        unusable.emplace_back(key);
    };
    for (const auto& shown : kShownKeys) {
        if (!inScope(shown.scope)) continue;
        const Value* value = set.find(shown.key);
        if (!value) {
            if (!shown.hasDefault) note(shown.key);
            continue;
        }
        if (!kindFits(*value, shown.kind)) {
            note(shown.key);
            // The checks below dereference toInt and read the text, so a value of the wrong kind
            // must not reach them.
            continue;
        }
        if (const auto count = choiceCount(shown.key, model); count && shown.kind == KeyKind::Integral) {
            const auto index = *value->toInt();
            // A UHF modem whose band byte is 0 decodes to band -1: shown as no band.
            const bool noBand = std::string_view(shown.key) == "bandInUse" && index == -1;
            if (!noBand && (index < 0 || index >= *count)) note(shown.key);
        }
        // A shorter key is accepted here, whereas aesKeyIsValid demands exactly 16 characters.
        if (std::string_view(shown.key) == "AES_KEY" && value->text().size() > 16) note(shown.key);
        // Numbers in text fields: never negative; without a rule, no more than a byte.
        if (const auto field = textFieldLimit(shown.key); field && shown.kind == KeyKind::Integral) {
            const auto number = *value->toInt();
            // A value above the limit is tolerated where the field's own rule cuts it down:
            // safeOutTimer 300 passes, but systemCode 300 is listed.
            if (number < 0 || (!field->hasRule && number > field->limit)) note(shown.key);
        }
    }
    // A VHF channel bit beyond the channels of the bandwidth names no channel.
    if (!uhf && set.contains("activeChannels") && set.find("activeChannels")->isIntegral()) {
        // Canalization 1 has three channels, so bit 3 (value 8) is listed. An unknown canalization
        // has none, and then any set bit is.
        const auto count = static_cast<int>(vhfChannels(static_cast<int>(set.intOr("canalization", 0))).size());
        for (int bit : setChannelBits(channels))
            if (bit >= count) note("activeChannels");
        // Six bits cover the longest channel list. This test also catches higher bits that
        // setChannelBits may not visit, such as 64, and negative numbers, whose upper bits are
        // set.
        if ((channels & ~std::int64_t{0x3f}) != 0) note("activeChannels");
    }
    return unusable;
}

}  // namespace ondaris::editor
