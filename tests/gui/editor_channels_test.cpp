// Channel settings in the window: UHF stepping and its band limits, the power
// rule of the bands, collision warnings, VHF agility, the link rule.
#include <set>

#include "tests/gui/editor_test_support.h"

namespace ondaris::testing {
namespace {

// Compared channel for channel, so a warning drawn in another shade of red would make isRed answer
// false.
const wxColour kRed(255, 0, 0);

bool isRed(wxTextCtrl* field) { return field->GetBackgroundColour() == kRed; }

// Starts each test on a UHF model. Frequencies are compared as text with five decimals, so a
// rounding slip in the stepping shows up as a different string.
class UhfChannelsTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        chooseModel(K88_A);
    }
    // Bandwidth 0 is 25 kHz and 1 is 50 kHz. The band goes last, so its start is worked out with
    // the bandwidth already set: band 3 starts at 869.41250 with 25 kHz and at 869.42500 with 50
    // kHz.
    void band(int index, int bandwidth) {
        choose(window->canalizationChoice_UHF, bandwidth);
        choose(window->UHF_bandSelector, index);
    }
    void plus(wxButton* button) { click(button); }
};

// At 25 kHz the band runs from 869.41250 to 869.63750, nine steps of 0.025. Stepping down from the
// first channel must land on the last, and stepping up from there must return to the first.
TEST_F(UhfChannelsTest, Band3WrapsBothWays) {
    band(3, 0);
    EXPECT_EQ(window->freq_CH1->GetValue(), "869.41250");
    click(window->UHF_minusCH1_Button);
    EXPECT_EQ(window->freq_CH1->GetValue(), "869.63750");
    click(window->UHF_plusCH1_Button);
    EXPECT_EQ(window->freq_CH1->GetValue(), "869.41250");
}

TEST_F(UhfChannelsTest, Band2StepsDownAndWraps) {
    band(2, 0);
    // From the band's start (868.71250) one step up, then two down.
    click(window->UHF_plusCH1_Button);
    EXPECT_EQ(window->freq_CH1->GetValue(), "868.73750");
    click(window->UHF_minusCH1_Button);
    EXPECT_EQ(window->freq_CH1->GetValue(), "868.71250");
    click(window->UHF_minusCH1_Button);
    // The top of band 2 lies 19 steps of 0.025 above its start: 868.71250 + 0.475 = 869.18750.
    EXPECT_EQ(window->freq_CH1->GetValue(), "869.18750");
}

TEST_F(UhfChannelsTest, Band0At50kHzStartsAndEnds) {
    band(0, 1);
    EXPECT_EQ(window->freq_CH1->GetValue(), "863.02500");
    EXPECT_EQ(window->freq_CH1_tx->GetValue(), "863.02500");
    // The channels start two steps apart (0.1 MHz at 50 kHz), which keeps them clear of the
    // neighbour warning until somebody moves them.
    EXPECT_EQ(window->freq_CH2->GetValue(), "863.12500");
    EXPECT_EQ(window->freq_CH3->GetValue(), "863.22500");
    click(window->UHF_minusCH1_Button);
    // The last centre is half a channel below 870 MHz, 139 steps of 0.05 above 863.02500.
    EXPECT_EQ(window->freq_CH1->GetValue(), "869.97500");
}

TEST_F(UhfChannelsTest, EveryChannelOfBand0IsVisitedUpAndDown) {
    // 280 channels at 25 kHz: a full turn in each direction comes back to the
    // start and never leaves the band, whatever the decimals.
    band(0, 0);
    // The downward turn begins where the upward one ended, so it relies on the first pass having
    // come back to the start.
    for (wxButton* button : {window->UHF_plusCH1_Button, window->UHF_minusCH1_Button}) {
        std::set<wxString> seen;
        for (int i = 0; i < 280; ++i) {
            // The value is noted before the press, so the start counts among the 280 and the value
            // after the last press is checked separately below.
            seen.insert(window->freq_CH1->GetValue());
            wxCommandEvent event(wxEVT_BUTTON, button->GetId());
            event.SetEventObject(button);
            // The handler runs before this call returns, so the next round reads the frequency
            // already stepped.
            button->ProcessWindowEvent(event);
        }
        EXPECT_EQ(seen.size(), 280u);
        EXPECT_EQ(window->freq_CH1->GetValue(), "863.01250");
    }
}

// Entry 2 is barred in band 1 and the selection sits at 1. Moving to band 3 must both free the
// entry and select it, so a limit left over from the earlier band fails here.
TEST_F(UhfChannelsTest, NarrowBandsLimitThePower) {
    band(1, 0);
    EXPECT_EQ(window->powerLevel->GetSelection(), 1);
    EXPECT_FALSE(window->powerLevel->IsItemEnabled(2));
    band(3, 0);
    EXPECT_EQ(window->powerLevel->GetSelection(), 2);
    EXPECT_TRUE(window->powerLevel->IsItemEnabled(2));
}

TEST_F(UhfChannelsTest, ChannelsOneStepApartTurnRedAt25kHz) {
    band(3, 0);
    tick(window->UHF_EnableCH2, true);
    EXPECT_EQ(window->freq_CH2->GetValue(), "869.46250");
    click(window->UHF_minusCH1_Button1);  // CH2 to 869.43750, next to CH1 869.41250
    EXPECT_EQ(window->freq_CH2->GetValue(), "869.43750");
    EXPECT_TRUE(isRed(window->freq_CH1));
    EXPECT_TRUE(isRed(window->freq_CH2));
    click(window->UHF_plusCH1_Button1);  // back to 869.46250, two steps away
    EXPECT_FALSE(isRed(window->freq_CH1));
    EXPECT_FALSE(isRed(window->freq_CH2));
}

// The limit grows with the bandwidth. CH2 starts at 869.52500 and one step down leaves it 0.05 MHz
// from CH1, which is too close here, while the same 0.05 MHz is accepted at 25 kHz.
TEST_F(UhfChannelsTest, ChannelsOneStepApartTurnRedAt50kHz) {
    band(3, 1);
    EXPECT_EQ(window->freq_CH1->GetValue(), "869.42500");
    tick(window->UHF_EnableCH2, true);
    // Despite its name this button steps CH2; the one for CH1 has no digit at the end.
    click(window->UHF_minusCH1_Button1);
    EXPECT_EQ(window->freq_CH2->GetValue(), "869.47500");
    EXPECT_TRUE(isRed(window->freq_CH1));
    EXPECT_TRUE(isRed(window->freq_CH2));
}

TEST_F(UhfChannelsTest, UnlinkingDropsTheExtraChannels) {
    band(3, 0);
    // Moves CH1 off the band's start, so the transmit value checked after unlinking shows that it
    // followed CH1 and was not just left at the start.
    click(window->UHF_plusCH1_Button);
    tick(window->UHF_EnableCH2, true);
    tick(window->UHF_EnableCH3, true);
    EXPECT_TRUE(window->UHF_CH3_panel->IsShown());
    tick(window->UHF_link, false);
    EXPECT_FALSE(window->UHF_EnableCH2->GetValue());
    EXPECT_FALSE(window->UHF_EnableCH3->GetValue());
    EXPECT_FALSE(window->UHF_enableCH2_panel->IsShown());
    EXPECT_FALSE(window->UHF_CH2_panel->IsShown());
    EXPECT_FALSE(window->UHF_CH3_panel->IsShown());
    EXPECT_TRUE(window->UHF_freq_CH1_tx->IsShown());
    EXPECT_EQ(window->freq_CH1_tx->GetValue(), "869.43750");
    EXPECT_EQ(window->freq_ch1_rx->GetLabel(), "Select RX Frequency CH1 :");
    // Linking again hides the transmit field and gives the label back its shorter text.
    tick(window->UHF_link, true);
    EXPECT_FALSE(window->UHF_freq_CH1_tx->IsShown());
    EXPECT_EQ(window->freq_ch1_rx->GetLabel(), "Select Frequency CH1 :");
}

// The CH3 box depends on the CH2 box: it is locked until CH2 is ticked, and clearing CH2 must
// untick it, lock it and hide its panel in one go.
TEST_F(UhfChannelsTest, ChannelThreeNeedsChannelTwo) {
    EXPECT_FALSE(window->UHF_EnableCH3->IsEnabled());
    tick(window->UHF_EnableCH2, true);
    EXPECT_TRUE(window->UHF_EnableCH3->IsEnabled());
    tick(window->UHF_EnableCH3, true);
    tick(window->UHF_EnableCH2, false);
    EXPECT_FALSE(window->UHF_EnableCH3->GetValue());
    EXPECT_FALSE(window->UHF_EnableCH3->IsEnabled());
    EXPECT_FALSE(window->UHF_CH3_panel->IsShown());
}

// A shown configuration brings its band's limits with it: the first step after
// showing moves from the shown frequency within the shown band, instead of
// putting every channel back to the start of the last band chosen by hand.
TEST_F(UhfChannelsTest, ShownBandGivesTheLimitsOfTheNextStep) {
    // Leaves the limits of band 3 behind, so that a step using them instead of those of the shown
    // band 2 would give the wrong frequency.
    band(3, 0);
    auto set = defaultParameters(K88_A);
    set.set("bandInUse", 2);
    set.set("canalization", 0);
    set.set("freq_A_rx", 868.7375);
    set.set("freq_A_tx", 868.7375);
    // 19 is 0b10011: bit 4 for the link, bits 0 and 1 for CH1 and CH2.
    set.set("activeChannels", 19);
    set.set("freq_B_rx", 869.1875);
    set.set("freq_B_tx", 869.1875);
    ASSERT_TRUE(show(set));
    EXPECT_EQ(window->freq_CH2->GetValue(), "869.18750");
    click(window->UHF_minusCH1_Button);
    EXPECT_EQ(window->freq_CH1->GetValue(), "868.71250");
    EXPECT_EQ(window->freq_CH2->GetValue(), "869.18750") << "the other channels keep what was shown";
    click(window->UHF_plusCH1_Button1);  // the top of band 2 wraps to its bottom
    EXPECT_EQ(window->freq_CH2->GetValue(), "868.71250");
    // CH1 and CH2 now both stand at 868.71250; equal channels are flagged just as neighbours are.
    EXPECT_TRUE(isRed(window->freq_CH1));
}

// ------------------------------------------------------------------- VHF

class VhfChannelsTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        chooseModel(K85_A);
    }
    // Takes the box number from 1 to 6, as the tests count them, while the array counts from 0.
    wxCheckBox* box(int number) { return window->agilityBoxes()[static_cast<size_t>(number - 1)]; }
};

// The main channel is the first entry, so its box is ticked and locked. Box 2 touches it and box 4
// touches box 3, so both ticks are undone; boxes 1 and 3 remain and give bits 0 and 2, which is
// 0b101.
TEST_F(VhfChannelsTest, AgilityChannelsAreNeverNeighbours) {
    choose(window->canalizationChoice, 0);
    EXPECT_EQ(window->frequencyChoice->GetCount(), 6u);
    EXPECT_TRUE(box(1)->GetValue());
    EXPECT_FALSE(box(1)->IsEnabled());
    tick(box(2), true);
    EXPECT_FALSE(box(2)->GetValue()) << "next to the main channel";
    tick(box(3), true);
    EXPECT_TRUE(box(3)->GetValue());
    tick(box(4), true);
    EXPECT_FALSE(box(4)->GetValue()) << "next to box 3";
    EXPECT_EQ(collect().intOr("activeChannels", -1), 0b101);
}

// The three bandwidths leave six, three and one channel. The boxes are reused with new labels, so
// those beyond the count must be hidden.
TEST_F(VhfChannelsTest, ChannelListsFollowTheBandwidth) {
    choose(window->canalizationChoice, 1);
    EXPECT_EQ(window->frequencyChoice->GetCount(), 3u);
    EXPECT_EQ(box(3)->GetLabel(), "169.4625");
    EXPECT_TRUE(box(3)->IsShown());
    EXPECT_FALSE(box(4)->IsShown());

    choose(window->canalizationChoice, 2);
    ASSERT_EQ(window->frequencyChoice->GetCount(), 1u);
    EXPECT_EQ(window->frequencyChoice->GetString(0), "169.4375");
    EXPECT_TRUE(box(1)->IsShown());
    EXPECT_TRUE(box(1)->GetValue());
    EXPECT_FALSE(box(1)->IsEnabled());
    for (int i = 2; i <= 6; ++i) EXPECT_FALSE(box(i)->IsShown()) << i;
}

TEST_F(VhfChannelsTest, MainChannelClearsTheAgility) {
    choose(window->canalizationChoice, 0);
    tick(box(4), true);
    // List index 2 is box 3. The new main channel takes over the tick and the lock, box 1 is
    // freed, and the agility tick on box 4 is dropped.
    choose(window->frequencyChoice, 2);
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(box(i)->GetValue(), i == 3) << i;
        EXPECT_EQ(box(i)->IsEnabled(), i != 3) << i;
    }
}

}  // namespace
}  // namespace ondaris::testing
