// ondaris-cli entry point: parse, dispatch, exit status.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "base/console.h"
#include "cli/cli.h"

int main(int argc, char** argv) {
    using namespace ondaris::cli;
    const ondaris::Utf8Console console;
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const ParseResult parsed = parseCommandLine(arguments);
    if (parsed.error) {
        printError(parsed.error->subcommand, parsed.error->message);
        return kUsage;
    }
    const Options& options = *parsed.options;
    if (options.help) {
        std::cout << helpText(options.subcommand);
        return kSuccess;
    }
    if (options.version) {
        std::cout << versionText() << std::endl;
        return kSuccess;
    }
    const Subcommand* subcommand = findSubcommand(options.subcommand);
    if (!subcommand) {
        printError("", "unknown subcommand '" + options.subcommand + "'");
        return kUsage;
    }
    int (*run)(const Options&) = subcommand->run;
    for (const Action& action : subcommand->actions)
        if (action.name == options.action) run = action.run;
    try {
        return run(options);
    } catch (const std::exception& e) {
        // Nothing below is meant to throw; if something does, it is still one line and status 1.
        printError(options, std::string("unexpected failure: ") + e.what());
        return kFailure;
    }
}
