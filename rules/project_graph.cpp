/*
 * Turns a project into Graphviz DOT text: radios as boxes grouped by system code, with arrows
 * along the hops from each radio to its target. The constructor of the writer first reduces the
 * radios to the numbers the drawing needs and indexes them by system code and address. Writing
 * then builds the arrows, which collects the addresses that no radio has, and only afterwards the
 * boxes, which include those addresses. A radio is named by its position in the project, so boxes
 * and arrows agree on names through that shared index.
 */
#include "rules/project_graph.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "comunication/parameter_schema.h"
#include "comunication/parameters.h"

namespace ondaris::project {

namespace {

/// A text as a DOT string: quotes and backslashes escaped, control characters
/// shown as \uXXXX-like text so that a name can never end the string or the line.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            // The literal puts two backslashes in the output, which DOT reads as one visible
            // backslash: a line feed (0x0A) is written as \\x0a and shown as \x0a.
            out += "\\\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

/// One label of several lines (\n between them in DOT).
std::string label(const std::vector<std::string>& lines) {
    std::string joined;
    for (const auto& line : lines) {
        // Each line is escaped on its own and stripped of its outer quotes, so that the \n
        // separators added between lines are not escaped themselves.
        std::string inner = quoted(line);
        joined += (joined.empty() ? "" : "\\n") + inner.substr(1, inner.size() - 2);
    }
    return "\"" + joined + "\"";
}

// One radio with its values already resolved. Both pointers refer into the project document, which
// must outlive this record.
struct GraphRadio {
    const ProjectRadio* radio;
    std::int64_t system, address, target, mode;
    std::vector<std::int64_t> digipeaters;  ///< in use, in order
    const RoutingTable* routing = nullptr;
    bool flagged = false;
};

// Holds references and pointers to its constructor's arguments, so it must not outlive them;
// projectDot uses it as a temporary within one expression.
class DotWriter {
public:
    DotWriter(const ProjectDocument& project, const std::vector<ProjectFinding>& findings,
              const TranslateText& translate)
        : translate_(translate) {
        // Findings name radios by text, so the red marking is matched by radio name and not by
        // position.
        std::set<std::string> flagged;
        for (const auto& finding : findings) flagged.insert(finding.radios.begin(), finding.radios.end());
        // The default set is built once per model and reused for later radios of that model.
        std::map<int, ParameterSet> defaults;
        for (const auto& radio : project.radios) {
            auto [entry, added] = defaults.try_emplace(radio.model);
            if (added) entry->second = defaultParameters(radio.model);
            // The radio's own value comes first, then the default of its model, then 0.
            const auto value = [&](std::string_view key) {
                return radio.configurazione.intOr(key, entry->second.intOr(key, 0));
            };
            GraphRadio node{&radio, value("systemCode"), value("deviceAddress"), value("targetAddress"),
                            value("deviceMode"), {}, nullptr, flagged.contains(radio.name)};
            for (int i = 1; i <= 8; ++i)
                if (const auto hop = value("digipeater_" + std::to_string(i)); hop != 0) node.digipeaters.push_back(hop);
            // No default is taken here: without a routing table value of the right kind the
            // pointer stays null and no routing arrows are drawn.
            if (const Value* table = radio.configurazione.find("modBus_routingTable"); table && table->isRoutingTable())
                node.routing = &table->routingTable();
            radios_.push_back(std::move(node));
        }
        for (std::size_t i = 0; i < radios_.size(); ++i) {
            const auto& radio = radios_[i];
            if (std::find(systems_.begin(), systems_.end(), radio.system) == systems_.end())
                systems_.push_back(radio.system);
            // try_emplace keeps the first radio of an address. If r0 and r2 share one, arrows to
            // that address end at r0, while r2 still gets its own box and its own outgoing arrows.
            nodeOf_.try_emplace({radio.system, radio.address}, "r" + std::to_string(i));
        }
    }

    std::string write(const std::string& projectName) {
        // The paths first: they name the addresses outside the project.
        std::string edges;
        for (std::size_t index = 0; index < radios_.size(); ++index) {
            const auto& radio = radios_[index];
            // From the radio itself, even when an earlier radio has its address.
            std::vector<std::string> path = {"r" + std::to_string(index)};
            for (const auto hop : radio.digipeaters) path.push_back(node(radio.system, hop));
            path.push_back(node(radio.system, radio.target));
            const std::string style = radio.digipeaters.empty() ? "" : " [style=dashed]";
            // One arrow per pair of neighbours: digipeaters 5 and 7 with target 9 give a path of
            // four nodes and three arrows, all dashed.
            for (std::size_t i = 0; i + 1 < path.size(); ++i) edges += "  " + path[i] + " -> " + path[i + 1] + style + ";\n";
        }
        for (std::size_t index = 0; index < radios_.size(); ++index) {
            const auto& radio = radios_[index];
            if (!radio.routing) continue;
            const std::string from = "r" + std::to_string(index);
            for (const auto& [row, record] : radio.routing->rows) {
                std::vector<std::string> path = {from};
                // The hops are looked up in the row's own system code, which may differ from that
                // of the radio holding the table.
                for (const auto hop : record.digipeater)
                    if (hop != 0) path.push_back(node(record.systemId, hop));
                path.push_back(node(record.systemId, record.idTarget));
                for (std::size_t i = 0; i + 1 < path.size(); ++i) {
                    edges += "  " + path[i] + " -> " + path[i + 1] + " [color=blue, fontcolor=blue";
                    // Only the last arrow, the one reaching the target, carries the label: with
                    // three nodes that is i = 1, since 1 + 2 equals the path size.
                    if (i + 2 == path.size()) edges += ", label=" + label({shown(N_("node {1}"), record.idNodo)});
                    edges += "];\n";
                }
            }
        }

        std::string dot = "digraph " + quoted(projectName) + " {\n";
        dot += "  label=" + quoted(projectName) + ";\n";
        dot += "  labelloc=t;\n";
        dot += "  fontname=\"Helvetica\";\n";
        dot += "  node [shape=box, fontname=\"Helvetica\"];\n";
        dot += "  edge [fontname=\"Helvetica\"];\n";
        for (const auto system : systems_) {
            // Graphviz draws a frame around a subgraph only if its name starts with "cluster", so
            // the prefix must stay.
            dot += "  subgraph cluster_" + systemId(system) + " {\n";
            dot += "    label=" + quoted(shown(N_("system code {1}"), system)) + ";\n";
            for (std::size_t i = 0; i < radios_.size(); ++i) {
                const auto& radio = radios_[i];
                if (radio.system != system) continue;
                const char* mode = operatingModeName(radio.mode);
                // A mode number without a name is shown as the number itself.
                dot += "    r" + std::to_string(i) + " [label=" +
                       label({radio.radio->name, shown(N_("address {1}"), radio.address),
                              mode ? shown(mode) : shown(N_("mode {1}"), radio.mode)});
                if (radio.flagged) dot += ", color=red, penwidth=2";
                dot += "];\n";
            }
            // Addresses outside the project still belong in the frame of their system when at
            // least one radio uses that system code.
            for (const auto& [key, id] : outside_)
                if (key.first == system)
                    dot += "    " + id + " [shape=ellipse, style=dashed, label=" +
                           label({shown(N_("address {1}"), key.second), shown(N_("outside the project"))}) + "];\n";
            dot += "  }\n";
        }
        // A path may name a system code no radio has: its addresses stand alone.
        for (const auto& [key, id] : outside_)
            if (std::find(systems_.begin(), systems_.end(), key.first) == systems_.end())
                dot += "  " + id + " [shape=ellipse, style=dashed, label=" +
                       label({shown(N_("address {1}"), key.second),
                              shown(N_("system code {1}, outside the project"), key.first)}) +
                       "];\n";
        // The arrows stand at the top level, since an edge written inside a cluster would pull
        // both its ends into that frame.
        return dot + edges + "}\n";
    }

private:
    /// A label's words in the caller's language, the number in place of {1}.
    std::string shown(const char* english, std::optional<std::int64_t> number = std::nullopt) const {
        // An empty translate function leaves the English text.
        const std::string format = translate_ ? translate_(english) : std::string(english);
        if (!number) return format;
        return fillPlaces(format, {FindingArgument(std::to_string(*number))});
    }

    /// A system code as part of a DOT name (a file may hold a negative one).
    static std::string systemId(std::int64_t system) {
        // A minus sign inside an unquoted DOT name would be a syntax error, so -5 becomes m5.
        return system < 0 ? "m" + std::to_string(-system) : std::to_string(system);
    }

    /// The node of an address in a system code: its first radio, or the address outside the project.
    std::string node(std::int64_t system, std::int64_t address) {
        // A lookup that misses has a side effect: it records the address in outside_, from which
        // write later draws the ellipses. System 3 and address 12 give s3_a12, which cannot clash
        // with a radio's r name; repeated lookups return the same node.
        if (const auto found = nodeOf_.find({system, address}); found != nodeOf_.end()) return found->second;
        auto [entry, added] = outside_.try_emplace({system, address}, "");
        if (added) entry->second = "s" + systemId(system) + "_a" + (address < 0 ? "m" + std::to_string(-address)
                                                                                 : std::to_string(address));
        return entry->second;
    }

    const TranslateText& translate_;
    std::vector<GraphRadio> radios_;
    std::vector<std::int64_t> systems_;  ///< in the order of first use
    std::map<std::pair<std::int64_t, std::int64_t>, std::string> nodeOf_;    ///< (system, address) -> first radio
    std::map<std::pair<std::int64_t, std::int64_t>, std::string> outside_;  ///< addresses no radio has
};

}  // namespace

std::string projectDot(const ProjectDocument& project, const std::vector<ProjectFinding>& findings,
                       const TranslateText& translate) {
    return DotWriter(project, findings, translate).write(project.projectName);
}

}  // namespace ondaris::project
