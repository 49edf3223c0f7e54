// The parameter schema: every key of the parameter set described once, one row
// per key, with a named column for each thing the program needs to know about
// it. The device-side initial set, the default set, the encoder's and decoder's
// plain fields, the value checks of ondaris-cli and of the window and the
// editor's field limits are loops over this table. Adding a parameter means
// adding its row here and its control in the window.
//
// What is no plain field stays code beside the loops: the frequency words, the
// AES key, the routing rows and byte 70 (the radio type, written from the
// device-side set) in the codec; the show order and the interlocks in the window.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

namespace ondaris {

class Value;

/// Marks a text as a message of the translation catalogue without translating
/// it here (the device side has no catalogue); the window translates it where
/// it shows it. xgettext collects these texts as it collects _("...").
#ifndef N_
#define N_(text) text
#endif

namespace schema {

/// How a value is held, checked and coded.
enum class ValueKind {
    flag,          ///< true/false or 0/1; one bit of the block, any true value sets it
    whole,         ///< whole number within the storable range
    choice,        ///< index of a list of `choices` entries, from 0
    frequency,     ///< real, MHz; a 24-bit frequency word in the block
    aesKey,        ///< text of 16 bytes (one per key character), or empty
    routingTable,  ///< routing table, or null
};

/// The model family whose modems hold a key.
enum class Family { both, uhf };

/// The firmware generation whose modems report a key when the block is read.
/// The encoder writes every field of the block in both generations.
enum class Generation { both, newFirmware };

/// How a key reaches the configuration block.
enum class Coding {
    none,          ///< not in the block (`K3Mode`, `counter`, `lenDataConf`)
    field,         ///< a plain field: the codec's loops encode and decode it
    explicitCode,  ///< the key, the frequencies, the routing rows: code beside the loops
    deviceSide,    ///< byte 70: written from the device-side set, never from the given one
};

/// A number that differs between the two families.
struct PerFamily {
    std::int64_t vhf = 0;  ///< 169 MHz family and every model outside the 868 MHz family
    std::int64_t uhf = 0;  ///< 868 MHz family
    constexpr std::int64_t of(bool uhfModel) const { return uhfModel ? uhf : vhf; }
};

/// Where a key sits in the configuration block: `width` bits from bit `shift`
/// of byte `byte` (16: two bytes little-endian; 24: a frequency word). The
/// block holds the value plus `bias`.
struct BlockField {
    int byte = -1;
    int shift = 0;
    int width = 0;
    PerFamily bias{};
};

/// A value of one of the value columns: absent, or a value of a given type.
struct Literal {
    enum class Type { absent, null, boolean, integer, real, emptyText };
    Type type = Type::absent;
    double number = 0;

    constexpr bool present() const { return type != Type::absent; }
};

constexpr Literal absent{};
constexpr Literal null{Literal::Type::null, 0};
constexpr Literal boolean(bool value) { return {Literal::Type::boolean, value ? 1.0 : 0.0}; }
constexpr Literal integer(std::int64_t value) { return {Literal::Type::integer, static_cast<double>(value)}; }
constexpr Literal real(double value) { return {Literal::Type::real, value}; }
constexpr Literal emptyText{Literal::Type::emptyText, 0};

/// The value a literal stands for (null for an absent one).
Value literalValue(const Literal& literal);

/// How the editor's text field of a key bounds what is typed.
enum class EditorRule {
    none,         ///< no rule: the value is checked when collected
    numericRule,  ///< the numeric-field rule: non-numbers become 0, larger numbers the limit
    byteRewrite,  ///< the ModBus page's byte fields: the number is written back at once
};

/// When the window needs a key to show a parameter set.
enum class ShowScope {
    never,               ///< no control shows it
    all,                 ///< every model and mode
    uhf,                 ///< 868 MHz family
    uhfCh2,              ///< 868 MHz family with CH2 in use (bit 1 of activeChannels)
    uhfCh3,              ///< 868 MHz family with CH3 in use (bit 2 of activeChannels)
    rtu,                 ///< RTU models
    specialMode,         ///< Mirror, Low Energy, ModBus
    withRouting,         ///< the set carries a routing table
    notModBus,           ///< every mode but ModBus
    withRoutingOrNotModBus,
};

/// A label as the window shows it: message ids of the enclosing boxes and
/// pages, outermost first, then the control's own label. Empty for keys that no
/// control shows.
struct Label {
    std::array<const char*, 3> path{};
    constexpr bool empty() const { return path[0] == nullptr; }
    /// The control's own label (the last of the path).
    constexpr const char* own() const {
        const char* last = nullptr;
        for (const char* part : path)
            if (part) last = part;
        return last;
    }
};

/// The entries of a choice as the window's list or radio box shows them (message
/// ids, in the order of the values from 0), per model family; null past the last.
struct ChoiceTexts {
    std::array<const char*, 7> vhf{};  ///< 169 MHz family and every model outside the 868 MHz family
    std::array<const char*, 7> uhf{};  ///< 868 MHz family
    constexpr const std::array<const char*, 7>& of(bool uhfModel) const { return uhfModel ? uhf : vhf; }
};

/// One key of the parameter set.
struct Parameter {
    std::string_view key;
    ValueKind kind = ValueKind::whole;
    Family family = Family::both;
    Generation generation = Generation::both;
    Coding coding = Coding::none;
    BlockField field{};
    Literal initial{};          ///< device-side initial value; absent: not in the initial set
    Literal byDefault{};        ///< value of the default set; absent: not in it
    Literal encoderFallback{};  ///< what the encoder takes when the key is missing; absent: required
    std::int64_t min = 0;       ///< storable range of a whole number (and of a choice
    std::int64_t max = 0;       ///< where the family has no list for it)
    PerFamily choices{};        ///< entries of the key's list or radio box; 0: no choice
    std::int64_t editorLimit = 0;  ///< largest number the key's text field takes; 0: no text field
    EditorRule editorRule = EditorRule::none;
    ShowScope show = ShowScope::never;
    int showStep = 0;           ///< the step of showing a set in which the window shows the key
    Literal showFallback{};     ///< what the window shows when the key is missing; absent: needed
    Label label{};
    ChoiceTexts texts{};        ///< a choice's entries as the editor shows them
    /// What a number counts, for the comments of the text form ("ms", "MHz");
    /// null: a plain number. (The window shows units beside the fields or not at all.)
    const char* unit = nullptr;

    // Builders, so that every row names its columns.
    constexpr Parameter kindOf(ValueKind k) const { auto p = *this; p.kind = k; return p; }
    constexpr Parameter at(int byte, int shift, int width) const {
        auto p = *this;
        p.coding = Coding::field;
        p.field = BlockField{byte, shift, width, {}};
        return p;
    }
    constexpr Parameter biased(std::int64_t vhf, std::int64_t uhf) const {
        auto p = *this;
        p.field.bias = {vhf, uhf};
        return p;
    }
    constexpr Parameter coded(Coding c, int byte, int width) const {
        auto p = *this;
        p.coding = c;
        p.field = BlockField{byte, 0, width, {}};
        return p;
    }
    constexpr Parameter of(Family f) const { auto p = *this; p.family = f; return p; }
    constexpr Parameter reportedBy(Generation g) const { auto p = *this; p.generation = g; return p; }
    constexpr Parameter initially(Literal l) const { auto p = *this; p.initial = l; return p; }
    constexpr Parameter defaultsTo(Literal l) const { auto p = *this; p.byDefault = l; return p; }
    constexpr Parameter orElse(Literal l) const { auto p = *this; p.encoderFallback = l; return p; }
    constexpr Parameter range(std::int64_t lo, std::int64_t hi) const { auto p = *this; p.min = lo; p.max = hi; return p; }
    constexpr Parameter choiceOf(std::int64_t vhf, std::int64_t uhf) const { auto p = *this; p.choices = {vhf, uhf}; return p; }
    constexpr Parameter choiceOf(std::int64_t count) const { return choiceOf(count, count); }
    constexpr Parameter edited(std::int64_t limit, EditorRule rule) const {
        auto p = *this;
        p.editorLimit = limit;
        p.editorRule = rule;
        return p;
    }
    constexpr Parameter shown(ShowScope s, int step, Literal fallback = absent) const {
        auto p = *this;
        p.show = s;
        p.showStep = step;
        p.showFallback = fallback;
        return p;
    }
    constexpr Parameter measuredIn(const char* u) const { auto p = *this; p.unit = u; return p; }
    constexpr Parameter labelled(const char* a, const char* b = nullptr, const char* c = nullptr) const {
        auto p = *this;
        p.label.path = {a, b, c};
        return p;
    }

    /// The entries of a choice, for both families.
    constexpr Parameter named(std::array<const char*, 7> entries) const {
        auto p = *this;
        p.texts = {entries, entries};
        return p;
    }
    /// The entries of a choice in the 868 MHz family, where they differ.
    constexpr Parameter namedForUhf(std::array<const char*, 7> entries) const {
        auto p = *this;
        p.texts.uhf = entries;
        return p;
    }

    /// The number of choices for a model family; 0 when the key is no choice there.
    constexpr std::int64_t choicesFor(bool uhfModel) const { return choices.of(uhfModel); }
    /// The encoder takes the key from the given parameter set.
    constexpr bool encodedFromSet() const { return coding == Coding::field || coding == Coding::explicitCode; }
    /// The encoder cannot do without the key.
    constexpr bool required() const { return encodedFromSet() && !encoderFallback.present(); }
    /// What the window shows for the key when a set lacks it: its own show
    /// value, else what the encoder would send in its place (a file written by
    /// a script may leave out any key the encoder can do without, and the form
    /// then shows what the modem would get), else the default set's value for
    /// a key that never reaches a modem. Absent for a key the modem needs.
    constexpr Literal shownWhenMissing() const {
        if (showFallback.present()) return showFallback;
        if (required()) return absent;
        if (encodedFromSet()) return encoderFallback;
        return byDefault;
    }
    constexpr bool inFamily(bool uhfModel) const { return family == Family::both || uhfModel; }
};

namespace rows {

constexpr Parameter key(std::string_view name, ValueKind kind) {
    Parameter p;
    p.key = name;
    p.kind = kind;
    if (kind == ValueKind::flag) p.max = 1;
    return p;
}
/// A flag: one bit of the block.
constexpr Parameter flag(std::string_view name, int byte, int bit) {
    return key(name, ValueKind::flag).at(byte, bit, 1);
}
/// A whole number that fills one byte of the block.
constexpr Parameter byteValue(std::string_view name, int byte) {
    return key(name, ValueKind::whole).at(byte, 0, 8).range(0, 255);
}
constexpr Parameter choice(std::string_view name, int byte, int shift, int width, std::int64_t count) {
    return key(name, ValueKind::choice).at(byte, shift, width).choiceOf(count);
}
constexpr Parameter frequency(std::string_view name, int byte) {
    return key(name, ValueKind::frequency).of(Family::uhf).coded(Coding::explicitCode, byte, 24).measuredIn("MHz");
}
constexpr Parameter digipeater(std::string_view name, int byte, const char* label) {
    return byteValue(name, byte)
        .initially(integer(0))
        .defaultsTo(integer(0))
        .orElse(integer(0))
        .edited(255, EditorRule::none)
        .shown(ShowScope::all, 22, integer(0))
        .labelled(label);
}

}  // namespace rows

namespace table {

using enum ShowScope;
using enum EditorRule;

// One row per key, in the order of the initial and the default set (which is
// the order in which files made from them hold the keys). Where the storable
// range and the editor limit differ, the block field can hold more than the
// window lets the user type:
// - `numberReadingAddress`: 16 bits (0-65535) in the block; the editor takes up
//   to 96, the registers one reading carries.
// - `safeAnalogOut1`/`2`: 5 bits (0-31 mA) in the block; the editor takes up to
//   20 mA, the outputs' current range.
// - `pwsavoff`: one byte in the block; the editor takes up to 200.
// clang-format off
inline constexpr auto kParameters = std::to_array<Parameter>({
    rows::byteValue("safeOutTimer", 0).initially(integer(0)).defaultsTo(integer(0))
        .edited(255, numericRule).shown(all, 13, integer(0)).measuredIn("minutes or hours, by safe_Tbase").labelled(N_("Safety options"), N_("Time :")),
    rows::choice("canalization", 1, 0, 2, 0).choiceOf(3, 2).biased(0, 1)
        .named({N_("12.5KHz - 4800bps"), N_("25KHz - 9600bps"), N_("50KHz - 19200bps")})
        .namedForUhf({N_("25KHz - 9600bps"), N_("50KHz - 19200bps")}).initially(integer(0)).defaultsTo(integer(0))
        .shown(all, 1).labelled(N_("Select Canalization :")),
    rows::choice("deviceMode", 1, 2, 2, 4).named({N_("Mirror"), N_("Low Energy"), N_("ModBus"), N_("Radiomodem")}).initially(integer(3)).defaultsTo(integer(3))
        .shown(all, 4).labelled(N_("Operative Mode :")),
    rows::flag("slaveMaster", 1, 4).choiceOf(2).named({N_("Slave"), N_("Master")}).initially(boolean(true)).defaultsTo(boolean(true)).orElse(boolean(true))
        .shown(specialMode, 17).labelled(N_("Mode")),
    rows::choice("powerLevel", 1, 5, 2, 3).named({N_("Low [25mW]"), N_("Mid [150mW]"), N_("High [500mW]")}).initially(integer(2)).defaultsTo(integer(2))
        .shown(all, 15).labelled(N_("RF Power")),
    rows::flag("flowControl", 1, 7).initially(boolean(false)).defaultsTo(boolean(false)).orElse(boolean(false))
        .shown(all, 3).labelled(N_("Flow control")),
    rows::flag("ACK", 2, 0).initially(boolean(false)).defaultsTo(boolean(false))
        .shown(all, 10).labelled(N_("Enable ACK")),
    rows::flag("NAKtoDTE", 2, 1).initially(boolean(false)).defaultsTo(boolean(false)).orElse(boolean(false))
        .shown(all, 10).labelled(N_("Nak to DTE")),
    rows::flag("addressFromDTE", 2, 2).initially(boolean(false)).defaultsTo(boolean(false)).orElse(boolean(false))
        .shown(all, 8).labelled(N_("Address from DTE")),
    rows::flag("rxAddressForTx", 2, 3).initially(boolean(false)).defaultsTo(boolean(false)).orElse(boolean(false))
        .shown(all, 7).labelled(N_("Rx address for Tx")),
    rows::flag("broadcasting", 2, 4).initially(boolean(true)).defaultsTo(boolean(true)).orElse(boolean(true))
        .shown(all, 6).labelled(N_("Broadcasting")),
    rows::flag("addressToDTE", 2, 5).initially(boolean(false)).defaultsTo(boolean(false)).orElse(boolean(false))
        .shown(all, 9).labelled(N_("Address to DTE")),
    rows::flag("LBT", 2, 6).initially(boolean(false)).defaultsTo(boolean(false)).orElse(boolean(false))
        .shown(all, 15).labelled(N_("Enable LBT")),
    rows::flag("AES", 2, 7).initially(boolean(false)).defaultsTo(boolean(false)).orElse(boolean(false))
        .shown(all, 12).labelled(N_("Enable AES")),
    rows::choice("cycleUpdateStep", 3, 0, 2, 3).named({N_("Seconds"), N_("Minutes"), N_("Hours")}).initially(integer(0)).defaultsTo(integer(0)).orElse(integer(0))
        .shown(all, 18, integer(0)).labelled(N_("Cycle Update Time :"), N_("Time base")),
    rows::flag("analogOnOff", 3, 2).choiceOf(2).named({N_("Off"), N_("On")}).initially(boolean(false)).defaultsTo(boolean(true)).orElse(boolean(false))
        .shown(rtu, 23, integer(1)).labelled(N_("Analog supply")),
    // No control: the editor sets it exactly in Low Energy mode.
    rows::flag("diagnosticData", 3, 3).initially(boolean(false)).defaultsTo(boolean(false)).orElse(boolean(false)),
    rows::flag("use485", 3, 4).choiceOf(2).named({N_("RS-232"), N_("RS-485")}).initially(boolean(false)).defaultsTo(boolean(true)).orElse(boolean(false))
        .shown(all, 3).labelled(N_("Serial type : ")),
    rows::flag("ledOnOff", 3, 5).choiceOf(2).named({N_("Button"), N_("Always On")}).initially(boolean(true)).defaultsTo(boolean(true)).orElse(boolean(false))
        .shown(rtu, 23, integer(1)).labelled(N_("Led logic")),
    rows::flag("safe_Tbase", 3, 6).initially(boolean(false)).defaultsTo(boolean(false)).orElse(boolean(false))
        .shown(all, 13).labelled(N_("Safety options"), N_("Time base")),
    // An integer 0-1 in the set ("Open", "Close"), one bit in the block.
    rows::flag("safe_polarity", 3, 7).choiceOf(2).named({N_("Open"), N_("Close")}).initially(integer(0)).defaultsTo(integer(0)).orElse(boolean(false))
        .shown(all, 13).labelled(N_("Safety options"), N_("Relays to")),
    // A bit set: the channels in use (169 MHz) or link and CH1-CH3 (868 MHz).
    rows::byteValue("activeChannels", 4).initially(integer(1)).defaultsTo(integer(1))
        .shown(all, 1).labelled(N_("Channels in use")),
    // 868 MHz: a band index, stored plus one (a band byte 0 decodes to -1); 169 MHz: the byte as it is.
    rows::byteValue("bandInUse", 5).kindOf(ValueKind::choice).choiceOf(0, 4).biased(0, 1)
        // "%" in the band texts is a percent sign, not a format
        .namedForUhf({// xgettext:no-c-format
                      N_("863.000 - 870.000 MHz  -  P 25mW  -  Non specific use  -  D.C. <= 0.1% or LBT + AFA"),
                      // xgettext:no-c-format
                      N_("868.000 - 868.600 MHz  -  P 25mW  -  Non specific use  -  D.C. <= 1% or LBT + AFA"),
                      // xgettext:no-c-format
                      N_("868.700 - 869.200 MHz  -  P 25mW  -  Non specific use  -  D.C. <= 0.1% or LBT + AFA"),
                      // xgettext:no-c-format
                      N_("869.400 - 869.650 MHz  -  P 500mW  -  Non specific use  -  D.C. <= 10% or LBT + AFA")})
        .initially(integer(0)).defaultsTo(integer(3)).orElse(integer(0))
        .shown(uhf, 1).labelled(N_("Band Selector :")),
    rows::byteValue("systemCode", 6).initially(integer(1)).defaultsTo(integer(1)).orElse(integer(1))
        .edited(255, none).shown(all, 5).labelled(N_("System Code :")),
    rows::byteValue("deviceAddress", 7).initially(integer(1)).defaultsTo(integer(1)).orElse(integer(1))
        .edited(255, none).shown(all, 5).labelled(N_("Radio Address :")),
    rows::digipeater("digipeater_1", 8, N_("Digipeater 1 :")),
    rows::digipeater("digipeater_2", 9, N_("Digipeater 2 :")),
    rows::digipeater("digipeater_3", 10, N_("Digipeater 3 :")),
    rows::digipeater("digipeater_4", 11, N_("Digipeater 4 :")),
    rows::digipeater("digipeater_5", 12, N_("Digipeater 5 :")),
    rows::digipeater("digipeater_6", 13, N_("Digipeater 6 :")),
    rows::digipeater("digipeater_7", 14, N_("Digipeater 7 :")),
    rows::digipeater("digipeater_8", 15, N_("Digipeater 8 :")),
    rows::byteValue("targetAddress", 16).initially(integer(2)).defaultsTo(integer(2)).orElse(integer(2))
        .edited(255, none).shown(all, 5).labelled(N_("Radio Target :")),
    // Stored plus one: 1 = 1200 baud ... 7 = 57600 baud.
    rows::choice("baudDte", 17, 0, 4, 7).biased(1, 1)
        .named({N_("1200"), N_("2400"), N_("4800"), N_("9600"), N_("19200"), N_("38400"), N_("57600")}).initially(integer(4)).defaultsTo(integer(3)).orElse(integer(3))
        .shown(all, 3).labelled(N_("Baud rate")),
    rows::choice("parity", 17, 4, 4, 3).named({N_("None"), N_("Even"), N_("Odd")}).initially(integer(0)).defaultsTo(integer(0)).orElse(integer(0))
        .shown(all, 3).labelled(N_("Serial Parity : ")),
    rows::byteValue("timeDTX", 18).initially(integer(10)).defaultsTo(integer(15)).orElse(integer(15))
        .edited(255, numericRule).shown(all, 3).measuredIn("ms").labelled(N_("Time DTX : ")),
    rows::byteValue("pwsavoff", 19).initially(integer(0)).defaultsTo(integer(0)).orElse(integer(0))
        .edited(200, numericRule).shown(all, 11).measuredIn("tens of ms").labelled(N_("PwSavOff :")),
    rows::byteValue("pwsava", 20).initially(integer(0)).defaultsTo(integer(0)).orElse(integer(0))
        .edited(255, none).shown(all, 11).measuredIn("hundreds of ms").labelled(N_("PwSava :")),
    rows::byteValue("repetitionNumber", 21).initially(integer(3)).defaultsTo(integer(0)).orElse(integer(0))
        .edited(255, none).shown(all, 10).labelled(N_("Retry number")),
    rows::byteValue("cycleUpdate", 22).initially(integer(0)).defaultsTo(integer(0)).orElse(integer(0))
        .edited(255, none).shown(all, 18, integer(60)).measuredIn("unit by cycleUpdateStep").labelled(N_("Cycle Update Time :")),
    rows::byteValue("internalNodeAddress", 23).initially(integer(0)).defaultsTo(integer(0)).orElse(integer(0))
        .edited(255, byteRewrite).shown(withRouting, 16).labelled(N_("Internal Node Address :")),
    rows::byteValue("unitQuantity", 24).initially(integer(0)).defaultsTo(integer(0)).orElse(integer(0))
        .edited(255, none).shown(notModBus, 18).labelled(N_("Master unit quantity :")),
    rows::byteValue("addressExternalNode", 25).initially(integer(0)).defaultsTo(integer(0)).orElse(integer(0))
        .edited(255, numericRule).shown(notModBus, 18).labelled(N_("Node Address :")),
    rows::key("startReadingAddress", ValueKind::whole).at(26, 0, 16).range(0, 65535)
        .initially(integer(0)).defaultsTo(integer(0)).orElse(integer(0))
        .edited(65535, numericRule).shown(notModBus, 18).labelled(N_("Starting address :")),
    rows::key("numberReadingAddress", ValueKind::whole).at(28, 0, 16).range(0, 65535)
        .initially(integer(0)).defaultsTo(integer(0)).orElse(integer(0))
        .edited(96, numericRule).shown(notModBus, 18).labelled(N_("Quantity :")),
    // Three fields show it (ModBus, Mirror, Low Energy and Radiomodem pages); this is the last one's label.
    rows::byteValue("externalNodeBootTime", 30).initially(integer(0)).defaultsTo(integer(0)).orElse(integer(0))
        .edited(255, numericRule).shown(withRoutingOrNotModBus, 16).measuredIn("hundreds of ms").labelled(N_("Node boot time : ")),
    rows::byteValue("modBusTimeOut", 31).initially(integer(0)).defaultsTo(integer(0)).orElse(integer(30))
        .edited(255, numericRule).shown(notModBus, 18).measuredIn("hundreds of ms").labelled(N_("Modbus timeout :")),
    // Bytes 32-35: relay 2 and the analog outputs of new firmware. Old firmware keeps
    // its pulse counter there (decoded as `counter`); a write fills them from these keys.
    rows::byteValue("safeOutTimer2", 32).reportedBy(Generation::newFirmware)
        .initially(integer(0)).defaultsTo(integer(0)).orElse(integer(0))
        .edited(255, numericRule).shown(rtu, 13).measuredIn("minutes or hours, by safe_Tbase2").labelled(N_("Safety options"), N_("Rele 2"), N_("Time :")),
    rows::flag("safe_Tbase2", 33, 0).reportedBy(Generation::newFirmware)
        .initially(boolean(false)).defaultsTo(boolean(false)).orElse(boolean(false))
        .shown(rtu, 13).labelled(N_("Safety options"), N_("Rele 2"), N_("Time base")),
    rows::flag("safe_polarity2", 33, 1).choiceOf(2).named({N_("Open"), N_("Close")}).reportedBy(Generation::newFirmware)
        .initially(integer(0)).defaultsTo(integer(0)).orElse(boolean(false))
        .shown(rtu, 13, integer(0)).labelled(N_("Safety options"), N_("Rele 2"), N_("Relays to")),
    rows::flag("receiveEventFromSlave", 33, 2).reportedBy(Generation::newFirmware)
        .initially(boolean(false)).defaultsTo(boolean(false)).orElse(boolean(false))
        .shown(all, 21, boolean(false)).labelled(N_("Receive event from Slave")),
    rows::flag("safe_TbaseAnalog", 34, 5).reportedBy(Generation::newFirmware)
        .initially(boolean(false)).defaultsTo(boolean(false)).orElse(boolean(false))
        .shown(rtu, 13, boolean(false)).labelled(N_("Safety options"), N_("Analog"), N_("Time base")),
    // Kept in sets and files, never sent to or read from a modem.
    rows::key("K3Mode", ValueKind::flag).initially(boolean(false)).defaultsTo(boolean(false))
        .shown(all, 9).labelled(N_("K3 Mode")),
    rows::key("safeAnalogOut1", ValueKind::whole).at(33, 3, 5).range(0, 31).reportedBy(Generation::newFirmware)
        .initially(integer(0)).defaultsTo(integer(0)).orElse(integer(0))
        .edited(20, numericRule).shown(rtu, 13, integer(0)).measuredIn("mA").labelled(N_("Safety options"), N_("Analog"), N_("Out 1:")),
    rows::key("safeAnalogOut2", ValueKind::whole).at(34, 0, 5).range(0, 31).reportedBy(Generation::newFirmware)
        .initially(integer(0)).defaultsTo(integer(0)).orElse(integer(0))
        .edited(20, numericRule).shown(rtu, 13, integer(0)).measuredIn("mA").labelled(N_("Safety options"), N_("Analog"), N_("Out 2:")),
    rows::byteValue("safeOutTimerAnalog", 35).reportedBy(Generation::newFirmware)
        .initially(integer(0)).defaultsTo(integer(0)).orElse(integer(0))
        .edited(255, numericRule).shown(rtu, 13, integer(0)).measuredIn("minutes or hours, by safe_TbaseAnalog").labelled(N_("Safety options"), N_("Analog"), N_("Time :")),
    rows::key("AES_KEY", ValueKind::aesKey).coded(Coding::explicitCode, 36, 128).initially(emptyText).defaultsTo(emptyText)
        .shown(all, 12).labelled(N_("AES Encryption")),
    rows::frequency("freq_A_rx", 52).initially(real(0)).defaultsTo(real(869.4125))
        .shown(uhf, 1).labelled(N_("Select RX Frequency CH1 :")),
    rows::frequency("freq_A_tx", 61).initially(real(0)).defaultsTo(real(869.4125))
        .shown(uhf, 1).labelled(N_("Select TX Frequency CH1 :")),
    rows::frequency("freq_B_rx", 55).initially(real(0)).defaultsTo(real(869.4625))
        .shown(uhfCh2, 1).labelled(N_("Enable CH2"), N_("Select Frequency :")),
    // Always collected equal to the receive frequency; no control of its own.
    rows::frequency("freq_B_tx", 64).initially(real(0)).defaultsTo(real(869.4625))
        .labelled(N_("Enable CH2"), N_("Select Frequency :")),
    rows::frequency("freq_C_rx", 58).initially(real(0)).defaultsTo(real(869.5125))
        .shown(uhfCh3, 1).labelled(N_("Enable CH3"), N_("Select Frequency :")),
    rows::frequency("freq_C_tx", 67).initially(real(0)).defaultsTo(real(869.5125))
        .labelled(N_("Enable CH3"), N_("Select Frequency :")),
    // The radio type the connected modem reported; only the device-side set holds it.
    rows::key("radioVhfUhf", ValueKind::whole).coded(Coding::deviceSide, 70, 8).range(0, 1)
        .reportedBy(Generation::newFirmware).initially(integer(0)),
    // Stored plus one: the ModBus function code 1-4.
    rows::choice("externalNodeCommand", 71, 0, 8, 4).biased(1, 1)
        .named({N_("1 - Read Coils"), N_("2 - Read Discrete Inputs"), N_("3 - Read Holding Registers"),
                N_("4 - Read Input Registers")}).reportedBy(Generation::newFirmware)
        .initially(integer(2)).defaultsTo(integer(2)).orElse(integer(2))
        .shown(all, 18, integer(2)).labelled(N_("Modbus Command :")),
    // Present only in ModBus mode; its rows go to the modem beside the block.
    rows::key("modBus_routingTable", ValueKind::routingTable).coded(Coding::explicitCode, -1, 0)
        .initially(null).defaultsTo(null).orElse(null).shown(all, 16, null).labelled(N_("Routing table")),
    // Keys that only a decode or the editor sets.
    rows::key("lenDataConf", ValueKind::whole).range(0, 65535),
    rows::key("counter", ValueKind::whole).range(0, 4294967295)
        .edited(4294967295, numericRule).shown(rtu, 23, integer(0)).labelled(N_("Counter")),
    rows::flag("lowEnergyEnableRL1", 34, 6).reportedBy(Generation::newFirmware).orElse(boolean(false))
        .shown(all, 19, boolean(false)).labelled(N_("Turn on Rele 1 when radio is on")),
});
// clang-format on

}  // namespace table

using table::kParameters;

/// The row of a key, or nullptr for a key the parameter set does not know.
constexpr const Parameter* find(std::string_view key) {
    for (const Parameter& p : kParameters)
        if (p.key == key) return &p;
    return nullptr;
}

/// The rows that `Keep` accepts, stably sorted by `Before`, at compile time.
template <auto Keep, auto Before>
constexpr auto orderedRows() {
    constexpr std::size_t count = [] {
        std::size_t n = 0;
        for (const Parameter& p : kParameters)
            if (Keep(p)) ++n;
        return n;
    }();
    std::array<const Parameter*, count> order{};
    std::size_t n = 0;
    for (const Parameter& p : kParameters)
        if (Keep(p)) order[n++] = &p;
    // Insertion sort: stable, and usable at compile time.
    for (std::size_t i = 1; i < order.size(); ++i)
        for (std::size_t j = i; j > 0 && Before(*order[j], *order[j - 1]); --j) std::swap(order[j], order[j - 1]);
    return order;
}

/// Block order: by byte, then by bit.
constexpr bool inBlockOrder(const Parameter& a, const Parameter& b) {
    return a.field.byte != b.field.byte ? a.field.byte < b.field.byte : a.field.shift < b.field.shift;
}

/// The rows with a place in the block (fields and explicit code), in block order.
inline constexpr auto kBlockOrder = orderedRows<[](const Parameter& p) { return p.field.byte >= 0; }, inBlockOrder>();

/// The rows the window shows, in the order of the steps that show them.
inline constexpr auto kShowOrder =
    orderedRows<[](const Parameter& p) { return p.show != ShowScope::never; },
                [](const Parameter& a, const Parameter& b) { return a.showStep < b.showStep; }>();

/// The entries of a choice key's list or radio box for a model family (message
/// ids, from value 0 on); empty for a key that is no choice there.
constexpr std::span<const char* const> choiceTexts(std::string_view key, bool uhfModel = false) {
    const Parameter* row = find(key);
    if (!row) return {};
    const auto& texts = row->texts.of(uhfModel);
    std::size_t count = 0;
    while (count < texts.size() && texts[count]) ++count;
    return {texts.data(), count};
}

/// The keys of the digipeater path, from the first repeater to the last.
inline constexpr std::array<std::string_view, 8> kDigipeaterKeys = {
    "digipeater_1", "digipeater_2", "digipeater_3", "digipeater_4",
    "digipeater_5", "digipeater_6", "digipeater_7", "digipeater_8"};

}  // namespace schema

/// The operating modes, by the value `deviceMode` holds for each (the order
/// its choice lists them in).
enum Mode : int { mirror = 0, lowEnergy = 1, modBus = 2, radiomodem = 3 };

}  // namespace ondaris
