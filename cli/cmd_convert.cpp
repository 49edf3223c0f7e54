// convert: a configuration or project file from one form to the other (.cfg
// and its text twin .toml), or to the same form, without a modem.
#include <memory>

#include "cli/cli.h"
#include "cli/project_files.h"
#include "files/config_format.h"
#include "files/pickle.h"

namespace ondaris::cli {

namespace {

int runConvert(const CommonOptions& options, bool redactKey) {
    const std::string& in = options.arguments.at(0);
    if (options.arguments.size() < 2) {
        printError(options, "convert needs OUT: the file to write (its name ends in .cfg or .toml)");
        return kUsage;
    }
    const std::string& out = options.arguments[1];
    if (!standardOutputFree(options, out)) return kUsage;
    // Read as a configuration, so that only what the window would open is converted.
    auto document = openDecoded(options, in,
                                [&in](std::string_view bytes) { return configfile::documentFromBytes(in, bytes); });
    if (!document) return kFailure;
    if (const auto usable = configurationFromDocument(*document); !usable) {
        printOpenError(options, in, usable.error);
        return kFailure;
    }
    return saveConfiguration(options, out, encodePickle(*document), redactKey) ? kSuccess : kFailure;
}

Run setupConvert(CLI::App& app, CommonOptions&) {
    auto redactKey = std::make_shared<bool>(false);
    addRedactKeyOption(app, *redactKey);
    return [redactKey](const CommonOptions& options) { return runConvert(options, *redactKey); };
}

}  // namespace

const Subcommand kConvertCommand{
    .name = "convert",
    .synopsis = "convert IN OUT",
    .summary = "convert a configuration file between .cfg and its text form .toml",
    .argument = "IN",
    .device = false,
    .help = R"(Usage: ondaris-cli convert IN OUT [--redact-key]

Writes the configuration or project file IN as OUT, each in the form its name
gives: a name ending in .toml is the text form (TOML: one line per parameter
with the window's label and the allowed values, the routing table one node per
line, a project one [[radios]] table per radio), any other name a .cfg file.
The two forms hold the same: .cfg -> .toml -> .cfg gives the same bytes, and
.toml -> .cfg -> .toml the same text. A .toml file is read strictly: each
fault (syntax, an unknown key, a wrong type, a value out of range, a missing
key, a repeated radio name) is named as FILE:LINE:COLUMN: KEY: message, and
nothing is written. OUT is replaced only once the new file is complete.
  --redact-key    write every AES key as "<redacted>"; write and apply refuse
                  such a file until the key is put back

Example: ondaris-cli convert plant.cfg plant.toml
Example: ondaris-cli convert plant.toml plant.cfg
)",
    .setup = setupConvert,
    .optionalArgument = "OUT",
};

}  // namespace ondaris::cli
