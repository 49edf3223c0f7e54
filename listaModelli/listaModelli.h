// The modem model catalogue: numbers, display codes, short descriptions and the
// groups of models that the rules of the program test.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ondaris {

// Model numbers. Only five of them are offered to the user; the others are
// kept because files and modems of older product lines may carry them.
enum ModelNumber : int {
    K20 = 0,
    K40 = 1,
    K41 = 2,
    K42 = 3,
    K43 = 4,
    K44 = 5,
    K60 = 6,
    K70 = 7,
    K71 = 8,
    K72 = 9,
    K85_A = 10,
    K85_T = 11,
    K85_N = 12,
    K88_A = 13,
    K88_B = 14,
    K88_T = 15,
    K88_N = 16,
};

inline constexpr int kModelCount = 17;

/// Short description of every model number 0-16.
extern const std::array<std::string_view, kModelCount> breveDescrizioneModelli;

/// Offered models, display code -> model number, in the order they are offered.
extern const std::array<std::pair<std::string_view, int>, 5> listaModelli;

bool isValidModel(int model);
/// 169 MHz family: 10, 11, 12.
bool isVhfModel(int model);
/// 868 MHz family: 13, 14, 15, 16.
bool isUhfModel(int model);
/// RTU models: 11, 15 (no configuration break; relay, analog and counter settings).
bool isRtuModel(int model);
/// Models whose data port is always RS-485: 11, 14, 15.
bool isRs485OnlyModel(int model);
/// Models that have an old-firmware access sequence: 10, 13, 14.
bool hasAccessSequence(int model);

/// Display code of an offered model ("K85-A"), empty for models not offered.
std::string_view displayCode(int model);

/// The text shown in the model list: code, " [ ", description, " ]".
std::string modelDisplayText(int model);

/// The model number named by a display text: the part before the first blank is
/// looked up among the offered display codes. Empty when it names no offered model.
std::optional<int> modelFromDisplayText(std::string_view text);

/// Like modelFromDisplayText but ignoring letter case (files written by hand).
std::optional<int> modelFromDisplayTextNoCase(std::string_view text);

}  // namespace ondaris
