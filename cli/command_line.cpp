// The command line of ondaris-cli, read by CLI11.
//
// Every subcommand is a CLI::App of its own (an action such as "project new" is
// a CLI::App of the subcommand's). Its setup function, in its cmd_*.cpp, declares
// its options bound to the fields of its own options struct (CLI::Range-checked
// numbers, MultiOptionPolicy::Throw for what may be given once, TakeAll where a
// repetition means more, required() for --port and --model with ONDARIS_PORT as
// the environment of --port) and gives back the run that reads that struct;
// CommonOptions holds what every subcommand shares (--json, -q, the modem line).
//
// What CLI11 is not asked to do, and why:
// - Options may stand before the subcommand. The words are classified once as
//   CLI11 reads them (which options take a value), the subcommand (the first
//   argument) and its action are put first, and the subcommand's App reads the rest.
// - Each App also holds, in groups of their own, the options of the other
//   subcommands and actions, so that their values are read as meant and such an
//   option is refused by name ("option --radio does not apply to read").
// - CLI11's texts never reach the user: parseLine catches what CLI11 throws and
//   tells the first problem in this order: help (which wins over everything),
//   an unknown subcommand, a value missing at the end, an unknown option, the
//   first option in the line's order that is refused (another subcommand's, a
//   switch with a value, a second value, a value its check refuses; CLI11 would
//   report the first in the order of declaration), the action, the number of
//   arguments, the device options of diff with B.cfg, a missing --port or --model.
// - After "--" every word is an argument; "--name=" gives the option an empty value.
// - The help texts are this program's own (the Subcommand descriptions).
#include <algorithm>
#include <charconv>
#include <iostream>
#include <limits>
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

std::optional<std::int64_t> parseWholeNumber(std::string_view text, std::int64_t min, std::int64_t max) {
    std::int64_t value = 0;
    if (text.empty() || text.front() == '+') return std::nullopt;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) return std::nullopt;
    return value;
}

const Subcommand* findSubcommand(std::string_view name) {
    for (const Subcommand* sub : kSubcommands)
        if (sub->name == name) return sub;
    return nullptr;
}

namespace {

// The groups of the options a subcommand's App holds only to read them as the
// user meant and then refuse them by name (see addBorrowedOptions).
const std::string kOtherSubcommands = "options of other subcommands";
const std::string kOtherActions = "options of the other actions";

/// "--output" of "-o,--output": the name messages use.
std::string longNameOf(const std::string& names) {
    const auto at = names.rfind("--");
    return at == std::string::npos ? names.substr(0, names.find(',')) : names.substr(at);
}

/// "-o,--output" of an option, to declare it again on another App.
std::string namesOf(const CLI::Option& option) {
    std::string names;
    for (const std::string& s : option.get_snames()) names += (names.empty() ? "-" : ",-") + s;
    for (const std::string& l : option.get_lnames()) names += (names.empty() ? "--" : ",--") + l;
    return names;
}

bool isSwitch(const CLI::Option& option) { return option.get_items_expected_max() == 0; }

/// The check of an option's value, if it has one (none here has more than one).
const CLI::Validator* checkOf(const CLI::Option& option) {
    try {
        return const_cast<CLI::Option&>(option).get_validator();
    } catch (const CLI::OptionNotFound&) {
        return nullptr;
    }
}

/// An option that may be given only once: a second value would silently replace the first.
CLI::Option* once(CLI::Option* option) { return option->multi_option_policy(CLI::MultiOptionPolicy::Throw); }

/// A check whose message is this program's: `reason` gives it, or "" for a value that can be used.
CLI::Validator reasonCheck(std::function<std::string(const std::string&)> reason) {
    return CLI::Validator([reason = std::move(reason)](std::string& value) { return reason(value); }, "");
}

}  // namespace

CLI::Option* addNumberOption(CLI::App& app, const std::string& names, std::int64_t min, std::int64_t max,
                             std::function<void(std::int64_t)> store) {
    const std::string reason = longNameOf(names) + " needs a whole number from " + std::to_string(min) + " to " +
                               std::to_string(max) + ", not '";
    // Read as decimal digits with at most a '-': CLI11 would take "+5", and "010"
    // as octal. CLI::Range then checks the number that the digits spell.
    const auto wholeNumber = [reason, range = CLI::Range(min, max)](const std::string& text) -> std::string {
        const auto number = parseWholeNumber(text, std::numeric_limits<std::int64_t>::min(),
                                             std::numeric_limits<std::int64_t>::max());
        std::string decimal = number ? std::to_string(*number) : std::string();
        return number && range(decimal).empty() ? std::string() : reason + text + "'";
    };
    return once(app.add_option_function<std::string>(names, [store = std::move(store)](const std::string& text) {
                       store(*parseWholeNumber(text, std::numeric_limits<std::int64_t>::min(),
                                               std::numeric_limits<std::int64_t>::max()));
                   })
                    ->check(reasonCheck(wholeNumber)));
}

CLI::Option* addNumberOption(CLI::App& app, const std::string& names, int& value, std::int64_t min,
                             std::int64_t max) {
    return addNumberOption(app, names, min, max, [&value](std::int64_t n) { value = static_cast<int>(n); });
}

CLI::Option* addValueOption(CLI::App& app, const std::string& names, std::optional<std::string>& value,
                            std::function<std::string(const std::string&)> check) {
    CLI::Option* option = once(app.add_option_function<std::string>(names, [&value](const std::string& v) { value = v; }));
    if (check) option->check(reasonCheck(std::move(check)));
    return option;
}

CLI::Option* addFileOption(CLI::App& app, const std::string& names, std::optional<std::string>& value,
                           std::string_view shownName) {
    const std::string name = shownName.empty() ? longNameOf(names) : std::string(shownName);
    return addValueOption(app, names, value, [name](const std::string& v) {
        return v.empty() ? name + " needs a file name" : std::string();
    });
}

CLI::Option* addSwitch(CLI::App& app, const std::string& names, bool& value) { return app.add_flag(names, value); }

void addModelOption(CLI::App& app, CommonOptions& common) {
    once(app.add_option_function<std::string>(
                "-m,--model", [&common](const std::string& v) { common.model = modelFromDisplayTextNoCase(v); }))
        ->check(reasonCheck([](const std::string& v) {
            return modelFromDisplayTextNoCase(v) ? std::string()
                                                 : "unknown model '" + v + "'; the models are " + modelCodes();
        }));
}

void addRedactKeyOption(CLI::App& app, bool& redactKey) { addSwitch(app, "--redact-key", redactKey); }

void addModemLineOptions(CLI::App& app, CommonOptions& common, PortCount ports) {
    const auto portName = reasonCheck([](const std::string& v) { return v.empty() ? "--port needs a port name" : ""; });
    if (ports == PortCount::several) {
        app.add_option_function<std::vector<std::string>>("-p,--port",
                                                          [&common](const std::vector<std::string>& given) {
                                                              common.ports = given;
                                                              common.port = given.back();
                                                          })
            ->check(portName)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    } else {
        // A station or a script sets the port once for every run.
        CLI::Option* port = once(app.add_option_function<std::string>("-p,--port", [&common](const std::string& v) {
            common.port = v;
            common.ports = {v};
        }));
        port->check(portName)->envname(std::string(kPortVariable))->required();
    }
    addModelOption(app, common);
    if (ports == PortCount::one) app.get_option("--model")->required();
    addSwitch(app, "-v,--verbose", common.verbose);
    addNumberOption(app, "-b,--baud", common.baud, 1, 4000000);
    addSwitch(app, "--rs485", common.rs485);
}

namespace {

/// The options every subcommand takes.
void addGlobalOptions(CLI::App& app, CommonOptions& common, bool quiet = true) {
    app.add_flag("-h,--help");
    addSwitch(app, "--json", common.json);
    if (quiet) addSwitch(app, "-q,--quiet", common.quiet);
}

CLI::Option* addPositionals(CLI::App& app, CommonOptions& common) {
    // All of them, however many, so that too many or too few get this program's message.
    return app.add_option("arguments", common.arguments)
        ->expected(0, -1)
        ->allow_extra_args()
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

/// Every option that some App of the line holds, by long name, as first declared:
/// the top App's, then the subcommands' in the overview's order.
std::vector<const CLI::Option*> everyOption(const CLI::App& top) {
    std::vector<const CLI::Option*> options;
    const auto gather = [&](const CLI::App& app, auto& self) -> void {
        for (const CLI::Option* option : app.get_options()) {
            if (option->get_lnames().empty() || option->get_group() == kOtherSubcommands ||
                option->get_group() == kOtherActions)
                continue;
            if (std::none_of(options.begin(), options.end(), [&](const CLI::Option* known) {
                    return known->get_name() == option->get_name();
                }))
                options.push_back(option);
        }
        for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) self(*sub, self);
    };
    gather(top, gather);
    return options;
}

/// Gives an App the options it does not take: those of the other actions of its
/// subcommand (with their checks, as the subcommand takes them) and those of
/// other subcommands. They are read as their subcommands read them, so that a
/// value is not taken for an argument and an option of another subcommand is
/// refused by its name, in the order the line gives it.
void addBorrowedOptions(CLI::App& app, const std::vector<const CLI::Option*>& ofActions,
                        const std::vector<const CLI::Option*>& ofAll) {
    const auto borrow = [&](const CLI::Option& from, const std::string& group) {
        if (app.get_option_no_throw(from.get_name())) return;
        CLI::Option* option = isSwitch(from) ? app.add_flag(namesOf(from)) : app.add_option(namesOf(from));
        option->group(group)->multi_option_policy(from.get_multi_option_policy());
        if (const CLI::Validator* check = checkOf(from); check && group == kOtherActions) option->check(*check);
    };
    for (const CLI::Option* option : ofActions) borrow(*option, kOtherActions);
    for (const CLI::Option* option : ofAll) borrow(*option, kOtherSubcommands);
}

/// An option word as the user wrote its name: "--frob" of "--frob=3", "-z" of "-z3".
std::string shownName(std::string_view word) {
    if (word.starts_with("--")) return std::string(word.substr(0, word.find('=')));
    return std::string(word.substr(0, 2));
}

bool isOptionWord(std::string_view word) { return word.size() >= 2 && word.front() == '-'; }

/// Which words of a line are options, their values and positional arguments,
/// told as CLI11 tells them for an App: an option with a value takes the next
/// word whatever it is; "-vp P" is -v and -p P.
struct Words {
    std::vector<std::size_t> positionals;  ///< indices
    std::optional<std::string> missingValue;  ///< the option at the end that has no value, as written
};

Words classify(const std::vector<std::string>& words, const CLI::App& app) {
    Words out;
    const auto takesValue = [&](const std::string& name) {
        const CLI::Option* option = app.get_option_no_throw(name);
        return option && !isSwitch(*option);
    };
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        bool valueFollows = false;
        if (!isOptionWord(word)) {
            out.positionals.push_back(i);
        } else if (word.starts_with("--")) {
            valueFollows = word.find('=') == std::string::npos && takesValue(word);
        } else {
            for (std::size_t c = 1; c < word.size(); ++c) {
                const std::string name = "-" + word.substr(c, 1);
                if (!app.get_option_no_throw(name)) break;
                if (takesValue(name)) {
                    valueFollows = c + 1 == word.size();
                    break;
                }
            }
        }
        if (valueFollows && ++i == words.size()) out.missingValue = shownName(word);
    }
    return out;
}

const CLI::Option* helpOption(const CLI::App& app) { return app.get_option_no_throw("--help"); }

struct Parser {
    CLI::App top{"", std::string(kProgram)};
    CommonOptions common;
    std::map<const Subcommand*, CLI::App*> apps;
    std::map<const CLI::App*, Run> runs;
    CLI::Option* version = nullptr;

    Parser() {
        top.set_help_flag();  // the help texts are this program's own
        top.allow_extras();   // unknown words are reported below, in this program's words
        top.require_subcommand(0, 1);
        // The options are spelled --x on every system; on Windows CLI11 would also take
        // /x for one, and a path such as /tmp/plant.cfg (Wine, MSYS) would be lost.
        top.allow_windows_style_options(false);
        addGlobalOptions(top, common);
        version = top.add_flag("--version");
        for (const Subcommand* sub : kSubcommands) {
            CLI::App* app = top.add_subcommand(std::string(sub->name));
            app->allow_extras();
            apps[sub] = app;
            addGlobalOptions(*app, common);
            if (sub->device) {
                addModemLineOptions(*app, common, PortCount::one);
                addSwitch(*app, "--old-first", common.oldFirst);
            }
            if (sub->setup) runs[app] = sub->setup(*app, common);
            // One action a line: a later action word is an argument of the first.
            if (!sub->actions.empty()) app->require_subcommand(0, 1);
            for (const Action& action : sub->actions) {
                CLI::App* leaf = app->add_subcommand(std::string(action.name));
                leaf->allow_extras();
                addGlobalOptions(*leaf, common, false);
                addPositionals(*leaf, common);
                runs[leaf] = action.setup(*leaf);
            }
            if (sub->actions.empty()) addPositionals(*app, common);
        }
        const std::vector<const CLI::Option*> all = everyOption(top);
        addBorrowedOptions(top, {}, all);
        for (const auto& [sub, app] : apps) {
            // An action refuses the options of its subcommand that it does not
            // take by the action's name: the subcommand's own and its other actions'.
            const auto leaves = app->get_subcommands([](const CLI::App*) { return true; });
            const auto own = app->get_options();
            std::vector<const CLI::Option*> ofActions(own.begin(), own.end());
            for (const CLI::App* leaf : leaves)
                for (const CLI::Option* option : leaf->get_options())
                    if (!option->get_lnames().empty()) ofActions.push_back(option);
            for (CLI::App* leaf : leaves) addBorrowedOptions(*leaf, ofActions, all);
            addBorrowedOptions(*app, {}, all);
        }
    }
};

ParseResult usageError(std::string message, std::string_view sub = {}) {
    ParseResult result;
    result.error = UsageError{std::move(message), std::string(sub)};
    return result;
}

/// The first problem of an option in the order the line gives them: one of
/// another subcommand or action, a value given to a switch, a second value, a
/// value its check refuses. CLI11 would report the first in the order the
/// options were declared; the user hears of the first one written.
std::optional<std::string> firstOptionProblem(const CLI::App& app, std::string_view subcommand) {
    std::map<const CLI::Option*, std::size_t> seen;
    for (const CLI::Option* option : app.parse_order()) {
        const std::size_t occurrence = seen[option]++;
        std::string given = option->results().at(occurrence);
        const std::string name = option->get_name();
        if (option->get_group() == kOtherSubcommands)
            return "option " + name + " does not apply to " + std::string(subcommand);
        if (isSwitch(*option)) {
            // CLI11 takes "--flag=value"; these switches have no value.
            if (given != "true") return name + " takes no value";
            continue;
        }
        if (occurrence > 0 && option->get_multi_option_policy() == CLI::MultiOptionPolicy::Throw)
            return name + " may be given only once";
        if (const CLI::Validator* check = checkOf(*option))
            if (std::string reason = (*check)(given); !reason.empty()) return reason;
    }
    return std::nullopt;
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

ParseResult parseLine(const std::vector<std::string>& arguments, bool again);

}  // namespace

ParseResult parseCommandLine(const std::vector<std::string>& arguments) { return parseLine(arguments, false); }

namespace {

ParseResult parseLine(const std::vector<std::string>& arguments, bool again) {
    Parser parser;
    CLI::App& top = parser.top;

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
        const CLI::Option* option = word.starts_with("--") && word.find('=') == word.size() - 1
                                        ? top.get_option_no_throw(word.substr(0, word.size() - 1))
                                        : nullptr;
        if (option && !isSwitch(*option)) {
            words.push_back(word.substr(0, word.size() - 1));
            words.emplace_back();
        } else {
            words.push_back(word);
        }
    }

    // Options may stand before the subcommand: the words are read as the line's
    // subcommand reads them (the first word that names one), to find the subcommand
    // (the first argument), which is then put first for CLI11.
    const auto named = std::find_if(words.begin(), words.end(), [](const std::string& w) { return findSubcommand(w); });
    const CLI::App& view = named == words.end() ? top : *parser.apps.at(findSubcommand(*named));
    const Words line = classify(words, view);
    const std::size_t at = line.positionals.empty() ? kNone : line.positionals.front();
    const std::string word = at == kNone ? std::string() : words[at];

    ParseResult result;
    if (word == "help") {
        result.help = true;
        if (line.positionals.size() > 1) result.options.subcommand = words[line.positionals[1]];
        return result;
    }
    const Subcommand* sub = at == kNone ? nullptr : findSubcommand(word);
    if (at != kNone && !sub)
        return usageError("unknown subcommand '" + word + "' (see " + std::string(kProgram) + " --help)");

    if (!sub) {
        try {
            top.parse(std::vector<std::string>(words.rbegin(), words.rend()));
        } catch (const CLI::ParseError&) {
            // Only a value missing at the end stops CLI11 here; it is told below.
        }
        std::optional<std::string> unknownOption;
        for (const std::string& w : top.remaining())
            if (isOptionWord(w) && !unknownOption) unknownOption = "unknown option " + shownName(w);
        const bool wantsHelp = helpOption(top)->count() > 0;
        if (!afterOptionsEnd.empty() && !again && !wantsHelp && !line.missingValue && !unknownOption) {
            // The subcommand itself came after "--": put it first and read the line again.
            std::vector<std::string> line2{afterOptionsEnd.front()};
            line2.insert(line2.end(), arguments.begin(), optionsEnd + 1);
            line2.insert(line2.end(), afterOptionsEnd.begin() + 1, afterOptionsEnd.end());
            return parseLine(line2, true);
        }
        if (wantsHelp) {
            result.help = true;
            return result;
        }
        if (line.missingValue) return usageError(*line.missingValue + " needs a value");
        if (unknownOption) return usageError(*unknownOption);
        if (parser.version->count() > 0) {
            result.version = true;
            return result;
        }
        return usageError("no subcommand given; the subcommands are " + subcommandNames() + " (see " +
                          std::string(kProgram) + " --help)");
    }

    bool unexplained = false;  ///< CLI11 refused the line for a reason not yet told
    // The subcommand first, then its action (the first argument after it).
    std::vector<std::string> ordered{word};
    CLI::App* app = parser.apps.at(sub);
    CLI::App* leaf = app;
    const Action* action = nullptr;
    std::string actionWord;
    if (!sub->actions.empty()) {
        const std::size_t next = line.positionals.size() > 1 ? line.positionals[1] : kNone;
        if (next != kNone) {
            actionWord = words[next];
            for (const Action& a : sub->actions)
                if (a.name == actionWord) action = &a;
        }
        // Without a known action the line is still read as the first action reads
        // it, so that its options are checked as they are with one.
        const Action& readAs = action ? *action : sub->actions.front();
        leaf = app->get_subcommand(std::string(readAs.name));
        ordered.push_back(std::string(readAs.name));
        if (action) words.erase(words.begin() + static_cast<std::ptrdiff_t>(next));
    }
    words.erase(words.begin() + static_cast<std::ptrdiff_t>(at));
    ordered.insert(ordered.end(), words.begin(), words.end());

    try {
        // The subcommand's App reads the rest of the line on its own: through the
        // top App, CLI11 would also give ONDARIS_PORT to every other subcommand's
        // --port and run their callbacks, which share the common options.
        app->parse(std::vector<std::string>(ordered.rbegin(), ordered.rend() - 1));
    } catch (const CLI::RequiredError&) {
        // --port or --model is missing: told after the arguments (below), and not
        // at all for diff with B.cfg.
    } catch (const CLI::ParseError&) {
        unexplained = true;
        // CLI11 stops at the first problem it meets: a value missing at the end,
        // the first option (in declaring order) it refuses, a required option
        // missing. Which one the user hears of is decided below.
    }
    CommonOptions& common = parser.common;
    common.subcommand = sub->name;
    result.options.subcommand = sub->name;
    if (helpOption(*leaf)->count() > 0) {
        // Help wins over everything else that is wrong on the line.
        result.help = true;
        return result;
    }
    if (line.missingValue) return usageError(*line.missingValue + " needs a value", sub->name);
    for (const std::string& w : leaf->remaining())
        if (isOptionWord(w)) return usageError("unknown option " + shownName(w), sub->name);
    if (auto problem = firstOptionProblem(*leaf, sub->name)) return usageError(*problem, sub->name);

    std::string_view argument = sub->argument;
    std::string shown(sub->name);  ///< the subcommand, with its action when it has actions
    if (!sub->actions.empty()) {
        std::string actions;
        for (std::size_t i = 0; i < sub->actions.size(); ++i)
            actions += std::string(i == 0 ? "" : i + 1 == sub->actions.size() ? " or " : ", ") +
                       std::string(sub->actions[i].name);
        if (actionWord.empty()) return usageError(shown + " needs an action: " + actions, sub->name);
        if (!action)
            return usageError("unknown " + shown + " action '" + actionWord + "'; the actions are " + actions,
                              sub->name);
        shown += " " + std::string(action->name);
        for (const CLI::Option* option : leaf->parse_order())
            if (option->get_group() == kOtherActions)
                return usageError("option " + option->get_name() + " does not apply to " + shown, sub->name);
        common.action = action->name;
        argument = action->argument;
    }
    common.arguments.insert(common.arguments.end(), afterOptionsEnd.begin(), afterOptionsEnd.end());
    const std::size_t wanted = argument.empty() ? 0 : 1;
    const std::size_t most = wanted + (sub->optionalArgument.empty() ? 0 : 1);
    if (common.arguments.size() < wanted) return usageError(shown + " needs " + std::string(argument), sub->name);
    if (common.arguments.size() > most)
        return usageError("unexpected argument '" + common.arguments[most] + "'", sub->name);
    if (sub->device) {
        // With its optional argument a device subcommand works without a modem.
        const bool withoutModem = !sub->optionalArgument.empty() && common.arguments.size() == most;
        const CLI::Option* port = leaf->get_option("--port");
        if (withoutModem) {
            for (const CLI::Option* option : leaf->parse_order())
                for (const char* device : {"--port", "--model", "--baud", "--rs485", "--old-first"})
                    if (option->get_name() == device)
                        return usageError("option " + std::string(device) + " does not apply to " + shown + " with " +
                                              std::string(sub->optionalArgument),
                                          sub->name);
            // No port is meant, not even ONDARIS_PORT's.
            common.port.reset();
            common.ports.clear();
        } else if (port->count() == 0) {
            return usageError("missing --port P (the serial port; '" + std::string(kProgram) + " ports' lists them; " +
                                  std::string(kPortVariable) + " may give it)",
                              sub->name);
        } else if (leaf->get_option("--model")->count() == 0) {
            return usageError("missing --model CODE (one of " + modelCodes() + ")", sub->name);
        }
    }
    // Each problem CLI11 finds is one of those told above; should one ever not
    // be, the line is still refused rather than run with what was not read.
    if (unexplained) return usageError("the command line could not be read (see " + std::string(kProgram) + " " +
                                           std::string(sub->name) + " --help)",
                                       sub->name);
    result.run = parser.runs.at(leaf);
    result.options = common;
    return result;
}

}  // namespace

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

std::string_view subcommandOf(const CommonOptions& options, std::string& storage) {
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

ErrorLines::ErrorLines(const CommonOptions& options) {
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

void printError(const CommonOptions& options, std::string_view message) {
    std::string storage;
    printError(subcommandOf(options, storage), message);
}

void printNotice(const CommonOptions& options, std::string_view message) {
    if (options.quiet) return;
    std::string storage, line;
    appendErrorLine(line, errorPrefix(subcommandOf(options, storage)), message);
    writeStderr(line);
}

}  // namespace ondaris::cli
