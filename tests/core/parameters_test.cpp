/*
 * Pins the values that parameter sets start from and the behaviour of the container that holds
 * them. The first tests build the device-side set and the per-model defaults afresh and compare
 * values, keys and order. The later ones fill a ParameterSet by hand and check its order and its
 * conversions to integer and truth value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "comunication/parameters.h"
#include "listaModelli/listaModelli.h"

using namespace ondaris;

TEST(Parameters, ActiveChannelsOfTheDefaultsFollowTheModelAskedFor) {
    // Asked one after the other: the UHF value must not stick.
    const int sequence[] = {K88_A, K85_A, K88_T, K85_T, K88_B, K20, K88_N, K85_N};
    for (int model : sequence) {
        SCOPED_TRACE(model);
        // Neither branch expects -1, so a missing key fails too.
        EXPECT_EQ(defaultParameters(model).intOr("activeChannels", -1), isUhfModel(model) ? 17 : 1);
    }
}

TEST(Parameters, InitialAndDefaultColumns) {
    struct Case { const char* key; Value initial; Value byDefault; };
    const Case cases[] = {
        {"deviceMode", 3, 3},          {"slaveMaster", true, true},    {"analogOnOff", false, true},
        {"use485", false, true},       {"ledOnOff", true, true},       {"bandInUse", 0, 3},
        {"baudDte", 4, 3},             {"timeDTX", 10, 15},            {"repetitionNumber", 3, 0},
        {"targetAddress", 2, 2},       {"externalNodeCommand", 2, 2},  {"AES_KEY", "", ""},
        {"freq_A_rx", 0.0, 869.4125},  {"freq_B_tx", 0.0, 869.4625},   {"freq_C_rx", 0.0, 869.5125},
        {"modBus_routingTable", nullptr, nullptr}, {"K3Mode", false, false},
    };
    const ParameterSet initial = initialDeviceParameters();
    const ParameterSet defaults = defaultParameters(K85_A);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Both sets must hold the key before the lines below dereference what find() returns.
        ASSERT_TRUE(initial.contains(c.key));
        ASSERT_TRUE(defaults.contains(c.key));
        EXPECT_EQ(*initial.find(c.key), c.initial);
        EXPECT_EQ(*defaults.find(c.key), c.byDefault);
    }
}

TEST(Parameters, OnlyTheDeviceSideHoldsTheRadioType) {
    const ParameterSet initial = initialDeviceParameters();
    ASSERT_TRUE(initial.contains("radioVhfUhf"));
    EXPECT_EQ(initial.intOr("radioVhfUhf", -1), 0);
    const ParameterSet defaults = defaultParameters(K88_A);
    EXPECT_FALSE(defaults.contains("radioVhfUhf"));
    // Otherwise the same keys in the same order.
    std::vector<std::string> initialKeys, defaultKeys;
    // Left out by name, so the place of radioVhfUhf in the set is not checked.
    for (const auto& [key, value] : initial)
        if (key != "radioVhfUhf") initialKeys.push_back(key);
    for (const auto& [key, value] : defaults) defaultKeys.push_back(key);
    EXPECT_EQ(initialKeys, defaultKeys);
    EXPECT_EQ(initialKeys.front(), "safeOutTimer");
    EXPECT_EQ(initialKeys.back(), "modBus_routingTable");
    EXPECT_FALSE(initial.contains("lenDataConf"));
    EXPECT_FALSE(initial.contains("counter"));
    EXPECT_FALSE(initial.contains("lowEnergyEnableRL1"));
}

TEST(ParameterSet, KeepsInsertionOrder) {
    ParameterSet p{{"b", 1}, {"a", 2}};
    p.set("c", 3);
    p.set("b", 10);  // keeps its place
    std::vector<std::string> keys;
    for (const auto& [key, value] : p) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(p.intOr("b", 0), 10);
    EXPECT_TRUE(p.erase("a"));
    EXPECT_FALSE(p.erase("a"));
    EXPECT_EQ(p.size(), 2u);
    // An erased key has lost its place: set again, it goes to the end, giving b, c, a.
    p.set("a", 4);
    EXPECT_EQ(p.begin()[2].first, "a");
}

TEST(ParameterSet, IntegerView) {
    struct Case { Value value; std::int64_t expected; };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Reals are cut toward zero, so -2.7 gives -2 and 3.99 gives 3. Text is not parsed even when
    // it is a digit, and NaN and 1e300, which no 64-bit integer can hold, give the fallback just
    // as null and a table do.
    const Case cases[] = {{true, 1},    {false, 0},       {7, 7},          {-2.7, -2},     {3.99, 3},
                          {"5", -99},   {nullptr, -99},   {nan, -99},      {1e300, -99},   {RoutingTable{}, -99}};
    for (const auto& c : cases) {
        ParameterSet p{{"k", c.value}};
        EXPECT_EQ(p.intOr("k", -99), c.expected);
    }
    EXPECT_EQ(ParameterSet{}.intOr("k", 5), 5);
}

TEST(ParameterSet, TruthAsTheCodecSeesIt) {
    struct Case { Value value; bool truth; };
    // 0.5 is true although its integer view would be 0, so truth cannot be taken from intOr().
    const Case cases[] = {{true, true}, {false, false}, {1, true},  {0, false},      {2, true},
                          {0.0, false}, {0.5, true},    {nullptr, false}, {"", false}};
    for (const auto& c : cases) EXPECT_EQ(c.value.truthy(), c.truth);
}
