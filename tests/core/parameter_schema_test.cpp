#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "comunication/codec.h"
#include "comunication/parameter_schema.h"
#include "files/config_checks.h"
#include "listaModelli/listaModelli.h"

using namespace ondaris;
using schema::Coding;
using schema::Parameter;
using schema::ValueKind;

namespace {

struct Context {
    int model;
    bool oldFirmware;
};
// Both families on both firmware generations.
constexpr Context kContexts[] = {{K85_A, false}, {K85_A, true}, {K88_A, false}, {K88_T, true}};

std::string describe(const Context& c) {
    return std::string(displayCode(c.model)) + (c.oldFirmware ? " old firmware" : " new firmware");
}

/// Does a decode in this context give the key back?
bool decodedIn(const Parameter& p, const Context& c) {
    if (p.coding != Coding::field && p.coding != Coding::explicitCode) return false;
    if (p.kind == ValueKind::routingTable) return false;  // rows of its own, beside the block
    if (!p.inFamily(isUhfModel(c.model))) return false;
    return !(c.oldFirmware && p.generation == schema::Generation::newFirmware);
}

/// The smallest and the largest value a key can be stored with, as the decoder gives them back.
std::pair<Value, Value> extremes(const Parameter& p, bool uhf) {
    switch (p.kind) {
        case ValueKind::flag: return {false, true};
        case ValueKind::choice:
            if (const auto count = p.choicesFor(uhf); count > 0) return {std::int64_t{0}, count - 1};
            return {p.min, p.max};
        case ValueKind::whole: return {p.min, p.max};
        case ValueKind::frequency: return {0.0, FvcoToF(0xFFFFFF)};
        case ValueKind::aesKey: return {std::string(16, '\0'), std::string(16, '\xFF')};
        case ValueKind::routingTable: break;
    }
    return {};
}

/// Two values that mean the same to the modem (booleans and 0/1 stand for each other).
bool sameMeaning(const Value& a, const Value& b) {
    if (a.isText() || b.isText()) return a == b;
    const auto x = a.toReal(), y = b.toReal();
    return x && y && *x == *y;
}

}  // namespace

// Every key the codec carries comes back from a block at the smallest and the
// largest value it can be stored with, in each family and firmware generation
// that holds it, and no other key of the block changes with it.
TEST(ParameterSchema, EveryKeyRoundTripsAtItsExtremes) {
    for (const Context& c : kContexts) {
        const bool uhf = isUhfModel(c.model);
        const ParameterSet base = defaultParameters(c.model);
        for (const Parameter& p : schema::kParameters) {
            if (!decodedIn(p, c)) continue;
            const auto [low, high] = extremes(p, uhf);
            for (const Value& value : {low, high}) {
                SCOPED_TRACE(describe(c) + ": " + std::string(p.key) + " = " + describeValue(value));
                ParameterSet set = base;
                set.set(p.key, value);
                ASSERT_EQ(checkConfigurationValues(set, c.model), std::vector<ValueProblem>{});
                const auto encoded = encodeConfigurationBlock(set, {c.model, c.oldFirmware}, 0);
                ASSERT_TRUE(encoded.ok()) << encoded.missingKey;
                ParameterSet decoded = initialDeviceParameters();
                ASSERT_TRUE(decodeConfigurationBlock(encoded.block, std::nullopt, {c.model, c.oldFirmware}, decoded));
                EXPECT_EQ(*decoded.find(p.key), value);
                for (const Parameter& other : schema::kParameters) {
                    if (&other == &p || !decodedIn(other, c) || other.key == "AES_KEY") continue;
                    // A key the set leaves out reaches the modem as the encoder's fallback.
                    const Value* given = set.find(other.key);
                    const Value expected = given ? *given : schema::literalValue(other.encoderFallback);
                    EXPECT_TRUE(sameMeaning(*decoded.find(other.key), expected)) << other.key;
                }
            }
        }
    }
}

// Byte 70 comes from the device side: the radio type the modem reported goes
// back unchanged and is read back by new firmware only.
TEST(ParameterSchema, RadioTypeRoundTripsFromTheDeviceSide) {
    const Parameter& radioType = *schema::find("radioVhfUhf");
    ASSERT_EQ(radioType.coding, Coding::deviceSide);
    for (std::int64_t type : {radioType.min, radioType.max}) {
        const auto encoded = encodeConfigurationBlock(defaultParameters(K88_A), {K88_A, false}, type);
        ASSERT_TRUE(encoded.ok());
        ParameterSet decoded = initialDeviceParameters();
        ASSERT_TRUE(decodeConfigurationBlock(encoded.block, std::nullopt, {K88_A, false}, decoded));
        EXPECT_EQ(decoded.intOr("radioVhfUhf", -1), type);
    }
}

// The table itself: one row per key, fields that do not overlap and hold every
// value the row allows, literals inside their ranges, editor limits that never
// let the user type more than the block can store, a label for every shown key.
TEST(ParameterSchema, RowsAgreeWithTheirFields) {
    std::set<std::string_view> keys;
    std::map<int, int> bitsInUse;  // byte -> bits taken
    for (const Parameter& p : schema::kParameters) {
        SCOPED_TRACE(std::string(p.key));
        EXPECT_TRUE(keys.insert(p.key).second) << "key twice";
        EXPECT_EQ(schema::find(p.key), &p);
        const schema::BlockField& f = p.field;
        if (p.coding == Coding::field) {
            ASSERT_TRUE((f.width >= 1 && f.shift + f.width <= 8) || (f.width == 16 && f.shift == 0));
            const int bytes = f.width == 16 ? 2 : 1;
            for (int i = 0; i < bytes; ++i) {
                const int mask = f.width >= 8 ? 0xFF : ((1 << f.width) - 1) << f.shift;
                EXPECT_EQ(bitsInUse[f.byte + i] & mask, 0) << "overlaps at byte " << f.byte + i;
                bitsInUse[f.byte + i] |= mask;
            }
            // Every value the row allows fits the field once biased.
            const std::int64_t fieldMax = (std::int64_t{1} << f.width) - 1;
            for (bool uhf : {false, true}) {
                const std::int64_t count = p.choicesFor(uhf);
                const std::int64_t high = p.kind == ValueKind::choice && count > 0 ? count - 1 : p.max;
                const std::int64_t low = p.kind == ValueKind::choice && count > 0 ? 0 : p.min;
                EXPECT_GE(low + p.field.bias.of(uhf), 0);
                EXPECT_LE(high + p.field.bias.of(uhf), fieldMax);
            }
        } else if (p.coding == Coding::explicitCode && f.byte >= 0) {
            const int bytes = f.width / 8;
            for (int i = 0; i < bytes; ++i) {
                EXPECT_EQ(bitsInUse[f.byte + i], 0) << "overlaps at byte " << f.byte + i;
                bitsInUse[f.byte + i] = 0xFF;
            }
        }
        if (p.kind == ValueKind::flag) {
            EXPECT_EQ(p.field.width == 1, p.coding == Coding::field);
        }
        if (p.kind == ValueKind::whole || p.kind == ValueKind::flag) {
            for (const schema::Literal& literal : {p.initial, p.byDefault, p.encoderFallback, p.showFallback}) {
                if (!literal.present()) continue;
                EXPECT_GE(literal.number, static_cast<double>(p.min));
                EXPECT_LE(literal.number, static_cast<double>(p.max));
            }
        }
        if (p.editorLimit > 0) {
            EXPECT_TRUE(p.kind == ValueKind::whole) << "only whole numbers have text fields";
            EXPECT_LE(p.editorLimit, p.max);
        }
        EXPECT_TRUE(p.show != schema::ShowScope::never || !p.showFallback.present());
        if (p.show != schema::ShowScope::never) {
            EXPECT_FALSE(p.label.empty()) << "shown without a label";
            EXPECT_GT(p.showStep, 0) << "shown in no step";
        }
    }
}

// The modes are the values of deviceMode in the order its choice names them,
// and the digipeater path is eight keys of the schema, first to last.
TEST(ParameterSchema, ModesAndTheDigipeaterPathAreKeysOfTheTable) {
    const struct {
        Mode mode;
        std::string_view text;
    } modes[] = {{mirror, "Mirror"}, {lowEnergy, "Low Energy"}, {modBus, "ModBus"}, {radiomodem, "Radiomodem"}};
    const auto texts = schema::choiceTexts("deviceMode");
    ASSERT_EQ(texts.size(), std::size(modes));
    for (const auto& m : modes) EXPECT_EQ(texts[static_cast<std::size_t>(m.mode)], m.text);
    EXPECT_EQ(schema::find("deviceMode")->choicesFor(false), static_cast<std::int64_t>(std::size(modes)));

    int byte = -1;
    for (std::string_view key : schema::kDigipeaterKeys) {
        SCOPED_TRACE(std::string(key));
        const Parameter* row = schema::find(key);
        ASSERT_NE(row, nullptr);
        if (byte >= 0) {
            EXPECT_EQ(row->field.byte, byte + 1) << "the path's bytes follow each other";
        }
        byte = row->field.byte;
    }
    // A choice's texts name each of its values, in each family that has the key.
    for (const Parameter& p : schema::kParameters)
        for (bool uhf : {false, true}) {
            const auto named = schema::choiceTexts(p.key, uhf);
            if (!named.empty()) {
                EXPECT_EQ(static_cast<std::int64_t>(named.size()), p.choicesFor(uhf)) << p.key;
            }
        }
}

// The sets built from the table hold exactly the keys of its columns.
TEST(ParameterSchema, InitialAndDefaultSetsFollowTheirColumns) {
    const ParameterSet initial = initialDeviceParameters();
    const ParameterSet defaults = defaultParameters(K85_A);
    std::size_t inInitial = 0, inDefaults = 0;
    for (const Parameter& p : schema::kParameters) {
        SCOPED_TRACE(std::string(p.key));
        EXPECT_EQ(initial.contains(p.key), p.initial.present());
        EXPECT_EQ(defaults.contains(p.key), p.byDefault.present());
        inInitial += p.initial.present();
        inDefaults += p.byDefault.present();
    }
    EXPECT_EQ(initial.size(), inInitial);
    EXPECT_EQ(defaults.size(), inDefaults);
}
