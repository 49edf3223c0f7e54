// Colour texts of a drawing, as Graphviz writes them: hex or a colour name.
#include "rules/graph_drawing.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace ondaris::project {

namespace {

struct NamedColour {
    const char* name;
    DrawingColour colour;
};

/// The names of Graphviz's colour scheme that a picture of ours can hold (red
/// and blue mark findings and routing rows) or that Graphviz itself writes for
/// its defaults; a Graphviz that writes names instead of hex gives these.
constexpr std::array<NamedColour, 16> kNamedColours{{
    {"black", {0, 0, 0, 255}},
    {"white", {255, 255, 255, 255}},
    {"red", {255, 0, 0, 255}},
    {"green", {0, 255, 0, 255}},
    {"blue", {0, 0, 255, 255}},
    {"navy", {0, 0, 128, 255}},
    {"yellow", {255, 255, 0, 255}},
    {"orange", {255, 165, 0, 255}},
    {"grey", {192, 192, 192, 255}},
    {"gray", {192, 192, 192, 255}},
    {"lightgrey", {211, 211, 211, 255}},
    {"lightgray", {211, 211, 211, 255}},
    {"darkgrey", {169, 169, 169, 255}},
    {"darkgray", {169, 169, 169, 255}},
    {"none", {255, 255, 255, 0}},
    {"transparent", {255, 255, 254, 0}},
}};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::optional<DrawingColour> drawingColour(std::string_view text) {
    if (!text.empty() && text.front() == '#') {
        if (text.size() != 7 && text.size() != 9) return std::nullopt;
        std::array<std::uint8_t, 4> parts{0, 0, 0, 255};
        for (std::size_t i = 1, part = 0; i < text.size(); i += 2, ++part) {
            const int high = hexDigit(text[i]), low = hexDigit(text[i + 1]);
            if (high < 0 || low < 0) return std::nullopt;
            parts[part] = static_cast<std::uint8_t>(high * 16 + low);
        }
        return DrawingColour{parts[0], parts[1], parts[2], parts[3]};
    }
    std::string name(text);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const NamedColour& named : kNamedColours)
        if (name == named.name) return named.colour;
    return std::nullopt;
}

}  // namespace ondaris::project
