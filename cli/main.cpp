// ondaris-cli entry point: parse, dispatch, exit status.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "cli/cli.h"

namespace {

// A check of a whole plant reads, converts and reports tens of megabytes in
// small pieces, and the process ends soon after: its time went as much to page
// faults as to the work. The heap is grown in large steps, kept when freed
// (freed memory serves the next allocations without new faults), and asked to
// be backed by huge pages where the system allows it (a few hundred faults
// instead of some fifteen thousand). Without huge pages it works as before.
void prepareHeap() {
    constexpr std::size_t kStep = std::size_t{64} << 20;
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_TOP_PAD, static_cast<int>(kStep));
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    void* volatile grown = std::malloc(std::size_t{1} << 20);  // grows the heap by a step now
    std::free(grown);
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::uintptr_t start = (before + kHugePage - 1) & ~(kHugePage - 1);
    if (after > start + kHugePage) madvise(reinterpret_cast<void*>(start), after - start, MADV_HUGEPAGE);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace ondaris::cli;
    prepareHeap();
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
