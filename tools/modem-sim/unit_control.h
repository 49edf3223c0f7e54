// The simulator as one place of a production line: with --control FIFO the
// modem on the pseudo-terminal can be taken away ("unplug") and another unit
// put in its place ("plug" followed by that unit's options), while the
// program keeps the same port open. A line names what happens; main.cpp only
// reads the lines from the FIFO and swaps the modem.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondaris::sim {

struct ControlLine {
    enum class Kind {
        unplug,  ///< the unit goes: nothing answers on the port until the next plug
        plug,    ///< a fresh unit comes, with `arguments` as its options (--model, --state, --fault, ...)
    };
    Kind kind = Kind::unplug;
    std::vector<std::string> arguments;
};

/// One line of the control FIFO, its words separated by blanks. Nothing for a
/// blank line or one that is neither "plug ..." nor "unplug".
inline std::optional<ControlLine> parseControlLine(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : line) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    if (words.empty()) return std::nullopt;
    ControlLine control;
    if (words[0] == "unplug" && words.size() == 1) return control;
    if (words[0] != "plug") return std::nullopt;
    control.kind = ControlLine::Kind::plug;
    control.arguments.assign(words.begin() + 1, words.end());
    return control;
}

}  // namespace ondaris::sim
