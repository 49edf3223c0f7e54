// Which configurations may be written over a link, and the text that says why not.
#include <gtest/gtest.h>

#include "rules/configuration_comparison.h"
#include "rules/write_proof.h"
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

// Where a new-firmware modem reports its board, an RTU model needs an RTU board
// and an RM/RD model any other; an Ethernet board, or an Ethernet model, names
// neither. Without a board (old firmware) only the model counts.
TEST(ModelForLink, TheBoardReportedMustBeOfTheModelsKind) {
    struct Case {
        int model;
        std::optional<BoardKind> board;
        bool refused;
    };
    const Case cases[] = {
        {K88_A, BoardKind::rmRd, false},    {K88_T, BoardKind::rtu, false},      {K85_T, BoardKind::rtu, false},
        {K88_A, BoardKind::rtu, true},      {K85_A, BoardKind::rtu, true},       {K88_B, BoardKind::rtu, true},
        {K88_T, BoardKind::rmRd, true},     {K85_T, BoardKind::rmRd, true},      {K88_A, BoardKind::ethernet, false},
        {K88_T, BoardKind::ethernet, false}, {K88_N, BoardKind::rtu, false},     {K88_A, std::nullopt, false},
        {K88_T, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const auto wrong = checkModelForLink(c.model, c.model, c.board);
        EXPECT_EQ(wrong.has_value(), c.refused) << c.model << " on board " << (c.board ? int(*c.board) : -1);
        if (wrong) {
            EXPECT_EQ(wrong->board, c.board);
            EXPECT_STREQ(wrongModelForLinkFormat(*wrong), kWrongBoardForLinkMessage);
        }
    }
    // Another model is refused as such, whatever the board.
    const auto wrongModel = checkModelForLink(K88_A, K85_A, BoardKind::rtu);
    ASSERT_TRUE(wrongModel);
    EXPECT_FALSE(wrongModel->board);
}

TEST(ModelForLink, BoardTextNamesTheModelAndTheBoard) {
    const auto wrong = checkModelForLink(K88_A, K88_A, BoardKind::rtu);
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrongModelForLinkText(*wrong),
              "The configuration shown is for K88-A, but the connected modem is an RTU board. Connect again with the "
              "right model.");
    // The window hands its translation of the format in.
    EXPECT_EQ(wrongModelForLinkText(*wrong, "%s su %s"), "K88-A su RTU");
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
        // Old firmware keeps its counter in bytes 32-35 and reports nothing else there.
        {"old firmware bytes 32-35", K85_T, true, {{"safeOutTimer2", 5}, {"safeAnalogOut1", 7}}, {}},
        {"new firmware bytes 32-35", K85_T, false, {{"safeOutTimer2", 5}}, {"safeOutTimer2"}},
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

// Rows are matched by node number as the modem stores them (ascending idNodo),
// whatever order the sets hold them in.
TEST(CompareRoutingRows, AddedRemovedAndChangedByNodeNumber) {
    using Kind = RoutingRowDifference::Kind;
    const auto table = [](std::initializer_list<std::array<std::int64_t, 3>> rows) {
        RoutingTable t;
        std::int64_t number = 0;
        for (const auto& [id, system, target] : rows) t.rows.push_back({number++, NodeRecord{id, system, {}, target}});
        return ParameterSet{{"modBus_routingTable", t}};
    };
    struct Expected {
        Kind kind;
        std::int64_t idNodo;
        int firstPosition, secondPosition;
    };
    struct Case {
        const char* name;
        ParameterSet first, second;
        std::vector<Expected> differences;
    };
    const Case cases[] = {
        {"same rows, other order", table({{5, 1, 2}, {3, 1, 4}}), table({{3, 1, 4}, {5, 1, 2}}), {}},
        {"no table and null", ParameterSet{}, ParameterSet{{"modBus_routingTable", nullptr}}, {}},
        {"one changed", table({{3, 1, 4}, {5, 1, 2}}), table({{3, 1, 4}, {5, 1, 9}}), {{Kind::changed, 5, 1, 1}}},
        {"added and removed", table({{3, 1, 4}, {5, 1, 2}}), table({{4, 1, 4}, {5, 1, 2}}),
         {{Kind::removed, 3, 0, -1}, {Kind::added, 4, -1, 0}}},
        {"all added", ParameterSet{}, table({{7, 1, 1}, {2, 1, 1}}), {{Kind::added, 2, -1, 0}, {Kind::added, 7, -1, 1}}},
        // A node number twice: matched by occurrence, so only the extra one is new.
        {"repeated node number", table({{5, 1, 2}}), table({{5, 1, 2}, {5, 2, 2}}), {{Kind::added, 5, -1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto differences = compareRoutingRows(c.first, c.second);
        ASSERT_EQ(differences.size(), c.differences.size());
        for (std::size_t i = 0; i < differences.size(); ++i) {
            EXPECT_EQ(differences[i].kind, c.differences[i].kind);
            EXPECT_EQ(differences[i].idNodo, c.differences[i].idNodo);
            EXPECT_EQ(differences[i].firstPosition, c.differences[i].firstPosition);
            EXPECT_EQ(differences[i].secondPosition, c.differences[i].secondPosition);
            EXPECT_EQ(differences[i].first.has_value(), c.differences[i].firstPosition >= 0);
            EXPECT_EQ(differences[i].second.has_value(), c.differences[i].secondPosition >= 0);
        }
    }
    EXPECT_EQ(routingRowText(NodeRecord{5, 1, {1, 2, 3, 4, 5, 6, 7, 8}, 9}),
              "systemId 1, digipeaters 1 2 3 4 5 6 7 8, idTarget 9");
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

// Every value as the editor shows it: the window and ondaris-cli list
// differences with these texts.
TEST(ValueText, AsTheEditorShowsIt) {
    struct Case {
        const char* key;
        Value value;
        int model;
        const char* text;
        bool translatable;
    };
    const Case cases[] = {
        {"freq_A_rx", 869.4125, K88_A, "869.41250", false},
        {"freq_A_rx", 869.41250001, K88_A, "869.41250", false},
        {"freq_B_tx", 869, K88_A, "869.00000", false},
        {"deviceAddress", 16, K85_A, "16", false},
        {"startReadingAddress", 65535, K85_A, "65535", false},
        {"baudDte", 3, K85_A, "9600", true},
        {"parity", 2, K88_A, "Odd", true},
        {"deviceMode", 2, K85_A, "ModBus", true},
        {"externalNodeCommand", 0, K85_A, "1 - Read Coils", true},
        // The bandwidth list differs per family.
        {"canalization", 1, K85_A, "25KHz - 9600bps", true},
        {"canalization", 1, K88_A, "50KHz - 19200bps", true},
        {"bandInUse", 3, K88_A, "869.400 - 869.650 MHz  -  P 500mW  -  Non specific use  -  D.C. <= 10% or LBT + AFA",
         true},
        // A band byte that names no band, and the 169 MHz family's plain byte.
        {"bandInUse", -1, K88_A, "-1", false},
        {"bandInUse", 0, K85_A, "0", false},
        // Radio boxes of two entries hold a flag or 0/1.
        {"use485", true, K85_A, "RS-485", true},
        {"safe_polarity", 0, K85_T, "Open", true},
        {"slaveMaster", false, K85_A, "Slave", true},
        {"ledOnOff", 1, K88_T, "Always On", true},
        // Check boxes.
        {"LBT", true, K88_A, "On", true},
        {"AES", 0, K88_A, "Off", true},
        {"AES_KEY", std::string(16, 'k'), K88_A, "********", false},
        {"AES_KEY", std::string(), K88_A, "(empty)", true},
        {"deviceAddress", nullptr, K85_A, "(none)", true},
        {"modBus_routingTable", twoRows(), K85_A, "2", false},
        // A value its key cannot hold is shown as it is.
        {"deviceAddress", "x1", K85_A, "x1", false},
        {"baudDte", 9, K85_A, "9", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.text);
        const ValueText text = valueText(c.key, &c.value, c.model);
        EXPECT_EQ(text.text, c.text);
        EXPECT_EQ(text.translatable, c.translatable);
    }
    EXPECT_EQ(valueText("deviceAddress", nullptr, K85_A), (ValueText{"(none)", true}));
}

TEST(ValueText, TheKeyIsMaskedOnBothSidesUnlessBothAreEmpty) {
    const Value key(std::string(16, 's')), other(std::string(16, 't')), empty{std::string()};
    const ValueText masked{"********", false}, shownEmpty{"(empty)", true};
    EXPECT_EQ(valueTexts("AES_KEY", &key, &other, K88_A), std::make_pair(masked, masked));
    EXPECT_EQ(valueTexts("AES_KEY", &empty, &key, K88_A), std::make_pair(masked, masked));
    EXPECT_EQ(valueTexts("AES_KEY", &empty, &empty, K88_A), std::make_pair(shownEmpty, shownEmpty));
    const Value sixteen(16), seventeen(17);
    EXPECT_EQ(valueTexts("deviceAddress", &sixteen, &seventeen, K85_A),
              std::make_pair(ValueText{"16", false}, ValueText{"17", false}));
}

// Every choice the schema names has as many entries as the family has choices.
TEST(ValueText, ChoiceEntriesMatchTheChoices) {
    for (const schema::Parameter& parameter : schema::kParameters) {
        for (const bool uhf : {false, true}) {
            const auto& texts = parameter.texts.of(uhf);
            std::int64_t named = 0;
            while (named < static_cast<std::int64_t>(texts.size()) && texts[static_cast<std::size_t>(named)]) ++named;
            if (named == 0) continue;
            EXPECT_EQ(named, parameter.choicesFor(uhf)) << parameter.key << (uhf ? " 868 MHz" : " 169 MHz");
        }
    }
}

}  // namespace
}  // namespace ondaris
