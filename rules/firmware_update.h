// The firmware update of a new-firmware modem: erase the application area,
// wait for the modem to finish erasing, program the image record by record,
// then compare the modem's sum with the image's. The window's Firmware Update
// page, ondaris-cli's flash and the production station all run it and tell
// the user its Outcome in their own words.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "comunication/commands.h"

namespace ondaris {

/// The step an update is about to take; each caller logs or prints its own line.
enum class FirmwareStage {
    erasing,      ///< before ERASE_FLASH
    programming,  ///< after the pause that follows the erase, before the first record
    verifying,    ///< after the last record, before GET_CHECKSUM
};

/// What the caller lends the update. Every member may be left empty.
struct FirmwareUpdateHooks {
    std::function<void(FirmwareStage)> stage;
    /// Lines done and lines in the file, as ProgramDeviceFromText gives them.
    ProgressCallback progress;
    /// Asked after the erase and before every record.
    StopCheck stop;
    /// The pause after the erase. Empty: no pause at all, which only a test
    /// over a modem that needs none may want; the window repaints here too.
    std::function<void(std::chrono::milliseconds)> wait;
};

/// What an update came to. `line`, `reason`, the sums and `endAddress` are
/// set for the outcomes that name them.
struct FirmwareUpdate {
    enum class Outcome {
        erasePortFailed,          ///< the port failed during the erase; nothing else was sent
        stoppedAfterErase,        ///< the stop check ended it after the erase: the modem holds no application
        stoppedWhileProgramming,  ///< the stop check ended it before record `line`
        modemSilent,              ///< the modem stopped answering from record `line` on
        programmingFailed,        ///< at `line` (0: the file as a whole), for `reason`
        sumUnanswered,            ///< no valid answer to the sum check
        verifyPortFailed,         ///< the port failed during the sum check
        sumsDiffer,               ///< the modem's sum is not the image's
        verified,                 ///< the modem holds the image: its sum is `imageSum`
    };
    Outcome outcome = Outcome::erasePortFailed;
    int line = 0;
    std::string reason;  ///< programmingFailed: English, for a log and the command line
    /// From the verification on: the image's sum and the end address the check covered.
    std::uint16_t imageSum = 0;
    std::uint32_t endAddress = 0;
    /// sumsDiffer and verified: the sum the modem reported.
    std::optional<std::uint32_t> modemSum;

    bool verified() const { return outcome == Outcome::verified; }
    /// The sum check was sent (whatever it found).
    bool reachedVerification() const {
        return outcome == Outcome::sumUnanswered || outcome == Outcome::verifyPortFailed ||
               outcome == Outcome::sumsDiffer || outcome == Outcome::verified;
    }
};

/// The modem needs this long after the erase before it takes the first record.
inline constexpr std::chrono::milliseconds kAfterEraseWait{500};

/// Runs the update of `image` (Intel HEX text, already checked by the caller)
/// over a link connected to a new-firmware modem. The erase answer is not
/// examined, nor are the answers to the records: the sums decide. A failed
/// port ends the update where it failed.
FirmwareUpdate updateFirmware(commands& link, std::string_view image, const FirmwareUpdateHooks& hooks = {});

}  // namespace ondaris
