// linktest: the window's Link Test page without the window.
#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
#include <thread>

#include "cli/cli.h"
#include "cli/interrupt.h"
#include "cli/output.h"
#include "cli/session.h"
#include "comunication/link_test_reply.h"
#include "comunication/protocol.h"
#include "files/config_document.h"
#include "listaModelli/listaModelli.h"
#include "rules/tools_rules.h"

namespace ondaris::cli {

namespace {

/// The window never starts a test with a shorter interval.
constexpr int kMinimumIntervalMs = 500;

struct FrameResult {
    int number = 0;
    bool answered = false;
    std::optional<int> localRssi16, remoteRssi16;
    std::string text;  ///< UTF-8
};

/// Signal strengths over the answered frames of one side.
struct RssiStatistics {
    std::optional<int> min, max;
    double sum = 0;
    int count = 0;

    void add(std::optional<int> value) {
        if (!value) return;
        min = min ? std::min(*min, *value) : *value;
        max = max ? std::max(*max, *value) : *value;
        sum += *value;
        ++count;
    }
    double meanDbm() const { return count ? sum / count / 16.0 : 0.0; }
};

Bytes buildFrame(const Options& options, const std::string& textBytes, int number) {
    // The options were checked for 0-255 when the command line was read.
    Bytes digipeaters;
    for (int address : options.digipeaters) digipeaters.push_back(static_cast<std::uint8_t>(address));
    const std::string text = tools::nextTestText(std::string_view(textBytes), static_cast<std::uint64_t>(number));
    return buildLinkTestFrame(static_cast<std::uint8_t>(options.systemCode), digipeaters,
                              static_cast<std::uint8_t>(options.target),
                              std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

FrameResult readReply(int number, const std::optional<Bytes>& reply) {
    FrameResult result;
    result.number = number;
    if (!reply) return result;
    result.answered = true;
    // A reply too short for a field still counts as an answer, without that field.
    const LinkTestReplyView view = readLinkTestReply(*reply);
    result.remoteRssi16 = view.remoteRssi;
    result.localRssi16 = view.localRssi;
    // Frames go out one byte per character, so a remote that echoes our text
    // answers in Latin-1 rather than UTF-8.
    const std::string text(view.textBytes.begin(), view.textBytes.end());
    result.text = isValidUtf8(text) ? text : latin1ToUtf8(text);
    return result;
}

/// "-70.5 dBm", or "n/a" for a field the reply did not carry.
std::string rssiFieldText(std::optional<int> sixteenths) {
    return sixteenths ? tools::rssiText(*sixteenths) + " dBm" : "n/a";
}

std::string percentText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string statisticsLine(std::string_view side, const RssiStatistics& stats) {
    std::string line = std::string(side) + " RSSI min/mean/max: ";
    if (!stats.count) return line + "n/a";
    return line + tools::rssiText(*stats.min) + " / " + percentText(stats.meanDbm()) + " / " +
           tools::rssiText(*stats.max) + " dBm";
}

Json statisticsJson(const RssiStatistics& stats) {
    if (!stats.count) return nullptr;
    Json json = Json::object();
    json["min"] = *stats.min / 16.0;
    json["mean"] = stats.meanDbm();
    json["max"] = *stats.max / 16.0;
    return json;
}

/// Puts the modem into link-test mode as the window's first start does. False with the error printed.
bool enterLinkTestMode(const Options& options, DeviceSession& session) {
    commands& link = session.link();
    if (session.newFirmware()) {
        // The request goes to the data port at its own rate, which only the configuration tells.
        const auto parameters = session.readConfiguration();
        if (!parameters) return false;
        const std::int64_t index = parameters->intOr("baudDte", -1);
        if (index < 0 || index >= static_cast<std::int64_t>(wire::kDteRates.size())) {
            printError(options, "the modem's data-port rate (index " + std::to_string(index) + ") is not known");
            return false;
        }
        link.ResetDevice();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        if (!link.SetLinkTestMode(wire::kDteRates[static_cast<std::size_t>(index)])) {
            printError(options, "cannot switch to link-test mode: the serial port failed");
            return false;
        }
        return true;
    }
    if (isRtuModel(session.model())) {
        printNotice(options, "put the RTU modem into link-test mode as the manual describes; the test runs at 9600 baud");
        if (!link.SetSerialBaudRate(wire::kOldLinkTestBaud)) {
            printError(options, "cannot set 9600 baud on the serial port");
            return false;
        }
        return true;
    }
    if (!link.SetLinkTestMode(0)) {
        printError(options, "cannot switch to link-test mode: the serial port failed");
        return false;
    }
    return true;
}

}  // namespace

int runLinkTest(const Options& options) {
    const auto textBytes = utf8ToLatin1(options.text);  // checked when the options were read
    int intervalMs = options.intervalMs;
    if (intervalMs < kMinimumIntervalMs) {
        printNotice(options, "an interval below " + std::to_string(kMinimumIntervalMs) + " ms is raised to " +
                                 std::to_string(kMinimumIntervalMs) + " ms");
        intervalMs = kMinimumIntervalMs;
    }

    DeviceSession session(options);
    if (!session.connectChecked()) return kFailure;
    if (!enterLinkTestMode(options, session)) return kFailure;

    std::optional<InterruptScope> interrupt(std::in_place);
    commands& link = session.link();
    std::vector<FrameResult> frames;
    RssiStatistics local, remote;
    bool portFailed = false;
    for (int number = 1; number <= options.count; ++number) {
        // As the window's timer: the first frame one interval after the start, each
        // further one an interval after the end of the previous exchange. The modem
        // needs that first pause to take the link-test request.
        for (int waited = 0; waited < intervalMs && !InterruptScope::requested(); waited += 50)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(50, intervalMs - waited)));
        if (InterruptScope::requested()) break;
        const Bytes frame = buildFrame(options, textBytes.value_or(""), number);
        FrameResult result = readReply(number, link.SendLinkTestData(frame));
        if (!result.answered && !link.ConnectionIsOpen()) {
            portFailed = true;
            break;
        }
        local.add(result.localRssi16);
        remote.add(result.remoteRssi16);
        if (!options.json) {
            std::string line = "frame " + std::to_string(number) + ": ";
            if (!result.answered) line += "no answer";
            else if (!result.localRssi16 && !result.remoteRssi16) line += "answered, no signal strengths";
            else
                line += "answered, local RSSI " + rssiFieldText(result.localRssi16) + ", remote RSSI " +
                        rssiFieldText(result.remoteRssi16) + ", text " + quotedText(result.text);
            std::cout << line << std::endl;
        }
        frames.push_back(std::move(result));
    }
    interrupt.reset();
    session.disconnect();

    const int sent = static_cast<int>(frames.size());
    const int received = static_cast<int>(std::count_if(frames.begin(), frames.end(), [](const auto& f) {
        return f.answered;
    }));
    const double loss = sent ? 100.0 * (sent - received) / sent : 0.0;
    if (options.json) {
        Json json = Json::object();
        json["sent"] = sent;
        json["received"] = received;
        json["lossPercent"] = loss;
        json["localRssi"] = statisticsJson(local);
        json["remoteRssi"] = statisticsJson(remote);
        Json list = Json::array();
        for (const auto& f : frames) {
            Json item = Json::object();
            item["number"] = f.number;
            item["answered"] = f.answered;
            item["localRssi"] = f.localRssi16 ? Json(*f.localRssi16 / 16.0) : Json(nullptr);
            item["remoteRssi"] = f.remoteRssi16 ? Json(*f.remoteRssi16 / 16.0) : Json(nullptr);
            item["text"] = f.answered ? Json(f.text) : Json(nullptr);
            list.push_back(std::move(item));
        }
        json["frames"] = std::move(list);
        printJson(json);
    } else {
        std::cout << "sent " << sent << ", received " << received << ", loss " << percentText(loss) << "%\n"
                  << statisticsLine("local", local) << "\n"
                  << statisticsLine("remote", remote) << std::endl;
    }
    if (portFailed) {
        printError(options, "the serial port failed after " + std::to_string(sent) + " frames");
        return kFailure;
    }
    if (sent > 0 && received == 0) {
        printError(options, "no frame was answered: the remote modem did not reply");
        return kFailure;
    }
    return kSuccess;
}

namespace {

std::optional<std::string> readDigipeaters(Options& options, const std::string& value) {
    options.digipeaters.clear();
    std::string_view rest = value;
    while (true) {
        const auto comma = rest.find(',');
        const auto piece = rest.substr(0, comma);
        const auto address = parseWholeNumber(piece, 0, 255);
        if (!address)
            return "--digipeaters needs up to 8 whole numbers from 0 to 255 separated by commas, not '" + value + "'";
        options.digipeaters.push_back(static_cast<int>(*address));
        if (comma == std::string_view::npos) break;
        rest = rest.substr(comma + 1);
    }
    if (options.digipeaters.size() > 8) return "--digipeaters takes at most 8 addresses";
    return std::nullopt;
}

void addLinkTestOptions(OptionSetup& setup) {
    setup.number("--count", 1, 1000000, [](Options& options, std::int64_t n) { options.count = static_cast<int>(n); });
    setup.number("--interval", 0, 3600000,
                 [](Options& options, std::int64_t n) { options.intervalMs = static_cast<int>(n); });
    setup.number("--system-code", 0, 255,
                 [](Options& options, std::int64_t n) { options.systemCode = static_cast<int>(n); });
    setup.number("--target", 0, 255, [](Options& options, std::int64_t n) { options.target = static_cast<int>(n); });
    setup.value("--digipeaters", readDigipeaters);
    setup.value("--text", [](Options& options, const std::string& value) -> std::optional<std::string> {
        // One byte per character on the air; FF FF would end the frame early.
        const auto bytes = utf8ToLatin1(value);
        if (!bytes) return "--text may only hold characters up to U+00FF";
        if (bytes->find('\xFF') != std::string::npos) return "--text may not hold the character U+00FF";
        options.text = value;
        return std::nullopt;
    });
}

}  // namespace

const Subcommand kLinkTestCommand{
    .name = "linktest",
    .synopsis = "linktest",
    .summary = "run a link test to a remote modem",
    .argument = "",
    .device = true,
    .help = R"(Usage: ondaris-cli linktest --port P --model CODE [options] [common options]

Puts the modem into link-test mode as the window's first start does, sends
numbered test frames to a remote modem and prints a line per frame (number,
answered or not, local and remote RSSI) and a summary (sent, received, loss,
RSSI min/mean/max of each side). Ctrl+C stops early and prints the summary.
The exit status is 1 when not one frame was answered.
  --count N             frames to send, default 10
  --interval MS         pause before each frame, counted from the end of the
                        previous exchange; default 1000, at least 500
  --system-code N       system code of the frames, default 1
  --target N            address of the remote modem, default 2
  --digipeaters a,b,..  up to 8 repeater addresses, in order of use (0 = none)
  --text T              text of the frames; its first 33 characters are sent,
                        followed by the frame number

Example: ondaris-cli linktest --port /dev/ttyUSB0 --model K88-A --count 20 --target 5
)",
    .addOptions = addLinkTestOptions,
    .run = runLinkTest,
};

}  // namespace ondaris::cli
