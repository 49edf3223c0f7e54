// linktest: the window's Link Test page without the window.
#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
#include <memory>
#include <thread>

#include <unistd.h>

#include "cli/cli.h"
#include "base/utf8_path.h"
#include "base/interrupt.h"
#include "cli/output.h"
#include "cli/session.h"
#include "comunication/link_test_reply.h"
#include "rules/link_test_session.h"
#include "comunication/protocol.h"
#include "files/config_document.h"
#include "rules/link_test_csv.h"
#include "files/list_delimiter.h"
#include "listaModelli/listaModelli.h"
#include "rules/tools_rules.h"

namespace ondaris::cli {

namespace {

struct LinkTestOptions {
    int count = 10;
    int intervalMs = 1000;
    int systemCode = 1;
    int target = 2;
    std::optional<std::string> digipeatersText;  ///< --digipeaters as given
    std::vector<int> digipeaters;                ///< as given, zeros included (they are left out of the frame)
    std::optional<std::string> textGiven;        ///< --text as given
    std::string text = "This is the transmitted string n 0";
    std::optional<std::string> csvFile;  ///< --csv: every frame written there at the end
};

/// The addresses of "a,b,..", each a whole number from 0 to 255, if it is such a list.
std::optional<std::vector<int>> parseDigipeaters(std::string_view value) {
    std::vector<int> addresses;
    while (true) {
        const auto comma = value.find(',');
        const auto address = parseWholeNumber(value.substr(0, comma), 0, 255);
        if (!address) return std::nullopt;
        addresses.push_back(static_cast<int>(*address));
        if (comma == std::string_view::npos) return addresses;
        value = value.substr(comma + 1);
    }
}

/// The window never starts a test with a shorter interval.
constexpr int kMinimumIntervalMs = 500;

// What one exchange brought back. Without an answer only the number is set. An answer may lack
// either signal strength, which is why each is optional by itself.
struct FrameResult {
    int number = 0;
    bool answered = false;
    std::optional<int> localRssi16, remoteRssi16;
    std::string text;  ///< UTF-8
};

/// The frame carrying `text` (one byte per character, count included).
Bytes buildFrame(const LinkTestOptions& options, const std::string& text) {
    // The options were checked for 0-255 when the command line was read.
    Bytes digipeaters;
    for (int address : options.digipeaters) digipeaters.push_back(static_cast<std::uint8_t>(address));
    return buildLinkTestFrame(static_cast<std::uint8_t>(options.systemCode), digipeaters,
                              static_cast<std::uint8_t>(options.target),
                              std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Turns the raw reply into a FrameResult. An absent reply means no answer, while a present one
// counts as an answer even if it is empty, so loss is judged by the reply's existence and not by
// its content.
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
    // Valid UTF-8 is kept as it is, anything else is taken as Latin-1. A lone byte E9 is not valid
    // UTF-8 and becomes the two bytes C3 A9. A Latin-1 text that happens to be valid UTF-8 is read
    // as UTF-8; for plain ASCII both readings agree.
    result.text = isValidUtf8(text) ? text : latin1ToUtf8(text);
    return result;
}

/// "-70.5 dBm", or "n/a" for a field the reply did not carry.
std::string rssiFieldText(std::optional<int> sixteenths) {
    return sixteenths ? tools::rssiText(*sixteenths) + " dBm" : "n/a";
}

/// A signal strength as the window shows it (one decimal), as a JSON number.
Json rssiJson(std::optional<int> sixteenths) {
    // Dividing by 10.0 rather than 10 keeps the decimal: -705 tenths become -70.5. A missing value
    // is null and not 0, since 0 would look like a measurement.
    return sixteenths ? Json(rssiTenths(*sixteenths) / 10.0) : Json(nullptr);
}

Json statisticsJson(const RssiSummary& summary) {
    if (!summary.count) return nullptr;
    // The JSON library reads a braced list of pairs that begin with a string as an object, so this
    // gives an object with three keys.
    return Json{{"min", summary.minTenths / 10.0}, {"mean", summary.meanTenths / 10.0}, {"max", summary.maxTenths / 10.0}};
}

// Builds the line for one frame. "text" is null if there was no answer and an empty string if the
// answer carried no text, so the two cases can be told apart.
Json tickJson(const LinkTestTick& tick) {
    Json json = Json::object();
    json["type"] = "frame";
    json["frame"] = tick.number;
    json["time"] = isoLocalTime(tick.sentAt);
    json["textSent"] = tick.textSent;
    json["answered"] = tick.answered;
    json["roundTripMs"] = tick.roundTripMs ? Json(*tick.roundTripMs) : Json(nullptr);
    json["localRssi"] = rssiJson(tick.localRssi16);
    json["remoteRssi"] = rssiJson(tick.remoteRssi16);
    json["text"] = tick.answered ? Json(tick.replyText) : Json(nullptr);
    return json;
}

// Builds the last line of the JSON output. Its "type" sets it apart from the frame lines, so a
// reader of the stream can tell them apart without counting.
Json summaryJson(const LinkTestStatistics& stats) {
    Json json = Json::object();
    json["type"] = "summary";
    json["sent"] = stats.sent;
    json["answered"] = stats.answered;
    json["lost"] = stats.lost;
    // The statistics hold tenths of a percent as a whole number: 125 becomes 12.5.
    json["lossPercent"] = stats.lossPercentTenths / 10.0;
    json["longestLossRun"] = stats.longestLossRun;
    json["localRssi"] = statisticsJson(stats.local);
    json["remoteRssi"] = statisticsJson(stats.remote);
    // The median stands for both figures. The 95th percentile is read without a test of its own,
    // so the statistics must set the two together; the text summary in runLinkTest relies on the
    // same rule.
    json["roundTripMs"] = stats.roundTripMedianMs
                              ? Json{{"median", *stats.roundTripMedianMs}, {"p95", *stats.roundTripP95Ms}}
                              : Json(nullptr);
    return json;
}

/// The line a terminal shows during the test, rewritten in place.
std::string liveStatus(const LinkTestStatistics& stats, const LinkTestTick* last, std::chrono::seconds elapsed) {
    // Minutes are not carried over into hours: 125 s give "2:05" and 3725 s give "62:05". The long
    // long matches the %lld in the format.
    const long long s = elapsed.count();
    char clock[32];
    std::snprintf(clock, sizeof clock, "%lld:%02lld", s / 60, s % 60);
    std::string line = "sent " + std::to_string(stats.sent) + ", answered " + std::to_string(stats.answered) +
                       ", loss " + tenthsText(stats.lossPercentTenths) + "%";
    // `last` is null until a frame has been answered, and the signal strengths are left out until
    // then.
    if (last) line += ", local " + rssiFieldText(last->localRssi16) + ", remote " + rssiFieldText(last->remoteRssi16);
    return line + ", " + clock + " elapsed";
}

/// Puts the modem into link-test mode as the window's first start does. False
/// with the error printed. A modem whose configuration was read for it tells
/// its own address into `localAddress`.
bool enterLinkTestMode(const CommonOptions& options, DeviceSession& session, std::string& localAddress) {
    commands& link = session.link();
    if (session.newFirmware()) {
        // The request goes to the data port at its own rate, which only the configuration tells.
        const auto parameters = session.readConfiguration();
        if (!parameters) return false;
        if (const auto own = parameters->intOr("deviceAddress", -1); own >= 0) localAddress = std::to_string(own);
        const std::int64_t index = parameters->intOr("baudDte", -1);
        if (index < 0 || index >= static_cast<std::int64_t>(wire::kDteRates.size())) {
            printError(options, "the modem's data-port rate (index " + std::to_string(index) + ") is not known");
            return false;
        }
        link.ResetDevice();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        if (!link.SetLinkTestMode(wire::kDteRates[static_cast<std::size_t>(index)])) {
            session.reportFailure("cannot switch to link-test mode: the serial port failed");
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
        session.reportFailure("cannot switch to link-test mode: the serial port failed");
        return false;
    }
    return true;
}

}  // namespace

int runLinkTest(const CommonOptions& options, const LinkTestOptions& test) {
    const auto textBytes = utf8ToLatin1(test.text);  // checked when the options were read
    int intervalMs = test.intervalMs;
    if (intervalMs < kMinimumIntervalMs) {
        printNotice(options, "an interval below " + std::to_string(kMinimumIntervalMs) + " ms is raised to " +
                                 std::to_string(kMinimumIntervalMs) + " ms");
        intervalMs = kMinimumIntervalMs;
    }

    // A CSV file that could not be written is told before the test, not after it.
    if (test.csvFile) {
        if (const auto target = checkSaveTarget(*test.csvFile); !target) {
            printError(options, "cannot write " + *test.csvFile + ": " + target.error + "; no frame was sent");
            return kFailure;
        }
    }

    DeviceSession session(options);
    if (!session.connectChecked()) return kFailure;
    LinkTestSite site;
    site.port = *options.port;
    site.model = modelDisplayText(session.model());
    site.systemCode = std::to_string(test.systemCode);
    site.targetAddress = std::to_string(test.target);
    if (!enterLinkTestMode(options, session, site.localAddress)) return kFailure;

    std::optional<InterruptScope> interrupt(std::in_place);
    commands& link = session.link();
    // A terminal gets one status line rewritten in place; a pipe or file one line a frame.
    const bool live = !options.json && ::isatty(STDOUT_FILENO) == 1;
    const auto started = std::chrono::steady_clock::now();
    const auto elapsed = [&started] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    };
    const auto showLive = [&](const LinkTestSession& record) {
        const LinkTestTick* last = nullptr;
        for (auto it = record.ticks().rbegin(); it != record.ticks().rend() && !last; ++it)
            if (it->answered) last = &*it;
        std::cout << '\r' << liveStatus(record.statistics(), last, elapsed()) << "\x1b[K" << std::flush;
    };
    LinkTestSession record;
    bool portFailed = false;
    for (int number = 1; number <= test.count; ++number) {
        // As the window's timer: the first frame one interval after the start, each
        // further one an interval after the end of the previous exchange. The modem
        // needs that first pause to take the link-test request.
        for (int waited = 0; waited < intervalMs && !InterruptScope::requested(); waited += 50) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(50, intervalMs - waited)));
            if (live && waited % 1000 < 50) showLive(record);
        }
        if (InterruptScope::requested()) break;
        const std::string text =
            tools::nextTestText(std::string_view(textBytes.value_or("")), static_cast<std::uint64_t>(number));
        const Bytes frame = buildFrame(test, text);
        LinkTestTick tick;
        tick.number = static_cast<std::uint64_t>(number);
        tick.textSent = latin1ToUtf8(text);
        tick.sentAt = LocalTimestamp::now();
        const auto sendStarted = std::chrono::steady_clock::now();
        const auto reply = link.SendLinkTestData(frame);
        const auto roundTrip = std::chrono::steady_clock::now() - sendStarted;
        const FrameResult result = readReply(number, reply);
        tick.answered = result.answered;
        if (result.answered) {
            tick.roundTripMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(roundTrip).count());
            tick.localRssi16 = result.localRssi16;
            tick.remoteRssi16 = result.remoteRssi16;
            tick.replyText = result.text;
        }
        // The frame went out (or was meant to): it counts as sent, as in the window.
        record.add(tick);
        if (!result.answered && !link.ConnectionIsOpen()) {
            portFailed = true;
            break;
        }
        if (options.json) {
            printJsonLine(tickJson(tick));
        } else if (live) {
            showLive(record);
        } else {
            std::string line = "frame " + std::to_string(number) + ": ";
            if (!result.answered) line += "no answer";
            else if (!result.localRssi16 && !result.remoteRssi16) line += "answered, no signal strengths";
            else
                line += "answered, local RSSI " + rssiFieldText(result.localRssi16) + ", remote RSSI " +
                        rssiFieldText(result.remoteRssi16) + ", text " + quotedText(result.text);
            std::cout << line << std::endl;
        }
    }
    interrupt.reset();
    if (live) std::cout << std::endl;
    session.disconnect();

    const LinkTestStatistics stats = record.statistics();
    if (options.json) {
        printJsonLine(summaryJson(stats));
    } else {
        for (const auto& line : linkTestSummaryLines(stats)) std::cout << line << "\n";
        std::cout << std::flush;
    }
    bool csvFailed = false;
    if (test.csvFile) {
        const char delimiter = listDelimiterForSeparator(regionalDecimalSeparator());
        site.savedAt = LocalTimestamp::now();
        const auto written = saveLinkTestCsv(utf8Path(*test.csvFile), site, record.ticks(), delimiter);
        if (!written) {
            printError(options, "cannot write " + *test.csvFile + ": " + written.error);
            csvFailed = true;
        }
    }
    if (portFailed) {
        printError(options, "the serial port failed after " + std::to_string(stats.sent) + " frames");
        return kFailure;
    }
    if (stats.answered == 0) {
        printError(options, "no frame was answered: the remote modem did not reply");
        return kFailure;
    }
    return csvFailed ? kFailure : kSuccess;
}

namespace {

/// Why a --digipeaters value cannot be used; empty when it can.
std::string digipeatersProblem(const std::string& value) {
    if (!parseDigipeaters(value))
        return "--digipeaters needs up to 8 whole numbers from 0 to 255 separated by commas, not '" + value + "'";
    if (parseDigipeaters(value)->size() > 8) return "--digipeaters takes at most 8 addresses";
    return {};
}

Run setupLinkTest(CLI::App& app, CommonOptions&) {
    auto test = std::make_shared<LinkTestOptions>();
    addNumberOption(app, "--count", test->count, 1, 1000000);
    addNumberOption(app, "--interval", test->intervalMs, 0, 3600000);
    addNumberOption(app, "--system-code", test->systemCode, 0, 255);
    addNumberOption(app, "--target", test->target, 0, 255);
    addValueOption(app, "--digipeaters", test->digipeatersText, digipeatersProblem);
    addFileOption(app, "--csv", test->csvFile);
    addValueOption(app, "--text", test->textGiven, [](const std::string& value) -> std::string {
        // One byte per character on the air; FF FF would end the frame early.
        const auto bytes = utf8ToLatin1(value);
        if (!bytes) return "--text may only hold characters up to U+00FF";
        if (bytes->find('\xFF') != std::string::npos) return "--text may not hold the character U+00FF";
        return {};
    });
    return [test](const CommonOptions& options) {
        LinkTestOptions read = *test;
        if (read.textGiven) read.text = *read.textGiven;
        if (read.digipeatersText) read.digipeaters = *parseDigipeaters(*read.digipeatersText);
        return runLinkTest(options, read);
    };
}

}  // namespace

// Needs a modem, so the test runs through a DeviceSession; the options from addLinkTestOptions
// describe the frames, the pace of the test and the CSV file.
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
RSSI min/mean/max of each side, longest run of lost frames, round trip median
and 95th percentile). On a terminal the frames show as one status line
rewritten in place. With --json the output is JSON Lines: one object per frame
("type": "frame") and a last one with the summary ("type": "summary").
Ctrl+C ends the test cleanly: the summary is printed and the CSV file written.
Exit status: 0 when at least one frame was answered, 1 otherwise (and when the
serial port failed or the CSV file could not be written).
  --count N             frames to send, default 10
  --interval MS         pause before each frame, counted from the end of the
                        previous exchange; default 1000, at least 500
  --system-code N       system code of the frames, default 1
  --target N            address of the remote modem, default 2
  --digipeaters a,b,..  up to 8 repeater addresses, in order of use (0 = none)
  --text T              text of the frames; its first 33 characters are sent,
                        followed by the frame number
  --csv FILE            write every frame to FILE (time, frame, text sent,
                        answered, round trip, local and remote RSSI, reply
                        text), ';' with decimal commas where the locale writes
                        decimals with a comma, ',' with decimal points otherwise

Example: ondaris-cli linktest --port /dev/ttyUSB0 --model K88-A --count 20 --target 5
)",
    .setup = setupLinkTest,
};

}  // namespace ondaris::cli
