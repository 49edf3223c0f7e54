// Byte strings written the way protocol traces are read: "55 04 01 ...".
// hexText turns bytes into that text, bytesFromHex reads it back.
#pragma once

#include <cstdint>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace ondaris::test {

/// "55 04 01": upper-case digits, one blank between bytes.
inline std::string hexText(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t b : bytes) {
        if (!text.empty()) text += ' ';
        text += kDigits[b >> 4];
        text += kDigits[b & 0xF];
    }
    return text;
}

/// Bytes from text such as "55 04 01" (blank-separated hex numbers).
inline std::vector<std::uint8_t> bytesFromHex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    std::istringstream in(text);
    std::string token;
    while (in >> token) bytes.push_back(static_cast<std::uint8_t>(std::stoul(token, nullptr, 16)));
    return bytes;
}

}  // namespace ondaris::test
