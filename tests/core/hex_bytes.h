// Byte strings written the way protocol traces are read: "55 04 01 ...".
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace ondaris::test {

// Converts between byte vectors and hex text for the tests: hexText writes upper-case pairs with
// single spaces between them, and hexBytes reads such text back to the same bytes.
inline std::vector<std::uint8_t> hexBytes(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    std::istringstream in(text);
    std::string token;
    while (in >> token) bytes.push_back(static_cast<std::uint8_t>(std::stoul(token, nullptr, 16)));
    return bytes;
}

inline std::string hexText(const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t b : bytes) {
        // An empty text means the first byte, so no space leads or trails.
        if (!text.empty()) text += ' ';
        text += digits[b >> 4];
        text += digits[b & 0xF];
    }
    return text;
}

}  // namespace ondaris::test
