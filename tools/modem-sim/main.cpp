// ondaris-modem-sim: a simulated modem on a pseudo-terminal.
//
//   ondaris-modem-sim --model K88-A --firmware new|old --link PATH [options]
//
// The simulator opens a pseudo-terminal, puts a symlink to it at PATH, prints
// PATH on one line of standard output once it is ready, and then behaves as
// the modem: open PATH with the program (or add it to ONDARIS_EXTRA_PORTS so
// that it shows in the port list). SIGINT or SIGTERM stop it; the symlink is
// removed on the way out.
//
// It answers only at the rate the modem would use, read from the line
// settings the program has put on the pseudo-terminal: framed commands at the
// configured rate (--baud, 115200 by default), the old-firmware protocol at
// 19200, test frames at the data-port rate of its configuration (new firmware,
// after RESET_DEVICE and the link-test request) or at 9600 (old firmware,
// after "LINK"). Answers are paced as on a real line at that rate (ten bits a
// byte for the request and the answer) unless --no-wire-time is given.
//
// A pseudo-terminal carries no break condition, so the simulator cannot see
// the break that puts a new-firmware modem into configuration mode. It stands
// in for it this way: a new-firmware modem starts in configuration mode, and
// in any other mode a valid command frame at the configured rate puts it back
// there (as the program's break before its first command would) and is
// answered.
//
// Memory: internal EEPROM, external EEPROM, program flash and the
// configuration flash with the version bytes, preloaded with the factory
// configuration of the model. With --state FILE the memory is loaded from FILE
// when it exists and written back after every change, before the answer to the
// command that changed it goes out (layout in sim_state.h).
//
// With --control FIFO the simulator is one place of a production line: a line
// "unplug" written to the FIFO takes the modem away (the port stays, but
// nothing answers), "plug [OPTIONS]" puts a fresh unit there, with factory
// memory unless its own --state FILE holds one, and the unit options given
// (--model, --firmware, --baud, --state, --modbus-nodes, --fault,
// --silent-after, --hang-up-after, --no-wire-time); what the line does not
// name is as the command line gave it, faults excepted. --unplugged starts
// with the place empty.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "comunication/serial_termios.h"
#include "base/atomic_file.h"
#include "listaModelli/listaModelli.h"
#include "ondaris_version.h"
#include "tools/modem-sim/modem.h"
#include "tools/modem-sim/unit_control.h"

namespace {

using ondaris::sim::Fault;
using ondaris::sim::Settings;

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

constexpr const char* kUsageFirstLine =
    "usage: ondaris-modem-sim --model MODEL --firmware new|old --link PATH [options]\n";

/// The --model line, from the model table.
std::string usageModelLine() {
    return "  --model MODEL         " + ondaris::offeredCodes(", ") + " (or a model number 0-" +
           std::to_string(ondaris::kModelCount - 1) + ")\n";
}

constexpr const char* kUsageRest =
    "  --firmware new|old    framed protocol (new) or the old unframed protocol\n"
    "  --link PATH           symlink to the pseudo-terminal, the port the program opens\n"
    "  --baud N              configured rate of the framed protocol (default 115200)\n"
    "  --state FILE          load memory from FILE if present, write it after every change\n"
    "  --modbus-nodes N      factory configuration in ModBus mode with N routing nodes\n"
    "  --rssi REMOTE,LOCAL   signal strengths of link-test replies in dBm (default -77.25,-60)\n"
    "  --rssi-walk SEED      the two signal strengths wander (seeded): half a dBm a frame at most,\n"
    "                        never more than 6 dBm from their levels\n"
    "  --loss PERCENT        withhold this share of the link-test replies (0-100, seeded by --seed)\n"
    "  --latency MS[,JITTER] link-test replies leave MS later, give or take up to JITTER (seeded)\n"
    "  --seed N              seed of --loss and of the jitter (default 1)\n"
    "  --counts FILE         keep the link-test counts in FILE (frames heard, replies dropped);\n"
    "                        they are also told on standard error at the end\n"
    "  --fault SPEC          spoil chosen answers (repeatable):\n"
    "                          drop:CMD[:N[:FROM]]  delay:CMD:MS[:N[:FROM]]\n"
    "                          truncate:CMD[:N[:FROM]]  corrupt-crc:CMD[:N[:FROM]]\n"
    "                          corrupt-data:CMD[:N[:FROM]]  (a bit of the answer's middle byte)\n"
    "                          corrupt-flash[:N]  (the N-th WRITE_FLASH stores a flipped bit)\n"
    "                          store-wrong:CMD[:N[:FROM]]  (the write is acknowledged, but one byte\n"
    "                          is stored one higher: the radio address of a configuration block)\n"
    "                        CMD is a command name (GET_VERSION, READ_INT_EEPROM, ...) or code,\n"
    "                        OLD_READ, OLD_WRITE, OLD_COUNTER, ACCESS, LINK_TEST or ANY;\n"
    "                        N limits the fault to N such answers (default: all), starting\n"
    "                        with the FROM-th one (default: the first)\n"
    "  --silent-after N      answer nothing after N answers\n"
    "  --hang-up-after N     after N answers, close the pseudo-terminal on the next\n"
    "                        command instead of answering it (an unplugged adapter)\n"
    "  --noise SEED          no modem: the line carries random bytes without a pause, nothing answers\n"
    "  --no-wire-time        answer at once instead of at the pace of the line\n"
    "  --verbose             trace every exchange on standard error\n"
    "  --control FIFO        a production line: \"unplug\" takes the modem away, \"plug [OPTIONS]\"\n"
    "                        puts a fresh unit in its place (unit options as above)\n"
    "  --unplugged           start with no modem on the port (with --control)\n"
    "  --version             print the version and end\n";

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto cut = text.find(separator, start);
        parts.push_back(text.substr(start, cut - start));
        if (cut == std::string::npos) return parts;
        start = cut + 1;
    }
}

bool parseInt(const std::string& text, long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}

bool parseUnsigned(const std::string& text, std::uint64_t& value) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}

/// A percentage with at most two decimals, as hundredths of a percent.
bool parsePercent(const std::string& text, int& basisPoints) {
    char* end = nullptr;
    const double percent = std::strtod(text.c_str(), &end);
    if (text.empty() || !end || *end || !(percent >= 0 && percent <= 100)) return false;
    basisPoints = static_cast<int>(percent * 100 + 0.5);
    return true;
}

bool parseFault(const std::string& spec, Settings& settings) {
    const auto parts = split(spec, ':');
    long number = 0;
    if (parts[0] == "corrupt-flash") {
        if (parts.size() > 2) return false;
        settings.corruptFlashWrite = 1;
        if (parts.size() == 2) {
            if (!parseInt(parts[1], number) || number < 1) return false;
            settings.corruptFlashWrite = static_cast<int>(number);
        }
        return true;
    }
    Fault fault;
    if (parts[0] == "drop") fault.kind = Fault::Kind::drop;
    else if (parts[0] == "delay") fault.kind = Fault::Kind::delay;
    else if (parts[0] == "truncate") fault.kind = Fault::Kind::truncate;
    else if (parts[0] == "corrupt-crc") fault.kind = Fault::Kind::corruptCrc;
    else if (parts[0] == "corrupt-data") fault.kind = Fault::Kind::corruptData;
    else if (parts[0] == "store-wrong") fault.kind = Fault::Kind::storeWrong;
    else return false;
    if (parts.size() < 2) return false;
    const auto target = ondaris::sim::answerKindFromName(parts[1]);
    if (!target) return false;
    // Only a write can be stored wrongly.
    if (fault.kind == Fault::Kind::storeWrong && !ondaris::sim::storesData(*target)) return false;
    fault.target = *target;
    std::size_t next = 2;
    if (fault.kind == Fault::Kind::delay) {
        if (parts.size() < 3 || !parseInt(parts[2], number) || number < 0) return false;
        fault.delayMs = static_cast<int>(number);
        next = 3;
    }
    if (parts.size() > next + 2) return false;
    if (parts.size() >= next + 1) {
        if (!parseInt(parts[next], number) || number < 1) return false;
        fault.remaining = static_cast<int>(number);
    }
    if (parts.size() == next + 2) {
        if (!parseInt(parts[next + 1], number) || number < 1) return false;
        fault.skip = static_cast<int>(number) - 1;
    }
    settings.faults.push_back(fault);
    return true;
}

struct Options {
    Settings settings;
    std::string link;
    std::string stateFile;
    std::string countsFile;
    std::string controlFifo;  ///< --control: unplug and plug units
    bool unplugged = false;   ///< --unplugged: no unit until the first plug
    bool version = false;     ///< --version: print it and end
};

/// Ends the reading of a line: the message of its first fault, or none when
/// the usage text was asked for.
struct Stop {
    std::string message;
};

/// The options of the command line, or with `unit` those of a "plug" line of
/// the control FIFO, which only name the new unit (model and firmware need not
/// be given again, and the options of the place itself are refused).
///
/// CLI11 splits the line; every option checks and stores its own value as soon
/// as CLI11 reads it, so that the words act from left to right and the first
/// fault of the line is the one told: a value given twice replaces the first,
/// --fault adds up, and --version or --help end the reading where they stand.
/// Only the plain forms are options here ("--baud 9600", not "--baud=9600" nor
/// short options run together); any other word is an unknown option.
bool parseOptions(int argc, char** argv, Options& options, std::string& error, bool unit = false) {
    const std::vector<std::string> words(argv + 1, argv + argc);
    CLI::App app;
    app.set_help_flag();  // the usage text is this program's own
    app.allow_extras();   // an unknown word gets this program's message
    Settings& settings = options.settings;

    // How many words the options read so far have taken. An option's check
    // runs while CLI11 reads it, before the words after it, so that every
    // word before it was either taken by an option or left over as unknown.
    std::size_t taken = 0;
    const auto claim = [&](const CLI::Option* option, std::size_t wordCount) {
        const auto unknown = app.remaining();
        if (!unknown.empty()) throw Stop{"unknown option " + unknown.front()};
        // CLI11 would also take "--name=value" and "-hx": not options here.
        const std::string word = taken < words.size() ? words[taken] : std::string();
        if (!option->check_name(word)) throw Stop{"unknown option " + word};
        taken += wordCount;
    };
    // An option with a value: `apply` stores it, or says why it cannot be used.
    using Apply = std::function<std::optional<std::string>(const std::string&)>;
    const auto option = [&](const std::string& name, Apply apply,
                            CLI::MultiOptionPolicy policy = CLI::MultiOptionPolicy::TakeLast) {
        CLI::Option* added = app.add_option(name)->trigger_on_parse()->multi_option_policy(policy);
        added->each([&claim, added, apply = std::move(apply)](const std::string& text) {
            claim(added, 2);
            if (auto problem = apply(text)) throw Stop{*problem};
        });
        return added;
    };
    const auto flag = [&](const std::string& name, std::function<void()> apply) {
        CLI::Option* added = app.add_flag(name)->trigger_on_parse();
        added->each([&claim, added, apply = std::move(apply)](const std::string&) {
            claim(added, 1);
            apply();
        });
        return added;
    };
    const auto store = [](std::string& out) {
        return [&out](const std::string& text) -> std::optional<std::string> {
            out = text;
            return std::nullopt;
        };
    };
    const auto count = [](const char* name, std::optional<long>& out) {
        return [name, &out](const std::string& text) -> std::optional<std::string> {
            long number = 0;
            if (!parseInt(text, number) || number < 0) return std::string(name) + " takes a count";
            out = number;
            return std::nullopt;
        };
    };
    const auto seed = [](const char* message, auto& out) {
        return [message, &out](const std::string& text) -> std::optional<std::string> {
            std::uint64_t number = 0;
            if (!parseUnsigned(text, number)) return std::string(message);
            out = number;
            return std::nullopt;
        };
    };

    // The options of the place itself: a unit line that names one is refused.
    const auto placeOption = [&](const std::string& name, Apply apply) {
        if (!unit) return option(name, std::move(apply));
        return flag(name, [name] { throw Stop{name + " belongs to the simulator, not to a unit"}; });
    };
    const auto placeFlag = [&](const std::string& name, std::function<void()> apply) {
        if (!unit) return flag(name, std::move(apply));
        return flag(name, [name] { throw Stop{name + " belongs to the simulator, not to a unit"}; });
    };

    // Declared in the order in which what is missing is told: a place left
    // empty needs its control FIFO before anything else.
    CLI::Option* control = placeOption("--control", store(options.controlFifo));
    CLI::Option* unplugged = placeFlag("--unplugged", [&] { options.unplugged = true; });
    if (!unit) unplugged->needs(control);
    CLI::Option* model = option("--model", [&](const std::string& text) -> std::optional<std::string> {
        long number = 0;
        if (auto code = ondaris::modelFromDisplayTextNoCase(text))
            settings.model = *code;
        else if (parseInt(text, number) && ondaris::isValidModel(static_cast<int>(number)))
            settings.model = static_cast<int>(number);
        else
            return "unknown model " + text;
        return std::nullopt;
    });
    CLI::Option* firmware = option("--firmware", [&](const std::string& text) -> std::optional<std::string> {
        if (text != "new" && text != "old") return "--firmware takes new or old";
        settings.oldFirmware = text == "old";
        return std::nullopt;
    });
    CLI::Option* link = placeOption("--link", store(options.link));
    if (!unit) {
        model->required();
        firmware->required();
        link->required();
    }
    option("--baud", [&](const std::string& text) -> std::optional<std::string> {
        long number = 0;
        if (!parseInt(text, number) || ondaris::detail::termiosSpeedFor(static_cast<int>(number)) == 0)
            return "not a standard baud rate: " + text;
        settings.baud = static_cast<int>(number);
        return std::nullopt;
    });
    option("--state", store(options.stateFile));
    option("--modbus-nodes", [&](const std::string& text) -> std::optional<std::string> {
        long number = 0;
        if (!parseInt(text, number) || number < 0 || number > 255) return "--modbus-nodes takes 0-255";
        settings.modbusNodes = static_cast<int>(number);
        return std::nullopt;
    });
    option("--rssi", [&](const std::string& text) -> std::optional<std::string> {
        const auto parts = split(text, ',');
        char* end1 = nullptr;
        char* end2 = nullptr;
        const double remote = parts.size() == 2 ? std::strtod(parts[0].c_str(), &end1) : 0;
        const double local = parts.size() == 2 ? std::strtod(parts[1].c_str(), &end2) : 0;
        if (parts.size() != 2 || !end1 || *end1 || !end2 || *end2) return "--rssi takes REMOTE,LOCAL in dBm";
        settings.remoteRssi16 = static_cast<int>(remote * 16);
        settings.localRssi16 = static_cast<int>(local * 16);
        return std::nullopt;
    });
    option("--rssi-walk", seed("--rssi-walk takes a seed (a whole number)", settings.rssiWalkSeed));
    option("--loss", [&](const std::string& text) -> std::optional<std::string> {
        if (!parsePercent(text, settings.lossBasisPoints)) return "--loss takes a percentage from 0 to 100";
        return std::nullopt;
    });
    option("--latency", [&](const std::string& text) -> std::optional<std::string> {
        const auto parts = split(text, ',');
        long number = 0, jitter = 0;
        if (parts.size() > 2 || !parseInt(parts[0], number) || number < 0 || number > 60000 ||
            (parts.size() == 2 && (!parseInt(parts[1], jitter) || jitter < 0 || jitter > 60000)))
            return "--latency takes MS or MS,JITTER in milliseconds";
        settings.latencyMs = static_cast<int>(number);
        settings.jitterMs = static_cast<int>(jitter);
        return std::nullopt;
    });
    option("--seed", seed("--seed takes a whole number", settings.seed));
    placeOption("--counts", store(options.countsFile));
    option(
        "--fault",
        [&](const std::string& text) -> std::optional<std::string> {
            if (!parseFault(text, settings)) return "bad fault " + text;
            return std::nullopt;
        },
        CLI::MultiOptionPolicy::TakeAll);
    option("--silent-after", count("--silent-after", settings.silentAfter));
    option("--hang-up-after", count("--hang-up-after", settings.hangUpAfter));
    option("--noise", seed("--noise takes a seed (a whole number)", settings.noiseSeed));
    flag("--no-wire-time", [&] { settings.wireTime = false; });
    placeFlag("--verbose", [&] { settings.verbose = true; });
    // --version and --help end the line where they stand, whatever follows.
    placeFlag("--version", [&] {
        options.version = true;
        throw Stop{};
    });
    flag("-h,--help", [] { throw Stop{}; });

    const auto unknownWord = [&]() -> std::optional<std::string> {
        const auto unknown = app.remaining();
        if (unknown.empty()) return std::nullopt;
        return "unknown option " + unknown.front();
    };
    try {
        // CLI11 takes the words of a vector from its end.
        app.parse(std::vector<std::string>(words.rbegin(), words.rend()));
    } catch (const Stop& stop) {
        error = stop.message;
        return options.version && error.empty();
    } catch (const CLI::ParseError& failure) {
        // The words CLI11 could not place come before the rest of the line's faults.
        if (auto unknown = unknownWord()) {
            error = *unknown;
        } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&failure)) {
            // Only the last word of the line can be short of its value.
            const std::string& last = words.back();
            error = app.get_option_no_throw(last) ? last + " needs a value" : "unknown option " + last;
        } else if (dynamic_cast<const CLI::RequiresError*>(&failure)) {
            error = "--unplugged needs --control";
        } else if (dynamic_cast<const CLI::RequiredError*>(&failure)) {
            error = "--model, --firmware and --link are required";
        } else {
            error = failure.what();
        }
        return false;
    }
    if (auto unknown = unknownWord()) {
        error = *unknown;
        return false;
    }
    if (!unit && options.link.empty()) {
        error = "--model, --firmware and --link are required";
        return false;
    }
    return true;
}

int lineBaud(int slave) {
    termios tio{};
    if (::tcgetattr(slave, &tio) != 0) return 0;
    speed_t speed = ::cfgetispeed(&tio);
    if (speed == B0) speed = ::cfgetospeed(&tio);
    return ondaris::detail::baudForTermiosSpeed(speed);
}

/// Noise that the pseudo-terminal does not take is lost without a word.
void writeNoise(int fd, const ondaris::Bytes& bytes) {
    if (!bytes.empty()) (void)!::write(fd, bytes.data(), bytes.size());
}

void writeAll(int fd, const ondaris::Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // Nobody reads the port and its buffer is full: the bytes are lost, as on a wire.
            std::fprintf(stderr, "ondaris-modem-sim: %zu answer bytes lost\n", bytes.size() - done);
            return;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    char* const argv0 = argv[0];
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        if (!error.empty()) std::fprintf(stderr, "ondaris-modem-sim: %s\n", error.c_str());
        std::FILE* out = error.empty() ? stdout : stderr;
        std::fputs(kUsageFirstLine, out);
        std::fputs(usageModelLine().c_str(), out);
        std::fputs(kUsageRest, out);
        return error.empty() ? 0 : 2;
    }
    if (options.version) {
        std::printf("ondaris-modem-sim %s\n", ondaris::kProgramVersion);
        return 0;
    }
    Settings& settings = options.settings;

    // A control FIFO is opened for reading and writing, so that it never reads
    // as ended when a writer closes it: the line waits for the next writer.
    int control = -1;
    if (!options.controlFifo.empty()) {
        control = ::open(options.controlFifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        struct stat fifo {};
        if (control < 0 || ::fstat(control, &fifo) != 0 || !S_ISFIFO(fifo.st_mode)) {
            std::fprintf(stderr, "ondaris-modem-sim: %s is not a FIFO that can be opened\n",
                         options.controlFifo.c_str());
            return 1;
        }
    }

    int master = -1, slave = -1;
    char ptyName[256] = {};
    if (::openpty(&master, &slave, ptyName, nullptr, nullptr) != 0) {
        std::fprintf(stderr, "ondaris-modem-sim: cannot open a pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    // The simulator keeps the terminal side open as well, so that the line
    // settings survive while the program closes and reopens the port. Raw,
    // so that nothing is echoed back before the program sets its own mode.
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, ondaris::detail::termiosSpeedFor(settings.baud));
    ::tcsetattr(slave, TCSANOW, &tio);

    struct stat existing {};
    if (::lstat(options.link.c_str(), &existing) == 0) {
        if (!S_ISLNK(existing.st_mode)) {
            std::fprintf(stderr, "ondaris-modem-sim: %s exists and is not a symlink\n", options.link.c_str());
            return 1;
        }
        ::unlink(options.link.c_str());
    }
    if (::symlink(ptyName, options.link.c_str()) != 0) {
        std::fprintf(stderr, "ondaris-modem-sim: cannot create %s: %s\n", options.link.c_str(), std::strerror(errno));
        return 1;
    }

    sigset_t blocked, waiting;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGHUP);
    ::sigprocmask(SIG_BLOCK, &blocked, &waiting);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // The unit on the port, with the state file it keeps; none while unplugged.
    std::optional<ondaris::sim::SimulatedModem> modem;
    std::string stateFile;
    const auto saveIfChanged = [&](bool force) {
        if (modem && (modem->takeMemoryChanged() || force) && !stateFile.empty() &&
            !ondaris::sim::saveState(stateFile, modem->memory()))
            std::fprintf(stderr, "ondaris-modem-sim: cannot write %s\n", stateFile.c_str());
    };
    const auto plugIn = [&](const Options& unit) {
        stateFile = unit.stateFile;
        ondaris::sim::MemoryImage memory;
        if (auto loaded = stateFile.empty() ? std::nullopt : ondaris::sim::loadState(stateFile))
            memory = std::move(*loaded);
        else
            memory = ondaris::sim::factoryMemory(unit.settings);
        modem.emplace(unit.settings, std::move(memory));
        saveIfChanged(true);
        std::fprintf(stderr, "ondaris-modem-sim: %s, %s firmware, %d baud, on %s\n",
                     ondaris::modelDisplayText(unit.settings.model).c_str(),
                     unit.settings.oldFirmware ? "old" : "new", unit.settings.baud, ptyName);
    };
    if (!options.unplugged) plugIn(options);
    ondaris::sim::LinkTestCounts countsWritten{-1, -1};
    const auto writeCountsIfChanged = [&] {
        if (!modem || options.countsFile.empty() || modem->linkTestCounts() == countsWritten) return;
        countsWritten = modem->linkTestCounts();
        if (!ondaris::writeFileAtomically(options.countsFile, ondaris::sim::linkTestCountsText(countsWritten)))
            std::fprintf(stderr, "ondaris-modem-sim: cannot write %s\n", options.countsFile.c_str());
    };
    writeCountsIfChanged();
    // A unit named on a control line starts from the command line's modem,
    // without its faults: a fault belongs to the unit it was given to.
    Options baseUnit = options;
    baseUnit.stateFile.clear();
    baseUnit.settings.faults.clear();
    baseUnit.settings.corruptFlashWrite = 0;
    baseUnit.settings.silentAfter.reset();
    baseUnit.settings.hangUpAfter.reset();
    std::string controlText;
    const auto readControl = [&] {
        char chunk[512];
        ssize_t n = 0;
        while ((n = ::read(control, chunk, sizeof chunk)) > 0) controlText.append(chunk, static_cast<std::size_t>(n));
        for (auto end = controlText.find('\n'); end != std::string::npos; end = controlText.find('\n')) {
            const std::string line = controlText.substr(0, end);
            controlText.erase(0, end + 1);
            auto command = ondaris::sim::parseControlLine(line);
            if (!command) {
                if (line.find_first_not_of(" \t\r") != std::string::npos)
                    std::fprintf(stderr, "ondaris-modem-sim: unknown control line '%s'\n", line.c_str());
                continue;
            }
            // Whatever the old unit was still to say goes with it.
            saveIfChanged(false);
            modem.reset();
            stateFile.clear();
            if (command->kind == ondaris::sim::ControlLine::Kind::unplug) {
                std::fprintf(stderr, "ondaris-modem-sim: unplugged\n");
                continue;
            }
            Options unit = baseUnit;
            std::vector<char*> argv{argv0};
            for (auto& word : command->arguments) argv.push_back(word.data());
            std::string unitError;
            if (!parseOptions(static_cast<int>(argv.size()), argv.data(), unit, unitError, true)) {
                std::fprintf(stderr, "ondaris-modem-sim: bad plug line '%s': %s; the place stays empty\n",
                             line.c_str(), unitError.c_str());
                continue;
            }
            plugIn(unit);
        }
    };

    std::printf("%s\n", options.link.c_str());
    std::fflush(stdout);

    std::uint8_t buffer[4096];
    bool lineOpen = true;
    while (!g_stop) {
        if (lineOpen && modem && modem->hungUp()) {
            // Both sides go, and the port's name with them: the program's next
            // read finds the line hung up, as when an adapter is pulled.
            ::unlink(options.link.c_str());
            ::close(slave);
            ::close(master);
            slave = master = -1;
            lineOpen = false;
        }
        if (!lineOpen) {
            // Hung up: nothing but a signal ends the wait.
            ::sigsuspend(&waiting);
            continue;
        }
        auto now = ondaris::sim::SimClock::now();
        if (modem) {
            modem->tick(now);
            saveIfChanged(false);
            for (const auto& bytes : modem->takeDue(now)) writeAll(master, bytes);
            writeNoise(master, modem->takeNoise(now));
        }

        timespec timeout{1, 0};
        if (const auto next = modem ? modem->nextEvent() : std::nullopt) {
            const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(*next - now).count();
            if (wait < 1'000'000'000) {
                timeout.tv_sec = 0;
                timeout.tv_nsec = wait > 0 ? static_cast<long>(wait) : 0;
            }
        }
        pollfd pfds[2] = {{master, POLLIN, 0}, {control, POLLIN, 0}};
        const int ready = ::ppoll(pfds, control >= 0 ? 2 : 1, &timeout, &waiting);
        if (ready < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "ondaris-modem-sim: poll: %s\n", std::strerror(errno));
            break;
        }
        if (ready == 0) continue;
        if (control >= 0 && (pfds[1].revents & POLLIN)) readControl();
        const pollfd& pfd = pfds[0];
        if (pfd.revents & POLLIN) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            // An empty place hears the bytes and says nothing.
            if (n > 0 && modem) {
                // The rate is read when the bytes arrive: the program sets it before it writes.
                const int baud = lineBaud(slave);
                now = ondaris::sim::SimClock::now();
                modem->receive(std::span(buffer, static_cast<std::size_t>(n)), baud, now);
                saveIfChanged(false);
                writeCountsIfChanged();
                for (const auto& bytes : modem->takeDue(now)) writeAll(master, bytes);
            }
        } else if (pfd.revents & (POLLHUP | POLLERR)) {
            // Cannot happen while the simulator holds the terminal side; do not spin if it does.
            ::usleep(10000);
        }
    }

    char target[256] = {};
    const ssize_t length = ::readlink(options.link.c_str(), target, sizeof target - 1);
    if (length > 0 && std::string(target, static_cast<std::size_t>(length)) == ptyName) ::unlink(options.link.c_str());
    saveIfChanged(false);
    writeCountsIfChanged();
    if (modem && modem->linkTestCounts().framesHeard > 0)
        std::fprintf(stderr, "ondaris-modem-sim: link test: %ld frames heard, %ld replies dropped\n",
                     modem->linkTestCounts().framesHeard, modem->linkTestCounts().repliesDropped);
    if (control >= 0) ::close(control);
    if (lineOpen) {
        ::close(slave);
        ::close(master);
    }
    return 0;
}
