// The modem model catalogue: one row per model number, and the look-ups that
// every rule of the program asks instead of naming model numbers itself.
// Adding a model is one row of kModelTable (plus its artwork and catalogue
// texts); the offered list, the groups, the access sequences, the board each
// model reports, the manual pages' lists and the completion all follow from it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ondaris {

// Model numbers. Only some of them are offered to the user; the others are
// kept because files and modems of older product lines may carry them. A new
// number gets its constant here and its row in kModelTable; the count follows.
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

/// The frequency family a model belongs to. The older product lines belong to
/// neither; the codec treats them like the 169 MHz family.
enum class ModelFamily {
    none,
    vhf,  ///< 169 MHz
    uhf,  ///< 868 MHz
};

/// The kind of board a model is built on, as a new-firmware modem reports it in
/// its version record.
enum class BoardKind {
    rmRd,      ///< radio modem / radio data: every board type but the two below
    rtu,       ///< board type (255, 0): no configuration break; relay, analog and counter settings
    ethernet,  ///< board type (0, 16)
};

/// Length of the printable part of an old-firmware access sequence; the
/// protocol adds its separator byte and ACK.
inline constexpr std::size_t kAccessTextLength = 21;

struct ModelRow {
    int number;
    std::string_view code;         ///< display code ("K85-A"); empty for a model not offered
    std::string_view description;  ///< short description ("RM - 169 MHz")
    ModelFamily family;
    BoardKind board;
    bool rs485Only;                ///< the data port is always RS-485
    std::string_view accessText;   ///< printable part of the old-firmware access sequence; empty for none
    int offeredPlace;              ///< 1, 2, ... in the model list; 0 for a model not offered
};

// One row a line, in model-number order; the build reads the offered codes
// and the RTU models from these lines for the manual pages, so keep a row on
// one line in this shape.
inline constexpr auto kModelTable = std::to_array<ModelRow>({
    {K20, "", "169 MHz", ModelFamily::none, BoardKind::rmRd, false, "", 0},
    {K40, "", "430-450 MHz", ModelFamily::none, BoardKind::rmRd, false, "", 0},
    {K41, "", "436 MHz 8ch", ModelFamily::none, BoardKind::rmRd, false, "", 0},
    {K42, "", "390-410 MHz", ModelFamily::none, BoardKind::rmRd, false, "", 0},
    {K43, "", "410-430 MHz", ModelFamily::none, BoardKind::rmRd, false, "", 0},
    {K44, "", "450-470 MHz", ModelFamily::none, BoardKind::rmRd, false, "", 0},
    {K60, "", "156-174 MHz", ModelFamily::none, BoardKind::rmRd, false, "", 0},
    {K70, "", "440-470 MHz", ModelFamily::none, BoardKind::rmRd, false, "", 0},
    {K71, "", "390-420 MHz", ModelFamily::none, BoardKind::rmRd, false, "", 0},
    {K72, "", "420-450 MHz", ModelFamily::none, BoardKind::rmRd, false, "", 0},
    {K85_A, "K85-A", "RM - 169 MHz", ModelFamily::vhf, BoardKind::rmRd, false, "VLN#K85A.CFG-ENTER/01", 1},
    {K85_T, "K85-T", "RTU - 169 MHz", ModelFamily::vhf, BoardKind::rtu, true, "", 2},
    {K85_N, "", "ETH - 169 MHz", ModelFamily::vhf, BoardKind::ethernet, false, "", 0},
    {K88_A, "K88-A", "RM - 868 MHz", ModelFamily::uhf, BoardKind::rmRd, false, "VLN#K88A.CFG-ENTER/01", 3},
    {K88_B, "K88-B", "RD - 868 MHz", ModelFamily::uhf, BoardKind::rmRd, true, "VLN#K88B.CFG-ENTER/01", 4},
    {K88_T, "K88-T", "RTU - 868 MHz", ModelFamily::uhf, BoardKind::rtu, true, "", 5},
    {K88_N, "", "ETH - 868MHz", ModelFamily::uhf, BoardKind::ethernet, false, "", 0},
});

inline constexpr int kModelCount = static_cast<int>(kModelTable.size());

namespace models_detail {

constexpr std::size_t offeredCount() {
    std::size_t count = 0;
    for (const ModelRow& row : kModelTable)
        if (row.offeredPlace > 0) ++count;
    return count;
}

constexpr std::array<std::pair<std::string_view, int>, offeredCount()> offeredList() {
    std::array<std::pair<std::string_view, int>, offeredCount()> list{};
    for (const ModelRow& row : kModelTable)
        if (row.offeredPlace > 0) list[static_cast<std::size_t>(row.offeredPlace - 1)] = {row.code, row.number};
    return list;
}

constexpr std::array<std::string_view, kModelCount> descriptions() {
    std::array<std::string_view, kModelCount> texts{};
    for (std::size_t i = 0; i < kModelTable.size(); ++i) texts[i] = kModelTable[i].description;
    return texts;
}

constexpr bool rowsInNumberOrder() {
    for (std::size_t i = 0; i < kModelTable.size(); ++i)
        if (kModelTable[i].number != static_cast<int>(i)) return false;
    return true;
}

}  // namespace models_detail

// Look-ups index the table by model number.
static_assert(models_detail::rowsInNumberOrder(), "kModelTable holds one row per model number, in order");

/// Short description of every model number.
inline constexpr std::array<std::string_view, kModelCount> breveDescrizioneModelli = models_detail::descriptions();

/// Offered models, display code -> model number, in the order they are offered.
inline constexpr auto listaModelli = models_detail::offeredList();

/// The row of a model number; null for a number outside the table.
const ModelRow* modelRow(int model);

bool isValidModel(int model);
/// 169 MHz family.
bool isVhfModel(int model);
/// 868 MHz family.
bool isUhfModel(int model);
/// RTU models: their board is an RTU (no configuration break; relay, analog and counter settings).
bool isRtuModel(int model);
/// Ethernet models: their board is an Ethernet one.
bool isEthernetModel(int model);
/// Models whose data port is always RS-485.
bool isRs485OnlyModel(int model);
/// Models that have an old-firmware access sequence.
bool hasAccessSequence(int model);
/// The board a model is built on; nothing for a number outside the table.
std::optional<BoardKind> boardOfModel(int model);

/// Display code of an offered model ("K85-A"), empty for models not offered.
std::string_view displayCode(int model);

/// The display codes of the offered models in their order, with `separator`
/// between two: "K85-A, K85-T, ...".
std::string offeredCodes(std::string_view separator);

/// The offered codes as a sentence lists them: "K85-A, K85-T, K88-A, K88-B or
/// K88-T"; with `rtuOnly`, the RTU models only ("K85-T, K88-T").
std::string offeredCodesInWords(bool rtuOnly = false);

/// The text shown in the model list: code, " [ ", description, " ]".
std::string modelDisplayText(int model);

/// The model number named by a display text: the part before the first blank is
/// looked up among the offered display codes. Empty when it names no offered model.
std::optional<int> modelFromDisplayText(std::string_view text);

/// Like modelFromDisplayText but ignoring letter case (files written by hand).
std::optional<int> modelFromDisplayTextNoCase(std::string_view text);

}  // namespace ondaris
