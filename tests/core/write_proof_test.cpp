// Which configurations may be written over a link, and the text that says why not.
#include <gtest/gtest.h>

#include "comunication/write_proof.h"
#include "listaModelli/listaModelli.h"

namespace ondaris {
namespace {

TEST(ModelForLink, OnlyTheConnectedModelMayBeWritten) {
    struct Case {
        int configuration;
        int link;
        bool refused;
    };
    // Same family is no excuse: the block layout and the radio options differ per model.
    const Case cases[] = {
        {K85_A, K85_A, false}, {K88_T, K88_T, false}, {K88_A, K85_A, true},
        {K85_A, K88_A, true},  {K85_T, K85_A, true},  {K88_B, K88_A, true},
    };
    for (const Case& c : cases) {
        const auto wrong = checkModelForLink(c.configuration, c.link);
        EXPECT_EQ(wrong.has_value(), c.refused) << c.configuration << " over " << c.link;
        if (wrong) {
            EXPECT_EQ(wrong->configurationModel, c.configuration);
            EXPECT_EQ(wrong->linkModel, c.link);
        }
    }
}

TEST(ModelForLink, TextNamesTheSetsModelFirst) {
    const auto wrong = checkModelForLink(K88_A, K85_A);
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrongModelForLinkText(*wrong),
              "The configuration shown is for K88-A, but the modem was connected as K85-A. Connect again with the "
              "right model.");
}

}  // namespace
}  // namespace ondaris

namespace ondaris {
namespace {

RoutingTable twoRows() {
    RoutingTable table;
    table.rows.push_back({0, NodeRecord{5, 1, {}, 2}});
    table.rows.push_back({1, NodeRecord{3, 1, {}, 4}});
    return table;
}

TEST(CompareConfigurations, NamesWhatWouldBeStoredDifferently) {
    struct Case {
        const char* name;
        int model;
        bool oldFirmware;
        ParameterSet changes;
        std::vector<std::string> differing;
    };
    const Case cases[] = {
        {"nothing changed", K85_A, false, {}, {}},
        // Values that encode the same are no difference.
        {"true for 1", K85_A, false, {{"broadcasting", 1}}, {}},
        {"frequency beyond the word", K88_A, false, {{"freq_A_rx", 869.41250001}}, {}},
        // The counter is the modem's own: never compared.
        {"counter", K85_T, true, {{"counter", 12345}}, {}},
        {"two fields", K88_A, false, {{"deviceAddress", 17}, {"LBT", true}}, {"LBT", "deviceAddress"}},
        {"frequency", K88_A, true, {{"freq_B_tx", 869.6}}, {"freq_B_tx"}},
        {"old firmware byte", K85_A, true, {{"timeDTX", 200}}, {"timeDTX"}},
        {"key", K88_B, false, {{"AES_KEY", std::string(16, 'k')}}, {"AES_KEY"}},
        // Rows in another order are stored the same; another row is not.
        {"routing order", K85_A, false, {{"modBus_routingTable", [] {
             RoutingTable t = twoRows();
             std::swap(t.rows[0].second, t.rows[1].second);
             return t;
         }()}}, {}},
        {"routing row", K85_A, false, {{"modBus_routingTable", [] {
             RoutingTable t = twoRows();
             t.rows[1].second.idTarget = 9;
             return t;
         }()}}, {"modBus_routingTable"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterSet stored = defaultParameters(c.model);
        stored.set("modBus_routingTable", twoRows());
        ParameterSet sent = stored;
        for (const auto& [key, value] : c.changes) sent.set(key, value);
        const auto comparison = compareConfigurations(sent, stored, CodecContext{c.model, c.oldFirmware});
        ASSERT_TRUE(comparison.ok()) << comparison.unencodableKey;
        EXPECT_EQ(comparison.differingKeys, c.differing);
        EXPECT_EQ(comparison.equal(), c.differing.empty());
    }
}

TEST(CompareConfigurations, RoutingRowsComparedOnlyWhenTheModemReportsThem) {
    ParameterSet sent = defaultParameters(K85_A);
    sent.set("modBus_routingTable", twoRows());
    const ParameterSet stored = defaultParameters(K85_A);  // null table: not in ModBus mode
    EXPECT_TRUE(compareConfigurations(sent, stored, CodecContext{K85_A, false}).equal());
}

TEST(CompareConfigurations, AnUnencodableSetIsNamed) {
    ParameterSet sent = defaultParameters(K85_A);
    sent.set("deviceAddress", "text");
    const auto comparison = compareConfigurations(sent, defaultParameters(K85_A), CodecContext{K85_A, false});
    EXPECT_FALSE(comparison.ok());
    EXPECT_EQ(comparison.unencodableKey, "deviceAddress");
}

TEST(CompareConfigurations, LabelsAsTheWindowShowsThem) {
    EXPECT_EQ(keyLabel("deviceAddress"), "Radio Address");
    EXPECT_EQ(keyLabel("timeDTX"), "Time DTX");
    EXPECT_EQ(keyLabel("diagnosticData"), "diagnosticData");
}

}  // namespace
}  // namespace ondaris
