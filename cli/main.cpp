// ondaris-cli entry point: parse, dispatch, exit status.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "base/console.h"
#include "cli/cli.h"
#include "cli/output.h"
#include "comunication/serial_trace.h"

int main(int argc, char** argv) {
    using namespace ondaris::cli;
    const ondaris::Utf8Console console;
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const ParseResult parsed = parseCommandLine(arguments);
    if (parsed.error) {
        printError(parsed.error->subcommand, parsed.error->message);
        if (asksForJson(arguments)) printJsonError(parsed.error->message, kUsage);
        return kUsage;
    }
    if (parsed.help) {
        std::cout << helpText(parsed.options.subcommand);
        return kSuccess;
    }
    if (parsed.version) {
        std::cout << versionText() << std::endl;
        return kSuccess;
    }
    CommonOptions options = parsed.options;
    if (options.verbose) ondaris::setTraceOnStandardError(true);
    int status = kFailure;
    try {
        status = resolveAutoPort(options) ? parsed.run(options) : kFailure;
    } catch (const std::exception& e) {
        // Nothing below is meant to throw; if something does, it is still one line and status 1.
        printError(options, std::string("unexpected failure: ") + e.what());
        status = kFailure;
    }
    // A run that printed its result (diff's differences, info of a modem of
    // the other family) has said everything in it; stdout holds one object.
    if (options.json && status != kSuccess && !jsonPrinted())
        printJsonError(lastErrorMessage().value_or("failed"), status);
    return status;
}
