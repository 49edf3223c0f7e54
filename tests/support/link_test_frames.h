// Link-test frames as the tests expect them on the wire, written out here
// independently of the program's builder: system code, 0A, 1 + k, the k
// digipeaters, target, the text one byte per character, FF FF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ondaris::test {

inline std::vector<std::uint8_t> expectedTestFrame(std::uint8_t systemCode, const std::vector<std::uint8_t>& digipeaters,
                                                   std::uint8_t target, const std::string& text) {
    std::vector<std::uint8_t> frame;
    frame.reserve(6 + digipeaters.size() + text.size());
    frame.push_back(systemCode);
    frame.push_back(0x0A);
    frame.push_back(static_cast<std::uint8_t>(1 + digipeaters.size()));
    for (const auto digipeater : digipeaters) frame.push_back(digipeater);
    frame.push_back(target);
    for (const char c : text) frame.push_back(static_cast<std::uint8_t>(c));
    frame.push_back(0xFF);
    frame.push_back(0xFF);
    return frame;
}

/// The text of test frame `number` as the link test counts it from its initial text.
inline std::string numberedTestText(int number) { return "This is the transmitted string n " + std::to_string(number); }

/// Test frame `number` straight to target 2 (no digipeater), as the link test
/// sends it with its initial text: for tests and benchmarks that drive the link.
inline std::vector<std::uint8_t> numberedTestFrame(std::uint8_t systemCode, int number) {
    return expectedTestFrame(systemCode, {}, 2, numberedTestText(number));
}

}  // namespace ondaris::test
