// DOT text drawn by Graphviz's own library (the dot layout; sfdp for a
// large graph), in memory, so
// that the caller saves the picture as it saves any file and no program is
// started. Kept apart from rules/project_graph.h so that only what draws
// pictures links Graphviz.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace ondaris::project {

/// The picture of a DOT text in a Graphviz output format ("svg", "png"): its
/// bytes, or Graphviz's reason, one line, when the text or the format is refused.
/// Calls from several threads are taken one at a time: Graphviz keeps one
/// context for the process. A graph of more than a few hundred nodes is laid out
/// by sfdp (no frames around the system codes) where the library has it.
Result<std::string> renderDot(std::string_view dot, std::string_view format);

/// The picture format a file name asks for by its extension, in any case:
/// "dot" (the DOT text itself), "svg" or "png"; empty for any other name.
std::string pictureFormat(const std::filesystem::path& file);

/// The bytes of a picture file in one of pictureFormat's formats: the DOT text
/// as it is for "dot", otherwise renderDot's drawing.
Result<std::string> pictureBytes(std::string_view dot, std::string_view format);

}  // namespace ondaris::project
