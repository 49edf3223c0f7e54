// Rules of the configuration editor that need no window: channel lists, the UHF
// channel raster, the numeric-field rule, the checks a value must pass before it
// goes to a modem or a file, and which keys a shown parameter set must carry.
// The window code (editor_*.cpp) asks these functions and only moves the answers
// into controls, so every rule here is tested without a display.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comunication/parameters.h"
#include "files/config_checks.h"

namespace ondaris::editor {

// ---- Numbers typed into text fields -----------------------------------------

/// A text field's content read as a decimal whole number: blanks around it and
/// one leading sign are accepted, nothing else. Values beyond the 64-bit range
/// are clamped to it (they are far above every field's limit anyway).
std::optional<std::int64_t> parseWholeNumber(std::string_view text);

/// What the numeric-field rule does with a text: the number it goes on with, and
/// the text that replaces the field's content (none when the text stays as typed).
struct NumericRuleOutcome {
    std::int64_t number = 0;
    std::optional<std::string> replacement;
};

/// Non-numbers (the empty text included) become "0", numbers above `limit`
/// become the limit; anything else stays as typed, leading zeros included.
NumericRuleOutcome numericFieldRule(std::string_view text, std::int64_t limit);

/// The byte fields of the ModBus page always show the number they hold, written
/// in decimal: "007" becomes "7", "" becomes "0", "300" becomes "255".
std::string byteFieldText(std::string_view text);

/// Why a text cannot be collected as a whole number in [0, max].
enum class NumberProblem { none, notWholeNumber, negative, aboveLimit };
NumberProblem checkWholeNumber(std::string_view text, std::int64_t max);

/// An AES key goes to the modem one byte per character: exactly 16 characters,
/// each of code 0-255.
bool aesKeyIsValid(std::u32string_view key);

/// A routing table is stored with a one-byte node count.
inline constexpr std::size_t kMaxRoutingRows = 255;

// ---- VHF channels ------------------------------------------------------------

/// `listaFrequenzeVHF_ch`: the channel frequencies (MHz, as shown) of a VHF
/// bandwidth choice 0-2; empty for any other index.
const std::vector<std::string>& vhfChannels(int canalization);

/// Number of agility boxes.
inline constexpr int kAgilityBoxes = 6;

/// Bits 0-5 of activeChannels that are set, lowest first.
std::vector<int> setChannelBits(std::int64_t activeChannels);

// ---- UHF channel raster ------------------------------------------------------
//
// Frequencies are handled as whole multiples of 10 Hz (the fifth decimal of a
// value in MHz), so band limits, steps and comparisons are exact integers and
// no channel can look outside its band because of how a decimal is stored.

using FreqUnits = std::int64_t;
inline constexpr FreqUnits kUnitsPerMHz = 100000;

FreqUnits toUnits(double mhz);
double toMHz(FreqUnits units);
/// "%.5f" of the frequency, independent of the process's locale.
std::string formatFrequency(FreqUnits units);
/// A frequency text ("869.41250") read back; nothing for text that is no number.
std::optional<FreqUnits> parseFrequency(std::string_view text);

/// Channel step of a UHF bandwidth choice: 25 kHz for 0, 50 kHz otherwise.
FreqUnits uhfStep(int canalizationUhf);

/// Lower and upper edge of a band text: its first and third blank-separated words.
std::optional<std::pair<FreqUnits, FreqUnits>> bandEdgesFromText(std::string_view text);

/// Edges of the four bands, as the band choice lists them (fallback when a
/// translated band text does not read as numbers).
std::pair<FreqUnits, FreqUnits> bandEdges(int band);

struct UhfBand {
    FreqUnits minF = 0;  ///< lowest channel
    FreqUnits maxF = 0;  ///< highest channel
    FreqUnits step = 0;
};

/// Channels of a band at a step: the lowest half a step above the lower edge,
/// the highest half a step below the upper edge.
UhfBand bandChannels(std::pair<FreqUnits, FreqUnits> edges, FreqUnits step);

/// "+": the next channel, wrapping from the highest to the lowest. A value that
/// lies outside the band after the step also goes to the lowest channel.
FreqUnits stepUp(FreqUnits value, const UhfBand& band);
/// "-": the previous channel, wrapping from the lowest to the highest.
FreqUnits stepDown(FreqUnits value, const UhfBand& band);

/// Two channels too close: equal, or exactly one step apart.
bool channelsCollide(FreqUnits a, FreqUnits b, FreqUnits step);

struct CollisionMarks {
    bool ch1 = false, ch2 = false, ch3 = false;
};
/// Which fields turn red. ch2/ch3 are given only when those channels are in use
/// (CH3 counts only together with CH2).
CollisionMarks collisionMarks(FreqUnits ch1, std::optional<FreqUnits> ch2, std::optional<FreqUnits> ch3,
                              FreqUnits step);

/// activeChannels of the UHF family: 23 link + CH2 + CH3, 19 link + CH2,
/// 17 link only, 1 without link whatever the channel boxes hold.
std::int64_t uhfActiveChannels(bool link, bool ch2, bool ch3);

// ---- Parameter sets shown in the window --------------------------------------

/// Keys that the window needs to show a parameter set of this model and that are
/// missing or hold something that cannot be shown (a text where a number
/// belongs, a choice index out of range). Keys that have a default when missing
/// are not listed. `fallbackMode` is the mode the window shows when the set
/// carries no usable `deviceMode`.
std::vector<std::string> unusableKeysForShow(const ParameterSet& set, int model, int fallbackMode);

/// Everything that keeps a radio's parameter set from being opened: the value
/// checks before a write (files/config_checks.h), then each key the window cannot
/// show that those checks did not name already. The one rule of `ondaris-cli
/// check` and of the window's Open, so that a file one of them takes the other
/// takes too; the texts are those `check` prints ("key: message").
std::vector<ValueProblem> radioProblems(const ParameterSet& set, int model);

/// Number of choices of the controls a key is shown in; nothing for keys that
/// are no choice. Used to keep an index out of range from reaching a control.
std::optional<int> choiceCount(std::string_view key, int model);

/// How a key that is shown as a number in a text field is bounded: fields with
/// a numeric rule show a larger value as their limit; fields without one can
/// only show what a modem byte holds (0-255). Nothing for other keys.
struct TextFieldLimit {
    std::int64_t limit = 255;
    bool hasRule = false;
};
std::optional<TextFieldLimit> textFieldLimit(std::string_view key);

/// Truth of a key as the window takes it: a bool or a non-zero number.
bool keyIsTrue(const ParameterSet& set, std::string_view key, bool fallback = false);

}  // namespace ondaris::editor
