// Command-line parsing and help texts of ondaris-cli.
#include <algorithm>
#include <array>
#include <charconv>
#include <iostream>

#include "cli/cli.h"
#include "files/config_document.h"
#include "listaModelli/listaModelli.h"

namespace ondaris::cli {

namespace {

// Turns the command line into either filled Options or a single usage error, and supplies the help
// texts and the one-line messages on stderr. Two constant tables say which subcommands and options
// exist and which go together. A Parser first sorts the arguments against them, then settles help
// and the subcommand, and only then converts option values, so options may stand on either side of
// the subcommand. Its first recorded error normally survives to the end, and parseCommandLine adds
// the subcommand to it for the message prefix.
constexpr std::string_view kProgram = "ondaris-cli";

// One bit per subcommand, so that an option can name the subcommands it applies to in one mask.
// kDevice joins the six that talk to a modem (2+4+8+16+32+64 = 126) and also decides who must give
// --port and --model; kAll is 511. A new subcommand needs a free bit and a place in kAll, or it
// would refuse even --json.
enum Sub : unsigned {
    kPorts = 1u << 0,
    kInfo = 1u << 1,
    kRead = 1u << 2,
    kWrite = 1u << 3,
    kCounter = 1u << 4,
    kFlash = 1u << 5,
    kLinkTest = 1u << 6,
    kShow = 1u << 7,
    kCheck = 1u << 8,
    kDevice = kInfo | kRead | kWrite | kCounter | kFlash | kLinkTest,
    kAll = kPorts | kDevice | kShow | kCheck,
};

// The positional count is exact, not a maximum: parse refuses both fewer and more. The name serves
// only the message for a missing argument, so it stays empty where the count is 0.
struct SubcommandSpec {
    std::string_view name;
    Sub bit;
    int positional;               ///< number of positional arguments it takes
    std::string_view positionalName;
};

// The array size must match the rows: with fewer rows the rest would be filled with empty names,
// and an empty subcommand name would then be found. The names are repeated in the "no subcommand
// given" message and in the branches of helpText, which have to follow a change here.
constexpr std::array<SubcommandSpec, 9> kSubcommands = {{
    {"ports", kPorts, 0, ""},
    {"info", kInfo, 0, ""},
    {"read", kRead, 0, ""},
    {"write", kWrite, 1, "FILE.cfg"},
    {"counter", kCounter, 0, ""},
    {"flash", kFlash, 1, "FILE.hex"},
    {"linktest", kLinkTest, 0, ""},
    {"show", kShow, 1, "FILE.cfg"},
    {"check", kCheck, 1, "FILE.cfg"},
}};

// The long name is also what apply branches on, so a row added without a branch there would be
// accepted and have no effect.
struct OptionSpec {
    std::string_view longName;
    // 0 when the option has only a long form.
    char shortName;
    bool takesValue;
    // A mask of Sub bits. It is plain unsigned because joining enumerators with | gives a number,
    // not a Sub.
    unsigned subcommands;
};

// --model also applies to check, where it is optional; the device subcommands require it, which
// parse tests at its end.
constexpr std::array<OptionSpec, 17> kOptions = {{
    {"help", 'h', false, kAll},
    {"json", 0, false, kAll},
    {"port", 0, true, kDevice},
    {"model", 0, true, kDevice | kCheck},
    {"baud", 0, true, kDevice},
    {"rs485", 0, false, kDevice},
    {"old-first", 0, false, kDevice},
    {"output", 'o', true, kRead},
    {"radio", 0, true, kWrite},
    {"set", 0, true, kCounter},
    {"yes", 'y', false, kFlash},
    {"count", 0, true, kLinkTest},
    {"interval", 0, true, kLinkTest},
    {"system-code", 0, true, kLinkTest},
    {"target", 0, true, kLinkTest},
    {"digipeaters", 0, true, kLinkTest},
    {"text", 0, true, kLinkTest},
}};

// Exact, case-sensitive match. The pointer leads into the constant table, so it stays valid for
// the whole run; null means there is no such subcommand.
const SubcommandSpec* findSubcommand(std::string_view name) {
    for (const auto& spec : kSubcommands)
        if (spec.name == name) return &spec;
    return nullptr;
}

const OptionSpec* findLong(std::string_view name) {
    for (const auto& spec : kOptions)
        if (!spec.longName.empty() && spec.longName == name) return &spec;
    return nullptr;
}

// Rows without a short form hold 0 there and are passed over, so they cannot match a character.
const OptionSpec* findShort(char name) {
    for (const auto& spec : kOptions)
        if (spec.shortName != 0 && spec.shortName == name) return &spec;
    return nullptr;
}

// Accepts a value only if the whole text is a decimal number within min and max, both included.
// "12x" fails because conversion stops before the x, " 5" because from_chars skips no blanks, and
// a number too large for 64 bits because ec is set. A minus sign is read, so "-5" is refused by
// the range rather than by the syntax.
std::optional<std::int64_t> parseInteger(std::string_view text, std::int64_t min, std::int64_t max) {
    std::int64_t value = 0;
    // The empty test must come first, as front() needs at least one character.
    if (text.empty() || text.front() == '+') return std::nullopt;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) return std::nullopt;
    return value;
}

// Joins the codes in the order listaModelli iterates, so error messages follow that list by
// themselves; kCommonHelp spells its models out by hand.
std::string modelCodes() {
    std::string codes;
    for (const auto& [code, number] : listaModelli) {
        if (!codes.empty()) codes += ", ";
        codes += code;
    }
    return codes;
}

// Working state of one command line. Options may be partly filled when an error is set, so they
// count only while error is empty.
struct Parser {
    Options options;
    std::optional<UsageError> error;

    // Keeps the first error and drops later ones, since parsing goes on after a failure and what
    // follows may only be a consequence: a lone "--bogus" is reported as an unknown option, not as
    // a missing subcommand. The subcommand of the error is left empty for parseCommandLine to
    // fill.
    void fail(std::string message) {
        if (!error) error = UsageError{std::move(message), {}};
    }

    // Records the usage error itself when the text does not fit, so callers only have to assign on
    // success. "--target 300" gives "--target needs a whole number from 0 to 255, not '300'".
    std::optional<std::int64_t> number(std::string_view option, std::string_view text, std::int64_t min,
                                       std::int64_t max) {
        const auto value = parseInteger(text, min, max);
        if (!value)
            fail("--" + std::string(option) + " needs a whole number from " + std::to_string(min) + " to " +
                 std::to_string(max) + ", not '" + std::string(text) + "'");
        return value;
    }

    // Stores one option, converting and checking its value. It relies on parse having checked that
    // the option belongs to the subcommand; for options that take no value, the value is empty. A
    // repeated option overwrites the earlier one, as parse calls this in command-line order.
    void apply(const OptionSpec& spec, const std::string& value) {
        const std::string_view name = spec.longName;
        if (name == "help") options.help = true;
        else if (name == "json") options.json = true;
        else if (name == "port") {
            // An empty name gets this far through "--port=" or a quoted empty argument.
            if (value.empty()) fail("--port needs a port name");
            options.port = value;
        } else if (name == "model") {
            const auto model = modelFromDisplayTextNoCase(value);
            if (!model) fail("unknown model '" + value + "'; the models are " + modelCodes());
            // Stays empty for an unknown code. The later test for a missing --model then fails
            // too, but fail keeps the message about the unknown one.
            options.model = model;
        } else if (name == "baud") {
            if (auto n = number(name, value, 1, 4000000)) options.baud = static_cast<int>(*n);
        } else if (name == "rs485") options.rs485 = true;
        else if (name == "old-first") options.oldFirst = true;
        else if (name == "output") {
            if (value.empty()) fail("-o needs a file name");
            options.output = value;
        } else if (name == "radio") options.radio = value;
        else if (name == "set") {
            // The upper limit is the largest 32-bit unsigned value, which is why numbers are
            // parsed as 64-bit and narrowed only after the range check.
            if (auto n = number(name, value, 0, 4294967295LL)) options.counterValue = static_cast<std::uint32_t>(*n);
        } else if (name == "yes") options.yes = true;
        else if (name == "count") {
            if (auto n = number(name, value, 1, 1000000)) options.count = static_cast<int>(*n);
        } else if (name == "interval") {
            if (auto n = number(name, value, 0, 3600000)) options.intervalMs = static_cast<int>(*n);
        } else if (name == "system-code") {
            if (auto n = number(name, value, 0, 255)) options.systemCode = static_cast<int>(*n);
        } else if (name == "target") {
            if (auto n = number(name, value, 0, 255)) options.target = static_cast<int>(*n);
        } else if (name == "digipeaters") {
            // A second --digipeaters replaces the first list instead of extending it.
            options.digipeaters.clear();
            std::string_view rest = value;
            // Takes one piece per round: "5,0,7" gives 5, then 0, then 7, and ends when no comma
            // is left. An empty piece is not a number, so "5," and "5,,7" are refused. The loop
            // also stops once any error is set, since the options are discarded then.
            while (!error) {
                const auto comma = rest.find(',');
                const auto piece = rest.substr(0, comma);
                const auto n = parseInteger(piece, 0, 255);
                if (!n) fail("--digipeaters needs up to 8 whole numbers from 0 to 255 separated by commas, not '" +
                             value + "'");
                else options.digipeaters.push_back(static_cast<int>(*n));
                if (comma == std::string_view::npos) break;
                rest = rest.substr(comma + 1);
            }
            // Counted after the loop, so a list of nine valid addresses gets this message and not
            // the one about bad numbers.
            if (options.digipeaters.size() > 8) fail("--digipeaters takes at most 8 addresses");
        } else if (name == "text") {
            // One byte per character on the air; FF FF would end the frame early.
            const auto bytes = utf8ToLatin1(value);
            if (!bytes) fail("--text may only hold characters up to U+00FF");
            else if (bytes->find('\xFF') != std::string::npos) fail("--text may not hold the character U+00FF");
            // The text is kept as it was typed; the Latin-1 bytes above serve only for the check.
            options.text = value;
        }
    }

    // Works in two passes. The first splits the arguments into options and positionals and notes
    // errors without stopping, so that a --help further on is still seen. Then help, the
    // subcommand and the noted errors are settled in that order, and only after that are values
    // applied, positionals counted and required options tested.
    void parse(const std::vector<std::string>& args) {
        // Options first, collected with where they came from, so that they may stand
        // before or after the subcommand; the subcommand decides which ones it takes.
        std::vector<std::pair<const OptionSpec*, std::string>> given;
        std::vector<std::string> positional;
        bool optionsEnded = false;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& arg = args[i];
            // A lone "-" and an empty argument count as positionals, as does everything after
            // "--".
            if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
                positional.push_back(arg);
                continue;
            }
            if (arg == "--") {
                optionsEnded = true;
                continue;
            }
            const OptionSpec* spec = nullptr;
            std::optional<std::string> inlineValue;
            std::string shownName;
            if (arg.rfind("--", 0) == 0) {
                const auto equals = arg.find('=');
                // In "--port=X" the equals sign is at index 6, so 6 - 2 = 4 characters are the
                // name. Only the first one splits, so the value may hold more of them.
                const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
                if (equals != std::string::npos) inlineValue = arg.substr(equals + 1);
                spec = findLong(name);
                shownName = "--" + name;
            } else {
                spec = findShort(arg[1]);
                // Whatever follows the letter is its value, as in "-obackup.cfg". Short options
                // therefore cannot be bundled: "-yh" is -y with the value "h" and is refused.
                if (arg.size() > 2) inlineValue = arg.substr(2);
                shownName = arg.substr(0, 2);
            }
            if (!spec) {
                fail("unknown option " + shownName);
                continue;
            }
            std::string value;
            if (spec->takesValue) {
                if (inlineValue) {
                    value = *inlineValue;
                } else if (i + 1 < args.size()) {
                    // The next argument is taken whatever it looks like, so a value may begin with
                    // a dash: "--set -5" reaches the range check and is not read as an option.
                    // Advancing i keeps the loop from seeing it again.
                    value = args[++i];
                } else {
                    fail(shownName + " needs a value");
                    continue;
                }
            } else if (inlineValue) {
                fail(shownName + " takes no value");
                continue;
            }
            given.emplace_back(spec, std::move(value));
        }

        const bool wantsHelp = std::any_of(given.begin(), given.end(), [](const auto& g) {
            return g.first->longName == "help";
        });
        // "help read" shows the text of read. The name is not checked here: helpText answers an
        // unknown one with the general text. Errors noted so far are dropped.
        if (!positional.empty() && positional.front() == "help") {
            options.help = true;
            if (positional.size() > 1) options.subcommand = positional[1];
            error.reset();
            return;
        }
        if (positional.empty()) {
            if (wantsHelp) {
                options.help = true;
                error.reset();
                return;
            }
            fail("no subcommand given; the subcommands are ports, info, read, write, counter, flash, linktest, "
                 "show, check (see " + std::string(kProgram) + " --help)");
            return;
        }
        options.subcommand = positional.front();
        const SubcommandSpec* sub = findSubcommand(options.subcommand);
        if (!sub) {
            // Assigned directly instead of through fail, so it replaces an error noted in the
            // first pass. It also comes before the help test: "foo --help" is an error, while
            // "help foo" prints the general text.
            error = UsageError{"unknown subcommand '" + options.subcommand + "' (see " + std::string(kProgram) +
                               " --help)", {}};
            return;
        }
        if (wantsHelp) {
            // Help wins over everything else that is wrong on the line.
            options.help = true;
            error.reset();
            return;
        }
        // Errors of the first pass count only from here on, after help had its chance to clear
        // them.
        if (error) return;

        for (const auto& [spec, value] : given) {
            // For "read --set 5" the masks are 16 and 4, which share no bit, so the option is
            // refused before its value is looked at.
            if (!(spec->subcommands & sub->bit)) {
                fail("option --" + std::string(spec->longName) + " does not apply to " + options.subcommand);
                return;
            }
            apply(*spec, value);
        }
        // Leaves out the subcommand itself; positional is known not to be empty here.
        options.arguments.assign(positional.begin() + 1, positional.end());
        if (static_cast<int>(options.arguments.size()) < sub->positional) {
            fail(options.subcommand + " needs " + std::string(sub->positionalName));
        } else if (static_cast<int>(options.arguments.size()) > sub->positional) {
            // The index equals the expected count, so this names the first surplus argument: "b"
            // in "write a b".
            fail("unexpected argument '" + options.arguments[static_cast<std::size_t>(sub->positional)] + "'");
        }
        // Tested last, so a missing file or a bad value is reported before a missing port or
        // model.
        if (sub->bit & kDevice) {
            if (!options.port) fail("missing --port P (the serial port; '" + std::string(kProgram) + " ports' lists them)");
            else if (!options.model) fail("missing --model CODE (one of " + modelCodes() + ")");
        }
    }
};

constexpr std::string_view kCommonHelp = R"(Common options of the device subcommands:
  --port P        serial port of the modem, as 'ondaris-cli ports' lists it (required)
  --model CODE    model of the modem: K85-A, K85-T, K88-A, K88-B or K88-T (required)
  --baud N        rate of the framed protocol, default 115200
  --rs485         the modem is on RS-485 (5 s configuration break instead of 1 s)
  --old-first     look for old firmware first (the window's second search order)
  --json          machine-readable output on stdout
  -h, --help      this text
The RTU models (K85-T, K88-T) get no configuration break: put the modem into
configuration mode by hand first.
)";

// Closes each help text, the general one included.
constexpr std::string_view kExitHelp = R"(Exit status: 0 success, 1 the operation failed, 2 the command line was wrong.
)";

}  // namespace

// Exactly one of the two results is set; main relies on that when it dereferences the options
// after finding no error.
ParseResult parseCommandLine(const std::vector<std::string>& arguments) {
    Parser parser;
    parser.parse(arguments);
    if (parser.error) {
        // Only a known subcommand goes into the prefix, giving "ondaris-cli write: ..."; an
        // unknown one already stands in the message itself.
        if (findSubcommand(parser.options.subcommand)) parser.error->subcommand = parser.options.subcommand;
        return ParseResult{std::nullopt, parser.error};
    }
    return ParseResult{std::move(parser.options), std::nullopt};
}

// Each raw text ends with a newline, so the "\n" put before the next block makes a blank line. An
// empty or unknown name gets the general text, which brings its own common options and exit status
// and returns early.
std::string helpText(std::string_view subcommand) {
    std::string text;
    if (subcommand == "ports") {
        text = R"(Usage: ondaris-cli ports [--json]

Lists the serial ports as the window's serial dialog shows them, one a line,
including the existing paths named in ONDARIS_EXTRA_PORTS.

Example: ondaris-cli ports
)";
    } else if (subcommand == "info") {
        text = R"(Usage: ondaris-cli info --port P --model CODE [common options]

Connects as the window does, prints the firmware generation and what the
window's status bar would show (bootloader version, firmware version, radio
kind), then disconnects as the window does (an RTU modem with new firmware is
reset). Fails when no modem answers, or when a new-firmware modem is of the
other frequency family than --model.

Example: ondaris-cli info --port /dev/ttyUSB0 --model K88-A
)";
    } else if (subcommand == "read") {
        text = R"(Usage: ondaris-cli read --port P --model CODE [-o FILE.cfg] [common options]

Reads the configuration (with the routing table in ModBus mode, and the pulse
counter) and prints every key and value. A failed read is tried once more, as
the window does.
  -o FILE.cfg     also save it as a single-radio configuration file that the
                  window opens and 'ondaris-cli write' writes back

Example: ondaris-cli read --port /dev/ttyUSB0 --model K85-A -o backup.cfg
)";
    } else if (subcommand == "write") {
        text = R"(Usage: ondaris-cli write FILE.cfg --port P --model CODE [--radio NAME] [common options]

Writes the configuration of a single-radio file, or of the named radio of a
project file. Before anything is sent, the file's model must be --model and
every value must fit its field (whole numbers 0-255 for one-byte fields,
choices within their lists, a 16-character key or none, at most 255 routing
rows); otherwise each bad key is named and nothing is sent.
  --radio NAME    the radio of a project file to write

Example: ondaris-cli write backup.cfg --port /dev/ttyUSB0 --model K85-A
)";
    } else if (subcommand == "counter") {
        text = R"(Usage: ondaris-cli counter --port P --model CODE [--set N] [common options]

Reads the pulse counter, or with --set writes N (0-4294967295) and reads it
back to make sure the modem holds it.

Example: ondaris-cli counter --port /dev/ttyUSB0 --model K85-T --set 0
)";
    } else if (subcommand == "flash") {
        text = R"(Usage: ondaris-cli flash FILE.hex --port P --model CODE [--yes] [common options]

Updates the application firmware of a new-firmware modem from an Intel HEX
file. The whole file is checked first; then, after confirmation, the
application area is erased, the file programmed (a progress bar on a terminal,
percentage lines otherwise, on stderr) and the modem's sum compared with the
image's. The exit status is 0 only when the sums match.
  -y, --yes       do not ask for confirmation

Example: ondaris-cli flash app-2.6.0.hex --port /dev/ttyUSB0 --model K88-B --yes
)";
    } else if (subcommand == "linktest") {
        text = R"(Usage: ondaris-cli linktest --port P --model CODE [options] [common options]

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
)";
    } else if (subcommand == "show") {
        text = R"(Usage: ondaris-cli show FILE.cfg [--json]

Prints a configuration or project file readably, or with --json as JSON:
  - a map with text keys is a JSON object, in the file's order;
  - a map with an integer key (the rows of a routing table) is a JSON array of
    [key, value] pairs, in the file's order, so keys keep their kind;
  - a text is a JSON string; the AES key is such a text, one character per key
    byte (U+0000-U+00FF; JSON writes control characters as \u00XX), so a
    key byte is the code of its character;
  - integers, reals, booleans and null as JSON has them (a real that is not
    finite as null).
'ondaris-cli read --json' prints the same shape as 'show --json' of the file
that 'read -o' saves.

Example: ondaris-cli show backup.cfg --json
)";
    } else if (subcommand == "check") {
        text = R"(Usage: ondaris-cli check FILE.cfg [--model CODE] [--json]

Reads the file with the same reader and the same value checks as 'write' and
says what is wrong, one line each; with --model also checks the file's model.
Exit status 0 when the file is fine.

Example: ondaris-cli check project.cfg
)";
    } else {
        return R"(Usage: ondaris-cli SUBCOMMAND [options]

The headless companion of Ondaris 2.0, for scripts, backups and production lines.

Subcommands:
  ports                 list the serial ports
  info                  connect and show the modem's versions and radio kind
  read [-o FILE.cfg]    read the configuration (and save it)
  write FILE.cfg        write a configuration file to the modem
  counter [--set N]     read or write the pulse counter
  flash FILE.hex        update the application firmware
  linktest              run a link test to a remote modem
  show FILE.cfg         print a configuration or project file
  check FILE.cfg        check a configuration or project file

'ondaris-cli SUBCOMMAND --help' tells more.

)" + std::string(kCommonHelp) +
               "\n" + std::string(kExitHelp);
    }
    const auto* sub = findSubcommand(subcommand);
    // The common options follow only for the device subcommands; ports, show and check name the
    // few they take in their own usage line.
    if (sub && (sub->bit & kDevice)) text += "\n" + std::string(kCommonHelp);
    return text + "\n" + std::string(kExitHelp);
}

// Writes "ondaris-cli SUBCOMMAND: message" to stderr, without the subcommand when it is empty.
// Each line break becomes a space, so a script can count on one line per message.
void printError(std::string_view subcommand, std::string_view message) {
    std::string line(kProgram);
    if (!subcommand.empty()) line += " " + std::string(subcommand);
    line += ": ";
    // One line, whatever the message carries.
    for (char c : message) line += (c == '\n' || c == '\r') ? ' ' : c;
    std::cerr << line << std::endl;
}

void printError(const Options& options, std::string_view message) { printError(options.subcommand, message); }

// Same form and stream as an error, which keeps notices out of the output on stdout, where --json
// promises machine-readable text.
void printNotice(const Options& options, std::string_view message) { printError(options.subcommand, message); }

}  // namespace ondaris::cli
