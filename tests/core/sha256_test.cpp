// SHA-256 against the published examples of FIPS 180-4 and the message split
// at every position, so that the buffering between pieces is covered.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "comunication/sha256.h"

namespace ondaris {
namespace {

TEST(Sha256, KnownAnswers) {
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits after the padding's first byte.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
         "nopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) EXPECT_EQ(sha256Hex(c.message), c.digest) << c.message.size() << " bytes";
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
    std::string message;
    for (int i = 0; i < 200; ++i) message += static_cast<char>(i * 7 + 3);
    const std::string whole = sha256Hex(message);
    for (std::size_t first = 0; first <= message.size(); ++first) {
        for (const std::size_t second : {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{64}}) {
            const std::size_t middle = std::min(second, message.size() - first);
            Sha256 hash;
            hash.update(std::string_view(message).substr(0, first));
            hash.update(std::string_view(message).substr(first, middle));
            hash.update(std::string_view(message).substr(first + middle));
            ASSERT_EQ(hash.finishHex(), whole) << "split at " << first << " and " << first + middle;
        }
    }
}

TEST(Sha256, AnEmptyPieceWithoutStorageChangesNothing) {
    // An empty vector's data() is null: the routing rows of a set without any.
    const std::vector<std::uint8_t> none;
    Sha256 hash;
    hash.update(std::string_view("ab"));
    hash.update(std::span<const std::uint8_t>(none.data(), none.size()));
    hash.update(std::string_view("c"));
    EXPECT_EQ(hash.finishHex(), sha256Hex("abc"));
}

}  // namespace
}  // namespace ondaris
