// The .cfg pickle subset: bytes the writer must produce and files the reader
// must refuse.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "files/pickle.h"

using namespace ondaris;

namespace {

// Takes ints so that bytes from 0x80 up need no cast at each call, and appends them one by one
// because a zero byte would end a string built from a plain literal.
std::string bytesOf(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s += static_cast<char>(b);
    return s;
}

// One blank between bytes and none at the ends. The loop variable is unsigned because a signed
// char from 0x80 up would give a negative index.
std::string hexOf(std::string_view bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// EXPECT and not ASSERT, which gtest allows only in functions returning void. After a refusal the
// caller goes on with an empty string, the failure already recorded.
std::string encode(const DocMap& map) {
    auto r = encodePickle(map);
    EXPECT_TRUE(r) << r.error;
    return r.value.value_or("");
}

// Bytes of the value v in the file of {"a": v}: PROTO, FRAME, 7D 94, 8C 01 61 94, v, 73 2E.
std::string valueBytes(const DocValue& v) {
    const std::string file = encode(DocMap{{"a", v}});
    const std::string head = bytesOf({0x7D, 0x94, 0x8C, 0x01, 'a', 0x94});
    const auto at = file.find(head);
    // The two extra bytes are the SETITEM and the STOP that close a map of one entry. The "?"
    // matches no expected value.
    if (at == std::string::npos || file.size() < at + head.size() + 2) return "?";
    // For the value 0 the file ends in 61 94 4B 00 73 2E: the head is passed over, the last two
    // bytes are dropped and 4B 00 is left.
    return file.substr(at + head.size(), file.size() - at - head.size() - 2);
}

DocMap decodeOk(std::string_view bytes) {
    auto r = decodePickle(bytes);
    EXPECT_TRUE(r) << r.error;
    return r.value.value_or(DocMap{});
}

const std::string kProto = bytesOf({0x80, 0x04});

}  // namespace

TEST(PickleWriter, IntegerOpcodesAtEveryBoundary) {
    struct Case {
        std::int64_t value;
        const char* bytes;
    };
    // 4B carries one unsigned byte, 4D two, and 4A four signed ones, low byte first, so even -1
    // takes 4A. Past 32 bits, 8A gives a byte count and the shortest two's complement: 2147483648
    // takes five bytes because the top bit of 00 00 00 80 alone would read as a minus sign, and
    // 549755813888 needs a sixth for the same reason.
    const Case cases[] = {
        {0, "4B 00"},
        {255, "4B FF"},
        {256, "4D 00 01"},
        {65535, "4D FF FF"},
        {65536, "4A 00 00 01 00"},
        {-1, "4A FF FF FF FF"},
        {2147483647, "4A FF FF FF 7F"},
        {-2147483648LL, "4A 00 00 00 80"},
        {2147483648LL, "8A 05 00 00 00 80 00"},
        {-2147483649LL, "8A 05 FF FF FF 7F FF"},
        {549755813887LL, "8A 05 FF FF FF FF 7F"},
        {549755813888LL, "8A 06 00 00 00 00 80 00"},
        {std::numeric_limits<std::int64_t>::max(), "8A 08 FF FF FF FF FF FF FF 7F"},
        {std::numeric_limits<std::int64_t>::min(), "8A 08 00 00 00 00 00 00 00 80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(hexOf(valueBytes(DocValue(c.value))), c.bytes);
        const DocMap back = decodeOk(encode(DocMap{{"a", DocValue(c.value)}}));
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back.at(0).second, DocValue(c.value));
    }
}

TEST(PickleWriter, ScalarsAndTexts) {
    // A real is stored high byte first, unlike the integers: 869.5 is 1.6982421875 times 2^9, so
    // the exponent field is 9 + 1023 = 0x408 and the fraction starts with B2C.
    EXPECT_EQ(hexOf(valueBytes(DocValue(869.5))), "47 40 8B 2C 00 00 00 00 00");
    EXPECT_EQ(hexOf(valueBytes(DocValue(true))), "88");
    EXPECT_EQ(hexOf(valueBytes(DocValue(false))), "89");
    EXPECT_EQ(hexOf(valueBytes(DocValue())), "4E");

    // The length counts UTF-8 bytes: 255 bytes fit the short form, 256 do not,
    // and 200 accented letters are 400 bytes.
    std::string accented;
    for (int i = 0; i < 200; ++i) accented += "\xC3\xA8";
    struct Case {
        std::string text;
        std::string header;
    };
    // 8C has one length byte, 58 has four with the low byte first: 256 is 00 01 00 00 and 400 is
    // 0x190, hence 90 01 00 00.
    const Case cases[] = {
        {std::string(255, 'x'), bytesOf({0x8C, 0xFF})},
        {std::string(256, 'x'), bytesOf({0x58, 0x00, 0x01, 0x00, 0x00})},
        {accented, bytesOf({0x58, 0x90, 0x01, 0x00, 0x00})},
        {"", bytesOf({0x8C, 0x00})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(valueBytes(DocValue(c.text)), c.header + c.text + "\x94");
        const DocMap back = decodeOk(encode(DocMap{{"a", DocValue(c.text)}}));
        EXPECT_EQ(back, (DocMap{{"a", DocValue(c.text)}}));
    }
}

TEST(PickleWriter, RefusesTextThatIsNotUtf8) {
    const auto r = encodePickle(DocMap{{"a", DocValue(std::string("\xFF\xFE"))}});
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find("UTF-8"), std::string::npos);
}

TEST(PickleWriter, SmallFileIsOneFrameOfItsSizeMinusEleven) {
    const DocMap doc{{"configurazione", DocValue(DocMap{{"deviceMode", 3}, {"AES_KEY", ""}})},
                     {"modello", DocValue(DocMap{{"modelName", "K85-A [ RM - 169 MHz ]"}, {"internalModelNumber", 10}})}};
    const std::string file = encode(doc);
    ASSERT_GT(file.size(), 11u);
    // Eleven bytes stand before the frame's contents: two of PROTO, the FRAME opcode and its eight
    // length bytes.
    const std::uint64_t frame = file.size() - 11;
    std::string expected = kProto + "\x95";
    for (int i = 0; i < 8; ++i) expected += static_cast<char>((frame >> (8 * i)) & 0xFF);
    // 0x0E is 14, the length of "configurazione". Both maps open with 28, the MARK, because each
    // has more than one entry; the last one in this prefix belongs to the inner map.
    expected += bytesOf({0x7D, 0x94, 0x28, 0x8C, 0x0E}) + "configurazione" + "\x94" + bytesOf({0x7D, 0x94, 0x28});
    EXPECT_EQ(file.substr(0, expected.size()), expected);
    EXPECT_EQ(file.substr(file.size() - 2), bytesOf({0x75, 0x2E}));
    EXPECT_EQ(decodeOk(file), doc);
}

TEST(PickleWriter, EmptyDocumentHasNoFrame) {
    // A frame shorter than four bytes goes without its header.
    EXPECT_EQ(hexOf(encode(DocMap{})), "80 04 7D 94 2E");
}

TEST(PickleWriter, MapGroupsOfAtMostAThousand) {
    auto table = [](int rows) {
        DocMap t;
        // The remainder keeps idNodo in one byte whatever the row. Each record has two entries and
        // so ends in a 75 of its own, just before the opcode that stores the row.
        for (int i = 0; i < rows; ++i) t.append(DocKey(std::int64_t{i}), DocValue(DocMap{{"idNodo", i % 256}, {"idTarget", 2}}));
        return DocMap{{"t", DocValue(std::move(t))}};
    };
    // No rows: EMPTY_DICT MEMOIZE alone, then the SETITEM of the document.
    EXPECT_EQ(encode(table(0)).substr(encode(table(0)).size() - 4), bytesOf({0x7D, 0x94, 0x73, 0x2E}));
    // One row: row number, record, SETITEM.
    const std::string one = encode(table(1));
    EXPECT_NE(one.find(bytesOf({0x7D, 0x94, 0x4B, 0x00, 0x7D, 0x94, 0x28})), std::string::npos);
    EXPECT_EQ(one.substr(one.size() - 4), bytesOf({0x75, 0x73, 0x73, 0x2E}));  // record SETITEMS, row SETITEM, doc SETITEM
    // Exactly 1,000: a full group and an empty one.
    const std::string thousand = encode(table(1000));
    // From the left: 75 closes the thousand rows, 28 75 is the empty group, 73 stores the table in
    // the document and 2E stops.
    EXPECT_EQ(thousand.substr(thousand.size() - 5), bytesOf({0x75, 0x28, 0x75, 0x73, 0x2E}));
    // 1,001: the last group holds row 1000 alone.
    const std::string more = encode(table(1001));
    // The first 75 ends the record of row 999 and the second the full group. Row 1000 is 4D E8 03
    // and, though alone in its group, still gets a MARK, unlike the single row of a one-row table.
    EXPECT_NE(more.find(bytesOf({0x75, 0x75, 0x28, 0x4D, 0xE8, 0x03, 0x7D, 0x94})), std::string::npos);
    EXPECT_EQ(more.substr(more.size() - 3), bytesOf({0x75, 0x73, 0x2E}));
    for (int rows : {0, 1, 999, 1000, 1001, 2000}) {
        SCOPED_TRACE(rows);
        EXPECT_EQ(decodeOk(encode(table(rows))), table(rows));
    }
}

TEST(PickleWriter, RepeatedKeysBecomeMemoReferencesValuesNever) {
    // Memo: 0 document, 1 "r", 2 rows map, 3 "a", 4 "x" (value), 5 "b", 6 "x" (value, again in full), 7 row map ...
    const DocMap doc{{"r", DocValue(DocMap{{"a", "x"}, {"b", "x"}})}, {"s", DocValue(DocMap{{"a", "x"}, {"r", 1}})}};
    const std::string file = encode(doc);
    const std::string x = bytesOf({0x8C, 0x01, 'x', 0x94});
    std::size_t count = 0;
    for (auto at = file.find(x); at != std::string::npos; at = file.find(x, at + 1)) ++count;
    // Two under "r" and one under "s"; if equal values were shared as keys are, the text would be
    // found once.
    EXPECT_EQ(count, 3u);
    EXPECT_NE(file.find(bytesOf({0x68, 0x03, 0x8C, 0x01, 'x'})), std::string::npos);  // "a" again as BINGET 3
    EXPECT_NE(file.find(bytesOf({0x68, 0x01, 0x4B, 0x01})), std::string::npos);       // "r" again as BINGET 1
    EXPECT_EQ(decodeOk(file), doc);
}

TEST(PickleWriter, MemoIndexFrom256UsesLongBinget) {
    // k_i is memo slot 1 + 2i (document 0, then key and value text per entry).
    DocMap doc;
    // Each entry takes two slots because the value text "v" is written and memoized anew each
    // time, so the loop fills slots 1 to 600.
    for (int i = 0; i < 300; ++i) doc.append("k" + std::to_string(i), DocValue("v"));
    doc.append("z", DocValue(DocMap{{"k200", 1}, {"k3", 2}}));
    const std::string file = encode(doc);
    // k200 sits in slot 1 + 400 = 401, which is 0x191 and too large for the single byte of 68, so
    // 6A carries it in four bytes, low byte first.
    EXPECT_NE(file.find(bytesOf({0x6A, 0x91, 0x01, 0x00, 0x00, 0x4B, 0x01})), std::string::npos);  // slot 401
    EXPECT_NE(file.find(bytesOf({0x68, 0x07, 0x4B, 0x02})), std::string::npos);                    // slot 7
    EXPECT_EQ(decodeOk(file), doc);
}

TEST(PickleWriter, LargeDocumentIsCutIntoFramesOfAbout64KiB) {
    DocMap doc;
    for (int i = 0; i < 4000; ++i) doc.append("key" + std::to_string(i), DocValue(std::string(40 + i % 7, 'v')));
    const std::string file = encode(doc);
    ASSERT_GT(file.size(), 3u * 65536);
    // Walk the frames: each but the last holds at least 65,536 bytes and ends
    // where the next FRAME header starts.
    std::size_t pos = 2;
    int frames = 0;
    while (pos < file.size()) {
        // A wrong length would send the walk into the middle of an entry, so the first position
        // without a FRAME opcode ends the test.
        ASSERT_EQ(static_cast<unsigned char>(file[pos]), 0x95) << "at " << pos;
        std::uint64_t len = 0;
        for (int i = 0; i < 8; ++i) len |= std::uint64_t(static_cast<unsigned char>(file[pos + 1 + i])) << (8 * i);
        // Nine bytes are the header itself: the opcode and eight of length.
        pos += 9 + len;
        ++frames;
        if (pos < file.size()) {
            EXPECT_GE(len, 65536u);
        }
    }
    // The last frame must end exactly with the file, so no byte lies outside the frames.
    EXPECT_EQ(pos, file.size());
    EXPECT_GE(frames, 4);
    EXPECT_EQ(decodeOk(file), doc);
}

TEST(PickleWriter, HugeTextIsWrittenOutsideFrames) {
    // 70,000 is 0x11170, so the length bytes below are 70 11 01 00.
    const std::string big(70000, 'x');
    const std::string file = encode(DocMap{{"a", DocValue(big)}});
    // Frame of 7D 94 8C 01 61 94, then the text unframed, then 94 73 2E too short for a frame.
    const std::string head = kProto + bytesOf({0x95, 6, 0, 0, 0, 0, 0, 0, 0, 0x7D, 0x94, 0x8C, 0x01, 'a', 0x94, 0x58, 0x70, 0x11, 0x01, 0x00});
    EXPECT_EQ(file.substr(0, head.size()), head);
    EXPECT_EQ(file.substr(file.size() - 3), bytesOf({0x94, 0x73, 0x2E}));
    EXPECT_EQ(decodeOk(file), (DocMap{{"a", DocValue(big)}}));
}

TEST(PickleReader, LoadsReferencesFramesAndReplacedKeys) {
    struct Case {
        const char* what;
        std::string bytes;
        DocMap expected;
    };
    const Case cases[] = {
        {"LONG_BINGET below 256, and a key stored twice keeps its first place",
         kProto + bytesOf({0x7D, 0x94, 0x28, 0x8C, 0x01, 'a', 0x94, 0x4B, 0x01, 0x8C, 0x01, 'b', 0x94, 0x4B, 0x02, 0x6A,
                           0x01, 0x00, 0x00, 0x00, 0x4B, 0x03, 0x75, 0x2E}),
         DocMap{{"a", 3}, {"b", 2}}},
        {"no frame at all", kProto + bytesOf({0x7D, 0x94, 0x8C, 0x01, 'a', 0x94, 0x4E, 0x73, 0x2E}), DocMap{{"a", DocValue()}}},
        {"two frames",
         kProto + bytesOf({0x95, 2, 0, 0, 0, 0, 0, 0, 0, 0x7D, 0x94, 0x95, 7, 0, 0, 0, 0, 0, 0, 0, 0x8C, 0x01, 'a', 0x94,
                           0x89, 0x73, 0x2E}),
         DocMap{{"a", false}}},
        {"LONG1 of zero length and with redundant sign bytes",
         kProto + bytesOf({0x7D, 0x94, 0x28, 0x4B, 0x01, 0x8A, 0x00, 0x4B, 0x02, 0x8A, 0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                           0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x75, 0x2E}),
         DocMap{{DocKey(std::int64_t{1}), 0}, {DocKey(std::int64_t{2}), -1}}},
        {"bytes after STOP are not read", kProto + bytesOf({0x7D, 0x94, 0x2E, 0x63, 0xFF}), DocMap{}},
        {"a map changed through its memo reference is the same map",
         // {"a": m, "b": m} where m gets {"c": 1} through the reference
         kProto + bytesOf({0x7D, 0x94, 0x28, 0x8C, 0x01, 'a', 0x94, 0x7D, 0x94, 0x8C, 0x01, 'b', 0x94, 0x68, 0x02, 0x8C,
                           0x01, 'c', 0x94, 0x4B, 0x01, 0x73, 0x75, 0x2E}),
         DocMap{{"a", DocValue(DocMap{{"c", 1}})}, {"b", DocValue(DocMap{{"c", 1}})}}},
        {"a map of 20 entries stored into again after it was stored into another keeps its keys' places",
         // {"m": i, "n": i}: i is filled with 0..14 and "t15".."t19", stored under "m", then,
         // through its reference, gets 5, "t17" and a new 20 before it is stored under "n"
         [] {
             std::string s = kProto + bytesOf({0x7D, 0x94, 0x28, 0x8C, 0x01, 'm', 0x94, 0x7D, 0x94, 0x28});
             for (int k = 0; k < 15; ++k) s += bytesOf({0x4B, k, 0x4B, k});
             for (int k = 15; k < 20; ++k) s += bytesOf({0x8C, 0x03, 't', '0' + k / 10, '0' + k % 10, 0x4B, k});
             s += bytesOf({0x75, 0x75, 0x8C, 0x01, 'n', 0x68, 0x02, 0x28, 0x4B, 5, 0x4B, 99, 0x8C, 0x03, 't', '1', '7',
                           0x4B, 7, 0x4B, 20, 0x4B, 20, 0x75, 0x73, 0x2E});
             return s;
         }(),
         [] {
             DocMap inner;
             for (int k = 0; k < 15; ++k) inner.append(DocKey(k), DocValue(k == 5 ? 99 : k));
             for (int k = 15; k < 20; ++k) inner.append(DocKey("t" + std::to_string(k)), DocValue(k == 17 ? 7 : k));
             inner.append(DocKey(20), DocValue(20));
             return DocMap{{"m", DocValue(inner)}, {"n", DocValue(inner)}};
         }()},
        {"a key repeated within the first store of 17 text keys keeps its first place, and a later store finds it",
         // {"m": i, "n": i}: i gets "t00".."t15" and "t03" again in one store, stored under "m",
         // then, through its reference, "t05" again and a new "t16" before it is stored under "n"
         [] {
             std::string s = kProto + bytesOf({0x7D, 0x94, 0x28, 0x8C, 0x01, 'm', 0x94, 0x7D, 0x94, 0x28});
             for (int k = 0; k < 16; ++k) s += bytesOf({0x8C, 0x03, 't', '0' + k / 10, '0' + k % 10, 0x4B, k});
             s += bytesOf({0x8C, 0x03, 't', '0', '3', 0x4B, 99, 0x75, 0x8C, 0x01, 'n', 0x68, 0x02, 0x28, 0x8C, 0x03,
                           't', '0', '5', 0x4B, 55, 0x8C, 0x03, 't', '1', '6', 0x4B, 16, 0x75, 0x75, 0x2E});
             return s;
         }(),
         [] {
             DocMap inner;
             for (int k = 0; k < 17; ++k)
                 inner.append(DocKey("t" + std::string(k < 10 ? "0" : "") + std::to_string(k)),
                              DocValue(k == 3 ? 99 : k == 5 ? 55 : k));
             return DocMap{{"m", DocValue(inner)}, {"n", DocValue(inner)}};
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decodeOk(c.bytes), c.expected);
    }
}

TEST(PickleReader, RefusesWhatIsOutsideTheSubset) {
    // Stacks depth - 1 maps, each with a key 0 waiting, then the innermost map, and stores them
    // from the inside out. For depth 2 the bytes after PROTO are 7D 94 4B 00 7D 94 73 2E.
    auto nested = [](int depth) {
        std::string s = kProto;
        for (int i = 1; i < depth; ++i) s += bytesOf({0x7D, 0x94, 0x4B, 0x00});
        s += bytesOf({0x7D, 0x94});
        s += std::string(static_cast<std::size_t>(depth - 1), '\x73');
        return s + "\x2E";
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    // C3 28 lacks a continuation byte, C0 AF spells 2F in two bytes and ED A0 80 is U+D800, half
    // of a surrogate pair. The nine integer bytes ending in 80 00 are 2^63, one more than 64
    // signed bits hold. The frame of 4 bytes has only three after it.
    const Case cases[] = {
        {"empty file", ""},
        {"protocol 3", bytesOf({0x80, 0x03, 0x7D, 0x2E})},
        {"no protocol marker", bytesOf({0x7D, 0x2E})},
        {"GLOBAL", kProto + "\x63os\nsystem\n" + bytesOf({0x2E})},
        {"STACK_GLOBAL", kProto + bytesOf({0x8C, 0x01, 'o', 0x8C, 0x01, 's', 0x93, 0x2E})},
        {"REDUCE", kProto + bytesOf({0x7D, 0x7D, 0x52, 0x2E})},
        {"BUILD", kProto + bytesOf({0x7D, 0x7D, 0x62, 0x2E})},
        {"BINPERSID", kProto + bytesOf({0x4B, 0x01, 0x51, 0x2E})},
        {"EMPTY_LIST", kProto + bytesOf({0x5D, 0x2E})},
        {"SHORT_BINBYTES", kProto + bytesOf({0x7D, 0x43, 0x01, 0x41, 0x2E})},
        {"an unassigned opcode", kProto + bytesOf({0x7D, 0xFF, 0x2E})},
        {"no STOP", kProto + bytesOf({0x7D, 0x94})},
        {"frame past the end", kProto + bytesOf({0x95, 4, 0, 0, 0, 0, 0, 0, 0, 0x7D, 0x94, 0x2E})},
        {"frame of 2^63 bytes", kProto + bytesOf({0x95, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x7D, 0x94, 0x2E})},
        {"text length past the end", kProto + bytesOf({0x7D, 0x94, 0x8C, 0x01, 'a', 0x58, 0xFF, 0xFF, 0xFF, 0xFF, 'x'})},
        {"short text past the end", kProto + bytesOf({0x7D, 0x94, 0x8C, 0x05, 'a'})},
        {"integer argument cut", kProto + bytesOf({0x7D, 0x94, 0x8C, 0x01, 'a', 0x4A, 0x01})},
        {"bad UTF-8", kProto + bytesOf({0x7D, 0x94, 0x8C, 0x02, 0xC3, 0x28, 0x4B, 0x01, 0x73, 0x2E})},
        {"overlong UTF-8", kProto + bytesOf({0x7D, 0x94, 0x8C, 0x02, 0xC0, 0xAF, 0x4B, 0x01, 0x73, 0x2E})},
        {"UTF-8 surrogate", kProto + bytesOf({0x7D, 0x94, 0x8C, 0x03, 0xED, 0xA0, 0x80, 0x4B, 0x01, 0x73, 0x2E})},
        {"memo slot never filled", kProto + bytesOf({0x7D, 0x94, 0x68, 0x01, 0x4B, 0x01, 0x73, 0x2E})},
        {"LONG_BINGET slot never filled", kProto + bytesOf({0x7D, 0x94, 0x6A, 0xFF, 0xFF, 0xFF, 0xFF, 0x4E, 0x73, 0x2E})},
        {"MEMOIZE on an empty stack", kProto + bytesOf({0x94, 0x7D, 0x2E})},
        {"SETITEMS without MARK", kProto + bytesOf({0x7D, 0x4B, 0x01, 0x4B, 0x02, 0x75, 0x2E})},
        {"SETITEMS with a lone key", kProto + bytesOf({0x7D, 0x28, 0x4B, 0x01, 0x75, 0x2E})},
        {"SETITEMS with no map below the mark", kProto + bytesOf({0x28, 0x4B, 0x01, 0x4B, 0x02, 0x75, 0x2E})},
        {"SETITEM with too few values", kProto + bytesOf({0x7D, 0x4B, 0x01, 0x73, 0x2E})},
        {"SETITEM reaching below a mark", kProto + bytesOf({0x7D, 0x28, 0x4B, 0x01, 0x4B, 0x02, 0x73, 0x2E})},
        {"store into an integer", kProto + bytesOf({0x4B, 0x01, 0x4B, 0x02, 0x4B, 0x03, 0x73, 0x2E})},
        {"real as key", kProto + bytesOf({0x7D, 0x47, 0x40, 0x8B, 0x2C, 0, 0, 0, 0, 0, 0x4E, 0x73, 0x2E})},
        {"null as key", kProto + bytesOf({0x7D, 0x4E, 0x4E, 0x73, 0x2E})},
        {"boolean as key", kProto + bytesOf({0x7D, 0x88, 0x4E, 0x73, 0x2E})},
        {"map as key", kProto + bytesOf({0x7D, 0x7D, 0x4E, 0x73, 0x2E})},
        {"document that is not a map", kProto + bytesOf({0x4B, 0x01, 0x2E})},
        {"STOP on an empty stack", kProto + bytesOf({0x2E})},
        {"integer of 65 bits", kProto + bytesOf({0x7D, 0x94, 0x8C, 0x01, 'a', 0x8A, 0x09, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0x73, 0x2E})},
        {"integer of 72 bits", kProto + bytesOf({0x7D, 0x94, 0x8C, 0x01, 'a', 0x8A, 0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x73, 0x2E})},
        {"a later PROTO other than 4", kProto + bytesOf({0x80, 0x05, 0x7D, 0x2E})},
        {"a map that holds itself", kProto + bytesOf({0x7D, 0x94, 0x4B, 0x00, 0x68, 0x00, 0x73, 0x2E})},
        {"maps nested 101 deep", nested(101)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = decodePickle(c.bytes);
        EXPECT_FALSE(r.value.has_value());
        EXPECT_FALSE(r.error.empty());
    }
    // One level less, from the same builder, loads, so the last case above is refused for its
    // depth and not for its form.
    EXPECT_TRUE(decodePickle(nested(100)));
}

TEST(PickleReader, EveryCutOfAGoodFileIsRefused) {
    DocMap rows;
    for (int i = 0; i < 3; ++i) rows.append(DocKey(std::int64_t{i}), DocValue(DocMap{{"idNodo", i}, {"systemId", 70000}}));
    const std::string file = encode(DocMap{{"t", DocValue(rows)}, {"s", DocValue("caf\xC3\xA9")}, {"f", 1.5}, {"n", DocValue()}});
    // Without this, a file bad in itself would pass every check below.
    ASSERT_TRUE(decodePickle(file));
    // From the empty file to the file without its STOP; the full length is left out.
    for (std::size_t n = 0; n < file.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(decodePickle(std::string_view(file).substr(0, n)));
    }
}

TEST(PickleReader, SharedMapsCannotBlowUpMemoryOrTime) {
    // Each level is a map holding the previous one 50 times through one memo
    // reference: 30 levels would stand for 50^30 maps.
    std::string s = kProto + bytesOf({0x7D, 0x94});  // slot 0: the innermost map
    int slot = 0;
    for (int level = 0; level < 30; ++level) {
        s += bytesOf({0x7D, 0x94, 0x28});
        ++slot;
        const int inner = slot - 1;
        // Four bytes an entry and 204 a level, so the whole file is about 6 KB however many maps
        // it stands for.
        for (int k = 0; k < 50; ++k) s += bytesOf({0x4B, k, 0x68, inner});
        s += "\x75";
    }
    s += "\x2E";
    const auto start = std::chrono::steady_clock::now();
    const auto r = decodePickle(s);
    EXPECT_FALSE(r);
    // The maps are only 31 deep, far from the limit of 100, so the refusal has to come from the
    // memory count.
    EXPECT_NE(r.error.find("memory"), std::string::npos) << r.error;
    // The count has to stop the work before the copies pile up; expanding first and counting
    // afterwards would not end in time.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(PickleReader, ReadingIsChargedToTheMemoryLimitToo) {
    // 100,000 empty maps left on the stack before the document: harmless under
    // the default limit, refused when every file byte may cost only 16 bytes.
    std::string s = kProto;
    for (int i = 0; i < 100000; ++i) s += "\x7D";
    s += bytesOf({0x7D, 0x94, 0x2E});
    EXPECT_TRUE(decodePickle(s));
    PickleReadLimits tight;
    // About 1.6 million bytes for 100,005 bytes of file, so some 16 for each map, with no extra
    // budget to make up the difference.
    tight.memoryPerFileByte = 16;
    tight.extraMemoryBudget = 0;
    const auto r = decodePickle(s, tight);
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find("memory"), std::string::npos) << r.error;
    // A real file stays well inside the default limit.
    DocMap rows;
    for (int i = 0; i < 255; ++i) rows.append(DocKey(std::int64_t{i}), DocValue(DocMap{{"idNodo", i}, {"idTarget", 0}, {"systemId", 1}}));
    PickleReadLimits half;
    // From the second row on, a row is 18 bytes: the row number in 2, then 7D 94 28, three fields
    // of 4 with keys by reference, and 75. That allows 1,152 bytes of memory a row.
    half.memoryPerFileByte = 64;
    half.extraMemoryBudget = 0;
    EXPECT_TRUE(decodePickle(encode(DocMap{{"modBus_routingTable", DocValue(rows)}}), half));
}

TEST(PickleReader, MapUsedTwiceCountsItsDepthWhereverItStands) {
    // {0: C, 1: {0: {0: ... C}}} where C is a chain of 60 nested maps, stored
    // first at depth 2 and then again below k further maps: the deepest map is
    // at depth k + 61, within the limit of 100 for k = 39 only.
    const auto chain = [](int n) {
        // Gives n maps, each under key 0 of the one around it, with no MEMOIZE, so the chain does
        // not shift the slot numbers.
        std::string s;
        for (int i = 1; i < n; ++i) s += bytesOf({0x7D, 0x4B, 0x00});
        return s + "\x7D" + std::string(static_cast<std::size_t>(n - 1), '\x73');
    };
    const auto file = [&](int k) {
        std::string s = kProto + bytesOf({0x7D, 0x94, 0x28, 0x4B, 0x00});
        // One map around a chain of 59 makes the 60; only the outermost is memoized, for the reuse
        // under key 1.
        s += bytesOf({0x7D, 0x94, 0x4B, 0x00}) + chain(59) + "\x73";  // C, memo slot 1
        s += bytesOf({0x4B, 0x01});
        for (int i = 0; i < k; ++i) s += bytesOf({0x7D, 0x4B, 0x00});
        // The document is depth 1, the k maps are 2 to k + 1, and C runs from k + 2 to k + 61: 100
        // for k = 39, 101 for 40. In its first place C ends at 61, so a depth remembered from
        // there would let the second one through.
        s += bytesOf({0x68, 0x01}) + std::string(static_cast<std::size_t>(k), '\x73');
        return s + bytesOf({0x75, 0x2E});
    };
    const auto within = decodePickle(file(39));
    ASSERT_TRUE(within) << within.error;
    // Both places hold equal maps: the second is a copy of the first.
    const DocMap* a = &within.value->find(DocKey(std::int64_t{0}))->map();
    const DocMap* b = &within.value->find(DocKey(std::int64_t{1}))->map();
    // The map under key 1 is the outermost of the 39, so 39 steps end at C.
    for (int i = 0; i < 39; ++i) b = &b->find(DocKey(std::int64_t{0}))->map();
    EXPECT_EQ(*a, *b);
    const auto beyond = decodePickle(file(40));
    EXPECT_FALSE(beyond);
    EXPECT_NE(beyond.error.find("deeper than 100"), std::string::npos) << beyond.error;
}

TEST(PickleEncoder, WritesWhatEncodePickleWritesAndRefusesCallsOutOfOrder) {
    PickleEncoder good;
    // The number of entries is declared first because the bytes before the first entry depend on
    // it: a MARK for more than one, none for a single entry.
    good.beginMap(3);
    good.key("a");
    good.beginMap(2);
    good.key(std::int64_t{7});
    // Takes one byte a character: E9 is written as C3 A9.
    good.latin1Text("caf\xE9");
    good.key("b");
    good.real(869.5);
    good.endMap();
    // "b" was already a key of the inner map, so it has to come out as a memo reference here, just
    // as encodePickle shares keys across maps.
    good.key("b");
    good.boolean(true);
    good.key("c");
    good.value(DocValue(DocMap{{"a", DocValue()}, {"d", -1}}));
    good.endMap();
    const auto bytes = good.finish();
    ASSERT_TRUE(bytes) << bytes.error;
    const DocMap expected{{"a", DocValue(DocMap{{DocKey(std::int64_t{7}), "caf\xC3\xA9"}, {"b", 869.5}})},
                          {"b", true},
                          {"c", DocValue(DocMap{{"a", DocValue()}, {"d", -1}})}};
    EXPECT_EQ(hexOf(*bytes), hexOf(encode(expected)));

    struct Case {
        const char* what;
        void (*calls)(PickleEncoder&);
    };
    // A wrong call is not reported where it is made: the encoder keeps the error until finish()
    // returns it, so a case may go on calling after its mistake, as "two documents" does.
    const Case cases[] = {
        {"nothing", [](PickleEncoder&) {}},
        {"map left open", [](PickleEncoder& e) { e.beginMap(0); e.beginMap(0); }},
        {"fewer entries than declared", [](PickleEncoder& e) { e.beginMap(2); e.key("a"); e.null(); e.endMap(); }},
        {"more entries than declared", [](PickleEncoder& e) { e.beginMap(1); e.key("a"); e.null(); e.key("b"); }},
        {"value without a key", [](PickleEncoder& e) { e.beginMap(1); e.integer(1); }},
        {"key without a value", [](PickleEncoder& e) { e.beginMap(1); e.key("a"); e.endMap(); }},
        {"two documents", [](PickleEncoder& e) { e.beginMap(0); e.endMap(); e.beginMap(0); e.endMap(); }},
        {"a key that is not UTF-8", [](PickleEncoder& e) { e.beginMap(1); e.key("\xC3"); e.null(); e.endMap(); }},
        {"maps 101 deep", [](PickleEncoder& e) {
             for (int i = 0; i < 100; ++i) { e.beginMap(1); e.key("a"); }
             e.beginMap(0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PickleEncoder e;
        c.calls(e);
        const auto r = e.finish();
        EXPECT_FALSE(r);
        EXPECT_FALSE(r.error.empty());
    }
}
