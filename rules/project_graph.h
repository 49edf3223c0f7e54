// The project as a picture: a Graphviz graph in the DOT language, one node per
// radio, one cluster per system code, an edge from each radio to its target
// through its digipeaters, the ModBus routing paths in another colour and the
// radios of the checker's findings outlined red. Shared by ondaris-cli (graph)
// and the window; rendering the text is rules/graph_render.h.
#pragma once

#include <string>
#include <vector>

#include "files/config_document.h"
#include "rules/project_checks.h"

namespace ondaris::project {

/// The DOT text of a project:
///
/// - One cluster "system code N" per system code, in the order of first use.
/// - One node per radio (box): its name, "address N" and its operating mode; a radio
///   named by a finding has a red outline. An address that a path names but no
///   radio of that system code has gets a dashed ellipse "address N / outside the
///   project" in the cluster of that system code.
/// - From each radio a path to its targetAddress: one solid edge when it has no
///   digipeater, otherwise one dashed edge per hop (radio, digipeater_1, ..., target).
///   Digipeater 0 is none. Where several radios share an address, the path goes to
///   the first of them.
/// - In ModBus mode each routing row gives a blue path from the radio through the
///   row's digipeaters to its idTarget in the system code systemId, its last edge
///   labelled "node idNodo".
/// A key a radio lacks counts with its model's default, as in the checker.
/// The words of the labels (and the mode names) are catalogue texts, which go
/// through `translate` as a finding's do; without it they stay English. Names
/// of the project and its radios stay as they are.
std::string projectDot(const ProjectDocument& project, const std::vector<ProjectFinding>& findings,
                       const TranslateText& translate = {});

}  // namespace ondaris::project
