/*
 * Checks the catalogue of modem models: the list offered for choice, the texts that name a model,
 * the way back from a text to its number, and the predicates that sort model numbers into groups.
 * The tests share no state, so each can run alone.
 */
#include <gtest/gtest.h>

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
    struct Row { int model; bool vhf, uhf, rtu, rs485, sequence; };
    const Row rows[] = {
        {K20, false, false, false, false, false}, {K72, false, false, false, false, false},
        {K85_A, true, false, false, false, true}, {K85_T, true, false, true, true, false},
        {K85_N, true, false, false, false, false}, {K88_A, false, true, false, false, true},
        {K88_B, false, true, false, true, true},   {K88_T, false, true, true, true, false},
        {K88_N, false, true, false, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.model);
        EXPECT_EQ(isVhfModel(r.model), r.vhf);
        EXPECT_EQ(isUhfModel(r.model), r.uhf);
        EXPECT_EQ(isRtuModel(r.model), r.rtu);
        EXPECT_EQ(isRs485OnlyModel(r.model), r.rs485);
        EXPECT_EQ(hasAccessSequence(r.model), r.sequence);
    }
    EXPECT_EQ(breveDescrizioneModelli[K88_N], "ETH - 868MHz");
}
