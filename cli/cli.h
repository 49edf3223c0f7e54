// ondaris-cli: the headless companion of the window. One subcommand per run;
// the device subcommands go through the same device link (`commands`) and the
// file subcommands through the same reader, writer and value checks as the window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondaris::cli {

/// Exit status: 0 success, 1 the operation failed, 2 the command line was wrong.
enum ExitStatus : int { kSuccess = 0, kFailure = 1, kUsage = 2 };

/// Everything the command line said, checked for form (numbers, model codes);
/// what the file or the modem then says is checked by the subcommand.
struct Options {
    std::string subcommand;
    std::vector<std::string> arguments;  ///< positional arguments after the subcommand
    bool help = false;

    // Common options.
    std::optional<std::string> port;
    std::optional<int> model;  ///< model number of --model
    int baud = 115200;
    bool rs485 = false;     ///< serial type 0: a 5 s configuration break instead of 1 s
    bool oldFirst = false;  ///< search the old-firmware protocol first
    bool json = false;

    // read
    std::optional<std::string> output;
    // write
    std::optional<std::string> radio;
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
};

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

/// Writes "ondaris-cli SUB: message" as one line on stderr.
void printError(const Options& options, std::string_view message);
void printError(std::string_view subcommand, std::string_view message);
/// A notice that is not an error (what the user must do by hand), one line on stderr.
void printNotice(const Options& options, std::string_view message);

// Subcommands. Each returns its exit status and has already printed its errors.
int runPorts(const Options& options);
int runInfo(const Options& options);
int runRead(const Options& options);
int runWrite(const Options& options);
int runCounter(const Options& options);
int runFlash(const Options& options);
int runLinkTest(const Options& options);
int runShow(const Options& options);
int runCheck(const Options& options);

}  // namespace ondaris::cli
