// The document's keys and values: every kind on both sides of the limits of
// what is held in place, copies that share long texts, and a read file whose
// maps all hold the same key texts.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "files/document.h"
#include "files/pickle.h"

using namespace ondaris;

namespace {

constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kInPlace = std::int64_t{1} << 60;  // integers in place: -2^60 .. 2^60 - 1

// The value a case builds, checked through the public accessors only.
struct ValueCase {
    const char* what;
    DocValue value;
    DocValue::Kind kind;
};

void expectSameValue(const DocValue& got, const ValueCase& c) {
    ASSERT_EQ(got.kind(), c.kind);
    switch (c.kind) {
        case DocValue::Kind::Null: break;
        case DocValue::Kind::Bool: EXPECT_EQ(got.boolean(), c.value.boolean()); break;
        case DocValue::Kind::Int: EXPECT_EQ(got.integer(), c.value.integer()); break;
        case DocValue::Kind::Real:
            EXPECT_EQ(std::bit_cast<std::uint64_t>(got.real()), std::bit_cast<std::uint64_t>(c.value.real()));
            break;
        case DocValue::Kind::Text: EXPECT_EQ(got.text(), c.value.text()); break;
        case DocValue::Kind::Map: EXPECT_EQ(got.map(), c.value.map()); break;
    }
}

}  // namespace

TEST(Document, EveryKindKeepsItsValueOnBothSidesOfWhatIsHeldInPlace) {
    const std::vector<ValueCase> cases = {
        {"null", DocValue(), DocValue::Kind::Null},
        {"false", DocValue(false), DocValue::Kind::Bool},
        {"true", DocValue(true), DocValue::Kind::Bool},
        {"zero", DocValue(0), DocValue::Kind::Int},
        {"minus one", DocValue(-1), DocValue::Kind::Int},
        {"largest in place", DocValue(static_cast<long long>(kInPlace - 1)), DocValue::Kind::Int},
        {"smallest in place", DocValue(static_cast<long long>(-kInPlace)), DocValue::Kind::Int},
        {"one past the largest in place", DocValue(static_cast<long long>(kInPlace)), DocValue::Kind::Int},
        {"one past the smallest in place", DocValue(static_cast<long long>(-kInPlace - 1)), DocValue::Kind::Int},
        {"largest 64-bit", DocValue(static_cast<long long>(kMost)), DocValue::Kind::Int},
        {"smallest 64-bit", DocValue(static_cast<long long>(kLeast)), DocValue::Kind::Int},
        {"real with its low bits clear", DocValue(433.0), DocValue::Kind::Real},
        {"real with its low bits set", DocValue(0.1), DocValue::Kind::Real},
        {"negative zero", DocValue(-0.0), DocValue::Kind::Real},
        {"infinity", DocValue(-std::numeric_limits<double>::infinity()), DocValue::Kind::Real},
        {"smallest subnormal", DocValue(std::numeric_limits<double>::denorm_min()), DocValue::Kind::Real},
        {"empty text", DocValue(""), DocValue::Kind::Text},
        {"text of 7 bytes", DocValue("abcdefg"), DocValue::Kind::Text},
        {"text of 8 bytes", DocValue("abcdefgh"), DocValue::Kind::Text},
        {"text of 15 bytes", DocValue("deviceAddress15"), DocValue::Kind::Text},
        {"text of 15 bytes ending in a zero byte", DocValue(std::string_view("deviceAddress\0\0", 15)),
         DocValue::Kind::Text},
        {"text of 16 bytes", DocValue("0123456789abcdef"), DocValue::Kind::Text},
        {"text with a zero byte", DocValue(std::string_view("a\0b", 3)), DocValue::Kind::Text},
        {"long text", DocValue(std::string(300, 'x') + "\xC3\xA9"), DocValue::Kind::Text},
        {"map", DocValue(DocMap{{"deviceAddress", 7}, {DocKey(std::int64_t{kMost}), "routingTable row"}}),
         DocValue::Kind::Map},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectSameValue(c.value, c);
        // A copy and a moved value hold the same, and outlive what they came from.
        std::optional<DocValue> original(c.value);
        const DocValue copy = *original;
        DocValue moved = std::move(*original);
        original.reset();
        expectSameValue(copy, c);
        expectSameValue(moved, c);
        EXPECT_EQ(copy, c.value);
        // Assigning over a value of every other kind gives the case's value.
        for (const auto& other : cases) {
            DocValue target = other.value;
            target = copy;
            expectSameValue(target, c);
        }
    }
}

TEST(Document, KeysCompareByWhatTheyHoldHoweverTheyAreHeld) {
    const std::string longText = "modBus_routingTable";
    const DocKey a(longText), b{std::string_view(longText)};  // two separate blocks
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a.identical(b));
    const DocKey copy = a;
    EXPECT_TRUE(copy.identical(a));
    EXPECT_EQ(copy.text(), longText);
    EXPECT_NE(DocKey("systemCod"), DocKey("systemCode"));
    EXPECT_NE(DocKey("activeChannels"), DocKey(std::string_view("activeChannels\0", 15)));
    EXPECT_NE(DocKey("0123456789abcde"), DocKey("0123456789abcdef"));
    EXPECT_NE(DocKey("1"), DocKey(std::int64_t{1}));
    EXPECT_EQ(DocKey(std::int64_t{kMost}), DocKey(std::int64_t{kMost}));
    EXPECT_NE(DocKey(std::int64_t{kInPlace}), DocKey(std::int64_t{kInPlace - 1}));
    DocMap map{{"deviceAddress", 1}, {DocKey(std::int64_t{kLeast}), 2}};
    map.set(DocKey(std::string("deviceAddress")), 3);
    map.set(DocKey(std::int64_t{kLeast}), 4);
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.find("deviceAddress")->integer(), 3);
    EXPECT_EQ(map.find(DocKey(std::int64_t{kLeast}))->integer(), 4);
}

// Documents are handed between threads; copies of one long text made and
// dropped on several threads at once must leave it intact.
TEST(Document, LongTextsSharedByCopiesOnSeveralThreads) {
    DocMap document;
    for (int i = 0; i < 50; ++i)
        document.append(DocKey("configuration key " + std::to_string(i)), DocValue("a value longer than in place"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&document] {
            for (int round = 0; round < 200; ++round) {
                DocMap copy = document;
                if (copy.size() != 50) std::abort();
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(document.at(49).first.text(), "configuration key 49");
    EXPECT_EQ(document.at(49).second.text(), "a value longer than in place");
}

// A file repeats its key texts in every map (as memo references); the read
// document holds each once. Any part of it must stay readable after the rest
// is gone, including after a file that is refused half-way.
TEST(Document, ReadMapsShareTheirKeysAndEachOutlivesTheOthers) {
    DocMap radios;
    for (int i = 0; i < 40; ++i)
        radios.append(DocKey(std::int64_t{i}),
                      DocValue(DocMap{{"deviceAddress", i}, {"modBus_routingTable", DocValue(DocMap{{"idNodo", i}})},
                                      {"name", "Pozzo numero " + std::to_string(i)}}));
    const DocMap expected{{"radios", DocValue(radios)}};
    const auto file = encodePickle(expected);
    ASSERT_TRUE(file) << file.error;

    std::optional<DocMap> read(*decodePickle(*file).value);
    ASSERT_EQ(*read, expected);
    const DocValue kept = read->find("radios")->map().at(17).second;
    read.reset();
    EXPECT_EQ(kept.map().at(1).first.text(), "modBus_routingTable");
    EXPECT_EQ(kept, radios.at(17).second);

    // Cut inside the last map: every entry read so far is dropped with the reader.
    const auto cut = decodePickle(std::string_view(*file).substr(0, file->size() - 20));
    EXPECT_FALSE(cut);
}
