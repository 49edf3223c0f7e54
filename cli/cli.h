// ondaris-cli: the headless companion of the window. One subcommand per run;
// the device subcommands go through the same device link (`commands`) and the
// file subcommands through the same reader, writer and value checks as the window.
//
// Each subcommand is described once (Subcommand: names, help, whether it talks
// to a modem) beside its run function in its cmd_*.cpp. Its setup function
// declares its options on its own CLI::App, bound to the fields of its own
// options struct, with the helpers below (addNumberOption, addValueOption, ...),
// and gives back the Run that calls the run function with that struct;
// CommonOptions carries what every subcommand shares. command_line.cpp builds
// the Apps, reads the line and tells what is wrong in this program's words.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace ondaris::cli {

/// Exit status: 0 success, 1 the operation failed, 2 the command line was wrong,
/// 130 stopped by Ctrl-C (128 + SIGINT, as shells report it).
enum ExitStatus : int { kSuccess = 0, kFailure = 1, kUsage = 2, kInterrupted = 130 };

/// What every subcommand's line says beside its own options: which subcommand
/// (and action) runs, its positional arguments, the options every subcommand
/// takes (--json, -q) and those of the modem line. Each subcommand's own options
/// are a struct in its own file, bound to its CLI::App by its setup function.
struct CommonOptions {
    std::string subcommand;
    std::string action;                  ///< "new", "list", "extract" of "project"; empty for the others
    std::vector<std::string> arguments;  ///< positional arguments after the subcommand (and action)
    bool json = false;
    bool quiet = false;  ///< -q: errors only on stderr (no notices, no progress)

    // The modem and its line.
    std::optional<std::string> port;
    std::vector<std::string> ports;  ///< every --port, in order (discover and station take several)
    std::optional<int> model;        ///< model number of --model
    int baud = 115200;
    bool rs485 = false;     ///< serial type 0: a 5 s configuration break instead of 1 s
    bool oldFirst = false;  ///< search the old-firmware protocol first
    bool verbose = false;   ///< -v: every exchange with the modem on stderr
};

/// The run of one parsed line: the subcommand's function over the options its
/// setup bound, given the common ones.
using Run = std::function<int(const CommonOptions&)>;

/// One action of a subcommand that has several, named by the first word after
/// the subcommand ("project new OUT.cfg ..."): a subcommand of the subcommand.
struct Action {
    std::string_view name;      ///< e.g. "new"
    std::string_view synopsis;  ///< as the overview lists it, e.g. "project list PROJECT.cfg"
    std::string_view summary;   ///< the overview's description
    std::string_view argument;  ///< its one positional argument after the action word; empty for none
    /// Declares its own options on its CLI::App (--json and --help are declared
    /// for it) and gives the run that reads them.
    Run (*setup)(CLI::App& app);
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
    /// Declares its own options on its CLI::App (the common ones are declared
    /// for it) and gives the run that reads them; null for a subcommand with actions.
    Run (*setup)(CLI::App& app, CommonOptions& common);
    std::span<const Action> actions = {};  ///< empty for a subcommand without actions
    /// A second positional argument that may be left out, e.g. "B.cfg"; empty for none.
    /// A device subcommand given it talks to no modem: it takes no device
    /// options then and needs no --port or --model.
    std::string_view optionalArgument = {};
    /// The help's paragraph on the exit status, when it is not the common one.
    std::string_view exitHelp = {};
};

/// The setup of a subcommand that has no options of its own.
template <int (*run)(const CommonOptions&)>
Run withoutOwnOptions(CLI::App&, CommonOptions&) {
    return run;
}

/// The subcommand of this name; null for none.
const Subcommand* findSubcommand(std::string_view name);

/// The whole number a text spells (decimal, no sign but '-'), if it is from min to max.
std::optional<std::int64_t> parseWholeNumber(std::string_view text, std::int64_t min, std::int64_t max);

/// An option with a whole number from min to max, given once; the message of a
/// wrong one names the long name ("--count needs a whole number from 1 to 10, not 'x'").
CLI::Option* addNumberOption(CLI::App& app, const std::string& names, std::int64_t min, std::int64_t max,
                             std::function<void(std::int64_t)> store);
CLI::Option* addNumberOption(CLI::App& app, const std::string& names, int& value, std::int64_t min, std::int64_t max);

/// An option with one value, bound to `value`, given once; `check` gives the
/// one-line reason a value cannot be used (empty when it can).
CLI::Option* addValueOption(CLI::App& app, const std::string& names, std::optional<std::string>& value,
                            std::function<std::string(const std::string&)> check = {});
/// An option with a file name, given once: an empty one is refused as "NAME needs a file name".
CLI::Option* addFileOption(CLI::App& app, const std::string& names, std::optional<std::string>& value,
                           std::string_view shownName = {});
/// A switch without a value, e.g. "-y,--yes".
CLI::Option* addSwitch(CLI::App& app, const std::string& names, bool& value);

/// --redact-key: configuration files written with "<redacted>" for every AES key.
void addRedactKeyOption(CLI::App& app, bool& redactKey);

/// The --model option (a model code, case-insensitive), for subcommands other than the device ones.
void addModelOption(CLI::App& app, CommonOptions& common);

/// --port, --model, --baud, --rs485 and -v: which modem, on which port, at which
/// rate. The device subcommands take one --port; discover and station take it several times.
enum class PortCount { one, several };
void addModemLineOptions(CLI::App& app, CommonOptions& common, PortCount ports);

/// A command line that could not be understood: the one-line message.
struct UsageError {
    std::string message;
    std::string subcommand;  ///< empty when none was recognised
};

/// Parses argv (without the program name). Either options and their run, or a
/// usage error. `ondaris-cli --help` and `ondaris-cli help [SUB]` give help = true.
struct ParseResult {
    CommonOptions options;  ///< for help, options.subcommand names its topic
    Run run;                ///< null for help, version and an error
    bool help = false;
    bool version = false;
    std::optional<UsageError> error;
};
ParseResult parseCommandLine(const std::vector<std::string>& arguments);

/// Help text of a subcommand, or the overview for an empty or unknown name.
std::string helpText(std::string_view subcommand);
/// "ondaris-cli 2.0.1": the version of this build.
std::string versionText();

/// Writes "ondaris-cli SUB: message" as one line on stderr.
void printError(const CommonOptions& options, std::string_view message);
void printError(std::string_view subcommand, std::string_view message);
/// A notice that is not an error (what the user must do by hand), one line on
/// stderr; nothing with -q.
void printNotice(const CommonOptions& options, std::string_view message);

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
bool resolveAutoPort(CommonOptions& options);

/// Many lines as printError writes them, gathered and written to stderr in large
/// blocks: stderr is unbuffered, and a check of a big project prints tens of
/// thousands of lines. Written when a block is full, by flush() and at the end
/// of its life; flush before anything that must come after these lines.
class ErrorLines {
public:
    explicit ErrorLines(const CommonOptions& options);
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
