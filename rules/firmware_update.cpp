#include "rules/firmware_update.h"

#include "comunication/protocol.h"

namespace ondaris {

FirmwareUpdate updateFirmware(commands& link, std::string_view image, const FirmwareUpdateHooks& hooks) {
    using Outcome = FirmwareUpdate::Outcome;
    FirmwareUpdate update;
    const auto ended = [&update](Outcome outcome) {
        update.outcome = outcome;
        return update;
    };
    const auto tell = [&hooks](FirmwareStage stage) {
        if (hooks.stage) hooks.stage(stage);
    };

    tell(FirmwareStage::erasing);
    if (link.EraseDevice(wire::kFlashApplicationStart).status == CommandReply::Status::portError)
        return ended(Outcome::erasePortFailed);
    if (hooks.stop && hooks.stop()) return ended(Outcome::stoppedAfterErase);
    if (hooks.wait) hooks.wait(kAfterEraseWait);

    tell(FirmwareStage::programming);
    const ProgramResult programmed = link.ProgramDeviceFromText(image, hooks.progress, hooks.stop);
    update.line = programmed.failedLine;
    if (programmed.stopped) return ended(Outcome::stoppedWhileProgramming);
    if (programmed.modemSilentFromLine > 0) {
        update.line = programmed.modemSilentFromLine;
        return ended(Outcome::modemSilent);
    }
    if (!programmed.ok) {
        update.reason = programmed.reason;
        return ended(Outcome::programmingFailed);
    }

    update.imageSum = programmed.imageSum;
    update.endAddress = programmed.endAddress;
    tell(FirmwareStage::verifying);
    const CommandReply reply = link.VerifyDevice(wire::kFlashApplicationStart, programmed.endAddress);
    // A port that is gone is not a modem that left the sum unanswered: the
    // modem may well hold the image, it only could not say so.
    if (reply.status == CommandReply::Status::portError) return ended(Outcome::verifyPortFailed);
    update.modemSum = commands::checksumFromReply(reply);
    if (!update.modemSum) return ended(Outcome::sumUnanswered);
    return ended(*update.modemSum == programmed.imageSum ? Outcome::verified : Outcome::sumsDiffer);
}

}  // namespace ondaris
