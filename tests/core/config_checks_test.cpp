#include <gtest/gtest.h>

#include <string>

#include "comunication/parameters.h"
#include "files/config_checks.h"
#include "listaModelli/listaModelli.h"

using namespace ondaris;

namespace {

std::string joined(const std::vector<ValueProblem>& problems) {
    std::string text;
    for (const auto& problem : problems) text += describeProblem(problem) + "\n";
    return text;
}

RoutingTable tableOfRows(std::size_t count) {
    RoutingTable table;
    for (std::size_t i = 0; i < count; ++i) {
        NodeRecord node;
        node.idNodo = static_cast<std::int64_t>(i % 256);
        node.systemId = 1;
        node.idTarget = 2;
        table.rows.emplace_back(static_cast<std::int64_t>(i), node);
    }
    return table;
}

}  // namespace

// The default set of every offered model is what the window writes after "Set
// Defaults"; refusing it would make the checks useless.
TEST(ConfigChecks, DefaultSetOfEveryOfferedModelPasses) {
    for (const auto& [code, model] : listaModelli) {
        SCOPED_TRACE(std::string(code));
        EXPECT_EQ(joined(checkConfigurationValues(defaultParameters(model), model)), "");
    }
}

// One bad value at a time in an otherwise good set: exactly that key is named,
// with its value; the value one step inside the range passes.
TEST(ConfigChecks, EachFieldRefusesWhatDoesNotFitAndKeepsItsLimit) {
    struct Case {
        int model;
        const char* key;
        Value bad;
        Value limit;  // the nearest value that fits
        const char* message;
    };
    const Case cases[] = {
        {K85_A, "safeOutTimer", 256, 255, "256 is not a whole number from 0 to 255"},
        {K85_A, "systemCode", -1, 0, "-1 is not a whole number from 0 to 255"},
        {K85_A, "digipeater_8", 1000, 255, "1000 is not a whole number from 0 to 255"},
        {K85_A, "timeDTX", 3.5, 3.0, "3.5 is not a whole number from 0 to 255"},
        {K85_A, "targetAddress", "2", 2, "\"2\" is not a whole number from 0 to 255"},
        {K85_A, "activeChannels", nullptr, 63, "null is not a whole number from 0 to 255"},
        {K85_T, "startReadingAddress", 65536, 65535, "65536 is not a whole number from 0 to 65535"},
        {K85_T, "safeAnalogOut2", 32, 31, "32 is not a whole number from 0 to 31"},
        {K85_A, "canalization", 3, 2, "3 is not one of the choices 0 to 2"},
        {K88_A, "canalization", 2, 1, "2 is not one of the choices 0 to 1"},
        {K88_B, "bandInUse", 4, 3, "4 is not one of the choices 0 to 3"},
        {K88_A, "bandInUse", -1, 0, "-1 is not one of the choices 0 to 3"},
        {K85_A, "bandInUse", 256, 255, "256 is not a whole number from 0 to 255"},
        {K85_A, "deviceMode", 4, 3, "4 is not one of the choices 0 to 3"},
        {K85_A, "baudDte", 7, 6, "7 is not one of the choices 0 to 6"},
        {K85_A, "parity", 3, 2, "3 is not one of the choices 0 to 2"},
        {K85_A, "powerLevel", 3, 2, "3 is not one of the choices 0 to 2"},
        {K85_A, "externalNodeCommand", -1, 0, "-1 is not one of the choices 0 to 3"},
        {K85_A, "AES", 2, true, "2 is not true, false, 0 or 1"},
        {K85_T, "safe_polarity2", 5, 1, "5 is not true, false, 0 or 1"},
        {K88_A, "freq_B_tx", 2048.0, 2047.9, "2048.0 MHz does not fit the 24-bit frequency word (0 to 2047.9998 MHz)"},
        {K88_A, "freq_A_rx", -0.001, 0.0, "-0.001 MHz does not fit the 24-bit frequency word (0 to 2047.9998 MHz)"},
        {K88_T, "freq_C_rx", "869.5", 869.5, "\"869.5\" is not a frequency in MHz"},
        {K85_A, "AES_KEY", std::string(15, 'k'), std::string(16, 'k'),
         "the key has 15 characters; it needs 16, or none"},
        {K85_A, "AES_KEY", std::string(17, 'k'), std::string(), "the key has 17 characters; it needs 16, or none"},
        {K85_A, "AES_KEY", 0, std::string(16, '\0'), "0 is not a text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " on model " + std::to_string(c.model));
        ParameterSet set = defaultParameters(c.model);
        set.set(c.key, c.bad);
        const auto problems = checkConfigurationValues(set, c.model);
        ASSERT_EQ(problems.size(), 1u) << joined(problems);
        EXPECT_EQ(problems[0].key, c.key);
        EXPECT_EQ(problems[0].message, c.message);
        set.set(c.key, c.limit);
        EXPECT_EQ(joined(checkConfigurationValues(set, c.model)), "");
    }
}

// A refused file must say everything that is wrong at once, in the file's order,
// with the keys the modem cannot do without at the end.
TEST(ConfigChecks, NamesEveryBadAndMissingKey) {
    ParameterSet set = defaultParameters(K88_A);
    // Moved to the end of the set, key before pwsava.
    set.erase("AES_KEY");
    set.erase("pwsava");
    set.set("AES_KEY", "short");
    set.set("pwsava", 300);
    set.erase("ACK");
    set.erase("freq_C_tx");
    set.set("counter", -5);           // not part of the block: not checked
    set.set("someFutureKey", "text");  // unknown keys pass through
    const auto problems = checkConfigurationValues(set, K88_A);
    std::vector<std::string> keys;
    for (const auto& problem : problems) keys.push_back(problem.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"AES_KEY", "pwsava", "ACK", "freq_C_tx"})) << joined(problems);
    EXPECT_EQ(describeProblem(problems.back()), "freq_C_tx: missing; the modem needs a value");
}

// The key goes to the modem byte for byte: a key read from a modem holds any byte,
// NULs included, and must pass so that it can be written back.
TEST(ConfigChecks, KeyOfSixteenRawBytesPasses) {
    ParameterSet set = defaultParameters(K85_A);
    std::string raw;
    for (int i = 0; i < 16; ++i) raw += static_cast<char>(i * 17);  // 00 11 22 ... FF
    set.set("AES_KEY", raw);
    EXPECT_EQ(joined(checkConfigurationValues(set, K85_A)), "");
}

// The node count is one byte: 255 rows fit, 256 do not; a bad cell names its row and field.
TEST(ConfigChecks, RoutingTableRowsAndCells) {
    ParameterSet set = defaultParameters(K85_A);
    set.set("deviceMode", 2);
    set.set("modBus_routingTable", tableOfRows(255));
    EXPECT_EQ(joined(checkConfigurationValues(set, K85_A)), "");

    set.set("modBus_routingTable", tableOfRows(256));
    auto problems = checkConfigurationValues(set, K85_A);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(describeProblem(problems[0]), "modBus_routingTable: 256 rows; a modem holds at most 255");

    RoutingTable table = tableOfRows(3);
    table.rows[1].second.digipeater[6] = 256;
    table.rows[2].second.idNodo = -1;
    set.set("modBus_routingTable", table);
    problems = checkConfigurationValues(set, K85_A);
    EXPECT_EQ(joined(problems),
              "modBus_routingTable row 1: digipeater7 256 is not a whole number from 0 to 255\n"
              "modBus_routingTable row 2: idNodo -1 is not a whole number from 0 to 255\n");

    set.set("modBus_routingTable", 7);
    problems = checkConfigurationValues(set, K85_A);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].message, "7 is not a routing table");

    set.set("modBus_routingTable", nullptr);  // what a read outside ModBus mode gives
    EXPECT_EQ(joined(checkConfigurationValues(set, K85_A)), "");
}

// A 169 MHz block has no frequency words, so a 169 MHz set may carry any leftovers
// there; an 868 MHz set must carry all six.
TEST(ConfigChecks, FrequenciesOnlyMatterForThe868Family) {
    ParameterSet vhf = defaultParameters(K85_A);
    vhf.set("freq_A_rx", "whatever");
    EXPECT_EQ(joined(checkConfigurationValues(vhf, K85_A)), "");

    ParameterSet uhf = defaultParameters(K88_T);
    for (const char* key : {"freq_A_rx", "freq_B_rx", "freq_C_rx", "freq_A_tx", "freq_B_tx", "freq_C_tx"})
        uhf.erase(key);
    const auto problems = checkConfigurationValues(uhf, K88_T);
    ASSERT_EQ(problems.size(), 6u);
    EXPECT_EQ(problems[0].key, "freq_A_rx");
    EXPECT_EQ(problems[5].key, "freq_C_tx");
}

TEST(ConfigChecks, DescribeValueKeepsOneLine) {
    EXPECT_EQ(describeValue(std::string("a\n\"b\"\xff", 6)), "\"a\\x0a\\x22b\\x22\\xff\"");
    EXPECT_EQ(describeValue(true), "true");
    EXPECT_EQ(describeValue(869.4125), "869.4125");
    EXPECT_EQ(describeValue(2.0), "2.0");
}
