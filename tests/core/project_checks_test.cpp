// The project taken as a network: one small project per rule, each giving
// exactly its findings, and sound projects giving none.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "listaModelli/listaModelli.h"
#include "rules/editor_rules.h"
#include "rules/project_checks.h"

using namespace ondaris;
using namespace ondaris::project;

namespace {

/// A radio of a test project: its model's default set with some keys changed,
/// or (sparse) only the keys given, so that the others take the model's defaults.
struct RadioSpec {
    std::string name;
    int model;
    // A value may differ in kind from the default it replaces, such as the flag true for an
    // address, which some cases depend on.
    ParameterSet keys;
    bool sparse = false;
};

ProjectDocument makeProject(const std::vector<RadioSpec>& specs) {
    ProjectDocument project{"Plant", {}};
    for (const auto& spec : specs) {
        // A sparse radio lacks the keys its spec leaves out, so checkProject itself has to supply
        // the defaults; starting from defaultParameters here would leave the missing-key cases
        // testing nothing.
        ParameterSet parameters = spec.sparse ? ParameterSet{} : defaultParameters(spec.model);
        for (const auto& [key, value] : spec.keys) parameters.set(key, value);
        project.radios.push_back({spec.name, parameters, {modelDisplayText(spec.model), spec.model}, spec.model});
    }
    return project;
}

/// Routing rows (idNodo, systemId, idTarget, digipeater1..).
RoutingTable routing(std::initializer_list<std::vector<std::int64_t>> rows) {
    RoutingTable table;
    // Row numbers run from 0 in list order and are separate from idNodo: a third row {4, 5, 2} has
    // number 2 and node 4, and the finding calls it "modBus_routingTable row 2".
    std::int64_t number = 0;
    for (const auto& row : rows) {
        NodeRecord node;
        node.idNodo = row.at(0);
        node.systemId = row.at(1);
        node.idTarget = row.at(2);
        // Values from the fourth on fill the repeaters from index 0: {11, 5, 3, 2} sets the first
        // to 2 and leaves the others as NodeRecord starts them. More values than there are places
        // make at() throw, as do fewer than three values above.
        for (std::size_t i = 3; i < row.size(); ++i) node.digipeater.at(i - 3) = row[i];
        table.rows.emplace_back(number++, node);
    }
    return table;
}

/// Radio `name` of system 5 with the address and target given, plus further keys.
RadioSpec uhf(const char* name, int address, int target, ParameterSet more = {}, int model = K88_A) {
    ParameterSet keys{{"systemCode", 5}, {"deviceAddress", address}, {"targetAddress", target}};
    // Applied after the three address keys, so further keys can replace them: systemCode 6 moves a
    // radio to another system, and uhf("c", 0, 2, {{"deviceAddress", true}}) ends with the address
    // true, not 0.
    for (const auto& [key, value] : more) keys.set(key, value);
    return {name, model, keys};
}
// System code 5 holds for this band too, so a uhf and a vhf radio share a system unless a further
// key changes the code; the differentFamily case relies on that.
RadioSpec vhf(const char* name, int address, int target, ParameterSet more = {}) {
    return uhf(name, address, target, std::move(more), K85_A);
}

struct ExpectedFinding {
    FindingRule rule;
    Severity severity;
    // Compared as a list, so the order counts: the case "TX of one on no RX of the other" expects
    // "b" before "a", although "a" comes first in the project.
    std::vector<std::string> radios;
    // Setting keys in the order reported, or labels such as "modBus_routingTable row 0" for table
    // rows; empty where the finding names no setting, as when the bands differ.
    std::vector<std::string> keys;
};

struct ProjectCase {
    const char* what;
    std::vector<RadioSpec> radios;
    std::vector<ExpectedFinding> findings;
};

// The two keys share their first 15 characters and differ in the last, f against X, so a
// comparison that stops short of all 16 would take them for equal.
const std::string kKey1 = "0123456789abcdef";
const std::string kKey2 = "0123456789abcdeX";
// What a noCommonChannel finding names for a pair of 868 MHz radios, in this order; between 169
// MHz radios the same rule names activeChannels alone.
const std::vector<std::string> kUhfChannelKeys{"activeChannels", "freq_A_rx", "freq_A_tx", "freq_B_rx",
                                               "freq_B_tx",      "freq_C_rx", "freq_C_tx"};

// A project with an intended fault has to be sound in all else, since a further finding fails the
// size check. So the radios mostly target each other, and the "c" that holds repeater address 7
// targets itself: it is alone in system 6, where another target would add a warning. The last case
// expects two findings because its "c" targets 9, which no radio of system 6 has. A new rule or a
// changed model default can break cases that are about something else.
TEST(ProjectChecks, EachRuleGivesExactlyItsFinding) {
    using enum FindingRule;
    // In the crossed pair each TX meets the other's RX: "a" sends on 869.4375, where "b" listens,
    // and "b" answers on 869.4125. The agility pair needs activeChannels 19 in "a": the same
    // frequencies without it come back further down as noCommonChannel. The short key works out as
    // 3 characters plus 13 zero bytes, which is 16 bytes and equal to the padded key.
    const ProjectCase cases[] = {
        // ---- sound networks
        {"a linked pair", {uhf("a", 1, 2), uhf("b", 2, 1)}, {}},
        {"agility: CH2 of one is the channel of the other",
         {uhf("a", 1, 2, {{"activeChannels", 19}, {"freq_B_rx", 869.4625}, {"freq_B_tx", 869.4625}}),
          uhf("b", 2, 1, {{"freq_A_rx", 869.4625}, {"freq_A_tx", 869.4625}})},
         {}},
        {"TX and RX apart, crossed",
         {uhf("a", 1, 2, {{"activeChannels", 1}, {"freq_A_rx", 869.4125}, {"freq_A_tx", 869.4375}}),
          uhf("b", 2, 1, {{"activeChannels", 1}, {"freq_A_rx", 869.4375}, {"freq_A_tx", 869.4125}})},
         {}},
        {"169 MHz agility sharing the third channel",
         {vhf("a", 1, 2, {{"activeChannels", 5}}), vhf("b", 2, 1, {{"activeChannels", 4}})},
         {}},
        {"digipeater 0 is none, also between repeaters",
         {uhf("a", 1, 3, {{"digipeater_1", 0}, {"digipeater_2", 2}, {"digipeater_4", 0}}), uhf("b", 2, 1),
          uhf("c", 3, 1)},
         {}},
        {"the same addresses in two systems",
         {uhf("a", 1, 2), uhf("b", 2, 1), vhf("c", 1, 2, {{"systemCode", 6}}), vhf("d", 2, 1, {{"systemCode", 6}})},
         {}},
        {"AES on in both with one key, as true and as 1",
         {uhf("a", 1, 2, {{"AES", true}, {"AES_KEY", kKey1}}), uhf("b", 2, 1, {{"AES", 1}, {"AES_KEY", kKey1}})},
         {}},
        {"a short key is the 16 bytes the modem holds, padded with zero bytes",
         {uhf("a", 1, 2, {{"AES", true}, {"AES_KEY", "key"}}),
          uhf("b", 2, 1, {{"AES", true}, {"AES_KEY", std::string("key") + std::string(13, '\0')}})},
         {}},
        {"missing keys take the model's defaults",
         {{"a", K88_A, {{"systemCode", 5}, {"deviceAddress", 1}, {"targetAddress", 2}}, true}, uhf("b", 2, 1)},
         {}},
        {"ModBus rows naming radios of their system",
         {uhf("a", 1, 2, {{"deviceMode", 2}, {"modBus_routingTable", routing({{10, 5, 2}, {11, 5, 3, 2}})}}),
          uhf("b", 2, 1, {{"deviceMode", 2}}), uhf("c", 3, 1, {{"deviceMode", 2}})},
         {}},

        // ---- one finding each
        {"two radios with one address",
         {uhf("a", 1, 2), uhf("b", 2, 1), uhf("c", 2, 1)},
         {{duplicateAddress, Severity::error, {"b", "c"}, {"systemCode", "deviceAddress"}}}},
        {"an address given as true is address 1",
         {uhf("a", 1, 2), uhf("b", 2, 1), uhf("c", 0, 2, {{"deviceAddress", true}})},
         {{duplicateAddress, Severity::error, {"a", "c"}, {"systemCode", "deviceAddress"}}}},
        {"169 MHz and 868 MHz in one system",
         {uhf("a", 1, 2), vhf("b", 2, 1)},
         {{differentFamily, Severity::error, {"a", "b"}, {}}}},
        {"different channel spacing",
         {uhf("a", 1, 2), uhf("b", 2, 1, {{"canalization", 1}})},
         {{differentCanalization, Severity::error, {"a", "b"}, {"canalization"}}}},
        {"a missing spacing is the default's",
         {{"a", K88_A, {{"systemCode", 5}, {"deviceAddress", 1}, {"targetAddress", 2}}, true},
          {"b", K88_A, {{"systemCode", 5}, {"deviceAddress", 2}, {"targetAddress", 1}, {"canalization", 1}}, true}},
         {{differentCanalization, Severity::error, {"a", "b"}, {"canalization"}}}},
        {"TX of one on no RX of the other",
         {uhf("a", 1, 2), uhf("b", 2, 1, {{"activeChannels", 1}, {"freq_A_tx", 869.4375}})},
         {{noCommonChannel, Severity::error, {"b", "a"}, kUhfChannelKeys}}},
        {"a channel that is not in use does not count",
         {uhf("a", 1, 2, {{"freq_B_rx", 869.4625}, {"freq_B_tx", 869.4625}}),
          uhf("b", 2, 1, {{"freq_A_rx", 869.4625}, {"freq_A_tx", 869.4625}})},
         {{noCommonChannel, Severity::error, {"a", "b"}, kUhfChannelKeys}}},
        {"169 MHz radios on different channels",
         {vhf("a", 1, 2, {{"activeChannels", 1}}), vhf("b", 2, 1, {{"activeChannels", 4}})},
         {{noCommonChannel, Severity::error, {"a", "b"}, {"activeChannels"}}}},
        {"AES on in one only",
         {uhf("a", 1, 2), uhf("b", 2, 1, {{"AES", true}, {"AES_KEY", kKey1}})},
         {{aesOnOff, Severity::error, {"a", "b"}, {"AES"}}}},
        {"AES keys that differ",
         {uhf("a", 1, 2, {{"AES", true}, {"AES_KEY", kKey1}}), uhf("b", 2, 1, {{"AES", true}, {"AES_KEY", kKey2}})},
         {{differentAesKeys, Severity::error, {"a", "b"}, {"AES_KEY"}}}},
        {"a repeater named twice",
         {uhf("a", 1, 3, {{"digipeater_1", 2}, {"digipeater_3", 2}}), uhf("b", 2, 1), uhf("c", 3, 1)},
         {{digipeaterRepeated, Severity::error, {"a"}, {"digipeater_1", "digipeater_3"}}}},
        {"the radio's own address as a repeater",
         {uhf("a", 1, 3, {{"digipeater_1", 2}, {"digipeater_2", 1}}), uhf("b", 2, 1), uhf("c", 3, 1)},
         {{digipeaterOwnAddress, Severity::error, {"a"}, {"deviceAddress", "digipeater_2"}}}},
        {"the target as a repeater",
         {uhf("a", 1, 3, {{"digipeater_1", 3}}), uhf("b", 2, 1), uhf("c", 3, 1)},
         {{digipeaterTarget, Severity::error, {"a"}, {"targetAddress", "digipeater_1"}}}},
        {"a target outside the project",
         {uhf("a", 1, 9), uhf("b", 2, 1)},
         {{addressOutsideProject, Severity::warning, {"a"}, {"targetAddress"}}}},
        {"a repeater that only another system has",
         {uhf("a", 1, 2, {{"digipeater_1", 7}}), uhf("b", 2, 1), uhf("c", 7, 7, {{"systemCode", 6}})},
         {{addressOutsideProject, Severity::warning, {"a"}, {"digipeater_1"}}}},
        {"two routing rows for one node",
         {uhf("a", 1, 2, {{"modBus_routingTable", routing({{4, 5, 2}, {6, 5, 2}, {4, 5, 2}})}}), uhf("b", 2, 1)},
         {{duplicateRoutingNode, Severity::error, {"a"}, {"modBus_routingTable row 0", "modBus_routingTable row 2"}}}},
        {"a routing row through an address of another system",
         {uhf("a", 1, 2, {{"modBus_routingTable", routing({{4, 5, 2}, {5, 6, 2}})}}), uhf("b", 2, 1)},
         {{routingOutsideProject, Severity::warning, {"a"}, {"modBus_routingTable row 1"}}}},
        {"radios of one system in different modes",
         {uhf("a", 1, 2), uhf("b", 2, 1, {{"deviceMode", 2}}), uhf("c", 3, 9, {{"systemCode", 6}, {"deviceMode", 0}})},
         {{addressOutsideProject, Severity::warning, {"c"}, {"targetAddress"}},
          {mixedModes, Severity::warning, {"a", "b"}, {"deviceMode"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto findings = checkProject(makeProject(c.radios));
        // Has to come before the loop, which indexes c.findings up to findings.size(). A wrong
        // count ends the whole test here, so later cases do not run; front() is read only when
        // there is a finding.
        ASSERT_EQ(findings.size(), c.findings.size()) << (findings.empty() ? "" : findings.front().message);
        // Findings are matched by position, so the order checkProject reports in is fixed too: in
        // the last case the target warning for "c" precedes mixedModes.
        for (std::size_t i = 0; i < findings.size(); ++i) {
            EXPECT_EQ(findings[i].rule, c.findings[i].rule) << findings[i].message;
            EXPECT_EQ(findings[i].severity, c.findings[i].severity);
            EXPECT_EQ(findings[i].radios, c.findings[i].radios);
            EXPECT_EQ(findings[i].keys, c.findings[i].keys);
        }
        // any_of gives false on an empty list, so hasErrors must be false both for sound projects
        // and for those with warnings only, such as a target outside the project.
        EXPECT_EQ(hasErrors(findings), std::any_of(c.findings.begin(), c.findings.end(), [](const ExpectedFinding& e) {
                      return e.severity == Severity::error;
                  }));
    }
}

TEST(ProjectChecks, MessagesNameTheRadiosAndValues) {
    const struct {
        std::vector<RadioSpec> radios;
        std::string message;
    } cases[] = {
        {{uhf("a", 1, 2), uhf("b", 2, 1), uhf("c", 2, 1)}, "radios 'b', 'c' have the same system code 5 and address 2"},
        {{uhf("a", 1, 2), vhf("b", 2, 1)},
         "radios 'a' and 'b' of system code 5 cannot hear each other: 'a' is a 868 MHz radio, 'b' a 169 MHz radio"},
        {{uhf("a", 1, 2), uhf("b", 2, 1, {{"canalization", 1}})},
         "radios 'a' and 'b' of system code 5 cannot hear each other: 'a' uses the channel spacing 25KHz - 9600bps, "
         "'b' 50KHz - 19200bps"},
        {{uhf("a", 1, 2), uhf("b", 2, 1, {{"AES", true}, {"AES_KEY", kKey1}})},
         "radios 'a' and 'b' of system code 5 cannot hear each other: AES encryption is on in 'b' and off in 'a'"},
        {{uhf("a", 1, 9), uhf("b", 2, 1)},
         "targetAddress of radio 'a' is 9, but no radio of system code 5 in the project has that address; it may be "
         "outside the project"},
        {{uhf("a", 1, 2), uhf("b", 2, 1, {{"deviceMode", 2}})},
         "radios of system code 5 are in different operating modes: 'a' Radiomodem, 'b' ModBus"},
    };
    for (const auto& c : cases) {
        const auto findings = checkProject(makeProject(c.radios));
        ASSERT_EQ(findings.size(), 1u);
        EXPECT_EQ(findings[0].message, c.message);
        // The message is the rule's format filled with the finding's arguments, so a
        // translated format can be filled the same way.
        EXPECT_EQ(fillPlaces(findingText(findings[0].rule).format, findings[0].arguments), c.message);
    }
}

TEST(ProjectChecks, ModeNamesAndSpacingsInTheArgumentsAreCatalogueTexts) {
    // A window fills its translated format with the arguments and translates
    // their catalogue pieces; names and numbers must stay as they are, even a
    // radio named like a mode.
    const auto marked = [](const std::string& english) { return "<" + english + ">"; };
    // The name 'ModBus' stays bare although a mode has the same text, and deviceMode 7, which gets
    // no name, appears as the plain number. Canalization 2 of a 169 MHz radio gives the spacing
    // that canalization 1 gives at 868 MHz, so the index has a meaning only together with the
    // model.
    const struct {
        std::vector<RadioSpec> radios;
        std::string filled;
    } cases[] = {
        {{uhf("ModBus", 1, 2), uhf("b", 2, 1, {{"deviceMode", 1}}), uhf("c", 3, 1, {{"deviceMode", 7}})},
         "radios of system code 5 are in different operating modes: 'ModBus' <Radiomodem>, 'b' <Low Energy>, 'c' 7"},
        {{vhf("a", 1, 2), vhf("b", 2, 1, {{"canalization", 2}})},
         "radios 'a' and 'b' of system code 5 cannot hear each other: 'a' uses the channel spacing "
         "<12.5KHz - 4800bps>, 'b' <50KHz - 19200bps>"},
        {{uhf("Mirror", 1, 9), uhf("b", 2, 1)},
         "targetAddress of radio 'Mirror' is 9, but no radio of system code 5 in the project has that address; it "
         "may be outside the project"},
    };
    for (const auto& c : cases) {
        const auto findings = checkProject(makeProject(c.radios));
        ASSERT_EQ(findings.size(), 1u);
        const char* format = findingText(findings[0].rule).format;
        EXPECT_EQ(fillPlaces(format, findings[0].arguments, marked), c.filled);
        // Without a translating function the same format and arguments must give back the English
        // message, so the two together carry everything the message says.
        EXPECT_EQ(fillPlaces(format, findings[0].arguments), findings[0].message);
    }
}

TEST(ProjectChecks, TextTableHasOneRowPerRuleWithDistinctIds) {
    std::set<std::string> ids;
    for (std::size_t i = 0; i < std::size(kFindingTexts); ++i) {
        // The rows have to stand in the order of the FindingRule values, counted from 0 without
        // gaps; a rule inserted at different places in the enum and the table fails here.
        EXPECT_EQ(static_cast<std::size_t>(kFindingTexts[i].rule), i);
        EXPECT_TRUE(ids.insert(kFindingTexts[i].id).second) << kFindingTexts[i].id;
    }
    // Places count from 1 and may stand in any order, so a translation can move them. A place with
    // no argument, here {3} with two given, stays as text.
    EXPECT_EQ(fillPlaces("{2} before {1}, {3} stays", {"one", "two"}), "two before one, {3} stays");
}

}  // namespace

namespace {

// A plant whose radios all fail one another is reported rule by rule: the first
// findings of each rule in project order, the last of them with the count of
// the rest, whether the rule looks at pairs of radios or at one radio at a time.
TEST(ProjectChecks, ARuleListsItsFirstFindingsAndCountsTheRest) {
    constexpr int kRadios = 120;
    std::vector<RadioSpec> specs;
    std::vector<std::string> names;
    for (int i = 0; i < kRadios; ++i) {
        names.push_back("r" + std::to_string(i));
        // AES on in the first radio only: it and every other radio fail (119 pairs).
        // Every radio's target is an address no radio has (120 warnings).
        specs.push_back(uhf(names.back().c_str(), i + 1, 250, {{"AES", i == 0}, {"AES_KEY", kKey1}}));
    }
    const auto findings = checkProject(makeProject(specs));
    const struct {
        FindingRule rule;
        std::size_t total;
    } capped[] = {{FindingRule::aesOnOff, kRadios - 1}, {FindingRule::addressOutsideProject, kRadios}};
    for (const auto& c : capped) {
        SCOPED_TRACE(findingText(c.rule).id);
        std::vector<const ProjectFinding*> ofRule;
        for (const auto& finding : findings)
            if (finding.rule == c.rule) ofRule.push_back(&finding);
        ASSERT_EQ(ofRule.size(), kMaxFindingsPerRule);
        for (std::size_t k = 0; k + 1 < ofRule.size(); ++k) EXPECT_EQ(ofRule[k]->notListed, 0u);
        const std::size_t rest = c.total - kMaxFindingsPerRule;
        EXPECT_EQ(ofRule.back()->notListed, rest);
        const std::string note = "(and " + std::to_string(rest) + " more like it)";
        EXPECT_EQ(ofRule.back()->message.substr(ofRule.back()->message.size() - note.size()), note);
        // The first ones in project order.
        const std::size_t last = kMaxFindingsPerRule - 1;
        if (c.rule == FindingRule::aesOnOff)
            EXPECT_EQ(ofRule[last]->radios, (std::vector<std::string>{"r0", names[last + 1]}));
        else
            EXPECT_EQ(ofRule[last]->radios, (std::vector<std::string>{names[last]}));
    }
}

}  // namespace

namespace {

// The network rules between two radios, read pair by pair straight from their
// values: the reference the grouped check must agree with, finding by finding.
struct PairReference {
    const ProjectDocument& project;

    const Value* value(const ProjectRadio& radio, const char* key) const {
        return radio.configurazione.find(key);
    }
    std::optional<std::int64_t> whole(const ProjectRadio& radio, const char* key) const {
        const Value* v = value(radio, key);
        return v ? v->toInt() : std::nullopt;
    }
    static int family(const ProjectRadio& radio) {
        return isUhfModel(radio.model) ? 2 : isVhfModel(radio.model) ? 1 : 0;
    }
    /// Receive and transmit frequencies of the UHF channels in use; none when one is unusable.
    std::optional<std::pair<std::set<double>, std::set<double>>> uhf(const ProjectRadio& radio) const {
        const auto active = whole(radio, "activeChannels");
        if (!active) return std::nullopt;
        std::pair<std::set<double>, std::set<double>> channels;
        const char* keys[3][2] = {{"freq_A_rx", "freq_A_tx"}, {"freq_B_rx", "freq_B_tx"}, {"freq_C_rx", "freq_C_tx"}};
        for (int bit = 0; bit < 3; ++bit) {
            if (!(*active & (1 << bit))) continue;
            const Value* rx = value(radio, keys[bit][0]);
            const Value* tx = value(radio, keys[bit][1]);
            if (!rx || !tx || !rx->toReal() || !tx->toReal()) return std::nullopt;
            channels.first.insert(*rx->toReal());
            channels.second.insert(*tx->toReal());
        }
        return channels;
    }
    std::optional<bool> aes(const ProjectRadio& radio) const {
        const Value* v = value(radio, "AES");
        if (!v || !(v->isIntegral() || v->isReal())) return std::nullopt;
        return v->truthy();
    }

    /// The rule radios a and a later b break, with the radios in the finding's order.
    std::optional<std::pair<FindingRule, std::vector<std::string>>> pair(const ProjectRadio& a,
                                                                         const ProjectRadio& b) const {
        const auto found = [&](FindingRule rule, bool bFirst = false) {
            return std::optional{std::pair{rule, bFirst ? std::vector{b.name, a.name} : std::vector{a.name, b.name}}};
        };
        if (family(a) == 0 || family(b) == 0) return std::nullopt;
        if (family(a) != family(b)) return found(FindingRule::differentFamily);
        const auto ca = whole(a, "canalization"), cb = whole(b, "canalization");
        if (!ca || !cb) return std::nullopt;
        if (*ca != *cb) return found(FindingRule::differentCanalization);
        if (family(a) == 2) {
            const auto ua = uhf(a), ub = uhf(b);
            if (!ua || !ub) return std::nullopt;
            const auto meets = [](const std::set<double>& tx, const std::set<double>& rx) {
                return std::any_of(tx.begin(), tx.end(), [&](double f) { return rx.count(f) > 0; });
            };
            if (!meets(ua->second, ub->first)) return found(FindingRule::noCommonChannel);
            if (!meets(ub->second, ua->first)) return found(FindingRule::noCommonChannel, true);
        } else {
            const auto ma = whole(a, "activeChannels"), mb = whole(b, "activeChannels");
            if (!ma || !mb || *ca < 0 || *ca > 2) return std::nullopt;
            const std::int64_t spacing = (std::int64_t{1} << editor::vhfChannels(static_cast<int>(*ca)).size()) - 1;
            if ((*ma & *mb & spacing) == 0) return found(FindingRule::noCommonChannel);
        }
        const auto ea = aes(a), eb = aes(b);
        if (!ea || !eb) return std::nullopt;
        if (*ea != *eb) return found(FindingRule::aesOnOff);
        const Value* ka = value(a, "AES_KEY");
        const Value* kb = value(b, "AES_KEY");
        if (!*ea || !ka || !kb || !ka->isText() || !kb->isText()) return std::nullopt;
        const auto held = [](std::string key) {
            key = key.substr(0, 16);
            key.resize(16, '\0');
            return key;
        };
        if (held(ka->text()) != held(kb->text())) return found(FindingRule::differentAesKeys);
        return std::nullopt;
    }

    /// Every pair of radios of one system code in project order, each rule's
    /// first findings as listed and the count of the rest on the last one.
    std::vector<std::tuple<FindingRule, std::vector<std::string>, std::size_t>> findings() const {
        std::map<FindingRule, std::vector<std::tuple<FindingRule, std::vector<std::string>, std::size_t>>> byRule;
        const auto& radios = project.radios;
        for (std::size_t i = 0; i < radios.size(); ++i)
            for (std::size_t j = i + 1; j < radios.size(); ++j) {
                const auto si = whole(radios[i], "systemCode"), sj = whole(radios[j], "systemCode");
                if (!si || !sj || *si != *sj) continue;
                if (auto f = pair(radios[i], radios[j])) {
                    auto& listed = byRule[f->first];
                    if (listed.size() < kMaxFindingsPerRule)
                        listed.emplace_back(f->first, std::move(f->second), 0);
                    else
                        ++std::get<2>(listed.back());
                }
            }
        std::vector<std::tuple<FindingRule, std::vector<std::string>, std::size_t>> all;
        for (auto& [rule, listed] : byRule) all.insert(all.end(), listed.begin(), listed.end());
        return all;
    }
};

bool isPairRule(FindingRule rule) {
    return rule == FindingRule::differentFamily || rule == FindingRule::differentCanalization ||
           rule == FindingRule::noCommonChannel || rule == FindingRule::aesOnOff ||
           rule == FindingRule::differentAesKeys;
}

// Generated plants with findings of every rule between radios: the check lists
// the same pairs, in the same order, with the same counts of the rest, as the
// reference that compares every pair.
TEST(ProjectChecks, PairRulesAgreeWithEveryPairComparedOneByOne) {
    const struct {
        const char* what;
        int radios;
        int systems;
        std::vector<int> models;
        int spacings;     ///< canalization drawn from 0..spacings-1
        int keys;         ///< AES keys drawn from this many
        int unusable;     ///< one radio in this many has a value the rules cannot use (0: none)
    } cases[] = {
        {"both families, every rule", 90, 2, {K88_A, K88_B, K85_A, K20}, 2, 3, 7},
        {"one family, channels and keys vary", 150, 1, {K88_A}, 1, 4, 0},
        {"169 MHz radios, spacings and channel masks", 120, 3, {K85_A, K85_N}, 3, 2, 9},
        {"many pairs past what a rule lists", 400, 1, {K88_A, K85_A}, 2, 5, 0},
        {"every radio a key of its own", 200, 2, {K88_A}, 1, 200, 0},
    };
    const double frequencies[] = {868.1, 868.3, 869.525};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::mt19937 random(static_cast<unsigned>(c.radios * 31 + c.systems));
        const auto draw = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        std::vector<RadioSpec> specs;
        for (int i = 0; i < c.radios; ++i) {
            const int model = c.models[static_cast<std::size_t>(draw(static_cast<int>(c.models.size())))];
            ParameterSet keys{{"systemCode", draw(c.systems) + 1}, {"deviceAddress", i % 250 + 1},
                              {"targetAddress", (i + 1) % 250 + 1}, {"canalization", draw(c.spacings)},
                              {"activeChannels", draw(7) + 1}, {"AES", draw(3) != 0},
                              {"AES_KEY", "key" + std::to_string(draw(c.keys))}};
            for (const char* f : {"freq_A_rx", "freq_A_tx", "freq_B_rx", "freq_B_tx", "freq_C_rx", "freq_C_tx"})
                keys.set(f, frequencies[draw(3)]);
            if (c.unusable != 0 && draw(c.unusable) == 0)
                keys.set(std::vector<const char*>{"canalization", "AES", "activeChannels", "freq_B_tx"}[draw(4)], Value());
            specs.push_back({"r" + std::to_string(i), model, keys});
        }
        const ProjectDocument plant = makeProject(specs);
        std::vector<std::tuple<FindingRule, std::vector<std::string>, std::size_t>> checked;
        for (const auto& finding : checkProject(plant))
            if (isPairRule(finding.rule)) checked.emplace_back(finding.rule, finding.radios, finding.notListed);
        const auto expected = PairReference{plant}.findings();
        std::set<FindingRule> rules;
        for (const auto& finding : expected) rules.insert(std::get<0>(finding));
        EXPECT_GE(rules.size(), 2u);  // the plant has findings of several rules
        ASSERT_EQ(checked.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(checked[k], expected[k]);
        }
    }
}

}  // namespace
