// The command line of ondaris-cli: CLI11 splits it into subcommand, options and
// arguments; the subcommands' own descriptions say which options they take and
// how each value is checked; the messages are this program's own.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <map>

#include <CLI/CLI.hpp>

#include "cli/cli.h"
#include "cli/output.h"
#include "files/config_document.h"
#include "listaModelli/listaModelli.h"
#include "ondaris_version.h"

namespace ondaris::cli {

namespace {

constexpr std::string_view kProgram = "ondaris-cli";

// A new subcommand is its own file (its Subcommand beside its run function)
// and one entry here, in the place the overview lists it.
constexpr const Subcommand* kSubcommands[] = {
    &kPortsCommand, &kDiscoverCommand, &kInfoCommand,  &kReadCommand,  &kWriteCommand,   &kDiffCommand, &kApplyCommand,
    &kCounterCommand, &kFlashCommand,  &kLinkTestCommand, &kShowCommand, &kCheckCommand, &kProjectCommand,
    &kGraphCommand,    &kConvertCommand, &kBackupsCommand, &kRestoreCommand,
    &kStationCommand,
};

std::string modelCodes() {
    std::string codes;
    for (const auto& [code, number] : listaModelli) {
        if (!codes.empty()) codes += ", ";
        codes += code;
    }
    return codes;
}

std::string subcommandNames() {
    std::string names;
    for (const Subcommand* sub : kSubcommands) names += (names.empty() ? "" : ", ") + std::string(sub->name);
    return names;
}

/// An option word as the user wrote its name: "--frob" of "--frob=3", "-z" of "-z3".
std::string shownName(std::string_view word) {
    if (word.starts_with("--")) return std::string(word.substr(0, word.find('=')));
    return std::string(word.substr(0, 2));
}

bool isOptionWord(std::string_view word) { return word.size() >= 2 && word.front() == '-'; }

/// The common options of the device subcommands: the modem and its line, and
/// which firmware generation is looked for first.
void addDeviceOptions(OptionSetup& setup) {
    addModemLineOptions(setup, PortCount::one);
    setup.flag("--old-first", [](Options& options) { options.oldFirst = true; });
}

constexpr std::string_view kPortVariable = "ONDARIS_PORT";

constexpr std::string_view kCommonHelp = R"(Common options of the device subcommands:
  -p, --port P    serial port of the modem, as 'ondaris-cli ports' lists it
                  (required; ONDARIS_PORT gives it when absent; 'auto': the one
                  port on which 'discover' finds a modem of the model)
  -m, --model CODE  model of the modem: @MODELS@ (required)
  -b, --baud N    rate of the framed protocol, default 115200
  --rs485         the modem is on RS-485 (5 s configuration break instead of 1 s)
  --old-first     look for old firmware first (the window's second search order)
  -v, --verbose   every exchange with the modem on stderr, as ONDARIS_TRACE has it
  -q, --quiet     errors only on stderr: no notices, no progress
  --json          machine-readable output on stdout; a failure is an "error" object
  -h, --help      this text
The RTU models (@RTU@) get no configuration break: put the modem into
configuration mode by hand first.
)";

/// A help text with the model lists of the model table in place of @MODELS@
/// ("K85-A, ... or K88-T"), @RTU@ ("K85-T, K88-T") and @RTU_AND@ ("K85-T and K88-T").
std::string withModelLists(std::string_view text) {
    std::string out(text);
    std::string rtuAnd = offeredCodesInWords(true);
    if (const auto last = rtuAnd.rfind(", "); last != std::string::npos) rtuAnd.replace(last, 2, " and ");
    for (const auto& [mark, codes] : {std::pair{std::string("@MODELS@"), offeredCodesInWords()},
                                      std::pair{std::string("@RTU@"), offeredCodesInWords(true)},
                                      std::pair{std::string("@RTU_AND@"), rtuAnd}})
        for (auto at = out.find(mark); at != std::string::npos; at = out.find(mark, at + codes.size()))
            out.replace(at, mark.size(), codes);
    return out;
}

constexpr std::string_view kFilesHelp = R"(Configuration files: wherever a FILE.cfg is read or written, a name ending in
.toml stands for the same file in its text form (see 'ondaris-cli convert').
)";

constexpr std::string_view kExitHelp = R"(Exit status: 0 success, 1 the operation failed, 2 the command line was wrong.
)";

std::string overviewText() {
    std::string text = R"(Usage: ondaris-cli SUBCOMMAND [options]

The headless companion of Ondaris 2.0, for scripts, backups and production lines.

Subcommands:
)";
    constexpr std::size_t kSynopsisWidth = 22;
    const auto line = [&](std::string synopsis, std::string_view summary) {
        // A synopsis too long for its column gets the description on a line of its own.
        if (synopsis.size() >= kSynopsisWidth) synopsis += "\n  " + std::string(kSynopsisWidth, ' ');
        else synopsis.resize(kSynopsisWidth, ' ');
        text += "  " + synopsis + std::string(summary) + "\n";
    };
    for (const Subcommand* sub : kSubcommands) {
        if (sub->actions.empty()) line(std::string(sub->synopsis), sub->summary);
        for (const Action& action : sub->actions) line(std::string(action.synopsis), action.summary);
    }
    text += R"(
'ondaris-cli SUBCOMMAND --help' tells more; 'ondaris-cli --version' prints the version.

)";
    return text + withModelLists(kCommonHelp) + "\n" + std::string(kFilesHelp) + "\n" + std::string(kExitHelp);
}

}  // namespace

/// Every option of every subcommand, declared once on the CLI11 application so
/// that options may stand before or after the subcommand, as they always could;
/// which subcommands take an option is kept here and checked after parsing.
class OptionTable {
public:
    struct Entry {
        std::string names;
        CLI::Option* option = nullptr;
        bool isFlag = false;
        OptionSetup::Apply apply;            ///< options with a value
        std::function<void(Options&)> set;  ///< flags
        std::vector<const Subcommand*> takenBy;
        std::vector<const Subcommand*> repeatableFor;  ///< may be given more than once there
        bool takenByAll = false;  ///< --help and --json
        /// The name the user gives, for an option held under another name (see declare).
        std::string shownName;

        /// "--output" of "-o,--output": the name messages use.
        std::string longName() const { return shownName.empty() ? option->get_name() : shownName; }
        bool takes(const Subcommand* sub) const {
            return takenByAll || std::find(takenBy.begin(), takenBy.end(), sub) != takenBy.end();
        }
    };

    explicit OptionTable(CLI::App& app) : app_(app) {}

    /// The option of these names, made on first declaration; later declarations share it.
    /// A switch of the same name as another subcommand's option with a value
    /// (show --text, linktest --text TEXT) is an option of its own, held under
    /// "--SUBCOMMAND-name": the words of its subcommand's line are renamed to it
    /// before parsing (see ownWords).
    Entry& declare(std::string_view names, bool isFlag, const Subcommand* sub) {
        std::string heldAs(names);
        for (Entry& entry : entries_) {
            if (entry.names == names && entry.isFlag == isFlag) {
                if (sub) entry.takenBy.push_back(sub);
                return entry;
            }
            if (entry.names == names && sub && names.starts_with("--") && names.find(',') == std::string_view::npos)
                heldAs = "--" + std::string(sub->name) + "-" + std::string(names.substr(2));
        }
        Entry& entry = entries_.emplace_back();
        entry.names = heldAs;
        entry.isFlag = isFlag;
        if (heldAs != names) {
            entry.shownName = names;
            renamed_.push_back({std::string(sub->name), std::string(names), heldAs});
        }
        // Every occurrence is kept: the checks below decide what a repetition means.
        entry.option = isFlag ? app_.add_flag(entry.names) : app_.add_option(entry.names);
        entry.option->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        if (sub) entry.takenBy.push_back(sub);
        return entry;
    }

    const Entry* find(const CLI::Option* option) const {
        for (const Entry& entry : entries_)
            if (entry.option == option) return &entry;
        return nullptr;
    }

    /// Whether a word "--name" names an option with a value.
    bool takesValue(std::string_view longName) const {
        for (const Entry& entry : entries_)
            if (!entry.isFlag && entry.option->check_lname(std::string(longName.substr(2)))) return true;
        return false;
    }

    /// The words of a line with the options that the line's subcommand holds
    /// under another name renamed to it.
    std::vector<std::string> ownWords(std::vector<std::string> words) const {
        const auto subcommand = std::find_if(words.begin(), words.end(), [](const std::string& word) {
            return findSubcommand(word) != nullptr;
        });
        if (subcommand == words.end()) return words;
        for (const Renamed& r : renamed_)
            if (r.subcommand == *subcommand)
                for (std::string& word : words)
                    if (word == r.given || word.starts_with(r.given + "=")) word = r.heldAs + word.substr(r.given.size());
        return words;
    }

private:
    struct Renamed {
        std::string subcommand, given, heldAs;
    };
    CLI::App& app_;
    std::deque<Entry> entries_;  // stable addresses
    std::vector<Renamed> renamed_;
};

OptionSetup& OptionSetup::value(std::string_view names, Apply apply) {
    OptionTable::Entry& entry = table_.declare(names, false, &subcommand_);
    if (!entry.apply) entry.apply = std::move(apply);
    return *this;
}

OptionSetup& OptionSetup::values(std::string_view names, Apply apply) {
    value(names, std::move(apply));
    table_.declare(names, false, nullptr).repeatableFor.push_back(&subcommand_);
    return *this;
}

OptionSetup& OptionSetup::number(std::string_view names, std::int64_t min, std::int64_t max,
                                 std::function<void(Options&, std::int64_t)> store) {
    OptionTable::Entry& entry = table_.declare(names, false, &subcommand_);
    if (!entry.apply) {
        entry.apply = [name = entry.longName(), min, max, store = std::move(store)](
                          Options& options, const std::string& text) -> std::optional<std::string> {
            const auto value = parseWholeNumber(text, min, max);
            if (!value)
                return name + " needs a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                       ", not '" + text + "'";
            store(options, *value);
            return std::nullopt;
        };
    }
    return *this;
}

OptionSetup& OptionSetup::flag(std::string_view names, std::function<void(Options&)> set) {
    OptionTable::Entry& entry = table_.declare(names, true, &subcommand_);
    if (!entry.set) entry.set = std::move(set);
    return *this;
}

void addModelOption(OptionSetup& setup) {
    setup.value("-m,--model", [](Options& options, const std::string& value) -> std::optional<std::string> {
        const auto model = modelFromDisplayTextNoCase(value);
        if (!model) return "unknown model '" + value + "'; the models are " + modelCodes();
        options.model = model;
        return std::nullopt;
    });
}

void addRedactKeyOption(OptionSetup& setup) {
    setup.flag("--redact-key", [](Options& options) { options.redactKey = true; });
}

void addModemLineOptions(OptionSetup& setup, PortCount ports) {
    const auto port = [](Options& options, const std::string& value) -> std::optional<std::string> {
        if (value.empty()) return "--port needs a port name";
        options.port = value;
        options.ports.push_back(value);
        return std::nullopt;
    };
    if (ports == PortCount::several) {
        setup.values("-p,--port", port);
    } else {
        setup.value("-p,--port", port);
    }
    addModelOption(setup);
    setup.flag("-v,--verbose", [](Options& options) { options.verbose = true; });
    setup.number("-b,--baud", 1, 4000000, [](Options& options, std::int64_t n) { options.baud = static_cast<int>(n); });
    setup.flag("--rs485", [](Options& options) { options.rs485 = true; });
}

std::optional<std::int64_t> parseWholeNumber(std::string_view text, std::int64_t min, std::int64_t max) {
    std::int64_t value = 0;
    if (text.empty() || text.front() == '+') return std::nullopt;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) return std::nullopt;
    return value;
}

std::span<const Subcommand* const> subcommands() { return kSubcommands; }

const Subcommand* findSubcommand(std::string_view name) {
    for (const Subcommand* sub : kSubcommands)
        if (sub->name == name) return sub;
    return nullptr;
}

ParseResult parseCommandLine(const std::vector<std::string>& arguments) {
    CLI::App app("", std::string(kProgram));
    app.set_help_flag();  // the help texts are this program's own
    app.allow_extras();   // unknown words are reported below, in this program's words
    app.require_subcommand(0, 1);
    // The options are spelled --x on every system; on Windows CLI11 would also take
    // /x for one, and a path such as /tmp/plant.cfg (Wine, MSYS) would be lost.
    app.allow_windows_style_options(false);

    OptionTable table(app);
    OptionTable::Entry& help = table.declare("-h,--help", true, nullptr);
    help.takenByAll = true;
    OptionTable::Entry& json = table.declare("--json", true, nullptr);
    json.takenByAll = true;
    json.set = [](Options& options) { options.json = true; };
    OptionTable::Entry& quiet = table.declare("-q,--quiet", true, nullptr);
    quiet.takenByAll = true;
    quiet.set = [](Options& options) { options.quiet = true; };
    OptionTable::Entry& version = table.declare("--version", true, nullptr);

    const auto addPositionals = [](CLI::App& sub) {
        // All of them, however many, so that too many or too few get this program's message.
        return sub.add_option("arguments")
            ->expected(0, -1)
            ->allow_extra_args()
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    };
    std::map<const CLI::App*, std::pair<const Subcommand*, CLI::Option*>> parsers;
    for (const Subcommand* sub : kSubcommands) {
        CLI::App* parser = app.add_subcommand(std::string(sub->name));
        // Options are the application's; a subcommand passes them up.
        parser->fallthrough()->allow_extras();
        parsers[parser] = {sub, addPositionals(*parser)};
        OptionSetup setup(table, *sub);
        if (sub->device) addDeviceOptions(setup);
        if (sub->addOptions) sub->addOptions(setup);
    }
    CLI::App* helpParser = app.add_subcommand("help");
    helpParser->fallthrough()->allow_extras();
    CLI::Option* helpTopic = addPositionals(*helpParser);

    // After "--" every word is an argument of the subcommand. CLI11 would end the
    // subcommand's line there, so those words are kept aside and added below.
    const auto optionsEnd = std::find(arguments.begin(), arguments.end(), "--");
    const std::vector<std::string> afterOptionsEnd(optionsEnd == arguments.end() ? optionsEnd : optionsEnd + 1,
                                                   arguments.end());
    // CLI11 reads "--name=" as "--name" followed by its value in the next word; an
    // empty value is meant, so it is passed as one.
    std::vector<std::string> words;
    for (auto it = arguments.begin(); it != optionsEnd; ++it) {
        const std::string& word = *it;
        if (word.starts_with("--") && word.find('=') == word.size() - 1 &&
            table.takesValue(std::string_view(word).substr(0, word.size() - 1))) {
            words.push_back(word.substr(0, word.size() - 1));
            words.emplace_back();
        } else {
            words.push_back(word);
        }
    }

    std::optional<std::string> parseError;
    try {
        words = table.ownWords(std::move(words));
        app.parse(std::vector<std::string>(words.rbegin(), words.rend()));
    } catch (const CLI::ArgumentMismatch&) {
        // Only an option at the end of the line can miss its value.
        parseError = shownName(words.back()) + " needs a value";
    } catch (const CLI::ParseError& error) {
        parseError = error.what();
    }

    std::optional<std::string> unknownWord, unknownOption;
    for (const std::string& word : app.remaining()) {
        if (isOptionWord(word)) {
            if (!unknownOption) unknownOption = "unknown option " + shownName(word);
        } else if (!unknownWord) {
            unknownWord = word;
        }
    }
    const auto usageError = [](std::string message, std::string_view sub = {}) {
        return ParseResult{std::nullopt, UsageError{std::move(message), std::string(sub)}};
    };

    Options options;
    const auto chosen = app.get_subcommands();
    const CLI::App* parser = chosen.empty() ? nullptr : chosen.front();
    if (unknownWord)
        return usageError("unknown subcommand '" + *unknownWord + "' (see " + std::string(kProgram) + " --help)");
    if (parser == helpParser) {
        options.help = true;
        if (!helpTopic->results().empty()) options.subcommand = helpTopic->results().front();
        return ParseResult{std::move(options), std::nullopt};
    }
    const bool wantsHelp = help.option->count() > 0;
    if (!parser && !afterOptionsEnd.empty() && !wantsHelp && !parseError && !unknownOption) {
        // The subcommand itself came after "--": put it first and read the line again.
        std::vector<std::string> again{afterOptionsEnd.front()};
        again.insert(again.end(), arguments.begin(), optionsEnd + 1);
        again.insert(again.end(), afterOptionsEnd.begin() + 1, afterOptionsEnd.end());
        return parseCommandLine(again);
    }
    if (!parser) {
        if (wantsHelp) {
            options.help = true;
            return ParseResult{std::move(options), std::nullopt};
        }
        if (parseError) return usageError(*parseError);
        if (unknownOption) return usageError(*unknownOption);
        if (version.option->count() > 0) {
            options.version = true;
            return ParseResult{std::move(options), std::nullopt};
        }
        return usageError("no subcommand given; the subcommands are " + subcommandNames() + " (see " +
                          std::string(kProgram) + " --help)");
    }

    const auto& [sub, positionals] = parsers.at(parser);
    options.subcommand = sub->name;
    if (wantsHelp) {
        // Help wins over everything else that is wrong on the line.
        options.help = true;
        return ParseResult{std::move(options), std::nullopt};
    }
    if (parseError) return usageError(*parseError, sub->name);
    if (unknownOption) return usageError(*unknownOption, sub->name);

    // Every option in the order given: the first problem is the one reported.
    std::map<const CLI::Option*, std::size_t> seen;
    std::vector<std::string> givenOptions;  ///< long names, for the actions' own checks below
    for (const CLI::Option* option : app.parse_order()) {
        const OptionTable::Entry* entry = table.find(option);
        const std::size_t occurrence = seen[option]++;
        const std::string& given = option->results().at(occurrence);
        if (!entry || entry == &help) continue;
        givenOptions.push_back(entry->longName());
        if (!entry->takes(sub))
            return usageError("option " + entry->longName() + " does not apply to " + std::string(sub->name),
                              sub->name);
        if (entry->isFlag) {
            // CLI11 takes "--flag=value"; these switches have no value.
            if (given != "true") return usageError(entry->longName() + " takes no value", sub->name);
            entry->set(options);
        } else if (occurrence > 0 && std::find(entry->repeatableFor.begin(), entry->repeatableFor.end(), sub) ==
                                          entry->repeatableFor.end()) {
            // A second value would silently replace the first.
            return usageError(entry->longName() + " may be given only once", sub->name);
        } else if (auto problem = entry->apply(options, given)) {
            return usageError(*problem, sub->name);
        }
    }

    options.arguments = positionals->results();
    options.arguments.insert(options.arguments.end(), afterOptionsEnd.begin(), afterOptionsEnd.end());
    std::string_view argument = sub->argument;
    std::string named(sub->name);  ///< the subcommand, with its action when it has actions
    if (!sub->actions.empty()) {
        std::string actions;
        for (std::size_t i = 0; i < sub->actions.size(); ++i)
            actions += std::string(i == 0 ? "" : i + 1 == sub->actions.size() ? " or " : ", ") +
                       std::string(sub->actions[i].name);
        if (options.arguments.empty())
            return usageError(named + " needs an action: " + actions, sub->name);
        const auto action = std::find_if(sub->actions.begin(), sub->actions.end(), [&](const Action& a) {
            return a.name == options.arguments.front();
        });
        if (action == sub->actions.end())
            return usageError("unknown " + named + " action '" + options.arguments.front() + "'; the actions are " +
                                  actions,
                              sub->name);
        options.action = action->name;
        named += " " + options.action;
        options.arguments.erase(options.arguments.begin());
        for (const std::string& longName : givenOptions) {
            bool taken = false;
            for (std::string_view rest = action->options; !rest.empty() && !taken;) {
                const auto blank = rest.find(' ');
                taken = rest.substr(0, blank) == longName;
                rest = blank == std::string_view::npos ? std::string_view{} : rest.substr(blank + 1);
            }
            if (!taken) return usageError("option " + longName + " does not apply to " + named, sub->name);
        }
        argument = action->argument;
    }
    const std::size_t wanted = argument.empty() ? 0 : 1;
    const std::size_t most = wanted + (sub->optionalArgument.empty() ? 0 : 1);
    if (options.arguments.size() < wanted) return usageError(named + " needs " + std::string(argument), sub->name);
    if (options.arguments.size() > most)
        return usageError("unexpected argument '" + options.arguments[most] + "'", sub->name);
    // With its optional argument a device subcommand works without a modem.
    const bool withoutModem = !sub->optionalArgument.empty() && options.arguments.size() == most;
    if (sub->device && withoutModem) {
        for (const std::string& longName : givenOptions)
            if (longName == "--port" || longName == "--model" || longName == "--baud" || longName == "--rs485" ||
                longName == "--old-first")
                return usageError("option " + longName + " does not apply to " + named + " with " +
                                      std::string(sub->optionalArgument),
                                  sub->name);
    }
    if (sub->device && !withoutModem) {
        if (!options.port) {
            // A station or a script sets the port once for every run.
            const char* fromEnvironment = std::getenv(std::string(kPortVariable).c_str());
            if (fromEnvironment && *fromEnvironment) options.port = fromEnvironment;
        }
        if (!options.port)
            return usageError("missing --port P (the serial port; '" + std::string(kProgram) + " ports' lists them; " +
                                  std::string(kPortVariable) + " may give it)",
                              sub->name);
        if (!options.model) return usageError("missing --model CODE (one of " + modelCodes() + ")", sub->name);
    }
    return ParseResult{std::move(options), std::nullopt};
}

std::string helpText(std::string_view subcommand) {
    const Subcommand* sub = findSubcommand(subcommand);
    if (!sub) return overviewText();
    std::string text = withModelLists(sub->help);
    if (sub->device) text += "\n" + withModelLists(kCommonHelp);
    // Every subcommand that reads or writes configuration files takes both forms.
    if (text.find(".cfg") != std::string::npos) text += "\n" + std::string(kFilesHelp);
    return text + "\n" + std::string(sub->exitHelp.empty() ? kExitHelp : sub->exitHelp);
}

std::string versionText() { return std::string(kProgram) + " " + kProgramVersion; }

namespace {

std::string errorPrefix(std::string_view subcommand) {
    std::string prefix(kProgram);
    if (!subcommand.empty()) prefix += " " + std::string(subcommand);
    return prefix + ": ";
}

std::string_view subcommandOf(const Options& options, std::string& storage) {
    if (options.action.empty()) return options.subcommand;
    storage = options.subcommand + " " + options.action;
    return storage;
}

// One line, whatever the message carries: names and values from files, what
// the user typed, the reasons of the layers below.
void appendErrorLine(std::string& out, std::string_view prefix, std::string_view message) {
    out += prefix;
    appendEscaped(out, message);
    out += '\n';
}

void writeStderr(std::string_view text) {
    std::cerr.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::cerr.flush();
}

}  // namespace

namespace {
std::optional<std::string> lastError;
}  // namespace

std::optional<std::string> lastErrorMessage() { return lastError; }

bool asksForJson(const std::vector<std::string>& arguments) {
    const auto end = std::find(arguments.begin(), arguments.end(), "--");
    return std::find(arguments.begin(), end, "--json") != end;
}

void printJsonError(std::string_view message, int status) {
    Json error = Json::object();
    error["message"] = std::string(message);
    error["status"] = status;
    Json json = Json::object();
    json["error"] = std::move(error);
    printJson(json);
}

void printError(std::string_view subcommand, std::string_view message) {
    lastError = std::string(message);
    // Written in one piece, so that lines of two processes never mix.
    std::string line;
    appendErrorLine(line, errorPrefix(subcommand), message);
    writeStderr(line);
}

ErrorLines::ErrorLines(const Options& options) {
    std::string storage;
    prefix_ = errorPrefix(subcommandOf(options, storage));
}

ErrorLines::~ErrorLines() { flush(); }

void ErrorLines::add(std::string_view message) {
    lastError = std::string(message);
    constexpr std::size_t kBlock = 64 * 1024;
    if (block_.capacity() < kBlock) block_.reserve(kBlock + 1024);
    appendErrorLine(block_, prefix_, message);
    if (block_.size() >= kBlock) flush();
}

void ErrorLines::flush() {
    if (block_.empty()) return;
    writeStderr(block_);
    block_.clear();
}

void printError(const Options& options, std::string_view message) {
    std::string storage;
    printError(subcommandOf(options, storage), message);
}

void printNotice(const Options& options, std::string_view message) {
    if (options.quiet) return;
    std::string storage, line;
    appendErrorLine(line, errorPrefix(subcommandOf(options, storage)), message);
    writeStderr(line);
}

}  // namespace ondaris::cli
