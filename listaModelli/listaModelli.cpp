/*
 * Translates between model numbers and the texts shown for them, and answers which group a number
 * belongs to. Two constant tables carry the data: descriptions indexed by number, and the shorter
 * list of offered codes, which is searched in both directions. Unknown input gives false or an
 * empty result, not an error.
 */
#include "listaModelli/listaModelli.h"

#include <algorithm>
#include <cctype>

namespace ondaris {

// The position is the model number, so the order must follow ModelNumber: entry 10 belongs to
// K85_A.
const std::array<std::string_view, kModelCount> breveDescrizioneModelli = {
    "169 MHz",      "430-450 MHz",   "436 MHz 8ch",   "390-410 MHz",   "410-430 MHz",  "450-470 MHz",
    "156-174 MHz",  "440-470 MHz",   "390-420 MHz",   "420-450 MHz",   "RM - 169 MHz", "RTU - 169 MHz",
    "ETH - 169 MHz", "RM - 868 MHz", "RD - 868 MHz",  "RTU - 868 MHz", "ETH - 868MHz",
};

const std::array<std::pair<std::string_view, int>, 5> listaModelli = {{
    {"K85-A", K85_A},
    {"K85-T", K85_T},
    {"K88-A", K88_A},
    {"K88-B", K88_B},
    {"K88-T", K88_T},
}};

bool isValidModel(int model) { return model >= 0 && model < kModelCount; }
bool isVhfModel(int model) { return model == K85_A || model == K85_T || model == K85_N; }
bool isUhfModel(int model) { return model == K88_A || model == K88_B || model == K88_T || model == K88_N; }
bool isRtuModel(int model) { return model == K85_T || model == K88_T; }
bool isRs485OnlyModel(int model) { return model == K85_T || model == K88_B || model == K88_T; }
bool hasAccessSequence(int model) { return model == K85_A || model == K88_A || model == K88_B; }

std::string_view displayCode(int model) {
    for (const auto& [code, number] : listaModelli)
        if (number == model) return code;
    return {};
}

// 13 gives "K88-A [ RM - 868 MHz ]". The check comes first because the number is used as an array
// index.
std::string modelDisplayText(int model) {
    if (!isValidModel(model)) return {};
    std::string text(displayCode(model));
    text += " [ ";
    text += breveDescrizioneModelli[static_cast<std::size_t>(model)];
    text += " ]";
    return text;
}

namespace {
std::string_view firstWord(std::string_view text) {
    const auto blank = text.find(' ');
    return blank == std::string_view::npos ? text : text.substr(0, blank);
}

// Sizes are compared first because std::equal reads as many characters of b as a has. The casts
// matter because std::tolower is undefined for negative char values.
bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}
}  // namespace

// "K88-A [ RM - 868 MHz ]" is cut to "K88-A" and gives 13; a text with a leading blank yields an
// empty code and no model.
std::optional<int> modelFromDisplayText(std::string_view text) {
    const auto code = firstWord(text);
    for (const auto& [listed, number] : listaModelli)
        if (listed == code) return number;
    return std::nullopt;
}

std::optional<int> modelFromDisplayTextNoCase(std::string_view text) {
    const auto code = firstWord(text);
    for (const auto& [listed, number] : listaModelli)
        if (equalNoCase(listed, code)) return number;
    return std::nullopt;
}

}  // namespace ondaris
