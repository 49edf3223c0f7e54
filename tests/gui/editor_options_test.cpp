// Operating options in the window: the numeric fields and their limits, the
// addressing and acknowledgement interlocks, power save and LBT, AES, relay 1
// while the radio is on, serial type, digipeaters.
#include "tests/gui/editor_test_support.h"

namespace ondaris::testing {
namespace {

// These tests type, tick and choose in the options controls, then check how the window corrects
// the value and which other controls it clears, locks or frees. The fixture gives its tests an RTU
// model with new firmware, while the two serial type tests at the end use the base fixture and
// choose their own model. Steps within a test build on each other, because the window keeps its
// state between them. Many steps first set a value that the rule must change, so a control that
// was already in the expected state cannot pass by chance.
class OptionsTest : public EditorTest {
protected:
    // The test framework calls this on a new fixture for every test, so no option set by one test
    // reaches the next through the fixture.
    void SetUp() override {
        EditorTest::SetUp();
        chooseModel(K85_T);  // an RTU model: every safety page exists
        pretendNewFirmware();
    }
};

struct NumericCase {
    const char* name;
    // A pointer to member, so that the table can name a control without a window; the loop joins
    // it to the current window.
    wxTextCtrl* mainFrame::*field;
    const char* typed;
    const char* shown;
};

// Values above a limit are cut to it: 300 becomes 255 and 97 becomes 96. Empty text and letters
// become 0. Leading zeros differ by field: "007" stays in time DTX but turns into "7" in the
// internal node address. The value 4294967296 is 2^32, which would wrap to 0 in 32 bits, yet the
// top value must be shown.
TEST_F(OptionsTest, NumericFieldsKeepTheirLimits) {
    const NumericCase cases[] = {
        {"safety time", &mainFrame::safetyValue, "300", "255"},
        {"relay 1 time", &mainFrame::safetyValue1, "300", "255"},
        {"relay 2 time", &mainFrame::safetyValue2, "300", "255"},
        {"analog time", &mainFrame::safetyValueAnalog, "300", "255"},
        {"time DTX", &mainFrame::DTE_TimeDTX, "300", "255"},
        {"time DTX leading zeros", &mainFrame::DTE_TimeDTX, "007", "007"},
        {"time DTX empty", &mainFrame::DTE_TimeDTX, "", "0"},
        {"time DTX letters", &mainFrame::DTE_TimeDTX, "ab", "0"},
        {"PwSavOff", &mainFrame::pwSavOff, "250", "200"},
        {"analog out 1", &mainFrame::analogOut1, "25", "20"},
        {"analog out 2", &mainFrame::analogOut2, "21", "20"},
        {"counter top", &mainFrame::counterBoxValue, "4294967295", "4294967295"},
        {"counter above", &mainFrame::counterBoxValue, "4294967296", "4294967295"},
        {"node address", &mainFrame::externalNodeAddress, "256", "255"},
        {"starting address", &mainFrame::startingAddress, "65536", "65535"},
        {"starting address top", &mainFrame::startingAddress, "65535", "65535"},
        {"quantity", &mainFrame::numberReadingAddress, "97", "96"},
        {"node boot time", &mainFrame::externalNodeBootTime, "999", "255"},
        {"ModBus timeout", &mainFrame::modBusTimeOut, "256", "255"},
        {"internal node address", &mainFrame::internalNodeBox, "007", "7"},
        {"internal node address empty", &mainFrame::internalNodeBox, "", "0"},
        {"ModBus boot time", &mainFrame::externalNodeBootTimeBox, "300", "255"},
        {"no rule: system code", &mainFrame::systemCode, "999", "999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wxTextCtrl* field = window->*(c.field);
        type(field, c.typed);
        EXPECT_EQ(field->GetValue(), c.shown);
    }
}

TEST_F(OptionsTest, SafetyTimesFreeTheirPanels) {
    // The order of dependents counts: index 1 must be the hours button, because the loop sets and
    // reads it by position.
    struct Panel {
        wxTextCtrl* time;
        std::vector<wxWindow*> dependents;
    };
    const Panel panels[] = {
        {window->safetyValue, {window->safetyMinutesRadioBox, window->safetyHoursRadioBox, window->safetyReleStatus}},
        {window->safetyValue1, {window->safetyMinutesRadioBox1, window->safetyHoursRadioBox1, window->safetyReleStatus1}},
        {window->safetyValue2, {window->safetyMinutesRadioBox2, window->safetyHoursRadioBox2, window->safetyReleStatus2}},
        {window->safetyValueAnalog,
         {window->safetyMinutesRadioBoxA, window->safetyHoursRadioBoxA, window->analogOut1, window->analogOut2}},
    };
    for (const auto& panel : panels) {
        SCOPED_TRACE(panel.time->GetName());
        // Nothing has been typed yet, so the controls that depend on the time must start locked.
        for (wxWindow* dependent : panel.dependents) EXPECT_FALSE(dependent->IsThisEnabled());
        type(panel.time, "300");
        EXPECT_EQ(panel.time->GetValue(), "255");
        for (wxWindow* dependent : panel.dependents) EXPECT_TRUE(dependent->IsThisEnabled());
        // Hours is chosen while the panel is free, so that the last check can show that locking
        // does not reset the choice.
        if (auto* hours = dynamic_cast<wxRadioButton*>(panel.dependents[1])) hours->SetValue(true);
        // Empty text is turned into 0, and a time of 0 locks the panel again.
        type(panel.time, "");
        EXPECT_EQ(panel.time->GetValue(), "0");
        for (wxWindow* dependent : panel.dependents) EXPECT_FALSE(dependent->IsThisEnabled());
        EXPECT_TRUE(static_cast<wxRadioButton*>(panel.dependents[1])->GetValue()) << "values are kept";
    }
}

TEST_F(OptionsTest, PowerSaveAndListenBeforeTalk) {
    // Ticked first, since a power save value other than 0 must both untick this box and lock it.
    tick(window->LBT_CheckBox, true);
    type(window->pwSavOff, "250");
    EXPECT_EQ(window->pwSavOff->GetValue(), "200");
    EXPECT_TRUE(window->pwSava->IsThisEnabled());
    EXPECT_FALSE(window->LBT_CheckBox->GetValue());
    EXPECT_FALSE(window->LBT_CheckBox->IsThisEnabled());
    // Gives pwSava a value, so that its return to 0 together with pwSavOff can be seen.
    type(window->pwSava, "12");
    type(window->pwSavOff, "");
    EXPECT_EQ(window->pwSavOff->GetValue(), "0");
    EXPECT_EQ(window->pwSava->GetValue(), "0");
    EXPECT_FALSE(window->pwSava->IsThisEnabled());
    EXPECT_TRUE(window->LBT_CheckBox->IsThisEnabled());
}

TEST_F(OptionsTest, AddressingInterlocks) {
    // As built: broadcasting on, so no acknowledge and no addressing by the DTE.
    EXPECT_TRUE(window->broadcastingCheckBox->GetValue());
    EXPECT_FALSE(window->addressFromDTECheckBox->IsThisEnabled());
    EXPECT_FALSE(window->ackCheckBox->IsThisEnabled());

    // Broadcasting off frees acknowledge and addressing by the DTE, but ticks neither of them.
    tick(window->broadcastingCheckBox, false);
    EXPECT_TRUE(window->ackCheckBox->IsThisEnabled());
    EXPECT_FALSE(window->ackCheckBox->GetValue());
    EXPECT_TRUE(window->addressFromDTECheckBox->IsThisEnabled());

    // With the address coming from the DTE, broadcasting, the received address option and the
    // fixed target are all locked.
    tick(window->addressFromDTECheckBox, true);
    EXPECT_FALSE(window->broadcastingCheckBox->GetValue());
    EXPECT_FALSE(window->broadcastingCheckBox->IsThisEnabled());
    EXPECT_FALSE(window->rxAddressForTxCheckBox->GetValue());
    EXPECT_FALSE(window->rxAddressForTxCheckBox->IsThisEnabled());
    EXPECT_FALSE(window->radioTarget->IsThisEnabled());

    // The locks are lifted, but the boxes stay unticked: earlier choices are not brought back.
    tick(window->addressFromDTECheckBox, false);
    EXPECT_TRUE(window->broadcastingCheckBox->IsThisEnabled());
    EXPECT_FALSE(window->broadcastingCheckBox->GetValue());
    EXPECT_TRUE(window->rxAddressForTxCheckBox->IsThisEnabled());
    EXPECT_FALSE(window->rxAddressForTxCheckBox->GetValue());
    EXPECT_TRUE(window->radioTarget->IsThisEnabled());
}

TEST_F(OptionsTest, RxAddressForTxKeepsTheAddressingLocked) {
    tick(window->rxAddressForTxCheckBox, true);
    EXPECT_FALSE(window->radioTarget->IsThisEnabled());
    // In the test above, broadcasting off frees addressing by the DTE. Here rxAddressForTxCheckBox
    // is still ticked and must keep it locked, along with the target.
    tick(window->broadcastingCheckBox, false);
    EXPECT_FALSE(window->addressFromDTECheckBox->IsThisEnabled());
    EXPECT_FALSE(window->radioTarget->IsThisEnabled());
}

TEST_F(OptionsTest, AcknowledgeOffClearsItsOptions) {
    // Needed first, because broadcasting keeps the acknowledge box locked.
    tick(window->broadcastingCheckBox, false);
    tick(window->ackCheckBox, true);
    EXPECT_TRUE(window->retryNumberBox->IsThisEnabled());
    EXPECT_TRUE(window->nakToDTECheckBox->IsThisEnabled());
    type(window->retryNumberBox, "4");
    tick(window->nakToDTECheckBox, true);
    // The 4 retries and the ticked NAK box must be reset as well as locked, so that no option of a
    // disabled acknowledge remains set.
    tick(window->ackCheckBox, false);
    EXPECT_EQ(window->retryNumberBox->GetValue(), "0");
    EXPECT_FALSE(window->retryNumberBox->IsThisEnabled());
    EXPECT_FALSE(window->nakToDTECheckBox->GetValue());
    EXPECT_FALSE(window->nakToDTECheckBox->IsThisEnabled());
}

TEST_F(OptionsTest, AesKeyStartsEmptyEachTime) {
    tick(window->aesCheckBox, true);
    EXPECT_TRUE(window->aesKey->IsThisEnabled());
    type(window->aesKey, "0123456789abcdef");
    tick(window->aesCheckBox, false);
    EXPECT_FALSE(window->aesKey->IsThisEnabled());
    // Ticking again must show an empty field and not the earlier key. The test does not fix
    // whether the key is cleared on unticking or on ticking.
    tick(window->aesCheckBox, true);
    EXPECT_EQ(window->aesKey->GetValue(), "");
}

TEST_F(OptionsTest, RelayOneFollowsTheRadio) {
    // Both times are filled because the option must zero the general safety time too, 9 to 0, as
    // well as relay 1's 12.
    type(window->safetyValue1, "12");
    type(window->safetyValue, "9");
    // A fatal check: the rest means nothing if the model does not offer this option.
    ASSERT_TRUE(window->lowEnergyReleEnable->IsShown());
    tick(window->lowEnergyReleEnable, true);
    EXPECT_EQ(window->safetyValue1->GetValue(), "0");
    EXPECT_EQ(window->safetyValue->GetValue(), "0");
    EXPECT_FALSE(window->safetyValue1->IsThisEnabled());
    EXPECT_FALSE(window->safetyReleStatus1->IsThisEnabled());
    // Turning the option off unlocks the time but leaves it at 0; the 12 is not restored.
    tick(window->lowEnergyReleEnable, false);
    EXPECT_TRUE(window->safetyValue1->IsThisEnabled());
    EXPECT_EQ(window->safetyValue1->GetValue(), "0");
}

TEST_F(OptionsTest, DigipeatersPanelKeepsItsValues) {
    toggle(window->digipeatersButton, true);
    EXPECT_TRUE(window->digipeatersPanel->IsShown());
    type(window->digipeater5, "42");
    toggle(window->digipeatersButton, false);
    EXPECT_FALSE(window->digipeatersPanel->IsShown());
    EXPECT_EQ(window->digipeater5->GetValue(), "42");
    // Hiding the panel must not drop its values from the collected set. The -1 is the fallback for
    // an absent key, which keeps that case apart from a wrong number.
    EXPECT_EQ(collect().intOr("digipeater_5", -1), 42);
}

TEST_F(EditorTest, SerialTypeFreesFlowControlOnRs232) {
    chooseModel(K88_A);
    EXPECT_TRUE(window->DTE_serialType->IsShown());
    EXPECT_TRUE(window->DTE_flowControl->IsShown());
    // Entry 0 is RS232 and entry 1 is RS485. Flow control is ticked under the first, so that the
    // change to the second has something to clear.
    choose(window->DTE_serialType, 0);
    EXPECT_TRUE(window->DTE_flowControl->IsThisEnabled());
    tick(window->DTE_flowControl, true);
    choose(window->DTE_serialType, 1);
    EXPECT_FALSE(window->DTE_flowControl->GetValue());
    EXPECT_FALSE(window->DTE_flowControl->IsThisEnabled());
}

TEST_F(EditorTest, Rs485OnlyModelHidesTheSerialType) {
    chooseModel(K88_B);
    EXPECT_FALSE(window->DTE_serialType->IsShown());
    EXPECT_FALSE(window->DTE_flowControl->IsShown());
    // The hidden control must still hold entry 1, the one that locks flow control in the test
    // above.
    EXPECT_EQ(window->DTE_serialType->GetSelection(), 1);
}

}  // namespace
}  // namespace ondaris::testing
