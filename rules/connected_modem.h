// What the window and ondaris-cli conclude about a connected modem: the radio
// kind the status bar shows, whether the modem belongs to the chosen model's
// frequency family, and the configuration read with its one retry and the check
// that the block read fits the model. Both callers ask these functions and only
// word the answers in their own way.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "comunication/commands.h"
#include "listaModelli/listaModelli.h"

namespace ondaris {

/// The kind of board a new-firmware modem reports in its version record.
BoardKind boardKind(const VersionRecord& version);
/// "RM/RD", "RTU", "ETH", as the status bar names them.
const char* boardKindName(BoardKind kind);

/// Field 3 of the status bar for a new-firmware modem: "Radio: RTU" for board
/// type (255, 0), "Radio: ETH" for (0, 16), "Radio: RM/RD" for any other, then
/// "-VHF" for radio type 0 and "-UHF" for any other value.
std::string radioKindText(const VersionRecord& version);

/// A VHF-family model with radio type 1, or a UHF-family model with radio
/// type 0. Any other radio type (an erased byte 70 reads 0xFF) names neither
/// family, so it cannot contradict the model.
bool modelFamilyMismatch(int model, int radioType);

/// GetConfiguration, tried once more 100 ms after a failure, unless the port
/// went away. Nothing when the reads failed.
std::optional<ParameterSet> readConfigurationWithRetry(commands& link);

/// The pulse counter as the modem holds it now.
struct CounterReadBack {
    enum class Problem {
        none,
        noAnswer,                 ///< new firmware gave no valid answer to the counter read
        configurationUnreadable,  ///< old firmware: the configuration that carries it was not read
        noCounter,                ///< old firmware: the configuration read holds no counter
    };
    Problem problem = Problem::noAnswer;
    std::uint32_t value = 0;
    bool ok() const { return problem == Problem::none; }
};

/// Reads the counter back after a change: new firmware reports it alone, old
/// firmware only inside its configuration, which `readConfiguration` reads
/// (each caller reads and checks a configuration its own way).
CounterReadBack readCounterBack(commands& link, const std::function<std::optional<ParameterSet>()>& readConfiguration);

/// False when a configuration read from the modem cannot belong to `model`: a
/// UHF-family model whose block holds no band (bandInUse -1) or, on old
/// firmware, is shorter than a UHF block; a VHF-family model on old firmware
/// whose block length is not the VHF length plus 11 bytes per routing row.
/// `newFirmware`: the modem reported a version record on connection.
bool configurationFitsModel(const ParameterSet& read, int model, bool newFirmware);

}  // namespace ondaris
