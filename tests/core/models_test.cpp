#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "comunication/protocol.h"
#include "listaModelli/listaModelli.h"

using namespace ondaris;

TEST(Models, OfferedInOrderWithDisplayText) {
    // A wrong size has to stop the test here, since the loop runs over the list but also indexes
    // the five expected texts.
    ASSERT_EQ(listaModelli.size(), 5u);
    const char* expected[] = {"K85-A [ RM - 169 MHz ]", "K85-T [ RTU - 169 MHz ]", "K88-A [ RM - 868 MHz ]",
                              "K88-B [ RD - 868 MHz ]", "K88-T [ RTU - 868 MHz ]"};
    for (std::size_t i = 0; i < listaModelli.size(); ++i)
        EXPECT_EQ(modelDisplayText(listaModelli[i].second), expected[i]);
}

TEST(Models, NumberFromDisplayText) {
    EXPECT_EQ(modelFromDisplayText("K88-B [ RD - 868 MHz ]"), K88_B);
    // The code in front of the bracket is enough.
    EXPECT_EQ(modelFromDisplayText("K85-T"), K85_T);
    EXPECT_EQ(modelFromDisplayText("k88-b [ RD - 868 MHz ]"), std::nullopt);
    EXPECT_EQ(modelFromDisplayTextNoCase("k88-b [ RD - 868 MHz ]"), K88_B);
    EXPECT_EQ(modelFromDisplayText(""), std::nullopt);
    // K85_N is a model number, as the groups below show, but it is not among the five offered.
    EXPECT_EQ(modelFromDisplayText("K85-N [ ETH - 169 MHz ]"), std::nullopt);
}

TEST(Models, Groups) {
    struct Row { int model; bool vhf, uhf, rtu, rs485, sequence, ethernet; };
    const Row rows[] = {
        {K20, false, false, false, false, false, false}, {K72, false, false, false, false, false, false},
        {K85_A, true, false, false, false, true, false}, {K85_T, true, false, true, true, false, false},
        {K85_N, true, false, false, false, false, true}, {K88_A, false, true, false, false, true, false},
        {K88_B, false, true, false, true, true, false},   {K88_T, false, true, true, true, false, false},
        {K88_N, false, true, false, false, false, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.model);
        EXPECT_EQ(isVhfModel(r.model), r.vhf);
        EXPECT_EQ(isUhfModel(r.model), r.uhf);
        EXPECT_EQ(isRtuModel(r.model), r.rtu);
        EXPECT_EQ(isRs485OnlyModel(r.model), r.rs485);
        EXPECT_EQ(hasAccessSequence(r.model), r.sequence);
        EXPECT_EQ(isEthernetModel(r.model), r.ethernet);
    }
    EXPECT_EQ(breveDescrizioneModelli[K88_N], "ETH - 868MHz");
}

// Every row of the table against the rules the rest of the program takes for
// granted of a model: a new row that breaks one of them fails here, not in the
// editor or on the wire.
TEST(Models, EveryRowOfTheTableIsConsistent) {
    std::set<std::string> codes;
    std::vector<int> places;
    for (const ModelRow& row : kModelTable) {
        SCOPED_TRACE(row.number);
        EXPECT_FALSE(row.description.empty());
        // A code is what the model list shows; only offered models have one.
        EXPECT_EQ(row.code.empty(), row.offeredPlace == 0);
        EXPECT_GE(row.offeredPlace, 0);
        if (row.offeredPlace > 0) {
            places.push_back(row.offeredPlace);
            std::string folded(row.code);
            for (char& c : folded) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            // Files name a model by its code in any letter case.
            EXPECT_TRUE(codes.insert(folded).second) << "code " << row.code << " twice";
            EXPECT_EQ(row.code.find(' '), std::string_view::npos) << "a code ends at the first blank";
            // The editor has channel panels only for the two families.
            EXPECT_NE(row.family, ModelFamily::none) << row.code << " would get no channel panel";
            EXPECT_EQ(modelFromDisplayText(modelDisplayText(row.number)), row.number);
            EXPECT_EQ(modelFromDisplayTextNoCase(folded), row.number);
        } else {
            EXPECT_EQ(modelFromDisplayText(modelDisplayText(row.number)), std::nullopt);
        }

        // The access sequence the link and the simulator send is the row's.
        const auto sequence = wire::stringaConfiguratoreVecchioFirmware(row.number);
        EXPECT_EQ(hasAccessSequence(row.number), !row.accessText.empty());
        if (row.accessText.empty()) {
            EXPECT_TRUE(sequence.empty());
        } else {
            ASSERT_EQ(sequence.size(), 23u);
            for (std::size_t i = 0; i < 21; ++i) {
                EXPECT_TRUE(std::isprint(sequence[i])) << "byte " << i;
                EXPECT_EQ(sequence[i], static_cast<std::uint8_t>(row.accessText[i])) << "byte " << i;
            }
            EXPECT_EQ(sequence[22], wire::ACK);
        }
        // An RTU is put into configuration mode by hand and gets no break: it
        // would never see a sequence.
        if (row.board == BoardKind::rtu) {
            EXPECT_TRUE(row.accessText.empty());
        }
    }
    // The places are 1, 2, ... with neither gaps nor repeats.
    std::sort(places.begin(), places.end());
    ASSERT_EQ(places.size(), listaModelli.size());
    for (std::size_t i = 0; i < places.size(); ++i) EXPECT_EQ(places[i], static_cast<int>(i) + 1);
}

TEST(Models, NumbersOutsideTheTableBelongToNoGroup) {
    for (const int model : {-1, kModelCount, 255}) {
        SCOPED_TRACE(model);
        EXPECT_EQ(modelRow(model), nullptr);
        EXPECT_FALSE(isValidModel(model));
        EXPECT_FALSE(isVhfModel(model) || isUhfModel(model) || isRtuModel(model) || isEthernetModel(model) ||
                     isRs485OnlyModel(model) || hasAccessSequence(model));
        EXPECT_EQ(boardOfModel(model), std::nullopt);
        EXPECT_TRUE(displayCode(model).empty());
        EXPECT_TRUE(modelDisplayText(model).empty());
        EXPECT_TRUE(wire::stringaConfiguratoreVecchioFirmware(model).empty());
    }
}

namespace {

/// "a, b or c" of the codes, as the manual pages word a list.
std::string spokenList(const std::vector<std::string_view>& codes, std::string_view last) {
    std::string text;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (i > 0) text += i + 1 == codes.size() ? " " + std::string(last) + " " : ", ";
        text += codes[i];
    }
    return text;
}

}  // namespace

// The build reads the manual pages' model lists from the table's rows as
// text; a row written in another shape would drop out of the pages.
TEST(Models, ManualPagesNameTheOfferedModels) {
    std::vector<std::string_view> offered, rtu;
    for (const auto& [code, number] : listaModelli) {
        offered.push_back(code);
        if (isRtuModel(number)) rtu.push_back(code);
    }
    EXPECT_EQ(ONDARIS_MANUAL_MODEL_CODES, spokenList(offered, "or"));
    EXPECT_EQ(ONDARIS_MANUAL_RTU_CODES_AND, spokenList(rtu, "and"));
    std::string rtuCodes;
    for (const auto code : rtu) rtuCodes += (rtuCodes.empty() ? "" : ", ") + std::string(code);
    EXPECT_EQ(ONDARIS_MANUAL_RTU_CODES, rtuCodes);
    EXPECT_EQ(ONDARIS_MANUAL_LAST_MODEL, kModelCount - 1);
}
