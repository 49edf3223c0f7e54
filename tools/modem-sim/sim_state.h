// Memory of the simulated modem and its state file.
//
// The state file is how tests (and a curious technician) look into the modem:
// with --state FILE the simulator loads FILE at start-up when it exists and
// rewrites it after every change of memory, before it answers the command
// that made the change. The file is replaced atomically (written beside it,
// then renamed), so a reader never sees half of it.
//
// Layout (binary, fixed size, 99 592 bytes):
//   offset      0   8 bytes  magic "ONDSIM1\n"
//   offset      8   1024     internal EEPROM, addresses 0-1023
//                            (block at 0, radio type at 70, counter at 106-109
//                            little-endian, node count at 255, idNodo k at 256+k)
//   offset   1032   32768    external EEPROM on the I2C bus, addresses 0-32767
//                            (node k at 10k + (k div 3) * 2)
//   offset  33800   65536    program flash, addresses 0-65535 (application 8192-65535)
//   offset  99336   256      configuration flash at 0x200000-0x2000FF
//                            (application version: minor, major, build)
// Header-only so that the end-to-end tests read the file with the same code.
// The same goes for the link-test counts that --counts FILE keeps.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondaris::sim {

inline constexpr char kStateMagic[8] = {'O', 'N', 'D', 'S', 'I', 'M', '1', '\n'};
inline constexpr std::size_t kInternalEepromBytes = 1024;
inline constexpr std::size_t kExternalEepromBytes = 32768;
inline constexpr std::size_t kFlashBytes = 65536;
inline constexpr std::uint32_t kConfigFlashBase = 0x200000;
inline constexpr std::size_t kConfigFlashBytes = 256;
inline constexpr std::size_t kStateFileBytes =
    sizeof kStateMagic + kInternalEepromBytes + kExternalEepromBytes + kFlashBytes + kConfigFlashBytes;

struct MemoryImage {
    std::vector<std::uint8_t> internalEeprom = std::vector<std::uint8_t>(kInternalEepromBytes, 0xFF);
    std::vector<std::uint8_t> externalEeprom = std::vector<std::uint8_t>(kExternalEepromBytes, 0xFF);
    std::vector<std::uint8_t> flash = std::vector<std::uint8_t>(kFlashBytes, 0xFF);
    std::vector<std::uint8_t> configFlash = std::vector<std::uint8_t>(kConfigFlashBytes, 0xFF);

    std::uint32_t counter() const {
        return static_cast<std::uint32_t>(internalEeprom[106]) | static_cast<std::uint32_t>(internalEeprom[107]) << 8 |
               static_cast<std::uint32_t>(internalEeprom[108]) << 16 |
               static_cast<std::uint32_t>(internalEeprom[109]) << 24;
    }
    void setCounter(std::uint32_t value) {
        for (int i = 0; i < 4; ++i) internalEeprom[106 + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    bool operator==(const MemoryImage&) const = default;
};

/// Reads a state file; nothing when it is missing, short or not one of ours.
inline std::optional<MemoryImage> loadState(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return std::nullopt;
    std::vector<std::uint8_t> bytes(kStateFileBytes + 1);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    if (got != kStateFileBytes || std::memcmp(bytes.data(), kStateMagic, sizeof kStateMagic) != 0) return std::nullopt;
    MemoryImage image;
    auto at = bytes.begin() + sizeof kStateMagic;
    for (auto* part : {&image.internalEeprom, &image.externalEeprom, &image.flash, &image.configFlash}) {
        std::copy(at, at + static_cast<std::ptrdiff_t>(part->size()), part->begin());
        at += static_cast<std::ptrdiff_t>(part->size());
    }
    return image;
}

/// Writes a state file atomically; false when it could not be written.
inline bool saveState(const std::string& path, const MemoryImage& image) {
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(kStateMagic, 1, sizeof kStateMagic, file) == sizeof kStateMagic;
    for (const auto* part : {&image.internalEeprom, &image.externalEeprom, &image.flash, &image.configFlash})
        ok = ok && std::fwrite(part->data(), 1, part->size(), file) == part->size();
    ok = (std::fclose(file) == 0) && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

/// What became of the test frames the modem heard.
struct LinkTestCounts {
    long framesHeard = 0;     ///< test frames of this modem's system code
    long repliesDropped = 0;  ///< replies withheld by --loss
    bool operator==(const LinkTestCounts&) const = default;
};

/// The text of a --counts file: one line per count.
inline std::string linkTestCountsText(const LinkTestCounts& counts) {
    return "link-test frames heard " + std::to_string(counts.framesHeard) + "\nlink-test replies dropped " +
           std::to_string(counts.repliesDropped) + "\n";
}

/// Reads a --counts file; a count the file does not hold (or a missing file) reads -1.
inline LinkTestCounts loadLinkTestCounts(const std::string& path) {
    LinkTestCounts counts{-1, -1};
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const auto value = [&line](std::string_view name, long& into) {
            if (line.rfind(name, 0) == 0) into = std::stol(line.substr(name.size()));
        };
        value("link-test frames heard ", counts.framesHeard);
        value("link-test replies dropped ", counts.repliesDropped);
    }
    return counts;
}

}  // namespace ondaris::sim
