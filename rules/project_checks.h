// The project as a network: checks that look at the radios of a project
// together, where the value checks of files/config_checks.h look at one radio
// at a time. Radios of one system code form one network; a radio's own address
// (deviceAddress), its destination (targetAddress), the repeaters on the way
// (digipeater_1..8, 0 for none) and, in ModBus mode, the rows of its routing
// table must fit the other radios of that network, and the radios must be able
// to hear each other. Shared by ondaris-cli (check) and the window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/config_document.h"

namespace ondaris::project {

enum class Severity { error, warning };

/// What a finding is about; each has one row in kFindingTexts.
enum class FindingRule {
    duplicateAddress,         ///< two radios with the same systemCode and deviceAddress
    differentFamily,          ///< 169 MHz and 868 MHz radios in one system
    differentCanalization,    ///< different channel spacing
    noCommonChannel,          ///< one transmits on no channel that the other receives on
    aesOnOff,                 ///< AES on in one radio and off in the other
    differentAesKeys,         ///< AES on in both, with different keys
    digipeaterRepeated,       ///< a digipeater path names one address twice
    digipeaterOwnAddress,     ///< a digipeater path holds the radio's own address
    digipeaterTarget,         ///< a digipeater path holds the radio's target
    addressOutsideProject,    ///< a target or digipeater that no radio of the system has
    duplicateRoutingNode,     ///< routing rows with the same idNodo
    routingOutsideProject,    ///< a routing row naming an address that no radio of its system has
    mixedModes,               ///< radios of one system in different operating modes
};

/// The fixed part of a finding: its rule name (stable, for --json and scripts),
/// its severity and its English message with numbered places {1}, {2}, ... The
/// messages are marked for the translation catalogue; a translation may put the
/// places in another order.
struct FindingText {
    FindingRule rule;
    const char* id;
    Severity severity;
    const char* format;
};

/// One row per rule, in the order of FindingRule.
extern const FindingText kFindingTexts[13];

const FindingText& findingText(FindingRule rule);

/// A piece of the text that fills a place of a finding's message: shown as it
/// is (radio names, numbers, keys), or a text of the translation catalogue (an
/// operating mode, a channel spacing) that a window shows in its own language.
struct ArgumentPiece {
    std::string text;
    bool catalogue = false;  ///< text is an English catalogue text, marked N_() where it is made

    bool operator==(const ArgumentPiece&) const = default;
};

/// The text that fills one place of a finding's message, in pieces. Most are a
/// single plain piece, hence the converting constructors; that piece is kept in
/// place (a check may make a hundred thousand arguments), the others after it.
class FindingArgument {
public:
    FindingArgument() = default;
    FindingArgument(std::string text) : first_{std::move(text), false}, pieces_(1) {}
    FindingArgument(const char* text) : FindingArgument(std::string(text)) {}

    /// A text of the catalogue, as a whole argument.
    static FindingArgument fromCatalogue(const char* english);
    FindingArgument& append(std::string text);
    FindingArgument& appendCatalogue(const char* english);

    bool empty() const { return pieces_ == 0; }
    /// Calls visit with each piece, in order.
    template <class Visit>
    void forEachPiece(Visit&& visit) const {
        if (pieces_ == 0) return;
        visit(first_);
        for (const auto& piece : more_) visit(piece);
    }

    bool operator==(const FindingArgument&) const = default;

private:
    ArgumentPiece first_;
    std::vector<ArgumentPiece> more_;  ///< the pieces after the first
    std::size_t pieces_ = 0;
};

/// How a caller shows a catalogue text in its language (given the English text).
using TranslateText = std::function<std::string(const std::string& english)>;

/// One thing wrong with the project as a network.
struct ProjectFinding {
    FindingRule rule;
    Severity severity = Severity::error;
    std::vector<std::string> radios;     ///< the radios concerned, by name, in project order
    std::vector<std::string> keys;       ///< parameter keys ("modBus_routingTable row N" for a routing row)
    std::vector<FindingArgument> arguments;  ///< the texts that fill the places of the rule's format
    std::string message;                    ///< the English message, filled
    /// On the last listed finding of a rule that found more than
    /// kMaxFindingsPerRule: how many more it found and did not list (the
    /// English message ends with moreLikeItText of them).
    std::size_t notListed = 0;

    bool operator==(const ProjectFinding&) const = default;
};

/// The most findings of one rule listed for a project: a plant whose radios all
/// share one address pair up into millions, and a reader needs the first few
/// and their number, not every pair.
inline constexpr std::size_t kMaxFindingsPerRule = 100;

/// "(and N more like it)": the English note on the last listed finding of a
/// capped rule (the window words it in its own language).
std::string moreLikeItText(std::size_t notListed);

/// Fills the places {1}..{9} of format with arguments (a place with no argument
/// stays as written). The catalogue pieces of the arguments go through translate,
/// so that a translated format gets translated mode names too; without it they
/// stay English.
std::string fillPlaces(std::string_view format, const std::vector<FindingArgument>& arguments,
                       const TranslateText& translate = {});

/// "error" or "warning".
const char* severityName(Severity severity);

/// Checks the radios of a project together. A key that a radio lacks counts with
/// the value of the model's default set; a value of the wrong kind (which the
/// value checks report) leaves out the rules that need it. Findings come rule by
/// rule in the order of FindingRule, and within a rule in project order, at most
/// kMaxFindingsPerRule of each rule (the last one listed counts the rest). Empty
/// for a project whose radios make sound networks. The work grows as n log n in
/// the radios: radios that hear alike are compared once as a group.
std::vector<ProjectFinding> checkProject(const ProjectDocument& project);

/// The name of an operating mode (deviceMode 0-3: "Mirror", "Low Energy",
/// "ModBus", "Radiomodem"), marked for the catalogue; null for any other number.
const char* operatingModeName(std::int64_t mode);

/// True when a finding is an error.
bool hasErrors(const std::vector<ProjectFinding>& findings);

}  // namespace ondaris::project
