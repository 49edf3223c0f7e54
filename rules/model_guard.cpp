#include "rules/model_guard.h"

#include "listaModelli/listaModelli.h"

namespace ondaris {

std::optional<WrongModelForLink> checkModelForLink(int configurationModel, int linkModel,
                                                   std::optional<BoardKind> board) {
    if (configurationModel != linkModel) return WrongModelForLink{configurationModel, linkModel, std::nullopt};
    // Only RTU against RM/RD is told apart: an Ethernet board, or a model of
    // one, says nothing about the other two.
    const BoardKind expected = boardOfModel(configurationModel).value_or(BoardKind::rmRd);
    if (board && *board != BoardKind::ethernet && expected != BoardKind::ethernet && expected != *board)
        return WrongModelForLink{configurationModel, linkModel, board};
    return std::nullopt;
}

std::optional<WrongModelForLink> checkModelForLink(int configurationModel, const commands& link) {
    std::optional<BoardKind> board;
    if (const VersionRecord* version = link.connectedVersion()) board = boardKind(*version);
    // A link that was never connected has no model: nothing may be written over it.
    return checkModelForLink(configurationModel, link.modelRadio().value_or(-1), board);
}

namespace {

std::string modelCode(int model) {
    const std::string_view code = displayCode(model);
    return code.empty() ? "model " + std::to_string(model) : std::string(code);
}

}  // namespace

const char* wrongModelForLinkFormat(const WrongModelForLink& wrong) {
    return wrong.board ? kWrongBoardForLinkMessage : kWrongModelForLinkMessage;
}

std::string wrongModelForLinkText(const WrongModelForLink& wrong, std::string_view format) {
    std::string text = format.empty() ? std::string(wrongModelForLinkFormat(wrong)) : std::string(format);
    const std::string first = modelCode(wrong.configurationModel);
    const std::string second = wrong.board ? boardKindName(*wrong.board) : modelCode(wrong.linkModel);
    // A translation that lost a %s gets what it still has.
    std::size_t at = text.find("%s");
    if (at != std::string::npos) {
        text.replace(at, 2, first);
        at = text.find("%s", at + first.size());
        if (at != std::string::npos) text.replace(at, 2, second);
    }
    return text;
}

}  // namespace ondaris
