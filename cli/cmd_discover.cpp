// discover: find a modem whose port, rate or firmware generation is not known.
#include <iostream>

#include "cli/cli.h"
#include "base/interrupt.h"
#include "cli/output.h"
#include "cli/session.h"
#include "rules/connected_modem.h"
#include "rules/discovery.h"
#include "listaModelli/listaModelli.h"

namespace ondaris::cli {

namespace {

// The switch has no default, and the return after it gives an empty text for a value outside the
// three listed. Every result is a view of a string literal, so it stays valid for as long as the
// program runs.
std::string_view tryKindText(DiscoveryTry::Kind kind) {
    switch (kind) {
    case DiscoveryTry::Kind::newFirmware: return "new firmware";
    case DiscoveryTry::Kind::accessSequence: return "old firmware, access sequence";
    case DiscoveryTry::Kind::configurationRead: return "old firmware, configuration read";
    }
    return "";
}

Json modemJson(const PortDiscovery& port, const std::vector<DiscoveryTry>& tries) {
    Json json = Json::object();
    json["port"] = port.port;
    json["found"] = port.modem.has_value();
    json["elapsedMs"] = port.elapsed.count();
    if (port.error) {
        json["error"] = portRefusalText(port.refusal, port.port, *port.error);
        json["errorDetail"] = *port.error;
    }
    Json triesJson = Json::array();
    for (const DiscoveryTry& done : tries) {
        if (done.port != port.port) continue;
        Json one = Json::object();
        one["kind"] = tryKindText(done.kind);
        one["rate"] = done.rate;
        one["configurationBreak"] = done.configurationBreak;
        one["model"] = done.model ? Json(std::string(displayCode(*done.model))) : Json(nullptr);
        one["elapsedMs"] = done.elapsed.count();
        one["found"] = done.found;
        triesJson.push_back(std::move(one));
    }
    json["tries"] = std::move(triesJson);
    if (!port.modem) return json;
    const FoundModem& modem = *port.modem;
    json["rate"] = modem.rate;
    json["firmware"] = modem.newFirmware() ? "new" : "old";
    json["searchSequence"] = modem.searchSequence;
    json["bootloaderVer"] = modem.version ? Json(modem.version->bootloaderVer) : Json(nullptr);
    json["firmwareVer"] = modem.version ? Json(modem.version->appVer) : Json(nullptr);
    json["boardType"] =
        modem.version ? Json::array({modem.version->boardType[0], modem.version->boardType[1]}) : Json(nullptr);
    json["radioType"] = modem.version ? Json(modem.version->frequencyRadioType) : Json(nullptr);
    json["radioKind"] = radioKindJson(modem.version ? &*modem.version : nullptr);
    json["model"] = modem.model ? Json(std::string(displayCode(*modem.model))) : Json(nullptr);
    json["familyMismatch"] = modem.familyMismatch;
    return json;
}

}  // namespace

int runDiscover(const CommonOptions& options) {
    DiscoveryRequest request;
    request.ports = options.ports;
    if (options.model) request.models = {*options.model};
    request.serialType = options.rs485 ? 0 : 1;
    request.preferredRate = options.baud;
    if (request.ports.empty() && commands::SerialList().empty()) {
        printError(options, "no serial port found");
        return kFailure;
    }

    const InterruptScope interrupt;
    ProgressBar bar("discovering", !options.quiet);
    commands link;
    std::vector<DiscoveryTry> tries;
    const DiscoveryResult result = discoverModems(
        link, request,
        [&](const DiscoveryTry& done) {
            bar.update(done.number, done.planned);
            tries.push_back(done);
        },
        InterruptScope::requested);
    bar.finish();

    int found = 0;
    Json json = Json::array();
    for (const PortDiscovery& port : result.ports) {
        if (options.json) {
            json.push_back(modemJson(port, tries));
        } else if (port.modem) {
            std::cout << escapeControls(foundModemLine(port.port, *port.modem)) << std::endl;
        } else if (port.error) {
            printNotice(options, portRefusalText(port.refusal, port.port, *port.error));
        }
        if (port.modem) {
            ++found;
            if (port.modem->familyMismatch)
                printNotice(options, "the modem on '" + port.port + "' is not of the frequency family of " +
                                         std::string(displayCode(*port.modem->model)));
        }
    }
    if (options.json) printJsonList("ports", std::move(json));
    if (result.stopped) {
        printError(options, "interrupted: " + std::to_string(result.ports.size()) + " port(s) tried, " +
                                std::to_string(found) + " modem(s) found");
        return kInterrupted;
    }
    if (found == 0) printError(options, "no modem found");
    return found > 0 ? kSuccess : kFailure;
}

bool resolveAutoPort(CommonOptions& options) {
    const Subcommand* sub = findSubcommand(options.subcommand);
    if (!sub || !sub->device || options.port != kAutoPort || !options.model) return true;
    const std::string code(displayCode(*options.model));
    DiscoveryRequest request;
    request.models = {*options.model};
    request.serialType = options.rs485 ? 0 : 1;
    request.preferredRate = options.baud;
    const InterruptScope interrupt;
    ProgressBar bar("looking for the " + code, !options.quiet);
    commands link;
    const DiscoveryResult result = discoverModems(
        link, request, [&](const DiscoveryTry& done) { bar.update(done.number, done.planned); },
        InterruptScope::requested);
    bar.finish();
    if (result.stopped) {
        printError(options, "interrupted while looking for the " + code + " of --port auto");
        return false;
    }
    std::vector<std::string> ofTheModel, others;
    for (const PortDiscovery& port : result.ports) {
        if (!port.modem) continue;
        (port.modem->familyMismatch ? others : ofTheModel).push_back(port.port);
    }
    const auto listed = [](const std::vector<std::string>& ports) {
        std::string text;
        for (const std::string& port : ports) text += (text.empty() ? "'" : ", '") + port + "'";
        return text;
    };
    if (ofTheModel.size() == 1) {
        options.port = ofTheModel.front();
        options.ports = ofTheModel;
        return true;
    }
    if (ofTheModel.empty()) {
        printError(options, "--port auto: no " + code + " found on " + std::to_string(result.ports.size()) +
                                " port(s) tried" +
                                (others.empty() ? std::string() : "; a modem of the other frequency family answers on " +
                                                                      listed(others)));
    } else {
        printError(options, "--port auto: a " + code + " answers on each of " + listed(ofTheModel) +
                                "; name the one meant with --port");
    }
    return false;
}

namespace {

Run setupDiscover(CLI::App& app, CommonOptions& common) {
    addModemLineOptions(app, common, PortCount::several);
    return runDiscover;
}

}  // namespace

const Subcommand kDiscoverCommand{
    .name = "discover",
    .synopsis = "discover",
    .summary = "find modems on every port, at every rate, either firmware",
    .argument = "",
    .device = false,
    .help = R"(Usage: ondaris-cli discover [--port P ...] [--model CODE] [--baud N] [--rs485] [--json]

Looks for a modem on each port (every port 'ondaris-cli ports' lists, or each
--port given), at each rate of the window's serial dialog (--baud first,
default 115200), new firmware and old, and stops at the first modem found on a
port. Prints one line per modem found:
  PORT  RATE  new firmware 2.5.7 (bootloader 1.3)  RM/RD-UHF
Progress goes to stderr. Without --model, the access sequences of every model
are tried; with it, only that model's, and a new-firmware modem of the other
frequency family is pointed out.
  -p, --port P    a port to try (may be given several times)
  -m, --model CODE  the model: @MODELS@
  -b, --baud N    the rate tried first (the one the window has stored)
  --rs485         the modems are on RS-485 (5 s configuration break)
  -v, --verbose   every exchange with the modems on stderr
  -q, --quiet     errors only on stderr: no progress, no notices
  --json          an object whose "ports" has one object per port tried
Ctrl+C stops between two tries and prints what was found so far (exit 130).
The ports are tried at the same time: the whole discovery takes about as
long as its slowest port, at most about 17 s with --model, 27 s without.
Exit status: 0 at least one modem was found, 1 none.

Example: ondaris-cli discover --model K88-A
)",
    .setup = setupDiscover,
};

}  // namespace ondaris::cli
