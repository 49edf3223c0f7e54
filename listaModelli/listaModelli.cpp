#include "listaModelli/listaModelli.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace ondaris {

const ModelRow* modelRow(int model) {
    if (model < 0 || model >= kModelCount) return nullptr;
    return &kModelTable[static_cast<std::size_t>(model)];
}

namespace {

/// A question about a model's row; false for a number outside the table.
template <typename Test>
bool rowIs(int model, Test test) {
    const ModelRow* row = modelRow(model);
    return row && test(*row);
}

}  // namespace

bool isValidModel(int model) { return modelRow(model) != nullptr; }
bool isVhfModel(int model) {
    return rowIs(model, [](const ModelRow& row) { return row.family == ModelFamily::vhf; });
}
bool isUhfModel(int model) {
    return rowIs(model, [](const ModelRow& row) { return row.family == ModelFamily::uhf; });
}
bool isRtuModel(int model) {
    return rowIs(model, [](const ModelRow& row) { return row.board == BoardKind::rtu; });
}
bool isEthernetModel(int model) {
    return rowIs(model, [](const ModelRow& row) { return row.board == BoardKind::ethernet; });
}
bool isRs485OnlyModel(int model) {
    return rowIs(model, [](const ModelRow& row) { return row.rs485Only; });
}
bool hasAccessSequence(int model) {
    return rowIs(model, [](const ModelRow& row) { return !row.accessText.empty(); });
}

std::optional<BoardKind> boardOfModel(int model) {
    if (const ModelRow* row = modelRow(model)) return row->board;
    return std::nullopt;
}

std::string_view displayCode(int model) {
    const ModelRow* row = modelRow(model);
    return row ? row->code : std::string_view();
}

std::string offeredCodes(std::string_view separator) {
    std::string codes;
    for (const auto& [code, number] : listaModelli) {
        if (!codes.empty()) codes += separator;
        codes += code;
    }
    return codes;
}

std::string offeredCodesInWords(bool rtuOnly) {
    std::vector<std::string_view> codes;
    for (const auto& [code, number] : listaModelli)
        if (!rtuOnly || isRtuModel(number)) codes.push_back(code);
    std::string text;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (i > 0) text += rtuOnly ? ", " : i + 1 == codes.size() ? " or " : ", ";
        text += codes[i];
    }
    return text;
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
