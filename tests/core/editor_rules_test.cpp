// Rules of the configuration editor that need no window.
#include <gtest/gtest.h>
#include <algorithm>

#include <set>

#include "comunication/parameter_schema.h"
#include "listaModelli/listaModelli.h"
#include "rules/editor_rules.h"

using namespace ondaris;
using namespace ondaris::editor;

namespace {

// The limit is inclusive. The number is what the rule reports even when the text is left alone, so
// "007" reports 7 and keeps its zeros.
struct RuleCase {
    const char* typed;
    std::int64_t limit;
    std::int64_t number;
    const char* replacement;  // nullptr: the text stays as typed
};

// Text above the limit becomes the limit, and text that is no whole number becomes 0; in both
// cases the field is rewritten. Outer spaces, a plus sign and leading zeros are accepted without a
// rewrite. There is no lower limit here: "-5" passes through as -5, and it is left to
// checkWholeNumber to report negatives.
TEST(EditorNumericRule, LimitsAndNonNumbers) {
    const RuleCase cases[] = {
        {"300", 255, 255, "255"},
        {"255", 255, 255, nullptr},
        {"", 255, 0, "0"},
        {"abc", 255, 0, "0"},
        {"12a", 255, 0, "0"},
        {"007", 255, 7, nullptr},
        {" 42 ", 255, 42, nullptr},
        {"+5", 255, 5, nullptr},
        {"-5", 255, -5, nullptr},
        {"- 5", 255, 0, "0"},
        {"--5", 255, 0, "0"},
        {"250", 200, 200, "200"},
        {"25", 20, 20, "20"},
        {"4294967295", 4294967295, 4294967295, nullptr},
        {"4294967296", 4294967295, 4294967295, "4294967295"},
        {"99999999999999999999999", 4294967295, 4294967295, "4294967295"},
        {"120", 96, 96, "96"},
        {"65536", 65535, 65535, "65535"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto outcome = numericFieldRule(c.typed, c.limit);
        EXPECT_EQ(outcome.number, c.number);
        // The null check has to come first, because a std::string must not be built from a null
        // pointer.
        if (c.replacement)
            EXPECT_EQ(outcome.replacement, std::optional<std::string>(c.replacement));
        else
            EXPECT_FALSE(outcome.replacement.has_value());
        // The rule runs again on its own replacement and changes nothing more.
        if (outcome.replacement) {
            EXPECT_FALSE(numericFieldRule(*outcome.replacement, c.limit).replacement);
        }
    }
}

// Unlike numericFieldRule, which may leave the text as typed, this returns the plain decimal form
// each time: "007" becomes "7" and " 12" loses its space.
TEST(EditorNumericRule, ByteFieldRewritesSilently) {
    EXPECT_EQ(byteFieldText("007"), "7");
    EXPECT_EQ(byteFieldText(""), "0");
    EXPECT_EQ(byteFieldText("300"), "255");
    EXPECT_EQ(byteFieldText(" 12"), "12");
    EXPECT_EQ(byteFieldText("x"), "0");
}

// Numbers beyond 64 bits saturate instead of failing, which lets numericFieldRule turn a 23-digit
// entry into the field's limit and not into 0. The smallest value needs care when parsing, since
// its magnitude is one more than the largest positive value.
TEST(EditorNumericRule, ParseClampsHugeNegativeNumbers) {
    EXPECT_EQ(parseWholeNumber("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(parseWholeNumber("-99999999999999999999"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(parseWholeNumber("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    EXPECT_FALSE(parseWholeNumber("+"));
    EXPECT_FALSE(parseWholeNumber("1.5"));
}

// This check reports instead of repairing: the empty text and "-1", which numericFieldRule turns
// into 0 or lets through, are separate problems here.
TEST(EditorValueChecks, WholeNumbersForCollection) {
    EXPECT_EQ(checkWholeNumber("0", 255), NumberProblem::none);
    EXPECT_EQ(checkWholeNumber(" 255", 255), NumberProblem::none);
    EXPECT_EQ(checkWholeNumber("256", 255), NumberProblem::aboveLimit);
    EXPECT_EQ(checkWholeNumber("-1", 255), NumberProblem::negative);
    EXPECT_EQ(checkWholeNumber("", 255), NumberProblem::notWholeNumber);
    EXPECT_EQ(checkWholeNumber("1e3", 255), NumberProblem::notWholeNumber);
}

// A key has exactly 16 characters, each of which must fit in one byte, so U+00FF is accepted. The
// last case has the right length but ends in U+20AC, which does not fit.
TEST(EditorValueChecks, AesKey) {
    EXPECT_TRUE(aesKeyIsValid(U"0123456789abcdef"));
    EXPECT_TRUE(aesKeyIsValid(std::u32string(16, U'\u00ff')));
    EXPECT_FALSE(aesKeyIsValid(U"0123456789abcde"));
    EXPECT_FALSE(aesKeyIsValid(U"0123456789abcdefg"));
    EXPECT_FALSE(aesKeyIsValid(U"0123456789abcde\u20ac"));
}

// A wider canalization leaves fewer channels, and an unknown one gives an empty list.
// setChannelBits returns bit positions counted from 0: 20 is 16 + 4, hence bits 2 and 4.
TEST(EditorVhf, ChannelLists) {
    EXPECT_EQ(vhfChannels(0).size(), 6u);
    EXPECT_EQ(vhfChannels(0).front(), "169.40625");
    EXPECT_EQ(vhfChannels(1), (std::vector<std::string>{"169.4125", "169.4375", "169.4625"}));
    EXPECT_EQ(vhfChannels(2), (std::vector<std::string>{"169.4375"}));
    EXPECT_TRUE(vhfChannels(3).empty());
    EXPECT_EQ(setChannelBits(20), (std::vector<int>{2, 4}));
}

// Band texts as the band choice lists them.
const char* const kBandTexts[] = {
    "863.000 - 870.000 MHz  -  P 25mW  -  Non specific use  -  D.C. <= 0.1% or LBT + AFA",
    "868.000 - 868.600 MHz  -  P 25mW  -  Non specific use  -  D.C. <= 1% or LBT + AFA",
    "868.700 - 869.200 MHz  -  P 25mW  -  Non specific use  -  D.C. <= 0.1% or LBT + AFA",
    "869.400 - 869.650 MHz  -  P 500mW  -  Non specific use  -  D.C. <= 10% or LBT + AFA",
};

// Goes through the displayed text, not the table, so the stepping tests also cover the parser. The
// optional is dereferenced unchecked: index must be 0 to 3 and the text must parse.
UhfBand band(int index, int canalization) {
    return bandChannels(*bandEdgesFromText(kBandTexts[index]), uhfStep(canalization));
}

// The edges exist twice, in the choice's text and in the table behind bandEdges; a change to one
// without the other fails here.
TEST(EditorUhf, BandTextsGiveTheTableEdges) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bandEdgesFromText(kBandTexts[i]), bandEdges(i)) << i;
    EXPECT_FALSE(bandEdgesFromText("no band here"));
}

// The first and last channels lie half a step inside the band edges. With 25 kHz steps, 869.400 to
// 869.650 gives 869.4125 to 869.6375; with 50 kHz steps, 863.000 to 870.000 gives 863.025 to
// 869.975.
TEST(EditorUhf, BandLimits) {
    const auto b3 = band(3, 0);
    EXPECT_EQ(formatFrequency(b3.minF), "869.41250");
    EXPECT_EQ(formatFrequency(b3.maxF), "869.63750");
    const auto b0 = band(0, 1);
    EXPECT_EQ(formatFrequency(b0.minF), "863.02500");
    EXPECT_EQ(formatFrequency(b0.maxF), "869.97500");
    EXPECT_EQ(formatFrequency(b0.minF + 2 * b0.step), "863.12500");
    EXPECT_EQ(formatFrequency(b0.minF + 4 * b0.step), "863.22500");
}

// Wrapping happens only when stepping from an end channel. In band 2, 868.7375 first goes down to
// 868.7125, the lowest channel, and the next step lands on 869.1875, the highest.
TEST(EditorUhf, WrapAround) {
    const auto b3 = band(3, 0);
    EXPECT_EQ(formatFrequency(stepUp(*parseFrequency("869.63750"), b3)), "869.41250");
    EXPECT_EQ(formatFrequency(stepDown(*parseFrequency("869.41250"), b3)), "869.63750");
    const auto b2 = band(2, 0);
    const auto once = stepDown(*parseFrequency("868.73750"), b2);
    EXPECT_EQ(formatFrequency(once), "868.71250");
    EXPECT_EQ(formatFrequency(stepDown(once, b2)), "869.18750");
}

// Every channel of every band and bandwidth is visited once in each direction,
// starting from the text a field shows, as the buttons do.
TEST(EditorUhf, SteppingVisitsEveryChannelBothWays) {
    // Each count is the band's width divided by the step: 7 MHz holds 280 channels of 25 kHz or
    // 140 of 50 kHz, and 250 kHz holds 10 or 5.
    const int expected[4][2] = {{280, 140}, {24, 12}, {20, 10}, {10, 5}};
    for (int bandIndex = 0; bandIndex < 4; ++bandIndex) {
        for (int canalization = 0; canalization < 2; ++canalization) {
            SCOPED_TRACE(::testing::Message() << "band " << bandIndex << " canalization " << canalization);
            const auto b = band(bandIndex, canalization);
            for (bool up : {true, false}) {
                std::set<FreqUnits> seen;
                std::string shown = formatFrequency(up ? b.minF : b.maxF);
                for (int i = 0; i < expected[bandIndex][canalization]; ++i) {
                    // Each round parses the text again instead of carrying the number on, so a
                    // loss in formatting would show up as a repeated or skipped channel.
                    const auto value = *parseFrequency(shown);
                    EXPECT_TRUE(seen.insert(value).second) << shown;
                    EXPECT_GE(value, b.minF);
                    EXPECT_LE(value, b.maxF);
                    shown = formatFrequency(up ? stepUp(value, b) : stepDown(value, b));
                }
                EXPECT_EQ(shown, formatFrequency(up ? b.minF : b.maxF)) << "back to the start after a full turn";
                EXPECT_EQ(static_cast<int>(seen.size()), expected[bandIndex][canalization]);
            }
        }
    }
}

// A value left over from another band does not wrap or move by one step: going up from below gives
// the lowest channel, going down from above the highest.
TEST(EditorUhf, ValueOutsideTheBandStepsIntoIt) {
    const auto b3 = band(3, 0);
    EXPECT_EQ(stepUp(*parseFrequency("863.02500"), b3), b3.minF);
    EXPECT_EQ(stepDown(*parseFrequency("869.90000"), b3), b3.maxF);
}

// One unit is 10 Hz, so 869.41250 MHz is 86941250. Neither 869.4125 nor 863.025 has an exact
// binary form, yet toUnits must still hit the exact unit. A decimal comma is refused whatever the
// system's locale.
TEST(EditorUhf, FrequencyTextIsLocaleFree) {
    EXPECT_EQ(formatFrequency(toUnits(869.4125)), "869.41250");
    EXPECT_EQ(formatFrequency(toUnits(863.025)), "863.02500");
    EXPECT_EQ(parseFrequency("869.41250"), 86941250);
    EXPECT_EQ(parseFrequency(" 869.4125 "), 86941250);
    EXPECT_FALSE(parseFrequency("869,41250"));
    EXPECT_FALSE(parseFrequency(""));
}

struct CollisionCase {
    const char* ch1;
    const char* ch2;  // nullptr: CH2 off
    const char* ch3;  // nullptr: CH3 off
    int canalization;
    CollisionMarks marks;
};

// Two channels collide when they are at most one step apart, and both are marked. At 25 kHz,
// 869.4125 and 869.4375 collide while 869.4625 is clear of the first; at 50 kHz the clear distance
// shown is 100 kHz. With three channels each pair counts, so CH2 and CH3 can be marked while CH1
// stays free.
TEST(EditorUhf, CollisionMarks) {
    const CollisionCase cases[] = {
        {"869.41250", "869.43750", nullptr, 0, {true, true, false}},
        {"869.41250", "869.46250", nullptr, 0, {false, false, false}},
        {"869.42500", "869.47500", nullptr, 1, {true, true, false}},
        {"869.42500", "869.52500", nullptr, 1, {false, false, false}},
        {"869.41250", "869.41250", nullptr, 0, {true, true, false}},
        {"869.41250", "869.46250", "869.48750", 0, {false, true, true}},
        {"869.41250", "869.51250", "869.43750", 0, {true, false, true}},
        // CH3 without CH2 takes no part.
        {"869.41250", nullptr, "869.43750", 0, {false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ch1 << " " << (c.ch2 ? c.ch2 : "-") << " " << (c.ch3 ? c.ch3 : "-"));
        const auto opt = [](const char* text) {
            return text ? std::optional<FreqUnits>(*parseFrequency(text)) : std::nullopt;
        };
        const auto marks = collisionMarks(*parseFrequency(c.ch1), opt(c.ch2), opt(c.ch3), uhfStep(c.canalization));
        EXPECT_EQ(marks.ch1, c.marks.ch1);
        EXPECT_EQ(marks.ch2, c.marks.ch2);
        EXPECT_EQ(marks.ch3, c.marks.ch3);
    }
}

// Bit 0 is set in each case. The first flag adds 16, the second 2 and the third 4, so all three
// give 16 + 4 + 2 + 1 = 23. Without the first flag the other two are ignored and the result is 1.
TEST(EditorUhf, ActiveChannels) {
    EXPECT_EQ(uhfActiveChannels(true, true, true), 23);
    EXPECT_EQ(uhfActiveChannels(true, true, false), 19);
    EXPECT_EQ(uhfActiveChannels(true, false, false), 17);
    EXPECT_EQ(uhfActiveChannels(false, true, true), 1);
    EXPECT_EQ(uhfActiveChannels(false, false, false), 1);
}

TEST(EditorShowKeys, DefaultSetsAndDeviceSetAreComplete) {
    for (const auto& [code, model] : listaModelli) {
        SCOPED_TRACE(std::string(code));
        EXPECT_TRUE(unusableKeysForShow(defaultParameters(model), model, Mode::radiomodem).empty());
        auto device = initialDeviceParameters();
        device.set("bandInUse", 3);  // a decoded UHF block carries its band
        EXPECT_TRUE(unusableKeysForShow(device, model, Mode::radiomodem).empty());
    }
}

TEST(EditorShowKeys, MissingAndUnusableKeysAreNamed) {
    auto set = defaultParameters(K88_A);
    set.erase("powerLevel");     // the modem needs it: named
    set.erase("baudDte");        // the encoder's default is shown: not named
    set.erase("cycleUpdate");    // has a default: not named
    set.set("parity", 7);        // no such choice
    set.set("systemCode", "1");  // text where a number belongs
    const auto unusable = unusableKeysForShow(set, K88_A, Mode::radiomodem);
    EXPECT_EQ(unusable, (std::vector<std::string>{"parity", "systemCode", "powerLevel"}));
}

TEST(EditorShowKeys, KeysDependOnModeAndModel) {
    // A ModBus set as the editor collects it has no low-energy keys, and a
    // Radiomodem set needs no Master/Slave role.
    auto modbus = defaultParameters(K85_A);
    modbus.set("deviceMode", 2);
    for (const char* key : {"unitQuantity", "addressExternalNode", "startReadingAddress", "numberReadingAddress",
                            "modBusTimeOut", "cycleUpdate", "cycleUpdateStep", "lowEnergyEnableRL1",
                            "receiveEventFromSlave"})
        modbus.erase(key);
    EXPECT_TRUE(unusableKeysForShow(modbus, K85_A, Mode::radiomodem).empty());
    modbus.set("slaveMaster", "x");
    EXPECT_EQ(unusableKeysForShow(modbus, K85_A, Mode::radiomodem), (std::vector<std::string>{"slaveMaster"}));

    auto radiomodem = defaultParameters(K85_A);
    radiomodem.set("slaveMaster", "x");
    EXPECT_TRUE(unusableKeysForShow(radiomodem, K85_A, Mode::radiomodem).empty());

    // A VHF set carries no frequencies; a UHF one must.
    auto vhf = defaultParameters(K85_A);
    for (const char* key : {"freq_A_rx", "freq_A_tx", "freq_B_rx", "freq_B_tx", "freq_C_rx", "freq_C_tx", "bandInUse"})
        vhf.erase(key);
    EXPECT_TRUE(unusableKeysForShow(vhf, K85_A, Mode::radiomodem).empty());
    EXPECT_EQ(unusableKeysForShow(vhf, K88_A, Mode::radiomodem), (std::vector<std::string>{"freq_A_rx", "freq_A_tx"}));

    // Relay 2 belongs to the RTU models only.
    auto rtu = defaultParameters(K85_T);
    rtu.set("safeOutTimer2", "x");
    EXPECT_EQ(unusableKeysForShow(rtu, K85_T, Mode::radiomodem), (std::vector<std::string>{"safeOutTimer2"}));
    EXPECT_TRUE(unusableKeysForShow(rtu, K85_A, Mode::radiomodem).empty());
}

// A file made by a script may leave out any key the encoder can do without:
// the window shows what the modem would get and ondaris-cli check says the same
// of it; both refuse, in the same words, what one of them cannot take.
TEST(RadioProblems, WindowAndCheckTakeTheSameSets) {
    RoutingTable table;
    table.rows = {{0, NodeRecord{}}};
    auto modbus = defaultParameters(K88_A);
    modbus.set("deviceMode", 2);
    modbus.set("modBus_routingTable", table);
    modbus.erase("internalNodeAddress");
    auto tooHigh = defaultParameters(K88_A);
    tooHigh.set("freq_A_rx", 1e308);
    auto noTimer = defaultParameters(K85_A);
    noTimer.erase("safeOutTimer");  // the window could show 0, but the modem needs a value
    auto k3Text = defaultParameters(K85_A);
    k3Text.set("K3Mode", "yes");  // never sent to a modem, but shown in a check box

    struct Case {
        const char* name;
        ParameterSet set;
        int model;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"ModBus radio without internalNodeAddress", modbus, K88_A, {}},
        {"frequency beyond its word", tooHigh, K88_A, {"freq_A_rx"}},
        {"relay 1 time missing", noTimer, K85_A, {"safeOutTimer"}},
        {"K3Mode a text", k3Text, K85_A, {"K3Mode"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto problems = radioProblems(c.set, c.model);
        std::vector<std::string> keys;
        for (const auto& problem : problems) keys.push_back(problem.key);
        EXPECT_EQ(keys, c.keys);
        // What the value checks name keeps their words.
        for (const auto& checked : checkConfigurationValues(c.set, c.model))
            EXPECT_NE(std::find(problems.begin(), problems.end(), checked), problems.end()) << checked.key;
        // What the window refuses is a problem; what it can show is not.
        for (const auto& key : unusableKeysForShow(c.set, c.model, Mode::radiomodem))
            EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
    }
    EXPECT_EQ(describeProblem(radioProblems(tooHigh, K88_A).at(0)),
              "freq_A_rx: 1e+308 MHz does not fit the 24-bit frequency word (0 to 2047.9998 MHz)");
}

TEST(EditorShowKeys, NumbersMustFitTheirFields) {
    auto set = defaultParameters(K85_T);
    set.set("systemCode", 256);          // no rule: a byte or nothing
    set.set("timeDTX", 1000);            // a rule: shown as its limit
    set.set("safeOutTimer2", -1);        // never negative
    set.set("startReadingAddress", 65535);
    set.set("counter", 4294967295);
    EXPECT_EQ(unusableKeysForShow(set, K85_T, Mode::radiomodem), (std::vector<std::string>{"systemCode", "safeOutTimer2"}));
}

TEST(EditorShowKeys, ChannelBitsMustNameChannels) {
    auto set = defaultParameters(K85_A);
    set.set("canalization", 2);
    set.set("activeChannels", 2);  // the 50 kHz list has a single channel
    EXPECT_EQ(unusableKeysForShow(set, K85_A, Mode::radiomodem), (std::vector<std::string>{"activeChannels"}));
    set.set("canalization", 0);
    set.set("activeChannels", 20);
    EXPECT_TRUE(unusableKeysForShow(set, K85_A, Mode::radiomodem).empty());
}

TEST(EditorShowKeys, BandByteZeroIsShownAsNoBand) {
    auto set = defaultParameters(K88_A);
    set.set("bandInUse", -1);
    EXPECT_TRUE(unusableKeysForShow(set, K88_A, Mode::radiomodem).empty());
    set.set("bandInUse", 4);
    EXPECT_EQ(unusableKeysForShow(set, K88_A, Mode::radiomodem), (std::vector<std::string>{"bandInUse"}));
}

}  // namespace
