#include "files/file_names.h"

#include <algorithm>
#include <cctype>

namespace ondaris {

namespace {

bool sameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

}  // namespace

std::vector<std::string> wildcardExtensions(std::string_view wildcard) {
    // "description|pattern|description|pattern": every second piece is a
    // pattern, or the whole text is one when it has no "|".
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t bar = wildcard.find('|', start);
        pieces.push_back(wildcard.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    std::vector<std::string> extensions;
    for (std::size_t i = pieces.size() == 1 ? 0 : 1; i < pieces.size(); i += 2) {
        // The first pattern of a kind ("*.cfg;*.CFG" gives "cfg").
        const std::string_view pattern = pieces[i].substr(0, pieces[i].find(';'));
        if (pattern.size() > 2 && pattern.substr(0, 2) == "*." && pattern.find_first_of("*?", 2) == std::string_view::npos)
            extensions.emplace_back(pattern.substr(2));
    }
    return extensions;
}

std::filesystem::path withFileExtension(const std::filesystem::path& chosen, const std::vector<std::string>& extensions,
                                        std::size_t preferred) {
    if (extensions.empty()) return chosen;
    const std::string name = chosen.filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        const std::string_view typed = std::string_view(name).substr(dot + 1);
        for (const auto& extension : extensions)
            if (sameLetters(typed, extension)) return chosen;
    }
    const std::string& added = extensions[preferred < extensions.size() ? preferred : 0];
    std::filesystem::path named = chosen;
    named.replace_filename(name + (!name.empty() && name.back() == '.' ? "" : ".") + added);
    return named;
}

}  // namespace ondaris
