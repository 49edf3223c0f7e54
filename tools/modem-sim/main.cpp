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

namespace {

using ondaris::sim::Fault;
using ondaris::sim::Settings;

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

constexpr const char* kUsage =
    "usage: ondaris-modem-sim --model MODEL --firmware new|old --link PATH [options]\n"
    "  --model MODEL         K85-A, K85-T, K88-A, K88-B, K88-T (or a model number 0-16)\n"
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
    bool version = false;  ///< --version: print it and end
};

/// An option value the simulator cannot use; its text is the message.
struct BadValue {
    std::string message;
};

/// The command line through CLI11: each option checks and stores its value, in
/// the order given; a value given twice replaces the first, --fault adds up.
/// False with the message in `error`, or with `error` empty for --help.
bool parseOptions(int argc, char** argv, Options& options, std::string& error) {
    CLI::App app;
    app.set_help_flag();  // the usage text is this program's own
    app.allow_extras();   // unknown words get this program's message below
    app.allow_windows_style_options(false);
    Settings& settings = options.settings;

    // An option with a value: `apply` stores it, or gives the reason it cannot be used.
    using Apply = std::function<std::optional<std::string>(const std::string&)>;
    const auto option = [&app](const std::string& name, Apply apply) {
        return app.add_option(name)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
            ->each([apply = std::move(apply)](const std::string& text) {
                if (auto problem = apply(text)) throw BadValue{*problem};
            });
    };
    const auto store = [](std::string& out) {
        return [&out](const std::string& text) -> std::optional<std::string> {
            out = text;
            return std::nullopt;
        };
    };
    const auto count = [](const char* name, auto& out) {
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

    CLI::Option* model = option("--model", [&](const std::string& text) -> std::optional<std::string> {
        long number = 0;
        if (auto code = ondaris::modelFromDisplayTextNoCase(text)) {
            settings.model = *code;
        } else if (parseInt(text, number) && ondaris::isValidModel(static_cast<int>(number))) {
            settings.model = static_cast<int>(number);
        } else {
            return "unknown model " + text;
        }
        return std::nullopt;
    });
    CLI::Option* firmware = option("--firmware", [&](const std::string& text) -> std::optional<std::string> {
        if (text != "new" && text != "old") return "--firmware takes new or old";
        settings.oldFirmware = text == "old";
        return std::nullopt;
    });
    option("--link", store(options.link));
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
    option("--counts", store(options.countsFile));
    option("--fault", [&](const std::string& text) -> std::optional<std::string> {
        if (!parseFault(text, settings)) return "bad fault " + text;
        return std::nullopt;
    });
    option("--silent-after", count("--silent-after", settings.silentAfter));
    option("--hang-up-after", count("--hang-up-after", settings.hangUpAfter));
    option("--noise", seed("--noise takes a seed (a whole number)", settings.noiseSeed));
    CLI::Option* noWireTime = app.add_flag("--no-wire-time");
    CLI::Option* verbose = app.add_flag("--verbose");
    CLI::Option* version = app.add_flag("--version");
    CLI::Option* help = app.add_flag("-h,--help");

    // CLI11 reads the line from its end: hand it the words in reverse.
    std::vector<std::string> words(argv + 1, argv + argc);
    std::vector<std::string> reversed(words.rbegin(), words.rend());
    try {
        app.parse(reversed);
    } catch (const BadValue& bad) {
        error = bad.message;
        return false;
    } catch (const CLI::ArgumentMismatch&) {
        // Only an option at the end of the line can miss its value.
        error = words.back() + " needs a value";
        return false;
    } catch (const CLI::ParseError& failure) {
        error = failure.what();
        return false;
    }
    if (help->count() > 0) {
        error.clear();
        return false;
    }
    if (version->count() > 0) {
        options.version = true;
        return true;
    }
    if (!app.remaining().empty()) {
        error = "unknown option " + app.remaining().front();
        return false;
    }
    if (noWireTime->count() > 0) settings.wireTime = false;
    if (verbose->count() > 0) settings.verbose = true;
    if (model->count() == 0 || firmware->count() == 0 || options.link.empty()) {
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
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        if (!error.empty()) std::fprintf(stderr, "ondaris-modem-sim: %s\n", error.c_str());
        std::fputs(kUsage, error.empty() ? stdout : stderr);
        return error.empty() ? 0 : 2;
    }
    if (options.version) {
        std::printf("ondaris-modem-sim %s\n", ondaris::kProgramVersion);
        return 0;
    }
    Settings& settings = options.settings;

    ondaris::sim::MemoryImage memory;
    if (auto loaded = options.stateFile.empty() ? std::nullopt : ondaris::sim::loadState(options.stateFile))
        memory = std::move(*loaded);
    else
        memory = ondaris::sim::factoryMemory(settings);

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

    ondaris::sim::SimulatedModem modem(settings, std::move(memory));
    const auto saveIfChanged = [&](bool force) {
        if ((modem.takeMemoryChanged() || force) && !options.stateFile.empty() &&
            !ondaris::sim::saveState(options.stateFile, modem.memory()))
            std::fprintf(stderr, "ondaris-modem-sim: cannot write %s\n", options.stateFile.c_str());
    };
    saveIfChanged(true);
    ondaris::sim::LinkTestCounts countsWritten{-1, -1};
    const auto writeCountsIfChanged = [&] {
        if (options.countsFile.empty() || modem.linkTestCounts() == countsWritten) return;
        countsWritten = modem.linkTestCounts();
        if (!ondaris::writeFileAtomically(options.countsFile, ondaris::sim::linkTestCountsText(countsWritten)))
            std::fprintf(stderr, "ondaris-modem-sim: cannot write %s\n", options.countsFile.c_str());
    };
    writeCountsIfChanged();

    std::fprintf(stderr, "ondaris-modem-sim: %s, %s firmware, %d baud, on %s\n",
                 ondaris::modelDisplayText(settings.model).c_str(), settings.oldFirmware ? "old" : "new",
                 settings.baud, ptyName);
    std::printf("%s\n", options.link.c_str());
    std::fflush(stdout);

    std::uint8_t buffer[4096];
    bool lineOpen = true;
    while (!g_stop) {
        if (lineOpen && modem.hungUp()) {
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
        modem.tick(now);
        saveIfChanged(false);
        for (const auto& bytes : modem.takeDue(now)) writeAll(master, bytes);
        writeNoise(master, modem.takeNoise(now));

        timespec timeout{1, 0};
        if (const auto next = modem.nextEvent()) {
            const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(*next - now).count();
            if (wait < 1'000'000'000) {
                timeout.tv_sec = 0;
                timeout.tv_nsec = wait > 0 ? static_cast<long>(wait) : 0;
            }
        }
        pollfd pfd{master, POLLIN, 0};
        const int ready = ::ppoll(&pfd, 1, &timeout, &waiting);
        if (ready < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "ondaris-modem-sim: poll: %s\n", std::strerror(errno));
            break;
        }
        if (ready == 0) continue;
        if (pfd.revents & POLLIN) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) {
                // The rate is read when the bytes arrive: the program sets it before it writes.
                const int baud = lineBaud(slave);
                now = ondaris::sim::SimClock::now();
                modem.receive(std::span(buffer, static_cast<std::size_t>(n)), baud, now);
                saveIfChanged(false);
                writeCountsIfChanged();
                for (const auto& bytes : modem.takeDue(now)) writeAll(master, bytes);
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
    if (modem.linkTestCounts().framesHeard > 0)
        std::fprintf(stderr, "ondaris-modem-sim: link test: %ld frames heard, %ld replies dropped\n",
                     modem.linkTestCounts().framesHeard, modem.linkTestCounts().repliesDropped);
    if (lineOpen) {
        ::close(slave);
        ::close(master);
    }
    return 0;
}
