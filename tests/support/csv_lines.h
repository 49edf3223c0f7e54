// A small CSV file split into lines of fields, for tests that read what the
// program wrote (commissioning logs). Fields are split at every comma: the
// files these tests read quote nothing.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ondaris::test {

inline std::vector<std::vector<std::string>> readCsvLines(const std::filesystem::path& file) {
    std::vector<std::vector<std::string>> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, ',');) fields.push_back(field);
        // getline drops an empty last field.
        if (!line.empty() && line.back() == ',') fields.emplace_back();
        lines.push_back(std::move(fields));
    }
    return lines;
}

}  // namespace ondaris::test
