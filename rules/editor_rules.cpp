#include "rules/editor_rules.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_map>

#include "comunication/parameter_schema.h"
#include "listaModelli/listaModelli.h"

namespace ondaris::editor {

namespace {

// std::isspace depends on the locale and must not be given a negative char, which a byte of UTF-8
// text can be; this test has neither problem.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    // A view into the caller's text, valid as long as that text is; a text of blanks comes back
    // empty.
    return text;
}

}  // namespace

// ---- Numbers typed into text fields -----------------------------------------

std::optional<std::int64_t> parseWholeNumber(std::string_view text) {
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Reached by an empty field, by blanks and by a sign on its own.
    if (text.empty()) return std::nullopt;
    // Accumulate as a negative number so that the most negative value fits too.
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    bool clamped = false;
    for (char c : text) {
        // Tested before the clamped check, so a letter after twenty digits still makes the text
        // invalid instead of a clamped number.
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        if (clamped) continue;
        // Tells whether value * 10 - digit would fall below the lowest value, without computing
        // it. The division cuts toward zero, which is the exact bound: after 922337203685477580
        // the digit 8 still fits and gives the lowest value itself, while 9 clamps.
        if (value < (lowest + digit) / 10) {
            clamped = true;
            value = lowest;
            continue;
        }
        value = value * 10 - digit;
    }
    if (negative) return value;
    // The lowest value has no positive counterpart, so negating it would overflow; such a number
    // becomes the highest value.
    if (value == lowest) return std::numeric_limits<std::int64_t>::max();
    return -value;
}

// Returns the number to use and, when the typed text has to change, the text to put in its place.
// Text that is no number becomes 0 and one above the limit becomes the limit; a number up to the
// limit, negative ones included, stands as typed.
NumericRuleOutcome numericFieldRule(std::string_view text, std::int64_t limit) {
    const auto number = parseWholeNumber(text);
    if (!number) return {0, std::string("0")};
    if (*number > limit) return {limit, std::to_string(limit)};
    return {*number, std::nullopt};
}

std::string byteFieldText(std::string_view text) {
    const auto outcome = numericFieldRule(text, 255);
    // Printed from the number, which also tidies the text: " 007 " becomes "7" and "300" becomes
    // "255".
    return std::to_string(outcome.number);
}

// max itself is allowed. A text that is no number is reported before its range is looked at.
NumberProblem checkWholeNumber(std::string_view text, std::int64_t max) {
    const auto number = parseWholeNumber(text);
    if (!number) return NumberProblem::notWholeNumber;
    if (*number < 0) return NumberProblem::negative;
    if (*number > max) return NumberProblem::aboveLimit;
    return NumberProblem::none;
}

bool aesKeyIsValid(std::u32string_view key) {
    // Counts code points, not UTF-8 bytes; with the limit of 255 below, a valid key fits in 16
    // bytes.
    if (key.size() != 16) return false;
    for (char32_t c : key)
        if (c > 255) return false;
    return true;
}

// ---- VHF channels ------------------------------------------------------------

const std::vector<std::string>& vhfChannels(int canalization) {
    // Indexed by canalization, with six, three and one channels. Static, because the function
    // returns a reference that must stay valid after the call.
    static const std::array<std::vector<std::string>, 3> listaFrequenzeVHF_ch = {{
        {"169.40625", "169.41875", "169.43125", "169.44375", "169.45625", "169.46875"},
        {"169.4125", "169.4375", "169.4625"},
        {"169.4375"},
    }};
    static const std::vector<std::string> none;
    // A canalization outside the table gives an empty list, so callers need no check before the
    // call.
    if (canalization < 0 || canalization >= static_cast<int>(listaFrequenzeVHF_ch.size())) return none;
    return listaFrequenzeVHF_ch[static_cast<std::size_t>(canalization)];
}

std::vector<int> setChannelBits(std::int64_t activeChannels) {
    std::vector<int> bits;
    // Bits come out in rising order: 5 gives 0 and 2. Bits from kAgilityBoxes upward are not
    // looked at.
    for (int i = 0; i < kAgilityBoxes; ++i)
        if (activeChannels & (std::int64_t{1} << i)) bits.push_back(i);
    return bits;
}

// ---- UHF channel raster ------------------------------------------------------

FreqUnits toUnits(double mhz) { return std::llround(mhz * static_cast<double>(kUnitsPerMHz)); }

double toMHz(FreqUnits units) { return static_cast<double>(units) / static_cast<double>(kUnitsPerMHz); }

std::string formatFrequency(FreqUnits units) {
    const bool negative = units < 0;
    // Negated as an unsigned number, since the lowest FreqUnits value cannot be negated as a
    // signed one.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
    std::string fraction = std::to_string(magnitude % kUnitsPerMHz);
    // Leading zeros count in a fraction: at 100000 units per MHz, 86301250 leaves 1250, which must
    // read "01250" to give "863.01250". The unit must not allow more than five digits, or the
    // padding length would wrap.
    fraction.insert(0, 5 - fraction.size(), '0');
    return (negative ? "-" : "") + std::to_string(magnitude / kUnitsPerMHz) + "." + fraction;
}

std::optional<FreqUnits> parseFrequency(std::string_view text) {
    text = trimmed(text);
    // std::from_chars does not accept a leading plus sign.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, so "868.1 MHz" is rejected. from_chars also reads "inf" and
    // "nan", hence the test for a finite value. It takes a point as decimal separator whatever the
    // locale.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    // Keeps the scaled value well inside what llround can return.
    if (std::fabs(value) > 1e9) return std::nullopt;
    return toUnits(value);
}

FreqUnits uhfStep(int canalizationUhf) { return canalizationUhf == 0 ? 2500 : 5000; }

// Reads the first and third words as the edges and ignores the second: "863.0 - 870.0 MHz" gives
// 863.0 and 870.0. Repeated blanks make no words, and text after the third word is not read.
std::optional<std::pair<FreqUnits, FreqUnits>> bandEdgesFromText(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (words.size() < 3 && at < text.size()) {
        const auto next = text.find(' ', at);
        const auto word = text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at);
        if (!word.empty()) words.push_back(word);
        if (next == std::string_view::npos) break;
        at = next + 1;
    }
    if (words.size() < 3) return std::nullopt;
    const auto lower = parseFrequency(words[0]);
    const auto upper = parseFrequency(words[2]);
    // An upper edge equal to the lower one is refused too, so the returned range is not empty.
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
    // A band outside the table, such as the -1 of a modem without a band, gets the last entry.
    if (band < 0 || band >= static_cast<int>(edges.size())) return edges.back();
    return edges[static_cast<std::size_t>(band)];
}

UhfBand bandChannels(std::pair<FreqUnits, FreqUnits> edges, FreqUnits step) {
    // Channel centres lie half a step inside the edges, so that a channel does not reach past
    // them: 86300000 to 87000000 with step 2500 gives 86301250 to 86998750.
    return UhfBand{edges.first + step / 2, edges.second - step / 2, step};
}

FreqUnits stepUp(FreqUnits value, const UhfBand& band) {
    const FreqUnits next = value + band.step;
    // Past the top it wraps to the lowest channel: 86998750 + 2500 gives 86301250. A value left
    // over from another band also lands on minF when its next step falls outside this one.
    if (next > band.maxF || next < band.minF) return band.minF;
    return next;
}

FreqUnits stepDown(FreqUnits value, const UhfBand& band) {
    const FreqUnits next = value - band.step;
    // The mirror of stepUp: a step that leaves the band on either side lands on the highest
    // channel.
    if (next < band.minF || next > band.maxF) return band.maxF;
    return next;
}

bool channelsCollide(FreqUnits a, FreqUnits b, FreqUnits step) {
    const FreqUnits distance = a > b ? a - b : b - a;
    // Channels of one raster lie whole steps apart, so the same channel and its direct neighbour
    // are the two cases that count.
    return distance == 0 || distance == step;
}

CollisionMarks collisionMarks(FreqUnits ch1, std::optional<FreqUnits> ch2, std::optional<FreqUnits> ch3,
                              FreqUnits step) {
    if (!ch2) ch3.reset();  // CH3 is in use only together with CH2
    // A channel not in use collides with nothing. Each pair is tested from both sides below, so
    // both partners get the mark.
    const auto near = [step](FreqUnits a, std::optional<FreqUnits> b) { return b && channelsCollide(a, *b, step); };
    CollisionMarks marks;
    marks.ch1 = near(ch1, ch2) || near(ch1, ch3);
    if (ch2) marks.ch2 = near(*ch2, ch1) || near(*ch2, ch3);
    if (ch3) marks.ch3 = near(*ch3, ch1) || near(*ch3, ch2);
    return marks;
}

// Sums of bits: 1 is set in each result, 16 stands for link, 2 for CH2 and 4 for CH3, so 23 is 16
// + 4 + 2 + 1. Without link the other two are ignored, and CH3 counts only together with CH2, as
// in collisionMarks.
std::int64_t uhfActiveChannels(bool link, bool ch2, bool ch3) {
    if (link && ch2 && ch3) return 23;
    if (link && ch2) return 19;
    if (link) return 17;
    return 1;
}

// ---- Parameter sets shown in the window --------------------------------------

namespace {

/// Can a value be shown by the controls of a key of this kind?
bool kindFits(const Value& value, schema::ValueKind kind) {
    switch (kind) {
        case schema::ValueKind::flag:
        case schema::ValueKind::whole:
        case schema::ValueKind::choice: return value.isIntegral();
        case schema::ValueKind::frequency:
            // The type is tested first, so toReal is read from a number.
            return (value.isIntegral() || value.isReal()) && std::isfinite(*value.toReal());
        case schema::ValueKind::aesKey: return value.isText();
        case schema::ValueKind::routingTable: return value.isNull() || value.isRoutingTable();
    }
    return false;
}

// The kinds that kindFits accepts only as integral values, for which toInt can be read after that
// check.
bool isNumber(schema::ValueKind kind) {
    return kind == schema::ValueKind::flag || kind == schema::ValueKind::whole || kind == schema::ValueKind::choice;
}

}  // namespace

std::optional<int> choiceCount(std::string_view key, int model) {
    const schema::Parameter* p = schema::find(key);
    if (!p) return std::nullopt;
    // The number of choices can differ between UHF and other models; an unknown key and a key
    // without choices both give no count.
    const auto count = p->choicesFor(isUhfModel(model));
    if (count <= 0) return std::nullopt;
    return static_cast<int>(count);
}

std::optional<TextFieldLimit> textFieldLimit(std::string_view key) {
    const schema::Parameter* p = schema::find(key);
    if (!p || p->editorLimit <= 0) return std::nullopt;
    return TextFieldLimit{p->editorLimit, p->editorRule != schema::EditorRule::none};
}

bool keyIsTrue(const ParameterSet& set, std::string_view key, bool fallback) {
    const Value* value = set.find(key);
    // A missing value and one that is not a whole number both count as not set.
    if (!value || !value->isIntegral()) return fallback;
    return value->truthy();
}

namespace {

/// The value of each row of the show order in a set, found in one pass over
/// the set: a set is a list in file order, and opening a project asks each of
/// a thousand radios for every key the window shows.
class ShowOrderValues {
public:
    // Keeps pointers into the set, which must outlive this object and stay unchanged meanwhile.
    // Keys that the set lacks keep nullptr.
    explicit ShowOrderValues(const ParameterSet& set) : slots_(slotCount(), nullptr) {
        const auto& slots = slotOfKey();
        for (const auto& [key, value] : set)
            if (const auto at = slots.find(key); at != slots.end()) slots_[at->second] = &value;
    }

    /// The value of the key of row `row` of the show order, or nullptr.
    const Value* ofRow(std::size_t row) const { return slots_[slotOfRow()[row]]; }

private:
    // A key may have more than one row; its rows share a slot.
    static const std::unordered_map<std::string_view, std::size_t>& slotOfKey() {
        static const auto slots = [] {
            std::unordered_map<std::string_view, std::size_t> map;
            // emplace leaves a key that is already there alone, so slots are numbered without
            // gaps: rows with keys A, B, A get slots 0, 1, 0.
            for (const schema::Parameter* row : schema::kShowOrder) map.emplace(row->key, map.size());
            return map;
        }();
        return slots;
    }
    static const std::vector<std::size_t>& slotOfRow() {
        static const auto rows = [] {
            std::vector<std::size_t> slots;
            // The map was built from the same rows, so at() finds each key.
            for (const schema::Parameter* row : schema::kShowOrder) slots.push_back(slotOfKey().at(row->key));
            return slots;
        }();
        return rows;
    }
    static std::size_t slotCount() { return slotOfKey().size(); }

    std::vector<const Value*> slots_;
};

}  // namespace

std::vector<std::string> unusableKeysForShow(const ParameterSet& set, int model, int fallbackMode) {
    const ShowOrderValues values(set);
    const bool isUhf = isUhfModel(model);
    const bool isRtu = isRtuModel(model);
    int mode = fallbackMode;
    if (const Value* value = set.find("deviceMode"); value && value->isIntegral()) {
        const auto index = *value->toInt();
        if (index >= mirror && index <= radiomodem) mode = static_cast<int>(index);
    }
    const std::int64_t channels = set.intOr("activeChannels", 0);
    const Value* routing = set.find("modBus_routingTable");
    const bool routingShown = routing && routing->isRoutingTable();

    const auto inScope = [&](schema::ShowScope scope) {
        using enum schema::ShowScope;
        switch (scope) {
            case never: return false;
            case all: return true;
            case uhf: return isUhf;
            case uhfCh2: return isUhf && (channels & 2) != 0;
            case uhfCh3: return isUhf && (channels & 4) != 0;
            case rtu: return isRtu;
            case specialMode: return mode < radiomodem;
            case withRouting: return routingShown;
            case notModBus: return mode != modBus;
            case withRoutingOrNotModBus: return routingShown || mode != modBus;
        }
        return false;
    };

    std::vector<std::string> unusable;
    const auto note = [&unusable](std::string_view key) {
        for (const auto& listed : unusable)
            if (listed == key) return;
        unusable.emplace_back(key);
    };
    for (std::size_t row = 0; row < schema::kShowOrder.size(); ++row) {
        const schema::Parameter& shown = *schema::kShowOrder[row];
        if (!inScope(shown.show)) continue;
        const Value* value = values.ofRow(row);
        if (!value) {
            if (!shown.shownWhenMissing().present()) note(shown.key);
            continue;
        }
        if (!kindFits(*value, shown.kind)) {
            note(shown.key);
            continue;
        }
        if (const auto count = shown.choicesFor(isUhf); count > 0 && isNumber(shown.kind)) {
            const auto index = *value->toInt();
            // A UHF modem whose band byte is 0 decodes to band -1: shown as no band.
            const bool noBand = shown.key == "bandInUse" && index == -1;
            if (!noBand && (index < 0 || index >= count)) note(shown.key);
        }
        if (shown.kind == schema::ValueKind::aesKey && value->text().size() > 16) note(shown.key);
        // Numbers in text fields: never negative; without a rule, no more than the field takes.
        if (shown.editorLimit > 0 && isNumber(shown.kind)) {
            const auto number = *value->toInt();
            if (number < 0 || (shown.editorRule == schema::EditorRule::none && number > shown.editorLimit))
                note(shown.key);
        }
    }
    // A VHF channel bit beyond the channels of the bandwidth names no channel.
    if (!isUhf && set.contains("activeChannels") && set.find("activeChannels")->isIntegral()) {
        const auto count = static_cast<int>(vhfChannels(static_cast<int>(set.intOr("canalization", 0))).size());
        for (int bit : setChannelBits(channels))
            if (bit >= count) note("activeChannels");
        if ((channels & ~std::int64_t{0x3f}) != 0) note("activeChannels");
    }
    return unusable;
}

std::vector<ValueProblem> radioProblems(const ParameterSet& set, int model) {
    auto problems = checkConfigurationValues(set, model);
    const auto named = [&problems](std::string_view key) {
        for (const auto& problem : problems)
            if (problem.key == key) return true;
        return false;
    };
    for (const auto& key : unusableKeysForShow(set, model, radiomodem)) {
        if (named(key)) continue;
        const Value* value = set.find(key);
        problems.push_back({key, value ? describeValue(*value) + " cannot be shown by the window"
                                       : std::string("missing; the window needs a value")});
    }
    return problems;
}

}  // namespace ondaris::editor
