#include "rules/project_checks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "comunication/parameter_schema.h"
#include "listaModelli/listaModelli.h"
#include "rules/editor_rules.h"

namespace ondaris::project {

// clang-format off
const FindingText kFindingTexts[13] = {
    {FindingRule::duplicateAddress, "duplicate-address", Severity::error,
     N_("radios {1} have the same system code {2} and address {3}")},
    {FindingRule::differentFamily, "different-family", Severity::error,
     N_("radios {1} and {2} of system code {3} cannot hear each other: {1} is a {4} radio, {2} a {5} radio")},
    {FindingRule::differentCanalization, "different-canalization", Severity::error,
     N_("radios {1} and {2} of system code {3} cannot hear each other: {1} uses the channel spacing {4}, {2} {5}")},
    {FindingRule::noCommonChannel, "no-common-channel", Severity::error,
     N_("radios {1} and {2} of system code {3} cannot hear each other: {1} transmits on no channel that {2} receives on")},
    {FindingRule::aesOnOff, "aes-on-off", Severity::error,
     N_("radios {1} and {2} of system code {3} cannot hear each other: AES encryption is on in {4} and off in {5}")},
    {FindingRule::differentAesKeys, "different-aes-keys", Severity::error,
     N_("radios {1} and {2} of system code {3} cannot hear each other: their AES keys differ")},
    {FindingRule::digipeaterRepeated, "digipeater-repeated", Severity::error,
     N_("the digipeater path of radio {1} names address {2} more than once ({3})")},
    {FindingRule::digipeaterOwnAddress, "digipeater-own-address", Severity::error,
     N_("the digipeater path of radio {1} holds its own address {2} ({3})")},
    {FindingRule::digipeaterTarget, "digipeater-target", Severity::error,
     N_("the digipeater path of radio {1} holds its target address {2} ({3})")},
    {FindingRule::addressOutsideProject, "address-outside-project", Severity::warning,
     N_("{2} of radio {1} is {3}, but no radio of system code {4} in the project has that address; it may be outside the project")},
    {FindingRule::duplicateRoutingNode, "duplicate-routing-node", Severity::error,
     N_("the routing table of radio {1} has rows {2} with the same idNodo {3}")},
    {FindingRule::routingOutsideProject, "routing-address-outside-project", Severity::warning,
     N_("row {2} of the routing table of radio {1} names address {3}, but no radio of system code {4} in the project has it; it may be outside the project")},
    {FindingRule::mixedModes, "mixed-modes", Severity::warning,
     N_("radios of system code {1} are in different operating modes: {2}")},
};
// clang-format on

namespace {

/// The UHF channels CH1-CH3: the bit of activeChannels that puts each in use and its frequencies.
struct UhfChannelKeys {
    int bit;
    const char* rx;
    const char* tx;
};
// Bits are tested one by one, so activeChannels 19 (binary 10011) puts the A and B frequencies in
// use and leaves C out; its bit 4 matches no entry and is ignored.
constexpr std::array<UhfChannelKeys, 3> kUhfChannels = {{
    {0, "freq_A_rx", "freq_A_tx"},
    {1, "freq_B_rx", "freq_B_tx"},
    {2, "freq_C_rx", "freq_C_tx"},
}};

/// A radio of the project with its values as the modem would get them: a key
/// the radio lacks takes the value of its model's default set.
class NetworkRadio {
public:
    /// defaults: the default set of the radio's model, shared by every radio of that model.
    NetworkRadio(const ProjectRadio& radio, const ParameterSet& defaults) : radio_(&radio), defaults_(&defaults) {
        // Needs radio_ and defaults_ already set, because whole() goes through both. Stays empty
        // when neither the radio nor its defaults give a number, and such a radio takes no part in
        // the checks by system code.
        system_ = whole("systemCode");
    }

    const std::string& name() const { return radio_->name; }
    std::string quoted() const { return "'" + radio_->name + "'"; }
    int model() const { return radio_->model; }

    // The radio's own entry wins as soon as the key exists, even if its value cannot be used:
    // whole() then gives nothing and does not go on to the default. The pointer leads into the
    // project or the default set, so it is good only as long as they are.
    const Value* value(std::string_view key) const {
        if (const Value* own = radio_->configurazione.find(key)) return own;
        return defaults_->find(key);
    }
    /// systemCode, looked up once: every pair of radios compares it.
    const std::optional<std::int64_t>& systemCode() const { return system_; }
    /// Whole number (a flag as 0/1); nothing for null, texts, tables.
    std::optional<std::int64_t> whole(std::string_view key) const {
        const Value* v = value(key);
        return v ? v->toInt() : std::nullopt;
    }
    std::optional<double> real(std::string_view key) const {
        const Value* v = value(key);
        return v ? v->toReal() : std::nullopt;
    }
    // Only numbers and bools count as a flag. Nothing is returned for a text or a table, so that a
    // caller can tell "off" from "not readable".
    std::optional<bool> flag(std::string_view key) const {
        const Value* v = value(key);
        if (!v || !(v->isIntegral() || v->isReal())) return std::nullopt;
        return v->truthy();
    }

private:
    const ProjectRadio* radio_;
    const ParameterSet* defaults_;
    std::optional<std::int64_t> system_;
};

/// A finding's radios or keys, moved in: a check may make tens of thousands of findings.
template <class... Texts>
std::vector<std::string> texts(Texts&&... items) {
    std::vector<std::string> result;
    // Reserving and emplacing lets strings that are handed over be moved; a braced list would copy
    // each of them into the vector.
    result.reserve(sizeof...(items));
    (result.emplace_back(std::forward<Texts>(items)), ...);
    return result;
}

/// A finding's arguments, moved in likewise.
template <class... Arguments>
std::vector<FindingArgument> arguments(Arguments&&... items) {
    std::vector<FindingArgument> result;
    result.reserve(sizeof...(items));
    (result.emplace_back(std::forward<Arguments>(items)), ...);
    return result;
}

// {"'a'", "'b'"} becomes "'a', 'b'"; an empty list gives an empty text.
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

/// Frequencies compared on a 10 Hz raster (the five decimals the window shows).
std::int64_t raster(double mhz) { return std::llround(mhz * 100000.0); }

class NetworkChecker {
public:
    explicit NetworkChecker(const ProjectDocument& project) {
        radios_.reserve(project.radios.size());
        for (const auto& radio : project.radios) {
            // One default set per model, built when the model is first met. A std::map leaves its
            // entries in place when others are added, so the reference each NetworkRadio keeps to
            // its set stays valid; a container that relocates its elements would break that.
            auto [defaults, added] = defaults_.try_emplace(radio.model);
            if (added) defaults->second = defaultParameters(radio.model);
            radios_.emplace_back(radio, defaults->second);
        }
        // Complete before run() starts, because known() must also find radios that come later in
        // the project than the one being checked.
        for (const auto& radio : radios_) {
            const auto& system = radio.systemCode();
            const auto address = radio.whole("deviceAddress");
            if (system && address) addresses_.insert({*system, *address});
        }
    }

    std::vector<ProjectFinding> run() {
        duplicateAddresses();
        hearingPairs();
        for (const auto& radio : radios_) {
            digipeaterPath(radio);
            addressesOutside(radio);
            routingTable(radio);
        }
        mixedModes();
        // Rule by rule, each in the order found; the last one listed of a capped
        // rule counts the rest.
        std::size_t count = 0;
        for (const auto& bucket : findings_) count += bucket.size();
        std::vector<ProjectFinding> findings;
        findings.reserve(count);
        for (std::size_t rule = 0; rule < findings_.size(); ++rule) {
            auto& bucket = findings_[rule];
            if (notListed_[rule] > 0 && !bucket.empty()) {
                bucket.back().notListed = notListed_[rule];
                bucket.back().message += " " + moreLikeItText(notListed_[rule]);
            }
            std::move(bucket.begin(), bucket.end(), std::back_inserter(findings));
        }
        return findings;
    }

private:
    /// Whether a rule still lists findings; one it no longer lists counts them.
    bool listing(FindingRule rule, std::size_t more = 1) {
        const auto r = static_cast<std::size_t>(rule);
        if (findings_[r].size() < kMaxFindingsPerRule) return true;
        notListed_[r] += more;
        return false;
    }

    void add(FindingRule rule, std::vector<std::string> radios, std::vector<std::string> keys,
             std::vector<FindingArgument> arguments) {
        if (!listing(rule)) return;
        ProjectFinding finding;
        finding.rule = rule;
        finding.severity = findingText(rule).severity;
        finding.radios = std::move(radios);
        finding.keys = std::move(keys);
        finding.message = fillPlaces(findingText(rule).format, arguments);
        finding.arguments = std::move(arguments);
        findings_[static_cast<std::size_t>(rule)].push_back(std::move(finding));
    }

    bool known(std::int64_t system, std::int64_t address) const { return addresses_.contains({system, address}); }

    /// The system codes in project order, each with its radios.
    std::vector<std::pair<std::int64_t, std::vector<const NetworkRadio*>>> systems() const {
        // Filled by index through position: result may relocate while it grows, so pointers to its
        // entries would not last, but an index does. Radios without a readable systemCode belong
        // to no group.
        std::vector<std::pair<std::int64_t, std::vector<const NetworkRadio*>>> result;
        std::map<std::int64_t, std::size_t> position;
        for (const auto& radio : radios_) {
            const auto& system = radio.systemCode();
            if (!system) continue;
            const auto [at, added] = position.try_emplace(*system, result.size());
            if (added) result.emplace_back(*system, std::vector<const NetworkRadio*>{});
            result[at->second].second.push_back(&radio);
        }
        return result;
    }

    // Groups the radios by system code and address, in order of first appearance, and makes one
    // finding per group instead of one per pair: three radios sharing an address give a single
    // finding that names all three.
    void duplicateAddresses() {
        std::vector<std::pair<std::pair<std::int64_t, std::int64_t>, std::vector<const NetworkRadio*>>> groups;
        std::map<std::pair<std::int64_t, std::int64_t>, std::size_t> position;
        for (const auto& radio : radios_) {
            const auto& system = radio.systemCode();
            const auto address = radio.whole("deviceAddress");
            if (!system || !address) continue;
            const std::pair key{*system, *address};
            const auto [at, added] = position.try_emplace(key, groups.size());
            if (added) groups.emplace_back(key, std::vector<const NetworkRadio*>{});
            groups[at->second].second.push_back(&radio);
        }
        for (const auto& [key, members] : groups) {
            if (members.size() < 2) continue;
            std::vector<std::string> names, quoted;
            for (const auto* radio : members) {
                names.push_back(radio->name());
                quoted.push_back(radio->quoted());
            }
            add(FindingRule::duplicateAddress, names, {"systemCode", "deviceAddress"},
                {joined(quoted), std::to_string(key.first), std::to_string(key.second)});
        }
    }

    /// Frequencies on the raster, of at most the three UHF channels.
    struct Frequencies {
        std::array<std::int64_t, kUhfChannels.size()> values{};
        std::size_t count = 0;

        // Has no bounds check. uhfChannels() calls it at most once per entry of kUhfChannels,
        // which is also the size of the array.
        void insert(std::int64_t f) { values[count++] = f; }
        const std::int64_t* begin() const { return values.data(); }
        const std::int64_t* end() const { return values.data() + count; }
        bool contains(std::int64_t f) const { return std::find(begin(), end(), f) != end(); }
    };

    /// (receive, transmit) frequencies of the channels a UHF radio has in use, on the raster.
    static std::optional<std::pair<Frequencies, Frequencies>> uhfChannels(const NetworkRadio& radio) {
        const auto active = radio.whole("activeChannels");
        // No result means "cannot be judged", which is different from a pair of empty lists: the
        // latter is what a radio with none of the three bits set gets, and it reaches nobody.
        if (!active) return std::nullopt;
        Frequencies rx, tx;
        for (const auto& channel : kUhfChannels) {
            if (!(*active & (std::int64_t{1} << channel.bit))) continue;
            const auto r = radio.real(channel.rx);
            const auto t = radio.real(channel.tx);
            // One unreadable frequency on a channel in use drops the whole radio from the
            // comparison; judging by the remaining channels could report a pair as deaf that
            // shares the unreadable one.
            if (!r || !t) return std::nullopt;
            rx.insert(raster(*r));
            tx.insert(raster(*t));
        }
        return std::pair{rx, tx};
    }

    /// Bits of activeChannels that name a channel of the VHF spacing.
    static std::optional<std::int64_t> vhfChannels(const NetworkRadio& radio, std::int64_t canalization) {
        const auto active = radio.whole("activeChannels");
        // The range is checked before canalization is narrowed to int and used as a list index.
        if (!active || canalization < 0 || canalization > 2) return std::nullopt;
        const auto count = editor::vhfChannels(static_cast<int>(canalization)).size();
        // The mask keeps one bit per channel of the list. For a list of two channels it is 3, so
        // activeChannels 5 (binary 101) leaves 1: bit 2 names no channel and must not count as a
        // common one.
        return *active & ((std::int64_t{1} << count) - 1);
    }

    static FindingArgument spacingText(bool uhf, std::int64_t canalization) {
        const auto spacings = schema::choiceTexts("canalization", uhf);
        if (canalization >= 0 && canalization < std::ssize(spacings))
            return FindingArgument::fromCatalogue(spacings[static_cast<std::size_t>(canalization)]);
        return std::to_string(canalization);
    }

    /// The AES key as the modem holds it: 16 bytes, a shorter key padded with zero bytes.
    static std::optional<std::string> aesKey(const NetworkRadio& radio) {
        const Value* v = radio.value("AES_KEY");
        if (!v || !v->isText()) return std::nullopt;
        // Anything after the 16th byte is cut, so keys that differ only beyond it compare as
        // equal; "abc" is filled up with 13 zero bytes.
        std::string key = v->text().substr(0, 16);
        key.resize(16, '\0');
        return key;
    }

    /// What decides whether two radios of one system code hear each other, taken
    /// from a radio once. Radios of equal profiles hear every other radio alike,
    /// so a plant of thousands of radios is compared profile by profile.
    struct Hearing {
        int family = 0;                      ///< 0 no model of either family, 1 169 MHz, 2 868 MHz
        std::optional<std::int64_t> spacing;  ///< canalization
        bool channelsKnown = false;
        std::int64_t vhfMask = 0;             ///< 169 MHz: channel bits of its spacing
        Frequencies rx, tx;                   ///< 868 MHz: the channels in use, on the raster
        std::optional<bool> aes;
        std::optional<std::string> key;       ///< as the modem holds it, only with AES on

        auto tied() const {
            return std::tie(family, spacing, channelsKnown, vhfMask, rx.count, rx.values, tx.count, tx.values, aes,
                            key);
        }
        bool operator<(const Hearing& other) const { return tied() < other.tied(); }
    };

    static Hearing hearingOf(const NetworkRadio& radio) {
        Hearing h;
        h.family = isUhfModel(radio.model()) ? 2 : isVhfModel(radio.model()) ? 1 : 0;
        if (h.family == 0) return h;
        h.spacing = radio.whole("canalization");
        if (!h.spacing) return h;
        if (h.family == 2) {
            if (const auto channels = uhfChannels(radio)) {
                h.channelsKnown = true;
                h.rx = channels->first;
                h.tx = channels->second;
            }
        } else if (const auto mask = vhfChannels(radio, *h.spacing)) {
            h.channelsKnown = true;
            h.vhfMask = *mask;
        }
        h.aes = radio.flag("AES");
        if (h.aes && *h.aes) h.key = aesKey(radio);
        return h;
    }

    /// Why a radio of profile a and a later one of profile b cannot hear each
    /// other; none when they can or when a value the rules need is unusable.
    enum class Fault { none, family, spacing, channelAtoB, channelBtoA, aesOnOff, keys };

    static FindingRule ruleOf(Fault fault) {
        switch (fault) {
        case Fault::family: return FindingRule::differentFamily;
        case Fault::spacing: return FindingRule::differentCanalization;
        case Fault::channelAtoB:
        case Fault::channelBtoA: return FindingRule::noCommonChannel;
        case Fault::aesOnOff: return FindingRule::aesOnOff;
        case Fault::none:
        case Fault::keys: break;
        }
        return FindingRule::differentAesKeys;
    }

    static Fault fault(const Hearing& a, const Hearing& b) {
        if (a.family == 0 || b.family == 0) return Fault::none;
        if (a.family != b.family) return Fault::family;
        if (!a.spacing || !b.spacing) return Fault::none;
        if (*a.spacing != *b.spacing) return Fault::spacing;
        if (!a.channelsKnown || !b.channelsKnown) return Fault::none;
        if (a.family == 2) {
            // Each must transmit on a frequency that the other receives on.
            const auto reaches = [](const Frequencies& tx, const Frequencies& rx) {
                return std::any_of(tx.begin(), tx.end(), [&](std::int64_t f) { return rx.contains(f); });
            };
            if (!reaches(a.tx, b.rx)) return Fault::channelAtoB;
            if (!reaches(b.tx, a.rx)) return Fault::channelBtoA;
        } else if ((a.vhfMask & b.vhfMask) == 0) {
            return Fault::channelAtoB;
        }
        if (!a.aes || !b.aes) return Fault::none;
        if (*a.aes != *b.aes) return Fault::aesOnOff;
        if (*a.aes && a.key && b.key && *a.key != *b.key) return Fault::keys;
        return Fault::none;
    }

    /// The finding of a radio a and a later radio b of one system code.
    void addHearing(Fault why, const NetworkRadio& a, const NetworkRadio& b) {
        const std::string sys = std::to_string(*a.systemCode());
        const bool aUhf = isUhfModel(a.model()), bUhf = isUhfModel(b.model());
        const auto channelKeys = [] {
            return texts("activeChannels", "freq_A_rx", "freq_A_tx", "freq_B_rx", "freq_B_tx", "freq_C_rx",
                         "freq_C_tx");
        };
        switch (why) {
        case Fault::none: return;
        case Fault::family:
            add(FindingRule::differentFamily, texts(a.name(), b.name()), {},
                {a.quoted(), b.quoted(), sys, aUhf ? "868 MHz" : "169 MHz", bUhf ? "868 MHz" : "169 MHz"});
            return;
        case Fault::spacing:
            add(FindingRule::differentCanalization, texts(a.name(), b.name()), {"canalization"},
                {a.quoted(), b.quoted(), sys, spacingText(aUhf, *a.whole("canalization")),
                 spacingText(bUhf, *b.whole("canalization"))});
            return;
        case Fault::channelAtoB:
            add(FindingRule::noCommonChannel, texts(a.name(), b.name()),
                aUhf ? channelKeys() : texts("activeChannels"), {a.quoted(), b.quoted(), sys});
            return;
        case Fault::channelBtoA:
            add(FindingRule::noCommonChannel, texts(b.name(), a.name()), channelKeys(), {b.quoted(), a.quoted(), sys});
            return;
        case Fault::aesOnOff: {
            const auto& on = *a.flag("AES") ? a : b;
            const auto& off = *a.flag("AES") ? b : a;
            add(FindingRule::aesOnOff, texts(a.name(), b.name()), {"AES"},
                {a.quoted(), b.quoted(), sys, on.quoted(), off.quoted()});
            return;
        }
        case Fault::keys:
            add(FindingRule::differentAesKeys, texts(a.name(), b.name()), {"AES_KEY"}, {a.quoted(), b.quoted(), sys});
            return;
        }
    }

    using PairCounts = std::array<std::size_t, std::size(kFindingTexts)>;

    /// Groups of radio profiles and the number of radios they hold.
    struct Groups {
        std::size_t radios = 0;
        std::vector<std::size_t> groups;

        void add(std::size_t group, std::size_t n) {
            radios += n;
            groups.push_back(group);
        }
    };

    /// The groups of one channel set within one family and spacing, by their AES settings.
    struct ChannelClass {
        const Hearing* sample = nullptr;
        Groups all, on, off, keyed;
        std::map<std::string, Groups> keys;  ///< groups with AES on, by key
    };

    /// The groups of one system code, sorted the way the rules look at them: by
    /// family, then by spacing, then by channel set. A rule's pairs are counted
    /// and a group's partners found from these, never from all pairs of groups.
    struct SystemGroups {
        std::array<Groups, 3> ofFamily;
        std::map<std::pair<int, std::int64_t>, Groups> ofSpacing;
        /// Channel sets under (family, spacing), each keyed by its profile with the AES settings cleared.
        std::map<std::pair<int, std::int64_t>, std::map<Hearing, ChannelClass>> classes;

        void add(std::size_t group, const Hearing& h, std::size_t n) {
            ofFamily[static_cast<std::size_t>(h.family)].add(group, n);
            if (!h.spacing) return;
            ofSpacing[{h.family, *h.spacing}].add(group, n);
            if (!h.channelsKnown) return;
            ChannelClass& c = channelClass(h);
            if (!c.sample) c.sample = &h;
            c.all.add(group, n);
            if (!h.aes) return;
            (*h.aes ? c.on : c.off).add(group, n);
            if (*h.aes && h.key) {
                c.keyed.add(group, n);
                c.keys[*h.key].add(group, n);
            }
        }
        ChannelClass& channelClass(const Hearing& h) {
            Hearing channels = h;
            channels.aes.reset();
            channels.key.reset();
            return classes[{h.family, *h.spacing}][channels];
        }
    };

    /// Whether radios of two profiles of one family and spacing share a channel,
    /// whatever their AES settings.
    static Fault channelFault(const Hearing& a, const Hearing& b) {
        Hearing x = a, y = b;
        x.aes.reset();
        y.aes.reset();
        return fault(x, y);
    }

    /// Adds the pairs of one system code's radios that each rule finds, counted
    /// stage by stage as the rules are applied (family, then spacing, then channels,
    /// then AES): only the channel sets of one family and spacing are compared
    /// with one another.
    static void countPairs(const SystemGroups& system, PairCounts& pairs) {
        const auto count = [&](FindingRule rule, std::size_t n) { pairs[static_cast<std::size_t>(rule)] += n; };
        const auto within = [](std::size_t n) { return n * (n - 1) / 2; };
        count(FindingRule::differentFamily, system.ofFamily[1].radios * system.ofFamily[2].radios);
        for (const int family : {1, 2}) {
            std::size_t known = 0, same = 0;
            for (const auto& [at, spacing] : system.ofSpacing)
                if (at.first == family) {
                    known += spacing.radios;
                    same += within(spacing.radios);
                }
            count(FindingRule::differentCanalization, within(known) - same);
        }
        for (const auto& [at, sets] : system.classes)
            for (auto x = sets.begin(); x != sets.end(); ++x)
                for (auto y = x; y != sets.end(); ++y) {
                    const ChannelClass& a = x->second;
                    const ChannelClass& b = y->second;
                    const bool one = x == y;
                    if (channelFault(*a.sample, *b.sample) != Fault::none) {
                        count(FindingRule::noCommonChannel, one ? within(a.all.radios) : a.all.radios * b.all.radios);
                        continue;
                    }
                    const auto& fewer = a.keys.size() <= b.keys.size() ? a.keys : b.keys;
                    const auto& more = a.keys.size() <= b.keys.size() ? b.keys : a.keys;
                    std::size_t sameKey = 0;
                    for (const auto& [key, holders] : fewer)
                        if (one)
                            sameKey += within(holders.radios);
                        else if (const auto other = more.find(key); other != more.end())
                            sameKey += holders.radios * other->second.radios;
                    count(FindingRule::aesOnOff,
                          one ? a.on.radios * a.off.radios : a.on.radios * b.off.radios + a.off.radios * b.on.radios);
                    count(FindingRule::differentAesKeys,
                          (one ? within(a.keyed.radios) : a.keyed.radios * b.keyed.radios) - sameKey);
                }
    }

    /// The groups that radios of profile h cannot hear, with why, for the rules
    /// that still list findings: each found through the stage of its rule, so a
    /// group is never compared with the groups its radios hear.
    void partners(const SystemGroups& system, const Hearing& h, std::vector<std::pair<std::size_t, Fault>>& out) {
        const auto listingRule = [&](Fault why) {
            return findings_[static_cast<std::size_t>(ruleOf(why))].size() < kMaxFindingsPerRule;
        };
        const auto take = [&](const Groups& groups, Fault why) {
            for (const std::size_t q : groups.groups) out.emplace_back(q, why);
        };
        if (listingRule(Fault::family)) take(system.ofFamily[static_cast<std::size_t>(3 - h.family)], Fault::family);
        if (!h.spacing) return;
        if (listingRule(Fault::spacing))
            for (const auto& [at, spacing] : system.ofSpacing)
                if (at.first == h.family && at.second != *h.spacing) take(spacing, Fault::spacing);
        if (!h.channelsKnown) return;
        const auto sets = system.classes.find({h.family, *h.spacing});
        for (const auto& [channels, c] : sets->second) {
            if (const Fault why = channelFault(h, *c.sample); why != Fault::none) {
                if (listingRule(why)) take(c.all, why);
                continue;
            }
            if (!h.aes) continue;
            if (listingRule(Fault::aesOnOff)) take(*h.aes ? c.off : c.on, Fault::aesOnOff);
            if (*h.aes && h.key && listingRule(Fault::keys))
                for (const auto& [key, holders] : c.keys)
                    if (key != *h.key) take(holders, Fault::keys);
        }
    }

    /// Every pair of radios of one system code, in project order (each radio
    /// with the later radios of its system code). The radios are grouped by
    /// system code and profile: a sound plant costs the groups, not the pairs,
    /// and a rule's pairs beyond what it lists are counted by the groups' sizes.
    void hearingPairs() {
        std::map<std::pair<std::int64_t, Hearing>, std::size_t> groupOf;
        std::vector<std::vector<std::size_t>> members;  ///< each group's radios, in project order
        std::vector<std::int64_t> systemOfGroup;
        std::vector<std::size_t> groupOfRadio(radios_.size(), SIZE_MAX);
        for (std::size_t i = 0; i < radios_.size(); ++i) {
            const auto& system = radios_[i].systemCode();
            if (!system) continue;
            Hearing profile = hearingOf(radios_[i]);
            if (profile.family == 0) continue;  // no model of either family: no rule applies
            const auto [at, added] = groupOf.try_emplace({*system, std::move(profile)}, members.size());
            if (added) {
                members.emplace_back();
                systemOfGroup.push_back(*system);
            }
            members[at->second].push_back(i);
            groupOfRadio[i] = at->second;
        }
        // The groups of each system code; each pair of them compared once, for the
        // number of pairs each rule finds.
        std::map<std::int64_t, SystemGroups> groupsOfSystem;
        std::vector<const Hearing*> profileOf(members.size());
        for (const auto& [key, group] : groupOf) {
            groupsOfSystem[key.first].add(group, key.second, members[group].size());
            profileOf[group] = &key.second;
        }
        PairCounts pairs{};  ///< pairs found, by rule
        for (const auto& [system, groups] : groupsOfSystem) countPairs(groups, pairs);

        // The pairs listed, in project order, until each rule has listed what it
        // lists. The groups a radio's group cannot hear are found when a radio of
        // it is first reached; a hostile project of thousands of groups that all
        // fail is listed within its first radios.
        const auto done = [&] {
            for (std::size_t r = 0; r < pairs.size(); ++r)
                if (pairs[r] > 0 && findings_[r].size() < std::min(pairs[r], kMaxFindingsPerRule)) return false;
            return true;
        };
        std::vector<std::optional<std::vector<std::pair<std::size_t, Fault>>>> faultsOf(members.size());
        std::vector<std::pair<std::size_t, Fault>> later;  ///< (radio, fault) of one radio's pairs
        for (std::size_t i = 0; i < radios_.size() && !done(); ++i) {
            const std::size_t g = groupOfRadio[i];
            if (g == SIZE_MAX) continue;
            auto& faults = faultsOf[g];
            if (!faults) {
                // A rule that lists no more needs no entries (which keeps a
                // project of thousands of groups from holding their square).
                faults.emplace();
                partners(groupsOfSystem[systemOfGroup[g]], *profileOf[g], *faults);
            } else {
                std::erase_if(*faults, [&](const auto& entry) {
                    return findings_[static_cast<std::size_t>(ruleOf(entry.second))].size() >= kMaxFindingsPerRule;
                });
            }
            later.clear();
            for (const auto& [q, why] : *faults) {
                const auto r = static_cast<std::size_t>(ruleOf(why));
                const std::size_t room = kMaxFindingsPerRule - std::min(kMaxFindingsPerRule, findings_[r].size());
                if (room == 0) continue;
                const auto& radiosOfQ = members[q];
                auto from = std::upper_bound(radiosOfQ.begin(), radiosOfQ.end(), i);
                for (std::size_t taken = 0; from != radiosOfQ.end() && taken < room; ++from, ++taken)
                    later.emplace_back(*from, why);
            }
            std::sort(later.begin(), later.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
            for (const auto& [j, why] : later) addHearing(why, radios_[i], radios_[j]);
        }
        // notListed_ holds what add() refused; the pairs never looked at are counted here.
        for (std::size_t r = 0; r < pairs.size(); ++r) {
            const auto rule = static_cast<FindingRule>(r);
            if (!isHearingRule(rule)) continue;
            notListed_[r] = pairs[r] - std::min(pairs[r], findings_[r].size());
        }
    }

    static bool isHearingRule(FindingRule rule) {
        return rule == FindingRule::differentFamily || rule == FindingRule::differentCanalization ||
               rule == FindingRule::noCommonChannel || rule == FindingRule::aesOnOff ||
               rule == FindingRule::differentAesKeys;
    }

    /// The digipeaters in use (not 0), in path order, as (key, address).
    static std::vector<std::pair<std::string, std::int64_t>> digipeaters(const NetworkRadio& radio) {
        std::vector<std::pair<std::string, std::int64_t>> path;
        for (std::string_view key : schema::kDigipeaterKeys) {
            const auto address = radio.whole(key);
            if (address && *address != 0) path.emplace_back(key, *address);
        }
        return path;
    }

    void digipeaterPath(const NetworkRadio& radio) {
        const auto path = digipeaters(radio);
        const auto keysHolding = [&](std::int64_t address) {
            std::vector<std::string> keys;
            for (const auto& [key, value] : path)
                if (value == address) keys.push_back(key);
            return keys;
        };
        std::set<std::int64_t> seen, reported;
        for (const auto& [key, address] : path) {
            // The first meeting only enters the address in seen, the second reports it, and
            // reported silences further ones. The path 5, 7, 5, 5 gives one finding, which names
            // all three keys that hold 5.
            if (!seen.insert(address).second && reported.insert(address).second) {
                const auto keys = keysHolding(address);
                add(FindingRule::digipeaterRepeated, {radio.name()}, keys,
                    {radio.quoted(), std::to_string(address), joined(keys)});
            }
        }
        const struct {
            FindingRule rule;
            const char* key;
        } ends[] = {{FindingRule::digipeaterOwnAddress, "deviceAddress"}, {FindingRule::digipeaterTarget, "targetAddress"}};
        for (const auto& end : ends) {
            const auto address = radio.whole(end.key);
            if (!address) continue;
            auto keys = keysHolding(*address);
            if (keys.empty()) continue;
            // Taken before the next line adds deviceAddress or targetAddress to the keys: the
            // message lists only the places in the path, while the finding's keys also include the
            // address they clash with.
            const std::string where = joined(keys);
            keys.insert(keys.begin(), end.key);
            add(end.rule, {radio.name()}, keys, {radio.quoted(), std::to_string(*address), where});
        }
    }

    void addressesOutside(const NetworkRadio& radio) {
        const auto& system = radio.systemCode();
        if (!system) return;
        std::vector<std::pair<std::string, std::int64_t>> named;
        if (const auto target = radio.whole("targetAddress")) named.emplace_back("targetAddress", *target);
        // The list returned by digipeaters() is a temporary that lives until the loop ends, so its
        // entries can be moved out. An address used twice stays in twice and gives a finding for
        // each key.
        for (auto& hop : digipeaters(radio)) named.push_back(std::move(hop));
        for (const auto& [key, address] : named)
            if (!known(*system, address))
                add(FindingRule::addressOutsideProject, texts(radio.name()), texts(key),
                    arguments(radio.quoted(), key, std::to_string(address), std::to_string(*system)));
    }

    void routingTable(const NetworkRadio& radio) {
        const Value* value = radio.value("modBus_routingTable");
        if (!value || !value->isRoutingTable()) return;
        const auto& rows = value->routingTable().rows;
        const auto rowKey = [](std::int64_t row) { return "modBus_routingTable row " + std::to_string(row); };

        // The rows of each idNodo, the nodes in the order of their first row (a
        // file's table can be far longer than a modem's 255 rows).
        std::map<std::int64_t, std::size_t> groupOfNode;
        std::vector<std::pair<std::int64_t, std::vector<std::size_t>>> rowsOfNode;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto [at, added] = groupOfNode.try_emplace(rows[i].second.idNodo, rowsOfNode.size());
            if (added) rowsOfNode.emplace_back(rows[i].second.idNodo, std::vector<std::size_t>{});
            rowsOfNode[at->second].second.push_back(i);
        }
        for (const auto& [node, sameNode] : rowsOfNode) {
            if (sameNode.size() < 2) continue;
            if (!listing(FindingRule::duplicateRoutingNode)) continue;
            std::vector<std::string> keys, numbers;
            for (const std::size_t j : sameNode) {
                keys.push_back(rowKey(rows[j].first));
                numbers.push_back(std::to_string(rows[j].first));
            }
            add(FindingRule::duplicateRoutingNode, {radio.name()}, keys,
                {radio.quoted(), joined(numbers), std::to_string(node)});
        }

        for (const auto& [row, record] : rows) {
            // The target, then the digipeaters in use, each address once.
            std::array<std::int64_t, 1 + std::tuple_size_v<decltype(record.digipeater)>> named{};
            std::size_t count = 0;
            const auto name = [&](std::int64_t address) {
                if (std::find(named.begin(), named.begin() + static_cast<std::ptrdiff_t>(count), address) !=
                    named.begin() + static_cast<std::ptrdiff_t>(count))
                    return;
                named[count++] = address;
                if (!known(record.systemId, address))
                    add(FindingRule::routingOutsideProject, texts(radio.name()), texts(rowKey(row)),
                        arguments(radio.quoted(), std::to_string(row), std::to_string(address),
                                  std::to_string(record.systemId)));
            };
            name(record.idTarget);
            for (std::int64_t hop : record.digipeater)
                if (hop != 0) name(hop);
        }
    }

    void mixedModes() {
        for (const auto& [system, members] : systems()) {
            std::set<std::int64_t> modes;
            std::vector<std::string> names;
            // "'a' Radiomodem, 'b' ModBus": the mode names in the reader's language.
            FindingArgument described;
            for (const auto* radio : members) {
                const auto mode = radio->whole("deviceMode");
                // A radio without a readable mode is left out of both the comparison and the text.
                if (!mode) continue;
                modes.insert(*mode);
                names.push_back(radio->name());
                // The separator depends on described still being empty, so it is chosen before
                // this radio's name goes in. The mode follows as a piece of its own, because only
                // that piece is to be translated.
                described.append((described.empty() ? "" : ", ") + radio->quoted() + " ");
                if (const char* modeName = operatingModeName(*mode))
                    described.appendCatalogue(modeName);
                else
                    described.append(std::to_string(*mode));
            }
            // The set holds distinct modes, the text every radio: modes 3, 3, 2 give one finding
            // that lists all three radios.
            if (modes.size() > 1)
                add(FindingRule::mixedModes, names, {"deviceMode"}, {std::to_string(system), std::move(described)});
        }
    }

    std::map<int, ParameterSet> defaults_;  ///< the default set of each model in the project
    std::vector<NetworkRadio> radios_;
    std::set<std::pair<std::int64_t, std::int64_t>> addresses_;  ///< (systemCode, deviceAddress) of every radio
    /// The findings of each rule, in the order of FindingRule.
    std::array<std::vector<ProjectFinding>, std::size(kFindingTexts)> findings_;
    /// The findings of each rule found beyond kMaxFindingsPerRule.
    std::array<std::size_t, std::size(kFindingTexts)> notListed_{};
};

}  // namespace

// The rule's number is the index, without a check: kFindingTexts must have its rows in the order
// of FindingRule, and a new rule needs its row at the same place.
const FindingText& findingText(FindingRule rule) { return kFindingTexts[static_cast<std::size_t>(rule)]; }

FindingArgument FindingArgument::fromCatalogue(const char* english) {
    FindingArgument argument;
    argument.appendCatalogue(english);
    return argument;
}

// The first piece has a member of its own, so an argument of one piece, the usual case, puts
// nothing into more_. pieces_ tells which of the two comes next and must be raised with each
// piece.
FindingArgument& FindingArgument::append(std::string text) {
    if (pieces_ == 0)
        first_ = {std::move(text), false};
    else
        more_.push_back({std::move(text), false});
    ++pieces_;
    return *this;
}

// Stores the English text with the catalogue mark; nothing is translated until fillPlaces meets
// the piece with a translate function.
FindingArgument& FindingArgument::appendCatalogue(const char* english) {
    if (pieces_ == 0)
        first_ = {english, true};
    else
        more_.push_back({english, true});
    ++pieces_;
    return *this;
}

// Replaces the places {1} to {9} in one pass over the format. Inserted text is not scanned again,
// so a radio whose name contains "{2}" appears as it is written.
std::string fillPlaces(std::string_view format, const std::vector<FindingArgument>& arguments,
                       const TranslateText& translate) {
    std::string text;
    text.reserve(format.size() + 16 * arguments.size());
    std::size_t copied = 0;  // format[copied, i) is still to go into text
    // The bound on i + 2 makes sure that the digit and the closing brace can be read; a brace too
    // near the end is ordinary text.
    for (std::size_t i = format.find('{'); i != std::string_view::npos && i + 2 < format.size();
         i = format.find('{', i + 1)) {
        if (format[i + 1] < '1' || format[i + 1] > '9' || format[i + 2] != '}') continue;
        const auto index = static_cast<std::size_t>(format[i + 1] - '1');
        // A place without an argument stays visible in the text as written, because copied does
        // not move.
        if (index >= arguments.size()) continue;
        text.append(format, copied, i - copied);
        arguments[index].forEachPiece([&](const ArgumentPiece& piece) {
            if (piece.catalogue && translate)
                text += translate(piece.text);
            else
                text += piece.text;
        });
        // Jumps to the closing brace. In "a {2} b" the brace is at 2, so "a " has been copied, i
        // becomes 4 and copying goes on from 5.
        i += 2;
        copied = i + 1;
    }
    // The rest after the last place, or the whole format when it had none.
    text.append(format, copied);
    return text;
}

std::string moreLikeItText(std::size_t notListed) { return "(and " + std::to_string(notListed) + " more like it)"; }

const char* severityName(Severity severity) { return severity == Severity::error ? "error" : "warning"; }

// The checker lives only for this call. The findings own their texts, so they may outlive the
// project.
std::vector<ProjectFinding> checkProject(const ProjectDocument& project) { return NetworkChecker(project).run(); }

const char* operatingModeName(std::int64_t mode) {
    const auto names = schema::choiceTexts("deviceMode");
    return mode >= 0 && mode < std::ssize(names) ? names[static_cast<std::size_t>(mode)] : nullptr;
}

// Warnings alone, or an empty list, give false.
bool hasErrors(const std::vector<ProjectFinding>& findings) {
    return std::any_of(findings.begin(), findings.end(),
                       [](const ProjectFinding& f) { return f.severity == Severity::error; });
}

}  // namespace ondaris::project
