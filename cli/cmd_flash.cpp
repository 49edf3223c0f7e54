// flash: the firmware update of the window's Firmware Update page, checked first.

#include <cstdio>
#include <iostream>
#include <memory>
#include <thread>

#include "cli/cli.h"
#include "base/utf8_path.h"
#include "base/interrupt.h"
#include "cli/output.h"
#include "cli/session.h"
#include "comunication/intel_hex.h"
#include "base/bounded_file.h"
#include "rules/firmware_update.h"
#include "rules/tools_rules.h"

namespace ondaris::cli {

namespace {

struct FlashOptions {
    bool yes = false;  ///< -y: no confirmation asked
};

// Pads to four digits, so 0x1A2 comes out as "0x01A2". A larger value is not cut off but takes
// more digits; the longest, "0xFFFFFFFF", needs 11 bytes with its terminator and fits the buffer.
std::string hex16(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// The question goes to stderr, which keeps stdout free for results. Anything but the five listed
// answers is a no, including an empty line or a "y" with a space before it. End of input is a no
// as well, so a script without a terminal has to pass --yes.
bool confirmed(const std::string& question) {
    std::cerr << escapeControls(question) << " [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer)) return false;
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" || answer == "Yes";
}

}  // namespace

int runFlash(const CommonOptions& options, const FlashOptions& flash) {
    const std::string& path = options.arguments.at(0);
    const auto file = readFileBounded(utf8Path(path), kMaxFirmwareFileBytes);
    if (!file) {
        printError(options, "cannot open file '" + path + "': " + file.error);
        return kFailure;
    }
    const std::string& text = *file;
    // The whole file is checked before the modem is touched: a file that cannot be
    // programmed must never leave a modem erased.
    const HexFileCheck check = checkFirmwareFile(text);
    if (!check.ok) {
        printError(options, "'" + path + "' cannot be programmed: " + check.message() + "; nothing was erased");
        return kFailure;
    }
    // The window's rule: the version record is the fourth line from the end.
    const auto fileVersion = tools::firmwareFileVersion(text);
    const std::optional<std::string> version =
        fileVersion ? std::optional(tools::versionText(*fileVersion)) : std::nullopt;

    DeviceSession session(options);
    if (!session.connectChecked()) return kFailure;
    if (!session.newFirmware()) {
        printError(options, "a firmware update needs a modem with new firmware; this one answered the old protocol");
        return kFailure;
    }
    const std::string currentVersion = session.radioInformation().firmwareVer.value_or("unknown");
    const std::string newVersion = version.value_or("unknown");
    if (!options.json)
        std::cout << "Current Version: " << currentVersion << "\nFile Version: " << newVersion << std::endl;
    if (!flash.yes && !confirmed("Erase the modem's firmware " + currentVersion + " and program '" + path +
                                   "' (" + newVersion + ")?")) {
        printError(options, "firmware update cancelled; nothing was erased");
        return kFailure;
    }

    // From the erase on, Ctrl-C ends the update between two records.
    const InterruptScope interrupt;
    constexpr std::string_view kIncomplete = "interrupted: the firmware is incomplete; run flash again";
    ProgressBar progress("programming", !options.quiet);
    bool barShown = false;
    FirmwareUpdateHooks hooks;
    hooks.stage = [&](FirmwareStage stage) {
        switch (stage) {
        case FirmwareStage::erasing: std::cerr << "Erasing the device" << std::endl; break;
        case FirmwareStage::programming:
            std::cerr << "Programming the device" << std::endl;
            barShown = true;
            break;
        case FirmwareStage::verifying:
            progress.finish();
            barShown = false;
            std::cerr << "Verifying" << std::endl;
            break;
        }
    };
    hooks.progress = [&](int line, int total) { progress.update(line, total); };
    hooks.stop = InterruptScope::requested;
    hooks.wait = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
    const FirmwareUpdate update = updateFirmware(session.link(), text, hooks);
    if (barShown) progress.finish();

    using Ended = FirmwareUpdate::Outcome;
    switch (update.outcome) {
    case Ended::erasePortFailed:
        // The erase answer is not examined (the final sum decides), but a port
        // that is gone ends the update there.
        printError(options, "the serial port failed during the erase");
        return kFailure;
    case Ended::stoppedAfterErase:
    case Ended::stoppedWhileProgramming: printError(options, kIncomplete); return kInterrupted;
    case Ended::modemSilent:
        std::cerr << "The modem stopped answering at line " << update.line << "." << std::endl;
        printError(options, "Firmware NOT correctly loaded: the modem stopped answering at line " +
                                std::to_string(update.line));
        return kFailure;
    case Ended::programmingFailed:
        printError(options, "problem while loading the firmware file: " +
                                (update.line > 0 ? "line " + std::to_string(update.line) + ": " : "") +
                                update.reason);
        return kFailure;
    case Ended::sumUnanswered:
    case Ended::verifyPortFailed:
    case Ended::sumsDiffer:
    case Ended::verified: break;
    }

    session.disconnect();
    if (options.json) {
        Json json = Json::object();
        json["file"] = path;
        json["fileVersion"] = version ? Json(*version) : Json(nullptr);
        json["previousVersion"] = currentVersion;
        json["imageSum"] = update.imageSum;
        json["modemSum"] = update.modemSum ? Json(*update.modemSum) : Json(nullptr);
        json["endAddress"] = update.endAddress;
        json["verified"] = update.verified();
        printJson(json);
    }
    if (update.outcome == Ended::verifyPortFailed) {
        printError(options, "the serial port failed during the verification: the firmware could not be verified");
        return kFailure;
    }
    if (update.outcome == Ended::sumUnanswered) {
        printError(options, "Firmware NOT correctly loaded: the modem did not answer the verification");
        return kFailure;
    }
    if (update.outcome == Ended::sumsDiffer) {
        printError(options, "Firmware NOT correctly loaded: the modem's sum is " + hex16(*update.modemSum) +
                                ", the image's " + hex16(update.imageSum));
        return kFailure;
    }
    if (!options.json)
        std::cout << "Firmware correctly loaded (sum " << hex16(update.imageSum) << ")" << std::endl;
    return kSuccess;
}

namespace {

Run setupFlash(CLI::App& app, CommonOptions&) {
    auto flash = std::make_shared<FlashOptions>();
    addSwitch(app, "-y,--yes", flash->yes);
    return [flash](const CommonOptions& options) { return runFlash(options, *flash); };
}

}  // namespace

const Subcommand kFlashCommand{
    .name = "flash",
    .synopsis = "flash FILE.hex",
    .summary = "update the application firmware",
    .argument = "FILE.hex",
    .device = true,
    .help = R"(Usage: ondaris-cli flash FILE.hex --port P --model CODE [--yes] [common options]

Updates the application firmware of a new-firmware modem from an Intel HEX
file. The whole file is checked first; then, after confirmation, the
application area is erased, the file programmed (a progress bar on a terminal,
percentage lines otherwise, on stderr) and the modem's sum compared with the
image's. The exit status is 0 only when the sums match. Ctrl+C finishes the
record in progress, then stops (exit status 130); the firmware is then
incomplete and the update must be run again.
  -y, --yes       do not ask for confirmation

Example: ondaris-cli flash app-2.6.0.hex --port /dev/ttyUSB0 --model K88-B --yes
)",
    .setup = setupFlash,
};

}  // namespace ondaris::cli
