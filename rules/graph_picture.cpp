// Which picture a file name asks for, and its bytes: the DOT text itself, or
// the drawing of whichever renderDot this build has.
#include <algorithm>
#include <cctype>

#include "rules/graph_render.h"

namespace ondaris::project {

std::string pictureFormat(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* format : {"dot", "svg", "png"})
        if (extension == std::string(".") + format) return format;
    return {};
}

Result<std::string> pictureBytes(std::string_view dot, std::string_view format) {
    if (format == "dot") return Result<std::string>::success(std::string(dot));
    return renderDot(dot, format);
}

}  // namespace ondaris::project
