// The form and the parameter set: which keys a collected set holds for each
// model and mode, round trips through showing and collecting, the order in
// which showing re-runs the rules, the checks before values leave the window.
#include <wx/grid.h>

#include <functional>
#include <set>

#include "comunication/parameter_schema.h"
#include "comunication/parameter_schema.h"
#include "ondaris/editor_widgets.h"
#include "tests/gui/editor_test_support.h"

namespace ondaris::testing {
namespace {


using Keys = std::vector<std::string>;

// The left side is taken by value, so appending works on a copy and the shared key lists stay
// intact. Order is kept because the comparison with a collected set depends on it.
Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The keys of a collected set, part by part, in the order files keep them.
const Keys kVhfChannels = {"canalization", "activeChannels"};
// The frequencies of the second and third channel are part of the set even while those channels
// are off.
const Keys kUhfChannels = {"canalization", "activeChannels", "bandInUse", "freq_A_rx", "freq_A_tx",
                           "freq_B_rx",    "freq_B_tx",      "freq_C_rx", "freq_C_tx"};
// AES_KEY is collected with AES off as well, and the deviceMode value sits among the shared keys
// whatever the mode.
const Keys kCommon = {"baudDte",    "parity",         "use485",        "flowControl",    "timeDTX",
                      "deviceMode", "systemCode",     "deviceAddress", "targetAddress",  "rxAddressForTx",
                      "addressFromDTE", "broadcasting", "addressToDTE", "K3Mode",       "ACK",
                      "repetitionNumber", "NAKtoDTE",  "pwsavoff",      "pwsava",         "AES",
                      "AES_KEY",    "safeOutTimer",   "safe_Tbase",    "safe_polarity"};
// Second relay and analog outputs, expected for the T models only and placed between the common
// keys and the power keys.
const Keys kRtuSafety = {"safeOutTimer2",    "safe_Tbase2",    "safe_polarity2", "safeOutTimerAnalog",
                         "safe_TbaseAnalog", "safeAnalogOut1", "safeAnalogOut2"};
const Keys kPowerAndPath = {"powerLevel",   "LBT",          "digipeater_1", "digipeater_2",
                            "digipeater_3", "digipeater_4", "digipeater_5", "digipeater_6",
                            "digipeater_7", "digipeater_8", "slaveMaster"};
// externalNodeBootTime and diagnosticData also occur in the tail of the other modes, but at other
// places, so the two tails cannot be merged without changing the order.
const Keys kModBusTail = {"modBus_routingTable", "internalNodeAddress", "externalNodeBootTime", "diagnosticData"};
// Mirror, Low Energy and Radiomodem share this tail; Low Energy adds externalNodeCommand right
// after it.
const Keys kOtherTail = {"cycleUpdate",          "cycleUpdateStep",      "unitQuantity",
                         "addressExternalNode",  "startReadingAddress",  "numberReadingAddress",
                         "externalNodeBootTime", "modBusTimeOut",        "lowEnergyEnableRL1",
                         "receiveEventFromSlave", "diagnosticData"};
// Closes the set of a T model, after the mode's tail and, in Low Energy, after
// externalNodeCommand.
const Keys kRtuEnd = {"analogOnOff", "ledOnOff"};

// One model and mode with the exact key sequence expected; an extra, missing or moved key fails
// the case.
struct KeySetCase {
    int model;
    int mode;
    Keys keys;
};

TEST_F(EditorTest, CollectedKeysPerModelAndMode) {
    const KeySetCase cases[] = {
        {K85_A, radiomodem, kVhfChannels + kCommon + kPowerAndPath + kOtherTail},
        {K85_A, modBus, kVhfChannels + kCommon + kPowerAndPath + kModBusTail},
        {K85_A, mirror, kVhfChannels + kCommon + kPowerAndPath + kOtherTail},
        {K85_A, lowEnergy, kVhfChannels + kCommon + kPowerAndPath + kOtherTail + Keys{"externalNodeCommand"}},
        {K88_B, radiomodem, kUhfChannels + kCommon + kPowerAndPath + kOtherTail},
        {K88_A, modBus, kUhfChannels + kCommon + kPowerAndPath + kModBusTail},
        {K85_T, radiomodem, kVhfChannels + kCommon + kRtuSafety + kPowerAndPath + kOtherTail + kRtuEnd},
        {K88_T, modBus, kUhfChannels + kCommon + kRtuSafety + kPowerAndPath + kModBusTail + kRtuEnd},
        {K88_T, lowEnergy,
         kUhfChannels + kCommon + kRtuSafety + kPowerAndPath + kOtherTail + Keys{"externalNodeCommand"} + kRtuEnd},
    };
    std::set<std::string> collectedSomewhere;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "model " << c.model << " mode " << c.mode);
        chooseModel(c.model);
        choose(window->modeSelection, c.mode);
        const auto set = collect();
        EXPECT_EQ(keysOf(set), c.keys);
        EXPECT_EQ(set.find("diagnosticData")->truthy(), c.mode == lowEnergy);
        for (const auto& key : keysOf(set)) collectedSomewhere.insert(key);
    }
    // A control bound to a key but left out of the collection would show a
    // value that no file and no modem ever receives. The counter alone is
    // written by its own command.
    for (const auto& binding : plainBindings(*window)) {
        if (binding.key == "counter") continue;
        EXPECT_TRUE(collectedSomewhere.count(std::string(binding.key))) << binding.key << " is never collected";
    }
}

// Every plain binding names a key of the parameter schema, once, and its control
// suits the key: a text field for a whole number with an editor limit, a check
// box or an Hours button (with its Minutes partner) for a flag, a list or radio
// box with as many entries as the key has choices in the model's family.
TEST_F(EditorTest, EveryBindingNamesASchemaKeyAndSuitsIt) {
    for (int model : {K85_A, K88_T}) {
        chooseModel(model);
        std::set<std::string_view> bound;
        for (const KeyBinding& binding : plainBindings(*window)) {
            SCOPED_TRACE(std::string(binding.key) + " on " + std::string(displayCode(model)));
            const schema::Parameter* row = schema::find(binding.key);
            ASSERT_NE(row, nullptr) << "not a key of the parameter schema";
            EXPECT_TRUE(bound.insert(binding.key).second) << "bound twice";
            ASSERT_NE(binding.control, nullptr);
            if (dynamic_cast<wxTextCtrl*>(binding.control)) {
                EXPECT_EQ(row->kind, schema::ValueKind::whole);
                EXPECT_GT(row->editorLimit, 0);
            } else if (dynamic_cast<wxCheckBox*>(binding.control)) {
                EXPECT_EQ(row->kind, schema::ValueKind::flag);
            } else if (dynamic_cast<wxRadioButton*>(binding.control)) {
                EXPECT_EQ(row->kind, schema::ValueKind::flag);
                EXPECT_NE(binding.minutes, nullptr);
            } else {
                const auto* list = dynamic_cast<wxItemContainerImmutable*>(binding.control);
                ASSERT_NE(list, nullptr) << "a control the bindings cannot convert";
                EXPECT_EQ(static_cast<std::int64_t>(list->GetCount()), row->choicesFor(isUhfModel(model)));
                // where the schema names the entries, the control shows those names
                const auto texts = schema::choiceTexts(binding.key, isUhfModel(model));
                for (std::size_t i = 0; i < texts.size() && i < list->GetCount(); ++i)
                    EXPECT_EQ(list->GetString(static_cast<unsigned>(i)), wxGetTranslation(texts[i])) << "entry " << i;
            }
        }
    }
}

TEST_F(EditorTest, RtuModelsAreCollectedOnRs485WithoutFlowControl) {
    chooseModel(K85_T);
    // SetSelection and SetValue send no event, so the window's rules do not run. The collected
    // values therefore show that the collection itself forces RS485 on and flow control off.
    window->DTE_serialType->SetSelection(0);
    window->DTE_flowControl->SetValue(true);
    const auto set = collect();
    EXPECT_EQ(set.intOr("use485", -1), 1);
    EXPECT_EQ(*set.find("flowControl"), Value(false));
}

TEST_F(EditorTest, RadiomodemIsAlwaysMaster) {
    chooseModel(K85_A);
    // Entry 0 is Slave. No mode is chosen here, so the test counts on the window starting in
    // Radiomodem, where the box is overridden with Master (1).
    window->masterSlaveBox->SetSelection(0);
    EXPECT_EQ(collect().intOr("slaveMaster", -1), 1);
}

// ----------------------------------------------------- channel round trips

struct UhfChannelsCase {
    // Bits 0 to 2 stand for CH1 to CH3 and bit 4 for the link: 23 is 0b10111, 19 is 0b10011, 17 is
    // 0b10001. Without the link only bit 0 is left, giving 1.
    std::int64_t activeChannels;
    bool link, ch2, ch3;
};

TEST_F(EditorTest, UhfActiveChannelsRoundTrip) {
    chooseModel(K88_A);
    const UhfChannelsCase cases[] = {
        {23, true, true, true}, {19, true, true, false}, {17, true, false, false}, {1, false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.activeChannels);
        auto set = defaultParameters(K88_A);
        set.set("activeChannels", c.activeChannels);
        // Only the receive side of CH2 and CH3 is set, to check below that the collection gives
        // the transmit side the same value.
        set.set("freq_B_rx", 869.5125);
        set.set("freq_C_rx", 869.5875);
        ASSERT_TRUE(show(set));
        EXPECT_EQ(window->UHF_link->GetValue(), c.link);
        EXPECT_EQ(window->UHF_EnableCH2->GetValue(), c.ch2);
        EXPECT_EQ(window->UHF_EnableCH3->GetValue(), c.ch3);
        EXPECT_EQ(window->UHF_CH3_panel->IsShown(), c.ch3);
        const auto collected = collect();
        EXPECT_EQ(collected.intOr("activeChannels", -1), c.activeChannels);
        // Holds in the unlinked case too: only CH1 can have a transmit frequency of its own.
        EXPECT_EQ(*collected.find("freq_B_tx"), *collected.find("freq_B_rx"));
        EXPECT_EQ(*collected.find("freq_C_tx"), *collected.find("freq_C_rx"));
        // With CH2 off its frequency is not compared with the stored one.
        if (c.ch2) {
            EXPECT_EQ(*collected.find("freq_B_rx"), Value(869.5125));
        }
    }
    // Without the link only CH1 counts, whatever the channel boxes hold.
    window->UHF_link->SetValue(false);
    window->UHF_EnableCH2->SetValue(true);
    EXPECT_EQ(collect().intOr("activeChannels", -1), 1);
}

TEST_F(EditorTest, UhfSeparateTransmitFrequencyRoundTrips) {
    chooseModel(K88_A);
    auto set = defaultParameters(K88_A);
    // The value 1 has no link bit, which is what makes the transmit field visible and lets it
    // differ from the receive one.
    set.set("activeChannels", 1);
    set.set("freq_A_rx", 869.4375);
    set.set("freq_A_tx", 869.6125);
    ASSERT_TRUE(show(set));
    EXPECT_EQ(window->freq_CH1->GetValue(), "869.43750");
    EXPECT_EQ(window->freq_CH1_tx->GetValue(), "869.61250");
    EXPECT_TRUE(window->UHF_freq_CH1_tx->IsShown());
    const auto collected = collect();
    EXPECT_EQ(*collected.find("freq_A_rx"), Value(869.4375));
    EXPECT_EQ(*collected.find("freq_A_tx"), Value(869.6125));
}

TEST_F(EditorTest, VhfMainAndAgilityChannelsRoundTrip) {
    chooseModel(K85_A);
    auto set = defaultParameters(K85_A);
    set.set("canalization", 0);
    set.set("activeChannels", 20);  // bits 2 and 4
    ASSERT_TRUE(show(set));
    // 20 is 0b10100. The lower bit gives the main channel, list index 2, and bit 4 becomes the
    // agility tick on the box at index 4.
    EXPECT_EQ(window->frequencyChoice->GetSelection(), 2);
    const auto boxes = window->agilityBoxes();
    EXPECT_TRUE(boxes[4]->GetValue());
    EXPECT_TRUE(boxes[2]->GetValue());
    // IsThisEnabled looks at the control's own state, while IsEnabled is also false when a parent
    // is disabled. The lock of the main channel is the box's own.
    EXPECT_FALSE(boxes[2]->IsThisEnabled());
    EXPECT_EQ(collect().intOr("activeChannels", -1), 20);
}

// ---------------------------------------------------- mode-specific sources

TEST_F(EditorTest, MirrorTakesTheEventFlagOfItsRole) {
    chooseModel(K85_A);
    pretendNewFirmware();
    choose(window->modeSelection, mirror);
    type(window->externalNodeBootTime, "11");
    type(window->externalBootTime_Mirror, "22");
    tick(window->mirrorEventReceiveFromSlave, true);
    auto set = collect();
    EXPECT_TRUE(set.find("receiveEventFromSlave")->truthy());
    EXPECT_EQ(set.intOr("externalNodeBootTime", -1), 22);

    choose(window->masterSlaveBox, 0);  // Slave: the flag comes from "Enable slave send event"
    set = collect();
    EXPECT_FALSE(set.find("receiveEventFromSlave")->truthy());
    tick(window->mirrorSlaveSendEvent, true);
    EXPECT_TRUE(collect().find("receiveEventFromSlave")->truthy());
}

TEST_F(EditorTest, ModBusCollectsTheGrid) {
    chooseModel(K85_A);
    choose(window->modeSelection, modBus);
    type(window->internalNodeBox, "4");
    type(window->externalNodeBootTimeBox, "6");
    auto set = collect();
    ASSERT_TRUE(set.find("modBus_routingTable")->isRoutingTable());
    EXPECT_TRUE(set.find("modBus_routingTable")->routingTable().empty());
    EXPECT_EQ(set.intOr("internalNodeAddress", -1), 4);
    EXPECT_EQ(set.intOr("externalNodeBootTime", -1), 6);
    click(window->m_button5);
    EXPECT_EQ(collect().find("modBus_routingTable")->routingTable().size(), 1u);
}

TEST_F(EditorTest, LowEnergyCollectsTheModbusCommand) {
    chooseModel(K88_A);
    pretendNewFirmware();
    choose(window->modeSelection, lowEnergy);
    choose(window->externalNodeCommandChoice, 3);
    EXPECT_EQ(collect().intOr("externalNodeCommand", -1), 3);
}

// -------------------------------------------------------- relay-1 views

TEST_F(EditorTest, RelayOneComesFromThePanelThatIsShown) {
    struct Case {
        int model;
        bool newFirmware;
        bool rtuPage;
    };
    for (const Case c : {Case{K85_A, false, false}, Case{K85_T, false, false}, Case{K85_T, true, true}}) {
        SCOPED_TRACE(::testing::Message() << c.model << (c.newFirmware ? " new" : " old"));
        chooseModel(c.model);
        if (c.newFirmware) pretendNewFirmware();
        EXPECT_EQ(window->safetyOptionsRTUPanel->IsShown(), c.rtuPage);
        auto set = defaultParameters(c.model);
        set.set("safeOutTimer", 33);
        // True means hours, so the Hours button must be the selected one of its pair.
        set.set("safe_Tbase", true);
        set.set("safe_polarity", 1);
        ASSERT_TRUE(show(set));
        wxTextCtrl* time = c.rtuPage ? window->safetyValue1 : window->safetyValue;
        EXPECT_EQ(time->GetValue(), "33");
        EXPECT_TRUE((c.rtuPage ? window->safetyHoursRadioBox1 : window->safetyHoursRadioBox)->GetValue());
        EXPECT_EQ((c.rtuPage ? window->safetyReleStatus1 : window->safetyReleStatus)->GetSelection(), 1);
        // Changes the visible field, so that collecting 44 shows it is the one read; a stored 33
        // carried along or the hidden twin would fail.
        type(time, "44");
        const auto collected = collect();
        EXPECT_EQ(collected.intOr("safeOutTimer", -1), 44);
        EXPECT_TRUE(collected.find("safe_Tbase")->truthy());
        EXPECT_EQ(collected.intOr("safe_polarity", -1), 1);
    }
}

// ------------------------------------------------------ the order of showing

TEST_F(EditorTest, ShownBroadcastingLocksTheStoredAcknowledge) {
    chooseModel(K85_A);
    auto set = defaultParameters(K85_A);
    set.set("broadcasting", true);
    set.set("ACK", false);
    set.set("repetitionNumber", 4);
    set.set("NAKtoDTE", true);
    ASSERT_TRUE(show(set));
    EXPECT_FALSE(window->ackCheckBox->IsThisEnabled());
    EXPECT_FALSE(window->retryNumberBox->IsThisEnabled());
    EXPECT_FALSE(window->nakToDTECheckBox->IsThisEnabled());
    EXPECT_EQ(window->retryNumberBox->GetValue(), "4");
    EXPECT_TRUE(window->nakToDTECheckBox->GetValue());
}

TEST_F(EditorTest, ShownLowEnergySetKeepsItsSafetyTime) {
    chooseModel(K85_A);
    auto set = defaultParameters(K85_A);
    set.set("deviceMode", lowEnergy);
    set.set("safeOutTimer", 9);
    set.set("numberReadingAddress", 120);
    set.set("pwsavoff", 0);
    set.set("LBT", true);
    ASSERT_TRUE(show(set));
    EXPECT_EQ(window->safetyValue->GetValue(), "9") << "the mode rule zeroes it, the stored value comes back";
    EXPECT_FALSE(window->safetyOptionsPanel->IsThisEnabled());
    EXPECT_EQ(window->numberReadingAddress->GetValue(), "96");
    EXPECT_TRUE(window->LBT_CheckBox->GetValue());
    EXPECT_TRUE(window->LBT_CheckBox->IsThisEnabled()) << "the power-save rule frees it again";
    EXPECT_EQ(pageTitles(), (std::vector<wxString>{"Basic", "Advanced", "Low Energy"}));
}

TEST_F(EditorTest, ShownAesKeyIsTheStoredOne) {
    chooseModel(K85_A);
    auto set = defaultParameters(K85_A);
    set.set("AES", true);
    // The key is 16 bytes long. A lone 0xE9 followed by a plain letter is not valid UTF-8, so a
    // conversion through UTF-8 in either direction would damage the key; the length and the round
    // trip below catch that.
    set.set("AES_KEY", std::string("k\xe9y-0123456789ab"));  // one byte per character, Latin-1 included
    ASSERT_TRUE(show(set));
    EXPECT_TRUE(window->aesKey->IsThisEnabled());
    EXPECT_EQ(window->aesKey->GetValue().length(), 16u);
    EXPECT_EQ(*collect().find("AES_KEY"), Value(std::string("k\xe9y-0123456789ab")));
}

// A digipeater other than zero opens the panel by itself. Showing a set with zeros afterwards
// updates the field but does not close the panel again.
TEST_F(EditorTest, DigipeatersOpenAndStayOpen) {
    chooseModel(K85_A);
    auto set = defaultParameters(K85_A);
    set.set("digipeater_3", 7);
    ASSERT_TRUE(show(set));
    EXPECT_TRUE(window->digipeatersButton->GetValue());
    EXPECT_TRUE(window->digipeatersPanel->IsShown());
    EXPECT_EQ(window->digipeater3->GetValue(), "7");
    set.set("digipeater_3", 0);
    ASSERT_TRUE(show(set));
    EXPECT_TRUE(window->digipeatersButton->GetValue());
    EXPECT_TRUE(window->digipeatersPanel->IsShown());
    EXPECT_EQ(window->digipeater3->GetValue(), "0");
}

TEST_F(EditorTest, SetWithoutRoutingTableLeavesTheModBusPage) {
    chooseModel(K85_A);
    choose(window->modeSelection, modBus);
    click(window->m_button5);
    type(window->internalNodeBox, "5");
    choose(window->masterSlaveBox, 0);
    auto set = defaultParameters(K85_A);  // Radiomodem, no routing table
    ASSERT_TRUE(show(set));
    EXPECT_EQ(window->routingTable->GetNumberRows(), 1);
    EXPECT_EQ(window->internalNodeBox->GetValue(), "5");
    EXPECT_EQ(window->masterSlaveBox->GetSelection(), 0) << "Radiomodem leaves the Mode box alone";
}

// The flag has no visible control on this model, but the hidden check box carries it from showing
// to collecting. Without that, reading a configuration and writing it back would clear K3Mode.
TEST_F(EditorTest, HiddenK3ModeTravelsThrough) {
    chooseModel(K85_A);
    auto set = defaultParameters(K85_A);
    set.set("K3Mode", true);
    ASSERT_TRUE(show(set));
    EXPECT_FALSE(window->k3ModeCheckBox->IsShown());
    EXPECT_TRUE(collect().find("K3Mode")->truthy());
}

TEST_F(EditorTest, DefaultsShowOnTheBasicPage) {
    chooseModel(K88_A);
    type(window->DTE_TimeDTX, "99");
    choose(window->modeSelection, modBus);
    // The only box: whether the edits may go (an unexpected one fails the test).
    wxTEST_DIALOG(click(window->setDefaults), AnswerDiscard(Unsaved::discard));
    EXPECT_EQ(window->settingsBook->GetSelection(), 0);
    EXPECT_EQ(window->DTE_TimeDTX->GetValue(), "15");
    EXPECT_EQ(window->DTE_baudRate->GetSelection(), 3);
    EXPECT_EQ(window->modeSelection->GetSelection(), radiomodem);
    EXPECT_EQ(collect().intOr("activeChannels", -1), 17);
}

// The record is taken before the model changes and read afterwards; if it referred to the window's
// current model it would now describe K88_B.
TEST_F(EditorTest, RadioModelRecordIsACopy) {
    chooseModel(K85_A);
    const auto stored = window->SaveRadioModelToDict();
    chooseModel(K88_B);
    EXPECT_EQ(stored.internalModelNumber, K85_A);
    EXPECT_EQ(stored.modelName, modelDisplayText(K85_A));
}

// --------------------------------------------- sets that lack keys or values

TEST_F(EditorTest, IncompleteSetIsShownAndNamed) {
    chooseModel(K85_A);
    type(window->DTE_TimeDTX, "77");
    type(window->systemCode, "44");
    window->powerLevel->SetSelection(0);
    auto set = defaultParameters(K85_A);
    set.erase("timeDTX");     // the encoder sends 15 in its place
    set.erase("systemCode");  // and 1 here
    set.erase("powerLevel");  // the modem needs it: nothing stands in for it
    set.set("parity", 9);
    set.set("deviceAddress", 12);
    wxString message;
    bool complete = true;
    wxTEST_DIALOG(complete = show(set), CaptureMessage("An error occurred", &message));
    EXPECT_FALSE(complete);
    EXPECT_NE(message.Find("powerLevel"), wxNOT_FOUND);
    EXPECT_NE(message.Find("parity"), wxNOT_FOUND);
    EXPECT_EQ(message.Find("timeDTX"), wxNOT_FOUND);
    EXPECT_EQ(message.Find("systemCode"), wxNOT_FOUND);
    EXPECT_EQ(message.Find("deviceAddress"), wxNOT_FOUND);
    EXPECT_EQ(window->powerLevel->GetSelection(), 0) << "left as it was";
    EXPECT_EQ(window->DTE_TimeDTX->GetValue(), "15") << "what the modem would get is shown";
    EXPECT_EQ(window->systemCode->GetValue(), "1") << "what the modem would get is shown";
    EXPECT_EQ(window->radioAddress->GetValue(), "12") << "what is there is shown";
}

TEST_F(EditorTest, StoredNumbersAboveAFieldAreCutOrNamed) {
    chooseModel(K85_A);
    auto set = defaultParameters(K85_A);
    set.set("timeDTX", 1000);   // longer than the field: shown as the field's limit
    set.set("systemCode", 300);  // no rule and no byte: not shown, named
    wxString message;
    wxTEST_DIALOG(show(set), CaptureMessage("An error occurred", &message));
    EXPECT_EQ(window->DTE_TimeDTX->GetValue(), "255");
    // The field keeps the 1 it held before, since 300 was not shown.
    EXPECT_EQ(window->systemCode->GetValue(), "1");
    EXPECT_NE(message.Find("systemCode"), wxNOT_FOUND) << message;
}

// ------------------------------------------------ checks before values leave

struct RefusalCase {
    const char* name;
    int model;
    int mode;
    // Runs on the window after the mode is chosen, so it can use controls that belong to that
    // mode.
    std::function<void(mainFrameGui*)> spoil;
    const char* named;  // part of the message
    const char* page;   // title of the page selected afterwards
};

TEST_F(EditorTest, ValuesThatCannotLeaveAreRefusedByName) {
    const RefusalCase cases[] = {
        {"system code", K85_A, radiomodem, [](mainFrameGui* w) { type(w->systemCode, "300"); }, "\"System Code\"",
         "Advanced"},
        {"negative DTX", K85_A, radiomodem, [](mainFrameGui* w) { type(w->DTE_TimeDTX, "-5"); }, "\"Time DTX\"",
         "Basic"},
        {"digipeater in a closed panel", K85_A, radiomodem, [](mainFrameGui* w) { type(w->digipeater3, "x"); },
         "\"Digipeater 3\"", "Advanced"},
        {"retry number", K88_A, radiomodem, [](mainFrameGui* w) { type(w->retryNumberBox, "-1"); },
         "\"Retry number\"", "Advanced"},
        {"master units", K85_A, lowEnergy, [](mainFrameGui* w) { type(w->masterUnitQuantityBox, "2a"); },
         "\"Master unit quantity\"", "Low Energy"},
        {"short AES key", K85_A, radiomodem,
         [](mainFrameGui* w) {
             tick(w->aesCheckBox, true);
             type(w->aesKey, "short");
         },
         "AES", "Advanced"},
        {"routing cell", K85_A, modBus,
         [](mainFrameGui* w) {
             click(w->m_button5);
             w->routingTable->SetCellValue(0, 5, "300");
         },
         "\"Repeater 3\"", "ModBus"},
        {"relay 2 of an RTU model", K85_T, radiomodem, [](mainFrameGui* w) { type(w->safetyValue2, "-3"); },
         "Rele 2", "Advanced"},
        // A field of a mode page that is not shown: the message names the mode that shows it.
        {"master units outside Low Energy", K85_A, radiomodem,
         [](mainFrameGui* w) { type(w->masterUnitQuantityBox, "300"); },
         "\"Master unit quantity\" must hold a whole number from 0 to 255.\n"
         "To change it, choose the mode \"Low Energy\" in \"Operative Mode\".",
         "Basic"},
        // Refused by the checks ondaris-cli makes too, named as the window names the field.
        {"Modbus command without an entry", K85_A, lowEnergy,
         [](mainFrameGui* w) { w->externalNodeCommandChoice->SetSelection(wxNOT_FOUND); },
         "Choose an entry in \"Modbus Command\".", "Low Energy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chooseModel(c.model);
        choose(window->modeSelection, c.mode);
        wxCommandEvent none;
        EXPECT_TRUE(window->CollectCheckedConfiguration(none).has_value());
        c.spoil(window);
        choosePage(window, 0);
        wxString message;
        std::optional<ParameterSet> collected;
        wxTEST_DIALOG(collected = window->CollectCheckedConfiguration(none),
                      CaptureMessage("An error occurred", &message));
        EXPECT_FALSE(collected.has_value());
        EXPECT_NE(message.Find(c.named), wxNOT_FOUND) << message;
        const int selected = window->settingsBook->GetSelection();
        ASSERT_NE(selected, wxNOT_FOUND);
        EXPECT_EQ(window->settingsBook->GetPageText(static_cast<size_t>(selected)), c.page);
        // Put the window back to a clean start for the next case.
        if (window->editorHasUnsavedChanges()) {
            wxTEST_DIALOG(click(window->setDefaults), AnswerDiscard(Unsaved::discard));
        } else {
            click(window->setDefaults);
        }
    }
}

// The checks cover exactly the fields the collection reads: a field of a mode
// page that the mode at hand does not collect (nor the counter, which goes to
// the modem on its own) cannot block a write.
TEST_F(EditorTest, OnlyFieldsThatAreCollectedAreChecked) {
    chooseModel(K85_T);
    choose(window->modeSelection, modBus);
    type(window->counterBoxValue, "-1");
    type(window->cycleUpdateBox, "-1");
    type(window->externalNodeBootTime, "-1");
    wxCommandEvent none;
    const auto collected = window->CollectCheckedConfiguration(none);
    ASSERT_TRUE(collected.has_value());
    EXPECT_FALSE(collected->contains("counter"));
    EXPECT_FALSE(collected->contains("cycleUpdate"));

    // In Mirror mode the cycle update time is collected, so it is checked.
    choose(window->modeSelection, mirror);
    type(window->cycleUpdateBox, "-1");
    wxString message;
    wxTEST_DIALOG(EXPECT_FALSE(window->CollectCheckedConfiguration(none)),
                  CaptureMessage("An error occurred", &message));
    EXPECT_TRUE(message.StartsWith("\"Cycle Update Time\" must hold a whole number from 0 to 255.")) << message;
}

TEST_F(EditorTest, LeftoverKeyWithAesOffIsCollectedAsNone) {
    // A modem or a file may hold a short key with AES off; the disabled field
    // shows it cut at its first NUL, and nobody can edit it.
    chooseModel(K85_A);
    ParameterSet set = window->comunicationModule->GetDefaultConfiguration(K85_A);
    set.set("AES", false);
    // The length is given because a string built from the literal alone would end at the first NUL
    // and hold three bytes instead of six.
    set.set("AES_KEY", std::string("abc\0\0\0", 6));
    show(set);
    EXPECT_FALSE(window->aesKey->IsEnabled());
    wxCommandEvent none;
    const auto collected = window->CollectCheckedConfiguration(none);
    ASSERT_TRUE(collected.has_value());
    EXPECT_EQ(*collected->find("AES_KEY"), Value(std::string()));

    // With AES on, the key typed is the one collected.
    tick(window->aesCheckBox, true);
    // Exactly 16 characters, the length that passes the check with AES on; the same field is now
    // read instead of being ignored.
    type(window->aesKey, "0123456789abcdef");
    EXPECT_EQ(*collect().find("AES_KEY"), Value(std::string("0123456789abcdef")));
}

TEST_F(EditorTest, DigipeaterRefusalOpensItsPanel) {
    chooseModel(K85_A);
    // 256 is the first value above the limit of 255, typed into a field whose panel is still
    // closed.
    type(window->digipeater8, "256");
    EXPECT_FALSE(window->digipeatersPanel->IsShown());
    wxCommandEvent none;
    wxTEST_DIALOG(EXPECT_FALSE(window->CollectCheckedConfiguration(none)),
                  ExpectMessage("An error occurred", "\"Digipeater 8\" must hold a whole number from 0 to 255."));
    // A refused field has to be visible, so the refusal opens the panel and sets its toggle button
    // to match; otherwise the user would be told about a field that is nowhere on the page.
    EXPECT_TRUE(window->digipeatersPanel->IsShown());
    EXPECT_TRUE(window->digipeatersButton->GetValue());
}

}  // namespace
}  // namespace ondaris::testing
