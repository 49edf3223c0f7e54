// SHA-256 (FIPS 180-4), for the fingerprint of what was written to a modem:
// a commissioning log names the exact bytes by their hash, so that two lines
// with one hash are known to have written the same configuration. No library
// the program already uses offers it, and forty lines do not justify one more.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ondaris {

class Sha256 {
public:
    Sha256();
    /// Adds bytes; the message may be given in pieces of any size.
    Sha256& update(std::span<const std::uint8_t> bytes);
    Sha256& update(std::string_view bytes);
    /// The digest of everything added; the object is spent afterwards.
    std::array<std::uint8_t, 32> finish();
    /// finish() as 64 lowercase hex digits.
    std::string finishHex();

private:
    void compress(const std::uint8_t* chunk);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> buffer_{};
    std::size_t buffered_ = 0;
    std::uint64_t length_ = 0;  ///< bytes added so far
};

/// The SHA-256 of bytes as 64 lowercase hex digits.
std::string sha256Hex(std::string_view bytes);

}  // namespace ondaris
