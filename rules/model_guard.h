// Which model's configuration may be written over a connected link: only the
// model the link was connected with, and on new firmware only one whose kind
// (RTU or RM/RD) is the board's the modem reported. The window and ondaris-cli
// both ask before a write, and word the refusal from the same message ids.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "comunication/commands.h"
#include "comunication/parameter_schema.h"  // N_
#include "rules/connected_modem.h"

namespace ondaris {

/// Message shown when a configuration of one model is about to be written over a
/// link connected as another; the first %s is the configuration's model code,
/// the second the link's. The window translates it.
inline constexpr const char* kWrongModelForLinkMessage =
    N_("The configuration shown is for %s, but the modem was connected as %s. Connect again with the right model.");

/// Message shown when a configuration's model is the link's, but the board the
/// modem reported is of another kind (an RTU board against an RM/RD model, or
/// the other way round); the first %s is the model code, the second the
/// board's kind ("RTU", "RM/RD"). The window translates it.
inline constexpr const char* kWrongBoardForLinkMessage =
    N_("The configuration shown is for %s, but the connected modem is an %s board. Connect again with the right model.");

/// Why a configuration of `configurationModel` may not be written over a link
/// connected as `linkModel`.
struct WrongModelForLink {
    int configurationModel = 0;
    int linkModel = 0;
    /// Set when the models agree but the board the modem reported is of another kind.
    std::optional<BoardKind> board;
};

/// A configuration is laid out for the model the link was connected with (the
/// codec encodes for that model's block), so only that model's configuration
/// may be written over it. Where the modem reported its board (new firmware),
/// the model's kind must also be the board's: an RTU model on an RTU board, an
/// RM/RD model on any other but an Ethernet board (which names neither).
/// Nothing when it may be written.
std::optional<WrongModelForLink> checkModelForLink(int configurationModel, int linkModel,
                                                   std::optional<BoardKind> board = std::nullopt);
/// The same for a connected link: its model and, on new firmware, its board.
std::optional<WrongModelForLink> checkModelForLink(int configurationModel, const commands& link);

/// The untranslated message for a refusal (kWrongModelForLinkMessage or kWrongBoardForLinkMessage).
const char* wrongModelForLinkFormat(const WrongModelForLink& wrong);
/// The message with its two %s filled in: `format` when given (the window's
/// translation of wrongModelForLinkFormat), else the English one.
std::string wrongModelForLinkText(const WrongModelForLink& wrong, std::string_view format = {});

}  // namespace ondaris
