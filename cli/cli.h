// ondaris-cli: the headless companion of the window. One subcommand per run;
// the device subcommands go through the same device link (`commands`) and the
// file subcommands through the same reader, writer and value checks as the window.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ondaris::cli {

/// Exit status: 0 success, 1 the operation failed, 2 the command line was wrong,
/// 130 stopped by Ctrl-C (128 + SIGINT, as shells report it).
enum ExitStatus : int { kSuccess = 0, kFailure = 1, kUsage = 2, kInterrupted = 130 };

/// Everything the command line said, checked for form (numbers, model codes);
/// what the file or the modem then says is checked by the subcommand.
struct Options {
    std::string subcommand;
    std::vector<std::string> arguments;  ///< positional arguments after the subcommand
    bool help = false;
    bool version = false;

    // Common options.
    std::optional<std::string> port;
    std::vector<std::string> ports;  ///< every --port, in order (discover takes several)
    std::optional<int> model;  ///< model number of --model
    int baud = 115200;
    bool rs485 = false;     ///< serial type 0: a 5 s configuration break instead of 1 s
    bool oldFirst = false;  ///< search the old-firmware protocol first
    bool json = false;
    bool quiet = false;    ///< -q: errors only on stderr (no notices, no progress)
    bool verbose = false;  ///< -v: every exchange with the modem on stderr

    // read
    std::optional<std::string> output;
    // read -o, convert, show: every AES key written as "<redacted>"
    bool redactKey = false;
    // show: the text form
    bool textForm = false;
    // write, diff
    std::optional<std::string> radio;
    // apply
    std::optional<std::string> logFile;  ///< --log LOG.csv: the commissioning log
    bool noVerify = false;  ///< skip the read-back after the write
    // write, apply, restore
    bool noBackup = false;  ///< --no-backup: keep no backup of the modem's configuration
    // diff
    std::optional<std::string> radioB;  ///< --radio-b: the radio of the second file
    // counter
    std::optional<std::uint32_t> counterValue;
    // flash
    bool yes = false;
    // linktest
    int count = 10;
    int intervalMs = 1000;
    int systemCode = 1;
    int target = 2;
    std::vector<int> digipeaters;  ///< as given, zeros included (they are left out of the frame)
    std::string text = "This is the transmitted string n 0";
    std::optional<std::string> csvFile;  ///< --csv: every frame written there at the end
    // project
    std::string action;                        ///< "new", "list", "extract": the first word after "project"
    std::optional<std::string> templateFile;  ///< --template RADIO.cfg
    std::optional<std::string> planFile;      ///< --plan PLAN.csv
    std::optional<std::string> projectName;   ///< --name PROJECT
    // station
    std::optional<std::string> firmwareFile;  ///< --firmware FW.hex: every unit programmed first
    bool once = false;                        ///< --once: one unit per port
};

class OptionTable;
struct Subcommand;

/// What a subcommand declares about its own options. Each option is declared
/// with the code that checks its value and stores it in Options; an option of
/// the same names declared by several subcommands is one option that they share.
class OptionSetup {
public:
    /// Checks a value and stores it; gives the one-line reason when it cannot be used.
    using Apply = std::function<std::optional<std::string>(Options&, const std::string& value)>;

    /// An option with one value, e.g. "--radio" or "-o,--output".
    OptionSetup& value(std::string_view names, Apply apply);
    /// An option with a whole number from min to max; the error names the long name.
    OptionSetup& number(std::string_view names, std::int64_t min, std::int64_t max,
                        std::function<void(Options&, std::int64_t)> store);
    /// An option with one value that this subcommand takes more than once.
    OptionSetup& values(std::string_view names, Apply apply);
    /// An option without a value, e.g. "-y,--yes".
    OptionSetup& flag(std::string_view names, std::function<void(Options&)> set);

    OptionSetup(OptionTable& table, const Subcommand& subcommand) : table_(table), subcommand_(subcommand) {}

private:
    OptionTable& table_;
    const Subcommand& subcommand_;
};

/// One action of a subcommand that has several, named by the first word after
/// the subcommand ("project new OUT.cfg ..."). The subcommand declares the
/// options of all its actions; each action says which of them it takes.
struct Action {
    std::string_view name;      ///< e.g. "new"
    std::string_view synopsis;  ///< as the overview lists it, e.g. "project list PROJECT.cfg"
    std::string_view summary;   ///< the overview's description
    std::string_view argument;  ///< its one positional argument after the action word; empty for none
    std::string_view options;   ///< long names of the options it takes, blank-separated ("--radio --output")
    int (*run)(const Options&);
};

/// One subcommand: its name, its help, its options and what runs it. The
/// overview, the help, the parser and the dispatch all read this one description.
struct Subcommand {
    std::string_view name;
    std::string_view synopsis;  ///< as the overview lists it, e.g. "read [-o FILE.cfg]"
    std::string_view summary;   ///< the overview's description, e.g. "read the configuration (and save it)"
    std::string_view argument;  ///< its one positional argument, e.g. "FILE.cfg"; empty for none
    bool device;                ///< talks to a modem: takes the common device options, needs --port and --model
    std::string_view help;      ///< 'SUB --help', before the paragraphs on common options and exit status
    void (*addOptions)(OptionSetup&);  ///< its own options; --json and --help every subcommand has
    int (*run)(const Options&);         ///< null for a subcommand with actions: the action's runs
    std::span<const Action> actions = {};  ///< empty for a subcommand without actions
    /// A second positional argument that may be left out, e.g. "B.cfg"; empty for none.
    /// A device subcommand given it talks to no modem: it takes no device
    /// options then and needs no --port or --model.
    std::string_view optionalArgument = {};
    /// The help's paragraph on the exit status, when it is not the common one.
    std::string_view exitHelp = {};
};

/// Every subcommand, in the order the overview lists them.
std::span<const Subcommand* const> subcommands();
const Subcommand* findSubcommand(std::string_view name);

/// The whole number a text spells (decimal, no sign but '-'), if it is from min to max.
std::optional<std::int64_t> parseWholeNumber(std::string_view text, std::int64_t min, std::int64_t max);

/// --redact-key: configuration files written with "<redacted>" for every AES key.
void addRedactKeyOption(OptionSetup& setup);

/// The --model option (a model code, case-insensitive), for subcommands other than the device ones.
void addModelOption(OptionSetup& setup);

/// --port, --model, --baud and --rs485: which modem, on which port, at which
/// rate. The device subcommands take one --port; discover takes it several times.
enum class PortCount { one, several };
void addModemLineOptions(OptionSetup& setup, PortCount ports);

/// A command line that could not be understood: the one-line message.
struct UsageError {
    std::string message;
    std::string subcommand;  ///< empty when none was recognised
};

/// Parses argv (without the program name). Either options or a usage error.
/// `ondaris-cli --help` and `ondaris-cli help [SUB]` give help = true.
struct ParseResult {
    std::optional<Options> options;
    std::optional<UsageError> error;
};
ParseResult parseCommandLine(const std::vector<std::string>& arguments);

/// Help text of a subcommand, or the overview for an empty or unknown name.
std::string helpText(std::string_view subcommand);
/// "ondaris-cli 2.0.1": the version of this build.
std::string versionText();

/// Writes "ondaris-cli SUB: message" as one line on stderr.
void printError(const Options& options, std::string_view message);
void printError(std::string_view subcommand, std::string_view message);
/// A notice that is not an error (what the user must do by hand), one line on
/// stderr; nothing with -q.
void printNotice(const Options& options, std::string_view message);

/// The last error line this run printed (without its "ondaris-cli SUB: "), if any.
std::optional<std::string> lastErrorMessage();

/// With --json, a run that fails without having printed its result says why on
/// stdout too: {"format": ..., "version": ..., "error": {"message": ..., "status": N}}.
void printJsonError(std::string_view message, int status);

/// Whether the words of a command line ask for --json (before any "--"), for
/// a line that could not be parsed.
bool asksForJson(const std::vector<std::string>& arguments);

/// --port auto: the one port on which discovery finds a modem of --model; false,
/// with what was found printed, when there is none or more than one.
inline constexpr std::string_view kAutoPort = "auto";
bool resolveAutoPort(Options& options);

/// Many lines as printError writes them, gathered and written to stderr in large
/// blocks: stderr is unbuffered, and a check of a big project prints tens of
/// thousands of lines. Written when a block is full, by flush() and at the end
/// of its life; flush before anything that must come after these lines.
class ErrorLines {
public:
    explicit ErrorLines(const Options& options);
    ErrorLines(const ErrorLines&) = delete;
    ErrorLines& operator=(const ErrorLines&) = delete;
    ~ErrorLines();

    void add(std::string_view message);
    void flush();

private:
    std::string prefix_;  ///< "ondaris-cli SUB: "
    std::string block_;
};

// The subcommands, defined beside their run functions.
extern const Subcommand kPortsCommand, kInfoCommand, kReadCommand, kWriteCommand, kDiffCommand, kCounterCommand,
    kFlashCommand, kLinkTestCommand, kShowCommand, kCheckCommand, kDiscoverCommand, kProjectCommand, kGraphCommand,
    kApplyCommand, kConvertCommand, kBackupsCommand, kRestoreCommand, kStationCommand;

}  // namespace ondaris::cli
