/*
 * Checks the codec that turns a parameter set into the modem's configuration block and back. The
 * tests build a set with the helpers, encode it, compare single bytes or slices with written-out
 * values, and often decode the block again. CodecContext holds the model and the firmware age,
 * which choose the layout: 52 bytes for a VHF modem with old firmware, otherwise 72. Decoding
 * writes into a set the caller passes, so several tests fill that set beforehand to see what is
 * replaced and what is left alone.
 */
#include <gtest/gtest.h>

#include "comunication/codec.h"
#include "support/hex_text.h"
#include "listaModelli/listaModelli.h"

using namespace ondaris;
using ondaris::test::hexText;

namespace {

using Block = std::vector<std::uint8_t>;

// The keys the encoder cannot do without, for the given family.
ParameterSet requiredOnly(bool uhf) {
    // deviceMode 3 is Radiomodem mode, in which a block carries no routing table. Tests that need
    // routing rows set it to 2, ModBus.
    ParameterSet p{{"safeOutTimer", 0}, {"canalization", 0}, {"deviceMode", 3}, {"powerLevel", 2},
                   {"ACK", false},      {"activeChannels", 1}, {"AES_KEY", ""}};
    if (uhf)
        for (const char* key : {"freq_A_rx", "freq_B_rx", "freq_C_rx", "freq_A_tx", "freq_B_tx", "freq_C_tx"})
            p.set(key, 869.4125);
    return p;
}

// A failure is recorded with the key at fault, but the block is still returned, and it is then
// empty. Callers index into it without a check, so they must pass a set that encodes.
Block encode(const ParameterSet& p, CodecContext context, std::int64_t radioType = 0) {
    const auto result = encodeConfigurationBlock(p, context, radioType);
    EXPECT_TRUE(result.ok()) << result.missingKey;
    return result.block;
}

// The range is not checked: from + count must lie within the block.
Block slice(const Block& block, std::size_t from, std::size_t count) {
    return Block(block.begin() + static_cast<std::ptrdiff_t>(from),
                 block.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// A set with a value other than the default in nearly every field, typed as the decoder gives them back.
ParameterSet fullSet(bool uhf) {
    // The types matter as much as the numbers, because the round trip compares whole values.
    // AES_KEY has exactly 16 characters for the same reason: a shorter key would come back padded
    // with zeros and differ.
    ParameterSet p{
        {"safeOutTimer", 200},       {"canalization", uhf ? 1 : 2}, {"deviceMode", 2},
        {"slaveMaster", false},      {"powerLevel", 1},             {"flowControl", true},
        {"ACK", true},               {"NAKtoDTE", true},            {"addressFromDTE", false},
        {"rxAddressForTx", true},    {"broadcasting", false},       {"addressToDTE", true},
        {"LBT", true},               {"AES", true},                 {"cycleUpdateStep", 2},
        {"analogOnOff", true},       {"diagnosticData", true},      {"use485", true},
        {"ledOnOff", false},         {"safe_Tbase", true},          {"safe_polarity", true},
        {"activeChannels", uhf ? 23 : 0x85}, {"bandInUse", uhf ? 2 : 7}, {"systemCode", 77},
        {"deviceAddress", 12},       {"digipeater_1", 1},           {"digipeater_2", 2},
        {"digipeater_3", 3},         {"digipeater_4", 4},           {"digipeater_5", 5},
        {"digipeater_6", 6},         {"digipeater_7", 7},           {"digipeater_8", 255},
        {"targetAddress", 99},       {"baudDte", 6},                {"parity", 1},
        {"timeDTX", 40},             {"pwsavoff", 11},              {"pwsava", 255},
        {"repetitionNumber", 5},     {"cycleUpdate", 13},           {"internalNodeAddress", 247},
        {"unitQuantity", 16},        {"addressExternalNode", 33},   {"startReadingAddress", 40001},
        {"numberReadingAddress", 96}, {"externalNodeBootTime", 21}, {"modBusTimeOut", 45},
        {"safeOutTimer2", 180},      {"safe_Tbase2", true},         {"safe_polarity2", false},
        {"receiveEventFromSlave", true}, {"safeAnalogOut1", 31},    {"safeAnalogOut2", 17},
        {"safe_TbaseAnalog", true},  {"lowEnergyEnableRL1", true},  {"safeOutTimerAnalog", 9},
        {"AES_KEY", std::string("0123456789ABCDEF")}, {"externalNodeCommand", 3},
    };
    // The frequencies are set for UHF only, as a VHF block has no place for them and the round
    // trip would look for them in vain.
    if (uhf) {
        p.set("freq_A_rx", 869.4125);
        p.set("freq_B_rx", 869.4625);
        p.set("freq_C_rx", 869.5125);
        p.set("freq_A_tx", 868.0125);
        p.set("freq_B_tx", 869.7000);
        p.set("freq_C_tx", 869.9875);
    }
    return p;
}

// Keys the decoder does not give back for a context.
bool notDecoded(const std::string& key, CodecContext context) {
    // Old firmware uses bytes 32 to 35 for its pulse counter, where newer firmware has relay-2 and
    // analog settings. The encoder accepts these keys for both, so the round trip has to leave
    // them out for old firmware.
    static const std::vector<std::string> relayAndAnalog = {
        "safeOutTimer2",  "safe_Tbase2",      "safe_polarity2",     "receiveEventFromSlave", "safeAnalogOut1",
        "safeAnalogOut2", "safe_TbaseAnalog", "lowEnergyEnableRL1", "safeOutTimerAnalog",    "externalNodeCommand"};
    return context.oldFirmware && std::find(relayAndAnalog.begin(), relayAndAnalog.end(), key) != relayAndAnalog.end();
}

}  // namespace

TEST(Codec, BlockLengthByFamilyAndFirmware) {
    struct Case { int model; bool oldFirmware; std::size_t length; };
    // The first 52 bytes are common. Six frequency words of 3 bytes, the radio type and the ModBus
    // function add 20 and make 72. A UHF modem needs the frequencies, so its block is 72 long with
    // old firmware too.
    const Case cases[] = {{K85_A, false, 72}, {K85_A, true, 52}, {K20, true, 52},
                          {K88_A, false, 72}, {K88_T, true, 72}, {K85_N, false, 72}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << (c.oldFirmware ? " old" : " new"));
        EXPECT_EQ(encode(requiredOnly(isUhfModel(c.model)), {c.model, c.oldFirmware}).size(), c.length);
    }
}

TEST(Codec, VhfBlockOnNewFirmwareHasZerosInsteadOfFrequencies) {
    ParameterSet p = requiredOnly(false);
    p.set("freq_A_rx", 869.4125);  // not used by a VHF modem
    const Block block = encode(p, {K85_A, false}, 1);
    // Bytes 52 to 69 are the six words of 3 bytes. They stay in the block as zeros so that the
    // radio type and the ModBus function keep their places at 70 and 71.
    EXPECT_EQ(slice(block, 52, 18), Block(18, 0));
    EXPECT_EQ(block[70], 1);
    EXPECT_EQ(block[71], 3);
}

TEST(Codec, EncoderDefaultsForMissingKeys) {
    const Block block = encode(requiredOnly(false), {K85_A, false});
    struct Case { std::size_t offset; std::uint8_t value; const char* what; };
    // Byte 1 packs four fields: canalization 0 in bits 0-1, deviceMode 3 in bits 2-3, the master
    // flag in bit 4 and powerLevel 2 from bit 5. That is 0x0C + 0x10 + 0x40 = 0x5C. Byte 17 has
    // the baud code 4 in its low half and parity 0 in its high half.
    const Case cases[] = {
        {1, 0x10 | (3 << 2) | (2 << 5), "Master by default"}, {2, 0x10, "broadcasting by default"},
        {3, 0x00, "no RTU flags outside RTU models"},         {5, 0, "bandInUse"},
        {6, 1, "systemCode"},                                 {7, 1, "deviceAddress"},
        {16, 2, "targetAddress"},                             {17, 0x04, "9600 baud, no parity"},
        {18, 15, "timeDTX"},                                  {31, 30, "modBusTimeOut"},
        {71, 3, "ModBus function 3"},                         {70, 0, "radio type argument"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(block[c.offset], c.value);
    }
    for (std::size_t i = 8; i <= 15; ++i) EXPECT_EQ(block[i], 0) << "digipeater at " << i;
    // The two ranges stop on either side of byte 31, whose default of 30 is checked in the table
    // above.
    for (std::size_t i = 19; i <= 30; ++i) EXPECT_EQ(block[i], 0) << "byte " << i;
    for (std::size_t i = 32; i <= 51; ++i) EXPECT_EQ(block[i], 0) << "byte " << i;
}

TEST(Codec, MissingRequiredKeyIsReportedNotEncoded) {
    const std::vector<std::string> vhfRequired = {"safeOutTimer", "canalization", "deviceMode", "powerLevel",
                                                  "ACK",          "activeChannels", "AES_KEY"};
    for (bool uhf : {false, true}) {
        std::vector<std::string> required = vhfRequired;
        if (uhf)
            for (const char* key : {"freq_A_rx", "freq_B_rx", "freq_C_rx", "freq_A_tx", "freq_B_tx", "freq_C_tx"})
                required.push_back(key);
        for (const auto& key : required) {
            SCOPED_TRACE(key);
            ParameterSet p = requiredOnly(uhf);
            // Confirms that the helper really set the key. Otherwise a key dropped from
            // requiredOnly would make this round test nothing new.
            ASSERT_TRUE(p.erase(key));
            const auto result = encodeConfigurationBlock(p, {uhf ? K88_A : K85_A, false}, 0);
            EXPECT_FALSE(result.ok());
            // Each round lacks one key, so the key reported has to be that one.
            EXPECT_EQ(result.missingKey, key);
            EXPECT_TRUE(result.block.empty());
        }
    }
    // A VHF modem needs no frequencies.
    EXPECT_TRUE(encodeConfigurationBlock(requiredOnly(false), {K85_T, true}, 0).ok());
}

TEST(Codec, ValuesThatCannotBeEncodedAreReported) {
    struct Case { const char* key; Value value; };
    // missingKey also names a key that is present with an unusable value. The text "12" is not
    // converted to a number, and a null timeDTX is an error although a missing one gets the
    // default 15.
    const Case cases[] = {{"safeOutTimer", "12"}, {"timeDTX", nullptr}, {"AES_KEY", 0}, {"freq_B_tx", "869.4"},
                          {"freq_C_rx", std::numeric_limits<double>::quiet_NaN()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ParameterSet p = requiredOnly(true);
        p.set(c.key, c.value);
        const auto result = encodeConfigurationBlock(p, {K88_B, false}, 1);
        EXPECT_EQ(result.missingKey, c.key);
        EXPECT_TRUE(result.block.empty());
    }
}

TEST(Codec, OutOfRangeValuesStayInTheirField) {
    ParameterSet p = requiredOnly(false);
    p.set("safeOutTimer", 300);
    p.set("deviceMode", 7);              // 2 bits: must not reach slaveMaster
    p.set("slaveMaster", false);
    p.set("safeAnalogOut1", 40);         // 5 bits: must not reach receiveEventFromSlave
    p.set("parity", 0x13);               // 4 bits
    p.set("startReadingAddress", 0x12345);
    p.set("digipeater_8", -1);
    const Block block = encode(p, {K85_T, false});
    ASSERT_EQ(block.size(), 72u);
    // The low 8 bits of 300 are 44.
    EXPECT_EQ(block[0], 300 & 0xFF);
    // Two bits of deviceMode 7 leave 3, and bit 4 stays clear because slaveMaster is false. An
    // unmasked 7 << 2 would have set it.
    EXPECT_EQ(block[1], (3 << 2) | (2 << 5));
    // Five bits of 40 leave 8, since the bit worth 32 is cut off.
    EXPECT_EQ(block[33], 8 << 3);
    // Parity 0x13 keeps its low half 3 and goes to the high half of the byte, next to the default
    // baud code 4.
    EXPECT_EQ(block[17], 0x34);
    // The address keeps its low 16 bits, 0x2345, and is stored with the low byte first.
    EXPECT_EQ(block[26], 0x45);
    EXPECT_EQ(block[27], 0x23);
    EXPECT_EQ(block[15], 0xFF);
    // The target address follows the last digipeater, so the -1 must end at byte 15 and leave this
    // default alone.
    EXPECT_EQ(block[16], 2);
}

TEST(Codec, AesKeyFieldIsAlwaysSixteenBytes) {
    struct Case { std::string key; std::string field; };
    // The key is handled as raw bytes: one longer than 16 is cut, a shorter one is filled up with
    // zeros. The last case has five bytes, two of them for its first character, so 11 zeros
    // follow, and bytes above 0x7F pass through unchanged.
    const Case cases[] = {
        {"", std::string(16, '\0')},
        {"abc", std::string("abc") + std::string(13, '\0')},
        {"0123456789ABCDEFGHIJ", "0123456789ABCDEF"},
        {std::string(16, '\0'), std::string(16, '\0')},
        {"\xC3\xA8" "cl\xE9", std::string("\xC3\xA8" "cl\xE9") + std::string(11, '\0')},
    };
    for (const auto& c : cases) {
        for (CodecContext context : {CodecContext{K85_A, true}, CodecContext{K88_A, false}}) {
            SCOPED_TRACE(c.key + (context.oldFirmware ? " old" : " new"));
            ParameterSet p = requiredOnly(isUhfModel(context.model));
            p.set("AES_KEY", c.key);
            const Block block = encode(p, context);
            ASSERT_EQ(block.size(), context.oldFirmware ? 52u : 72u);
            EXPECT_EQ(std::string(block.begin() + 36, block.begin() + 52), c.field);
            ParameterSet decoded;
            ASSERT_TRUE(decodeConfigurationBlock(block, std::nullopt, context, decoded));
            // The modem's key comes back as its 16 raw bytes, also when it is empty.
            EXPECT_EQ(decoded.find("AES_KEY")->text(), c.field);
        }
    }
}

TEST(Codec, UhfCanalizationAndBandAreShifted) {
    ParameterSet p = requiredOnly(true);
    p.set("canalization", 0);
    p.set("bandInUse", 3);
    const Block block = encode(p, {K88_A, false});
    // For UHF both numbers are stored one higher: canalization 0 as 1 and band 3 as 4. The mask
    // takes out the two canalization bits, because deviceMode shares the byte.
    EXPECT_EQ(block[1] & 0x3, 1);
    EXPECT_EQ(block[5], 4);
    ParameterSet decoded;
    ASSERT_TRUE(decodeConfigurationBlock(block, std::nullopt, {K88_A, false}, decoded));
    EXPECT_EQ(decoded.intOr("canalization", 99), 0);
    EXPECT_EQ(decoded.intOr("bandInUse", 99), 3);

    // Band byte 0 lies below the first UHF band, so taking the 1 off again gives -1. The decoder
    // passes that on and does not fail.
    Block bandZero = block;
    bandZero[5] = 0;
    ASSERT_TRUE(decodeConfigurationBlock(bandZero, std::nullopt, {K88_A, false}, decoded));
    EXPECT_EQ(decoded.intOr("bandInUse", 99), -1);
    // VHF keeps the band byte as it is.
    ASSERT_TRUE(decodeConfigurationBlock(bandZero, std::nullopt, {K85_A, false}, decoded));
    EXPECT_EQ(decoded.intOr("bandInUse", 99), 0);
    // The same block read as VHF is not shifted back, so the stored 1 comes out as 1 where the UHF
    // reading gave 0. Decoding with the wrong family therefore succeeds but gives other settings.
    EXPECT_EQ(decoded.intOr("canalization", 99), 1);
}

TEST(Codec, BaudRateAndParityShareByte17) {
    ParameterSet p = requiredOnly(false);
    p.set("baudDte", 3);
    p.set("parity", 2);
    const Block block = encode(p, {K85_A, false});
    // Baud code 3 would be 3 without a shift, but the byte holds it one higher, as 4, in the low
    // half. Parity 2 is in the high half unshifted.
    EXPECT_EQ(block[17], 0x24);
    ParameterSet decoded;
    ASSERT_TRUE(decodeConfigurationBlock(block, std::nullopt, {K85_A, false}, decoded));
    EXPECT_EQ(decoded.intOr("baudDte", -9), 3);
    EXPECT_EQ(decoded.intOr("parity", -9), 2);
}

TEST(Codec, FrequencyWords) {
    struct Case { const char* key; double mhz; const char* word; };
    // A word is the frequency in MHz times 8192, rounded, with the low byte first. 869.4625 * 8192
    // = 7122636.8 gives 7122637, which is 0x6CAECD and is stored as CD AE 6C.
    const Case cases[] = {{"freq_A_rx", 869.4125, "33 AD 6C"}, {"freq_B_rx", 869.4625, "CD AE 6C"},
                          {"freq_C_rx", 869.5125, "66 B0 6C"}};
    ParameterSet p = requiredOnly(true);
    for (const auto& c : cases) p.set(c.key, c.mhz);
    // A UHF block has its frequencies at byte 52 with either firmware, so the same offsets serve
    // both rounds.
    for (bool oldFirmware : {false, true}) {
        const Block block = encode(p, {K88_A, oldFirmware});
        ParameterSet decoded;
        ASSERT_TRUE(decodeConfigurationBlock(block, std::nullopt, {K88_A, oldFirmware}, decoded));
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].key);
            EXPECT_EQ(hexText(slice(block, 52 + 3 * i, 3)), cases[i].word);
            // The comparison is exact, so the decoder has to undo the rounding of the word and
            // give back the decimal number that was entered.
            EXPECT_EQ(decoded.find(cases[i].key)->toReal(), cases[i].mhz);
        }
    }
}

TEST(Codec, FrequencyWordRoundsHalvesToEven) {
    // (2k + 1) / 16384 MHz lies exactly half-way between the words k and k + 1.
    struct Case { std::uint32_t k; std::uint32_t word; };
    // A half goes to the even neighbour: 7122226.5 falls to 7122226, while 7122227.5 rises to
    // 7122228. Rounding halves up would fail the first and third cases.
    const Case cases[] = {{7122226, 7122226}, {7122227, 7122228}, {0, 0}, {1, 2}};
    for (const auto& c : cases) {
        const double mhz = (2.0 * c.k + 1.0) / 16384.0;
        // The half is exact in a double, because the divisor is a power of two. Without that the
        // rounding below would not be tested at a true half.
        EXPECT_EQ(FtoFvco(mhz), c.k + 0.5);
        EXPECT_EQ(frequencyWord(mhz), c.word) << c.k;
    }
    EXPECT_EQ(frequencyWord(869.4125), 0x6CAD33u);
    // 7122227 / 8192 is about 869.41248, so FvcoToF also rounds its result to reach 869.4125.
    EXPECT_EQ(FvcoToF(0x6CAD33), 869.4125);
    // Outside the 24-bit field the word keeps its low 24 bits.
    EXPECT_EQ(frequencyWord(16777216.0 / 8192 + 1.0 / 8192), 1u);
    // Infinity gives 0, because converting it directly to an integer has no defined result in C++.
    EXPECT_EQ(frequencyWord(std::numeric_limits<double>::infinity()), 0u);
}

TEST(Codec, DecodedFrequencyReencodesToTheSameWord) {
    // FvcoToF rounds, so its error has to stay below half a step, 1/16384 or about 0.00006 MHz, or
    // the word would change. The list includes the smallest non-zero word and the largest that 24
    // bits can hold.
    for (std::uint32_t word : {0x6CAD33u, 0x6C0000u, 0x6CFFFFu, 0x000001u, 0xFFFFFFu, 0x6B2A15u}) {
        EXPECT_EQ(frequencyWord(FvcoToF(word)), word) << word;
    }
}

TEST(Codec, RadioTypeComesFromTheArgument) {
    ParameterSet p = requiredOnly(true);
    // The set says 0 and the argument says 1. Byte 70 must follow the argument, and the decoder
    // then reports that 1 under this key.
    p.set("radioVhfUhf", 0);
    const Block block = encode(p, {K88_A, false}, 1);
    EXPECT_EQ(block[70], 1);
    ParameterSet decoded;
    ASSERT_TRUE(decodeConfigurationBlock(block, std::nullopt, {K88_A, false}, decoded));
    EXPECT_EQ(decoded.intOr("radioVhfUhf", -1), 1);
    // A UHF block of old firmware is 72 bytes long too, so byte 70 exists and takes the argument
    // 0.
    EXPECT_FALSE(encode(p, {K88_A, true}, 0)[70]);
}

TEST(Codec, RoundTripGivesBackTheSet) {
    const int models[] = {K85_A, K85_T, K88_A, K88_T};
    for (int model : models) {
        for (bool oldFirmware : {false, true}) {
            const bool uhf = isUhfModel(model);
            const CodecContext context{model, oldFirmware};
            SCOPED_TRACE(testing::Message() << model << (oldFirmware ? " old" : " new"));
            const ParameterSet original = fullSet(uhf);
            const Block block = encode(original, context, uhf ? 1 : 0);
            // The set starts with the initial values, so a key the decoder does not write can be
            // recognised below by its unchanged value.
            ParameterSet decoded = initialDeviceParameters();
            ASSERT_TRUE(decodeConfigurationBlock(block, std::nullopt, context, decoded));
            for (const auto& [key, value] : original) {
                if (notDecoded(key, context)) continue;
                const Value* back = decoded.find(key);
                // This has to end the test, since the next line reads through the pointer.
                ASSERT_NE(back, nullptr) << key;
                EXPECT_EQ(*back, value) << key;
            }
            EXPECT_EQ(decoded.intOr("lenDataConf", -1), static_cast<std::int64_t>(block.size()));
            if (oldFirmware) {
                // Old firmware keeps its pulse counter where the relay-2 and analog settings are.
                const std::int64_t counter = block[32] | (block[33] << 8) | (block[34] << 16) |
                                             (std::int64_t{block[35]} << 24);
                // The counter is put together from bytes 32 to 35, low byte first. The last byte
                // is widened before its shift by 24, because a value from 128 up would reach the
                // sign bit of an int.
                EXPECT_EQ(decoded.intOr("counter", -1), counter);
                const ParameterSet initial = initialDeviceParameters();
                for (const char* key : {"safeOutTimer2", "safe_Tbase2", "safe_polarity2", "receiveEventFromSlave",
                                        "safeAnalogOut1", "safeAnalogOut2", "safe_TbaseAnalog", "safeOutTimerAnalog",
                                        "radioVhfUhf", "externalNodeCommand"})
                    EXPECT_EQ(*decoded.find(key), *initial.find(key)) << key;
                // The comparison with the initial value does not serve for this key, so its
                // absence is checked instead.
                EXPECT_FALSE(decoded.contains("lowEnergyEnableRL1"));
            } else {
                EXPECT_FALSE(decoded.contains("counter"));
                EXPECT_EQ(decoded.intOr("radioVhfUhf", -1), uhf ? 1 : 0);
            }
        }
    }
}

TEST(Codec, K3ModeIsNeitherEncodedNorDecoded) {
    ParameterSet p = requiredOnly(false);
    const Block without = encode(p, {K85_A, false});
    p.set("K3Mode", true);
    EXPECT_EQ(encode(p, {K85_A, false}), without);
    ParameterSet decoded{{"K3Mode", true}};
    ASSERT_TRUE(decodeConfigurationBlock(without, std::nullopt, {K85_A, false}, decoded));
    // The decoder neither removes nor resets a key it has no field for, so the value from before
    // the call is still there.
    EXPECT_EQ(*decoded.find("K3Mode"), Value(true));
}

TEST(Codec, ShortBlocksFailAndLeaveTheSetAlone) {
    ParameterSet modbus = requiredOnly(true);
    // Routing entries are read in ModBus mode. In another mode the announced node count would not
    // make the block too short.
    modbus.set("deviceMode", 2);
    const Block uhfModbus = encode(modbus, {K88_A, true});
    struct Case { const char* name; CodecContext context; std::size_t length; std::optional<int> nodes; bool ok; };
    // Old UHF replies have 72 bytes of settings, 2 of sum and 11 for each routing entry. Two
    // entries need 74 + 22 = 96 bytes, so 95 must fail. Without entries old firmware needs 36
    // bytes, which reach to the end of the counter.
    const Case cases[] = {
        {"new firmware 71", {K85_A, false}, 71, std::nullopt, false},
        {"new firmware 72", {K85_A, false}, 72, std::nullopt, true},
        {"old firmware 35", {K85_A, true}, 35, std::nullopt, false},
        {"old firmware 36", {K85_A, true}, 36, std::nullopt, true},
        {"old firmware 3", {K85_A, true}, 3, 0, false},
        {"empty", {K88_A, true}, 0, std::nullopt, false},
        {"old UHF, 2 entries announced, one byte short", {K88_A, true}, 74 + 22 - 1, 2, false},
        {"old UHF, 2 entries", {K88_A, true}, 74 + 22, 2, true},
        {"negative node count", {K88_A, true}, 74 + 22, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Block block = uhfModbus;
        // Cuts the block or lengthens it with filler, so that the length is what decides. The mode
        // in byte 1 stays ModBus in every case that is long enough to hold it.
        block.resize(c.length, 0x5A);
        ParameterSet into = initialDeviceParameters();
        EXPECT_EQ(decodeConfigurationBlock(block, c.nodes, c.context, into), c.ok);
        if (!c.ok) {
            // The whole set is compared, so the decoder has to check the lengths before it writes
            // the first key.
            EXPECT_EQ(into, initialDeviceParameters());
        }
    }
}

TEST(Codec, OldUhfBlockEndingEarlyReadsMissingWordsAsZero) {
    ParameterSet p = requiredOnly(true);
    const Block full = encode(p, {K88_A, true});
    // The frequencies start at byte 52, so 55 bytes end right after the first word of 3.
    const Block cut(full.begin(), full.begin() + 55);  // only freq_A_rx is complete
    ParameterSet decoded;
    ASSERT_TRUE(decodeConfigurationBlock(cut, std::nullopt, {K88_A, true}, decoded));
    EXPECT_EQ(decoded.find("freq_A_rx")->toReal(), 869.4125);
    for (const char* key : {"freq_B_rx", "freq_C_rx", "freq_A_tx", "freq_B_tx", "freq_C_tx"})
        EXPECT_EQ(decoded.find(key)->toReal(), 0.0) << key;
    // The length recorded is that of the bytes received, not the 72 of a full block.
    EXPECT_EQ(decoded.intOr("lenDataConf", -1), 55);
}

TEST(Codec, RoutingEntriesOfOldFirmware) {
    RoutingTable table;
    // The fields are node, system code, eight digipeaters and target, one byte each, which makes
    // 11 bytes per entry.
    NodeRecord seven{7, 1, {2, 3, 4, 5, 6, 7, 8, 9}, 10};
    NodeRecord three{3, 11, {12, 13, 14, 15, 16, 17, 18, 19}, 20};
    table.rows = {{0, seven}, {1, three}};
    const Block entries = RoutingTableToString(table);
    ASSERT_EQ(entries.size(), 22u);
    // Node 3 comes first although the table lists node 7 before it, because the entries are
    // written in ascending order of their node.
    EXPECT_EQ(hexText(slice(entries, 0, 11)), "03 0B 0C 0D 0E 0F 10 11 12 13 14");
    EXPECT_EQ(hexText(slice(entries, 11, 11)), "07 01 02 03 04 05 06 07 08 09 0A");

    for (bool uhf : {true, false}) {
        SCOPED_TRACE(uhf ? "UHF" : "VHF");
        const CodecContext context{uhf ? K88_A : K85_A, true};
        ParameterSet p = requiredOnly(uhf);
        p.set("deviceMode", 2);
        Block reply = encode(p, context);
        reply.insert(reply.end(), {0x00, 0x00});  // the sum, not examined
        EXPECT_EQ(reply.size(), static_cast<std::size_t>(uhf ? LEN_CONF_UHF : LEN_CONF_VHF));
        reply.insert(reply.end(), entries.begin(), entries.end());

        ParameterSet decoded;
        ASSERT_TRUE(decodeConfigurationBlock(reply, 2, context, decoded));
        ASSERT_TRUE(decoded.find("modBus_routingTable")->isRoutingTable());
        const RoutingTable& back = decoded.find("modBus_routingTable")->routingTable();
        ASSERT_EQ(back.size(), 2u);
        // The decoder numbers the rows from 0 in the order they are stored, so node 3 now has key
        // 0, where it had 1 in the table that was encoded.
        EXPECT_EQ(back.rows[0], (std::pair<std::int64_t, NodeRecord>{0, three}));
        EXPECT_EQ(back.rows[1], (std::pair<std::int64_t, NodeRecord>{1, seven}));

        // The same reply in Radiomodem mode carries no table.
        reply[1] = static_cast<std::uint8_t>((reply[1] & ~0x0C) | (3 << 2));
        // decoded still holds the table of the first call. The null below shows that it is
        // cleared, not left over from the other mode.
        ASSERT_TRUE(decodeConfigurationBlock(reply, 2, context, decoded));
        EXPECT_TRUE(decoded.find("modBus_routingTable")->isNull());
    }
}

TEST(Codec, RoutingTableWithoutNodeCountIsKept) {
    RoutingTable table;
    table.rows = {{0, NodeRecord{5, 1, {}, 2}}};
    ParameterSet p = requiredOnly(false);
    p.set("deviceMode", 2);
    const Block block = encode(p, {K85_A, false});
    ParameterSet device{{"modBus_routingTable", table}};
    // Without a node count the decoder cannot tell how many entries there are, so even in ModBus
    // mode it leaves the table already in the set as it is.
    ASSERT_TRUE(decodeConfigurationBlock(block, std::nullopt, {K85_A, false}, device));
    EXPECT_EQ(*device.find("modBus_routingTable"), Value(table));
}

TEST(Codec, StorageOrderIsByIdNodoAndStable) {
    RoutingTable table;
    // The two rows of node 9 have system codes 1 and 3. Nodes 2 and 5 go ahead of them, and an
    // unstable sort could swap the two, so the system codes show which row is which.
    table.rows = {{0, NodeRecord{9, 1, {}, 0}}, {1, NodeRecord{2, 2, {}, 0}}, {2, NodeRecord{9, 3, {}, 0}},
                  {3, NodeRecord{5, 4, {}, 0}}};
    std::vector<std::int64_t> systemIds;
    for (const auto& node : rowsInStorageOrder(table)) systemIds.push_back(node.systemId);
    EXPECT_EQ(systemIds, (std::vector<std::int64_t>{2, 4, 1, 3}));
}

TEST(Codec, DefaultSetsEncode) {
    for (int model : {K85_A, K85_T, K88_A, K88_B, K88_T}) {
        for (bool oldFirmware : {false, true}) {
            // The defaults must hold every key the encoder requires, including the six frequencies
            // of the UHF models.
            const auto result = encodeConfigurationBlock(defaultParameters(model), {model, oldFirmware}, 0);
            EXPECT_TRUE(result.ok()) << model << " " << result.missingKey;
        }
    }
    const Block block = encode(defaultParameters(K88_A), {K88_A, false});
    // The three receive words are followed by the same three for transmission, so by default each
    // channel sends and receives on one frequency.
    EXPECT_EQ(hexText(slice(block, 52, 18)), "33 AD 6C CD AE 6C 66 B0 6C 33 AD 6C CD AE 6C 66 B0 6C");
    EXPECT_EQ(block[4], 17);
}
