#include "ondaris/recent_files.h"

#include <algorithm>

namespace ondaris {

std::vector<std::string> withRecentFile(std::vector<std::string> list, const std::string& path, std::size_t limit) {
    list = withoutRecentFile(std::move(list), path);
    if (path.empty()) return list;
    list.insert(list.begin(), path);
    if (list.size() > limit) list.resize(limit);
    return list;
}

std::vector<std::string> withoutRecentFile(std::vector<std::string> list, const std::string& path) {
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
    list.erase(std::remove(list.begin(), list.end(), std::string()), list.end());
    return list;
}

}  // namespace ondaris
