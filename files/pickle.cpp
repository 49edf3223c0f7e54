#include "files/pickle.h"

#include <array>
#include <bit>
#include <cstring>
#include <algorithm>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

namespace ondaris {

namespace {

// The opcodes a configuration file is made of.
enum Op : std::uint8_t {
    PROTO = 0x80,
    FRAME = 0x95,
    EMPTY_DICT = 0x7D,
    MEMOIZE = 0x94,
    MARK = 0x28,
    SETITEM = 0x73,
    SETITEMS = 0x75,
    SHORT_BINUNICODE = 0x8C,
    BINUNICODE = 0x58,
    BININT1 = 0x4B,
    BININT2 = 0x4D,
    BININT = 0x4A,
    LONG1 = 0x8A,
    BINFLOAT = 0x47,
    NONE = 0x4E,
    NEWTRUE = 0x88,
    NEWFALSE = 0x89,
    BINGET = 0x68,
    LONG_BINGET = 0x6A,
    STOP = 0x2E,
};

constexpr std::uint8_t kProtocol = 4;
constexpr std::size_t kFrameHeaderSize = 9;
// Python closes a frame once it holds this many bytes, and leaves out the
// header of a frame shorter than kFrameSizeMin.
constexpr std::size_t kFrameSizeTarget = 64 * 1024;
constexpr std::size_t kFrameSizeMin = 4;
// Python's pickler writes map entries in SETITEMS groups of this size.
constexpr std::size_t kBatchSize = 1000;
constexpr int kWriterMaxDepth = 100;

// Names of the pickle opcodes that a configuration file may not hold, so that
// a refused file can be explained.
std::string_view foreignOpcodeName(std::uint8_t op) {
    switch (op) {
        case 0x29: return "EMPTY_TUPLE";
        case 0x30: return "POP";
        case 0x31: return "POP_MARK";
        case 0x32: return "DUP";
        case 0x42: return "BINBYTES";
        case 0x43: return "SHORT_BINBYTES";
        case 0x46: return "FLOAT";
        case 0x49: return "INT";
        case 0x4C: return "LONG";
        case 0x50: return "PERSID";
        case 0x51: return "BINPERSID";
        case 0x52: return "REDUCE";
        case 0x53: return "STRING";
        case 0x54: return "BINSTRING";
        case 0x55: return "SHORT_BINSTRING";
        case 0x56: return "UNICODE";
        case 0x5D: return "EMPTY_LIST";
        case 0x61: return "APPEND";
        case 0x62: return "BUILD";
        case 0x63: return "GLOBAL";
        case 0x64: return "DICT";
        case 0x65: return "APPENDS";
        case 0x67: return "GET";
        case 0x69: return "INST";
        case 0x6C: return "LIST";
        case 0x6F: return "OBJ";
        case 0x70: return "PUT";
        case 0x71: return "BINPUT";
        case 0x72: return "LONG_BINPUT";
        case 0x74: return "TUPLE";
        case 0x81: return "NEWOBJ";
        case 0x82: return "EXT1";
        case 0x83: return "EXT2";
        case 0x84: return "EXT4";
        case 0x85: return "TUPLE1";
        case 0x86: return "TUPLE2";
        case 0x87: return "TUPLE3";
        case 0x8B: return "LONG4";
        case 0x8D: return "BINUNICODE8";
        case 0x8E: return "BINBYTES8";
        case 0x8F: return "EMPTY_SET";
        case 0x90: return "ADDITEMS";
        case 0x91: return "FROZENSET";
        case 0x92: return "NEWOBJ_EX";
        case 0x93: return "STACK_GLOBAL";
        case 0x96: return "BYTEARRAY8";
        case 0x97: return "NEXT_BUFFER";
        case 0x98: return "READONLY_BUFFER";
        default: return {};
    }
}

std::string hexByte(std::uint8_t b) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string s = "0x";
    s += digits[b >> 4];
    s += digits[b & 15];
    return s;
}

// ---------------------------------------------------------------- writer

// A quick hash of a short text: its length, first and last eight bytes. Keys
// of a configuration differ in those (digipeater1 .. digipeater8 in the last).
struct ShortTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const {
        std::uint64_t a = 0, b = 0;
        if (s.size() >= 8) {
            std::memcpy(&a, s.data(), 8);
            std::memcpy(&b, s.data() + s.size() - 8, 8);
        } else {
            std::memcpy(&a, s.data(), s.size());
        }
        const std::uint64_t n = s.size();
        std::uint64_t h = (a * 0x9E3779B97F4A7C15ull) ^ (b + 0x632BE59BD9B4E019ull + (n << 32));
        h ^= h >> 31;
        h *= 0xBF58476D1CE4E5B9ull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

// Equal texts of n bytes; the short ones (keys) compared a few words at a time, without a call.
inline bool sameBytes(const char* p, const char* q, std::size_t n) {
    const auto word = [](const char* s) {
        std::uint64_t w;
        std::memcpy(&w, s, 8);
        return w;
    };
    const auto half = [](const char* s) {
        std::uint32_t w;
        std::memcpy(&w, s, 4);
        return w;
    };
    if (n >= 8 && n <= 16) return word(p) == word(q) && word(p + n - 8) == word(q + n - 8);
    if (n >= 4 && n < 8) return half(p) == half(q) && half(p + n - 4) == half(q + n - 4);
    if (n > 16 && n <= 32)
        return word(p) == word(q) && word(p + 8) == word(q + 8) && word(p + n - 16) == word(q + n - 16) &&
               word(p + n - 8) == word(q + n - 8);
    return std::memcmp(p, q, n) == 0;
}

// The longest a scalar entry can be written: a frame header before its key, a
// LONG1 key of 10 bytes, a frame header before its value, a value of 10 bytes
// and the SETITEMS MARK that may close its group.
constexpr std::size_t kEntryRoom = 2 * kFrameHeaderSize + 10 + 10 + 2;

}  // namespace

// Mirrors the output buffer of Python's C pickler: frames are committed when a
// value is about to be saved and the frame already holds kFrameSizeTarget
// bytes, and a text of kFrameSizeTarget bytes or more is written outside any
// frame. Python opens a frame with the first write after a commit; here the
// next frame is opened at once, since a commit is always followed by a write
// (a frame that stays empty, before a long text, is taken out again). So a
// frame is open whenever bytes are written, and writing a few bytes is a check
// of the room left and a copy.
class PickleEncoder::Impl {
public:
    Impl() {
        buf_.resize(16 * 1024);
        const std::uint8_t header[2] = {PROTO, kProtocol};
        std::memcpy(buf_.data(), header, 2);
        len_ = 2;
        openFrame();
        keys_.push_back(KeyEntry{0, kNoMatch, 0, 0});  // the guess before any key: never matches
        slots_.assign(256, 0);
    }

    void beginMap(std::size_t entries) {
        if (!error_.empty()) return;
        if (!levels_.empty() || started_) {
            if (!valueAllowed()) return;
            opcodeBoundary();
        }
        started_ = true;
        if (levels_.size() >= static_cast<std::size_t>(kWriterMaxDepth)) {
            error_ = "maps are nested deeper than " + std::to_string(kWriterMaxDepth) + " levels";
            return;
        }
        room(3);
        putMapStart(entries);
        levels_.push_back(Level{entries, 0, 0, false});
    }

    void endMap() {
        if (!error_.empty()) return;
        if (levels_.empty() || levels_.back().expectingValue || levels_.back().written != levels_.back().declared) {
            error_ = "a map was closed with other than its declared number of entries";
            return;
        }
        const Level level = levels_.back();
        levels_.pop_back();
        room(1);
        putMapEnd(level.declared);
        valueDone();
    }

    void key(std::string_view text) {
        if (!keyAllowed()) return;
        opcodeBoundary();
        room(5);
        if (keyText(text)) levels_.back().expectingValue = true;
    }

    void key(std::int64_t number) {
        if (!keyAllowed()) return;
        opcodeBoundary();
        room(10);
        putInt(number);
        levels_.back().expectingValue = true;
    }

    void text(std::string_view utf8) {
        if (!valueAllowed()) return;
        opcodeBoundary();
        if (saveText(utf8, true)) valueDone();
    }

    void latin1Text(std::string_view bytes) {
        if (!valueAllowed()) return;
        opcodeBoundary();
        std::size_t high = 0;
        for (const char c : bytes) high += static_cast<unsigned char>(c) >> 7;
        if (high == 0) {
            if (saveText(bytes, false)) valueDone();
            return;
        }
        scratch_.clear();
        appendLatin1AsUtf8(scratch_, bytes);
        if (saveText(scratch_, false)) valueDone();
    }

    void integer(std::int64_t v) {
        if (!valueAllowed()) return;
        opcodeBoundary();
        room(10);
        putInt(v);
        valueDone();
    }

    void boolean(bool b) {
        if (!valueAllowed()) return;
        opcodeBoundary();
        room(1);
        put(b ? NEWTRUE : NEWFALSE);
        valueDone();
    }

    void real(double d) {
        if (!valueAllowed()) return;
        opcodeBoundary();
        room(9);
        putReal(d);
        valueDone();
    }

    void null() {
        if (!valueAllowed()) return;
        opcodeBoundary();
        room(1);
        put(NONE);
        valueDone();
    }

    void value(const DocValue& v) {
        switch (v.kind()) {
            case DocValue::Kind::Null: null(); return;
            case DocValue::Kind::Bool: boolean(v.boolean()); return;
            case DocValue::Kind::Int: integer(v.integer()); return;
            case DocValue::Kind::Real: real(v.real()); return;
            case DocValue::Kind::Text: text(v.text()); return;
            case DocValue::Kind::Map: map(v.map()); return;
        }
    }

    void map(const DocMap& m) {
        if (!error_.empty()) return;
        if (levels_.empty() && !started_) {
            started_ = true;
            saveMap(m, 0);
            return;
        }
        if (!valueAllowed()) return;
        opcodeBoundary();
        if (saveMap(m, levels_.size())) valueDone();
    }

    // A whole map at nesting depth `depth`, written straight from its entries:
    // the bytes beginMap, key, the values and endMap give, without their checks
    // of the order of calls, which a DocMap cannot break.
    bool saveMap(const DocMap& m, std::size_t depth) {
        if (depth >= static_cast<std::size_t>(kWriterMaxDepth)) {
            error_ = "maps are nested deeper than " + std::to_string(kWriterMaxDepth) + " levels";
            return false;
        }
        const std::size_t entries = m.size();
        room(3);
        putMapStart(entries);
        std::size_t inGroup = 0;
        for (const auto& [k, v] : m) {
            room(kEntryRoom);
            opcodeBoundary();
            if (k.isText()) {
                if (!keyText(k.text())) return false;
                // A new key text was written in full: the room is checked again.
                room(kEntryRoom);
            } else {
                putInt(k.integer());
            }
            opcodeBoundary();
            switch (v.kind()) {
                case DocValue::Kind::Null: put(NONE); break;
                case DocValue::Kind::Bool: put(v.boolean() ? NEWTRUE : NEWFALSE); break;
                case DocValue::Kind::Int: putInt(v.integer()); break;
                case DocValue::Kind::Real: putReal(v.real()); break;
                case DocValue::Kind::Text:
                    if (!saveText(v.text(), true)) return false;
                    room(2);
                    break;
                case DocValue::Kind::Map:
                    if (!saveMap(v.map(), depth + 1)) return false;
                    room(2);
                    break;
            }
            if (++inGroup == kBatchSize && entries >= 2) {
                const std::uint8_t group[2] = {SETITEMS, MARK};
                putFixed(group);
                inGroup = 0;
            }
        }
        room(1);
        putMapEnd(entries);
        return true;
    }

    PickleWriteResult finish() {
        if (error_.empty() && (!started_ || !levels_.empty())) error_ = "the document map is not complete";
        if (!error_.empty()) return PickleWriteResult::failure(error_);
        room(1);
        put(STOP);
        commitFrame();
        buf_.resize(len_);
        len_ = 0;
        return PickleWriteResult::success(std::move(buf_));
    }

private:
    struct Level {
        std::size_t declared;
        std::size_t written;
        std::size_t inGroup;
        bool expectingValue;
    };

    bool keyAllowed() {
        if (!error_.empty()) return false;
        if (levels_.empty() || levels_.back().expectingValue || levels_.back().written >= levels_.back().declared) {
            error_ = "a key was written where none belongs";
            return false;
        }
        return true;
    }
    bool valueAllowed() {
        if (!error_.empty()) return false;
        if (levels_.empty() || !levels_.back().expectingValue) {
            error_ = "a value was written without its key";
            return false;
        }
        return true;
    }
    // After an entry's value: close a full group of entries. A full group is
    // always followed by another, maybe empty, one.
    void valueDone() {
        if (levels_.empty()) return;
        Level& level = levels_.back();
        level.expectingValue = false;
        ++level.written;
        if (level.declared >= 2 && ++level.inGroup == kBatchSize) {
            room(2);
            const std::uint8_t ops[2] = {SETITEMS, MARK};
            putFixed(ops);
            level.inGroup = 0;
        }
    }

    // At least n bytes of room after len_.
    [[gnu::always_inline]] void room(std::size_t n) {
        if (buf_.size() - len_ < n) [[unlikely]]
            grow(n);
    }
    [[gnu::noinline]] void grow(std::size_t n) {
        std::size_t size = buf_.size() * 2;
        while (size < len_ + n) size *= 2;
        buf_.resize(size);
    }
    // The writers below assume the room was checked.
    [[gnu::always_inline]] void put(std::uint8_t op) { buf_[len_++] = static_cast<char>(op); }
    template <std::size_t N>
    [[gnu::always_inline]] void putFixed(const std::uint8_t (&b)[N], std::size_t n = N) {
        std::memcpy(buf_.data() + len_, b, N);
        len_ += n;
    }
    void putMapStart(std::size_t entries) {
        const std::uint8_t ops[3] = {EMPTY_DICT, MEMOIZE, MARK};
        putFixed(ops, entries >= 2 ? 3 : 2);
        ++memoCount_;
    }
    void putMapEnd(std::size_t entries) {
        if (entries == 1) put(SETITEM);
        else if (entries >= 2) put(SETITEMS);
    }
    [[gnu::always_inline]] void putReal(double d) {
        const auto bits = std::bit_cast<std::uint64_t>(d);
        std::uint8_t b[9] = {BINFLOAT};
        for (std::size_t i = 0; i < 8; ++i) b[1 + i] = static_cast<std::uint8_t>(bits >> (8 * (7 - i)));
        putFixed(b);
    }
    [[gnu::always_inline]] void putGet(std::uint64_t index) {
        if (index < 256) {
            const std::uint8_t b[2] = {BINGET, static_cast<std::uint8_t>(index)};
            putFixed(b);
        } else {
            const std::uint8_t b[5] = {LONG_BINGET, static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8),
                                       static_cast<std::uint8_t>(index >> 16), static_cast<std::uint8_t>(index >> 24)};
            putFixed(b);
        }
    }
    [[gnu::always_inline]] void putInt(std::int64_t v) {
        if (v >= 0 && v <= 0xFF) [[likely]] {
            const std::uint8_t b[2] = {BININT1, static_cast<std::uint8_t>(v)};
            putFixed(b);
        } else {
            putWideInt(v);
        }
    }
    void putWideInt(std::int64_t v) {
        if (v >= 0 && v <= 0xFFFF) {
            const std::uint8_t b[3] = {BININT2, static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
            putFixed(b);
        } else if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
            const auto u = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
            const std::uint8_t b[5] = {BININT, static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                                       static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
            putFixed(b);
        } else {
            // Shortest two's-complement form: n bytes hold -2^(8n-1) .. 2^(8n-1)-1.
            std::size_t n = 5;
            while (n < 8) {
                const std::int64_t limit = std::int64_t{1} << (8 * n - 1);
                if (v >= -limit && v < limit) break;
                ++n;
            }
            std::uint8_t b[10] = {LONG1, static_cast<std::uint8_t>(n)};
            const auto u = static_cast<std::uint64_t>(v);
            for (std::size_t i = 0; i < n; ++i) b[2 + i] = static_cast<std::uint8_t>(u >> (8 * i));
            putFixed(b, 2 + n);
        }
    }

    // Room for a frame header is kept by the callers of opcodeBoundary (kEntryRoom).
    void openFrame() {
        room(kFrameHeaderSize);
        frameStart_ = len_;
        len_ += kFrameHeaderSize;
        commitAt_ = len_ + kFrameSizeTarget;
    }
    void commitFrame() {
        const std::size_t length = len_ - frameStart_ - kFrameHeaderSize;
        if (length >= kFrameSizeMin) {
            buf_[frameStart_] = static_cast<char>(FRAME);
            for (std::size_t i = 0; i < 8; ++i)
                buf_[frameStart_ + 1 + i] = static_cast<char>((static_cast<std::uint64_t>(length) >> (8 * i)) & 0xFF);
        } else {
            std::memmove(buf_.data() + frameStart_, buf_.data() + frameStart_ + kFrameHeaderSize, length);
            len_ -= kFrameHeaderSize;
        }
    }
    // Called before every value (key, entry value or nested map).
    [[gnu::always_inline]] void opcodeBoundary() {
        if (len_ >= commitAt_) [[unlikely]]
            nextFrame();
    }
    [[gnu::noinline]] void nextFrame() {
        commitFrame();
        openFrame();
    }

    bool saveText(std::string_view text, bool check) {
        if (check && !isValidUtf8(text)) {
            error_ = "a text is not valid UTF-8";
            return false;
        }
        if (text.size() > 0xFFFFFFFFu) {
            error_ = "a text is longer than 4 GiB";
            return false;
        }
        std::uint8_t header[5];
        std::size_t headerSize;
        if (text.size() <= 0xFF) {
            header[0] = SHORT_BINUNICODE;
            header[1] = static_cast<std::uint8_t>(text.size());
            headerSize = 2;
        } else {
            const auto n = static_cast<std::uint32_t>(text.size());
            header[0] = BINUNICODE;
            for (int i = 0; i < 4; ++i) header[1 + i] = static_cast<std::uint8_t>(n >> (8 * i));
            headerSize = 5;
        }
        const bool bypass = text.size() >= kFrameSizeTarget;
        if (bypass) commitFrame();
        room(headerSize + text.size() + 1 + kFrameHeaderSize);
        putFixed(header, headerSize);
        std::memcpy(buf_.data() + len_, text.data(), text.size());
        len_ += text.size();
        if (bypass) openFrame();
        put(MEMOIZE);
        ++memoCount_;
        return true;
    }

    // A key text: a reference to its first writing, or the text itself. Needs
    // room for a LONG_BINGET.
    [[gnu::always_inline]] bool keyText(std::string_view text) {
        // Maps of one kind repeat their keys in one order (the parameters of
        // every radio, the fields of every routing row), so the key that came
        // after this one's predecessor last time is tried before the table.
        const KeyEntry& guess = keys_[keys_[lastKey_].next];
        if (guess.size == text.size() && sameBytes(keyBytes_.data() + guess.offset, text.data(), text.size()))
            [[likely]] {
            putGet(guess.memo);
            lastKey_ = keys_[lastKey_].next;
            return true;
        }
        return keyTextLookedUp(text);
    }

    [[gnu::noinline]] bool keyTextLookedUp(std::string_view text) {
        const std::uint64_t hash = ShortTextHash{}(text);
        std::size_t mask = slots_.size() - 1;
        std::size_t i = hash & mask;
        for (; slots_[i] != 0; i = (i + 1) & mask) {
            const KeyEntry& e = keys_[slots_[i]];
            if (e.size == text.size() && sameBytes(keyBytes_.data() + e.offset, text.data(), text.size())) {
                putGet(e.memo);
                keys_[lastKey_].next = slots_[i];
                lastKey_ = slots_[i];
                return true;
            }
        }
        const std::uint64_t memo = memoCount_;
        if (!saveText(text, true)) return false;
        const auto index = static_cast<std::uint32_t>(keys_.size());
        keys_.push_back(KeyEntry{keyBytes_.size(), text.size(), memo, 0});
        keyBytes_.append(text);
        slots_[i] = index;
        if (2 * keys_.size() > slots_.size()) rehash();
        keys_[lastKey_].next = index;
        lastKey_ = index;
        return true;
    }

    void rehash() {
        std::vector<std::uint32_t> slots(slots_.size() * 2, 0);
        const std::size_t mask = slots.size() - 1;
        for (std::uint32_t index = 1; index < keys_.size(); ++index) {
            const KeyEntry& e = keys_[index];
            std::size_t i = ShortTextHash{}({keyBytes_.data() + e.offset, e.size}) & mask;
            while (slots[i] != 0) i = (i + 1) & mask;
            slots[i] = index;
        }
        slots_ = std::move(slots);
    }

    std::string buf_;  ///< its size is the room; len_ bytes are written
    std::size_t len_ = 0;
    std::size_t frameStart_ = 0;  ///< where the open frame's header goes
    std::size_t commitAt_ = 0;    ///< len_ at which the open frame is full
    bool started_ = false;
    std::uint64_t memoCount_ = 0;
    std::vector<Level> levels_;
    // Keys repeat across maps (routing rows, the radios of a project); the older
    // tool's keys are one shared object per text, so a repeated key becomes a memo
    // reference while a value text is always written out. The key texts are kept
    // one after the other in keyBytes_, found through an open-addressing table of
    // entry numbers (0: empty); entry 0 matches no text.
    static constexpr std::size_t kNoMatch = std::numeric_limits<std::size_t>::max();
    struct KeyEntry {
        std::size_t offset;   ///< of the text in keyBytes_
        std::size_t size;     ///< of the text
        std::uint64_t memo;   ///< memo index of the key's text
        std::uint32_t next;   ///< the key that followed it last time, or 0
    };
    std::vector<KeyEntry> keys_;
    std::vector<std::uint32_t> slots_;
    std::string keyBytes_;
    std::uint32_t lastKey_ = 0;
    std::string scratch_;
    std::string error_;
};

namespace {

// ---------------------------------------------------------------- reader

// The reader builds the document while it runs the opcodes. Every map of the
// file is a node of a small store, and its entries go straight into the DocMap
// that the document will hold: keys and scalar values in their final form, a
// nested map as a placeholder that is filled at STOP. So a memo reference
// shares the referenced map (a later SETITEMS through either reference is seen
// by both, as in Python), each map is moved into its place once, and only a map
// that the file uses in two places is copied. Texts are views into the file
// until they become keys or values; key texts are interned so that keys compare
// by number. Every allocation, while reading and while putting the maps
// together, is charged to one budget that grows with the file size, so a hostile
// file cannot make the reader hold more than a fixed multiple of itself.
class Reader {
public:
    Reader(std::span<const std::uint8_t> in, const PickleReadLimits& limits) : in_(in), limits_(limits) {
        constexpr std::size_t most = std::numeric_limits<std::size_t>::max();
        const std::size_t scaled = in.size() > most / limits.memoryPerFileByte ? most : in.size() * limits.memoryPerFileByte;
        budget_ = scaled > most - limits.extraMemoryBudget ? most : scaled + limits.extraMemoryBudget;
    }

    ~Reader() = default;
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    PickleReadResult run() {
        if (in_.empty()) return fail("the file is empty");
        if (in_[0] != PROTO) return fail("the file does not start with the pickle protocol marker");
        if (in_.size() < 2) return fail("the file ends inside the protocol marker");
        if (in_[1] != kProtocol) return fail("pickle protocol " + std::to_string(in_[1]) + " is not supported (only 4)");
        // A file of this kind holds about one map per 50 bytes and one stack
        // value per 4; reserving for that is charged like any other use.
        const std::size_t expectedMaps = in_.size() / 64 + 4;
        if (!charge(expectedMaps * sizeof(MapNode))) return failed();
        maps_.reserve(expectedMaps);
        pos_ = 2;
        const std::size_t end = in_.size();
        const std::uint8_t* const data = in_.data();
        for (;;) {
            if (pos_ >= end) return fail("the file ends before its STOP opcode");
            opStart_ = pos_;
            const std::uint8_t op = data[pos_++];
            if (op == STOP) return finish();
            if (!step(op)) return failed();
        }
    }

private:
    enum class Kind : std::uint8_t { Null, Bool, Int, Real, Text, Map };

    struct Item {
        Kind kind = Kind::Null;
        union {
            std::int64_t integer = 0;
            bool boolean;
            double real;
            std::size_t index;  ///< text or map number
        };

        static Item of(Kind k) {
            Item item;
            item.kind = k;
            return item;
        }
        static Item ref(Kind k, std::size_t i) {
            Item item = of(k);
            item.index = i;
            return item;
        }
        static Item makeInt(std::int64_t v) {
            Item item = of(Kind::Int);
            item.integer = v;
            return item;
        }
    };

    // A text of the file: where it is, and its key number once it served as a key.
    struct TextRef {
        std::size_t offset;
        std::uint32_t length;
        std::int32_t keyId;  ///< -1 until interned
    };

    // A key is an integer or an interned text; (isText, value) identifies it.
    struct KeyId {
        std::int64_t value = 0;
        bool isText = false;
        bool operator==(const KeyId&) const = default;
    };
    static std::size_t hashKey(const KeyId& k) {
        const auto u = static_cast<std::uint64_t>(k.value) * 0x9E3779B97F4A7C15ull + (k.isText ? 0x632BE59BD9B4E019ull : 0);
        return static_cast<std::size_t>(u ^ (u >> 29));
    }

    // Small maps are searched; a map that grows past kIndexFrom entries gets an
    // open-addressed index of entry positions (plus one; 0 is a free slot).
    static constexpr std::size_t kIndexFrom = 12;
    // A slot names an entry; the key itself is compared in the entry. `check`
    // is the key number of a text, or the low bits of an integer key.
    struct Slot {
        std::uint32_t position = 0;  ///< entry position plus one; 0: a free slot
        std::uint32_t check = 0;
    };
    static std::uint32_t checkOf(const KeyId& id) { return static_cast<std::uint32_t>(id.value); }
    // A map stored into another is, in every file Python writes, complete, so the
    // index of a small one is given back then and built again only if the file
    // stores into that map once more. Large maps keep theirs, so that rebuilding
    // cannot be made to cost more than this many entries per store.
    static constexpr std::size_t kIndexKeptFrom = 256;
    // A nested map held by an entry of another map: the maps of one parent are
    // chained in the order they were stored, all in one vector.
    static constexpr std::uint32_t kNoChild = std::numeric_limits<std::uint32_t>::max();
    struct ChildLink {
        std::uint32_t entry;  ///< position of the entry in the parent; kNoChild once replaced
        std::uint32_t map;    ///< map number of the nested map
        std::uint32_t next;   ///< the parent's next link, or kNoChild
    };
    struct MapNode {
        DocMap map;                 ///< its entries; a nested map is a null placeholder until STOP
        std::unique_ptr<Slot[]> index;     ///< none, or a table of 2^indexBits slots of keys and entry positions
        std::size_t cost = 0;              ///< bytes a copy of the finished map takes
        std::uint32_t firstChild = kNoChild;  ///< its first nested map in links_, in the order stored
        std::uint32_t lastChild = kNoChild;
        std::uint32_t uses = 0;            ///< entries of other maps that hold this one
        std::uint32_t height = 0;          ///< levels of maps from this one down, once put together
        std::uint8_t state = 0;            ///< 0 open, 1 being put together, 2 put together
        std::uint8_t indexBits = 0;
        std::size_t indexSize() const { return index ? std::size_t{1} << indexBits : 0; }
    };
    // What one new map entry may cost: the entry, its key number and its index share.
    static constexpr std::size_t kEntryCost = sizeof(DocMap::Entry) + 2 * sizeof(Slot);

    [[gnu::always_inline]] bool step(std::uint8_t op) {
        switch (op) {
            case PROTO: {
                std::uint64_t p;
                if (!readLE(1, p)) return false;
                if (p != kProtocol) return setError("pickle protocol " + std::to_string(p) + " is not supported (only 4)");
                return true;
            }
            case FRAME: {
                std::uint64_t length;
                if (!readLE(8, length)) return false;
                if (length > in_.size() - pos_) return setError("a frame runs past the end of the file");
                return true;
            }
            case EMPTY_DICT:
                if (!charge(sizeof(MapNode))) return false;
                if (maps_.size() >= std::numeric_limits<std::uint32_t>::max()) return setError("too many maps");
                maps_.emplace_back();
                return push(Item::ref(Kind::Map, maps_.size() - 1));
            case MEMOIZE:
                if (stackSize_ <= fence()) return setError("MEMOIZE with nothing to store");
                return memoize(stack_[stackSize_ - 1]);
            case MARK:
                if (!charge(sizeof(std::size_t))) return false;
                marks_.push_back(stackSize_);
                return true;
            case SETITEM:
                if (stackSize_ < fence() + 3) return setError("SETITEM needs a map, a key and a value");
                return storeItems(stackSize_ - 2);
            case SETITEMS: {
                if (marks_.empty()) return setError("SETITEMS without a MARK");
                const std::size_t mark = marks_.back();
                marks_.pop_back();
                if (mark <= fence()) return setError("SETITEMS has no map below its MARK");
                if ((stackSize_ - mark) % 2 != 0) return setError("SETITEMS with a key that has no value");
                return storeItems(mark);
            }
            case SHORT_BINUNICODE: {
                if (pos_ >= in_.size()) return setError("the file ends inside an opcode argument");
                const std::size_t n = in_[pos_++];
                return readText(n);
            }
            case BINUNICODE: {
                std::uint64_t n;
                return readLE(4, n) && readText(n);
            }
            case BININT1: {
                if (pos_ >= in_.size()) return setError("the file ends inside an opcode argument");
                return push(Item::makeInt(in_[pos_++]));
            }
            case BININT2: {
                std::uint64_t v;
                return readLE(2, v) && push(Item::makeInt(static_cast<std::int64_t>(v)));
            }
            case BININT: {
                std::uint64_t v;
                return readLE(4, v) && push(Item::makeInt(static_cast<std::int32_t>(static_cast<std::uint32_t>(v))));
            }
            case LONG1: return readLong1();
            case BINFLOAT: {
                if (in_.size() - pos_ < 8) return setError("the file ends inside a real number");
                std::uint64_t bits = 0;
                for (int i = 0; i < 8; ++i) bits = (bits << 8) | in_[pos_++];
                Item item = Item::of(Kind::Real);
                item.real = std::bit_cast<double>(bits);
                return push(item);
            }
            case NONE: return push(Item::of(Kind::Null));
            case NEWTRUE:
            case NEWFALSE: {
                Item item = Item::of(Kind::Bool);
                item.boolean = op == NEWTRUE;
                return push(item);
            }
            case BINGET:
            case LONG_BINGET: {
                std::uint64_t index;
                if (op == BINGET) {
                    if (pos_ >= in_.size()) return setError("the file ends inside an opcode argument");
                    index = in_[pos_++];
                } else if (!readLE(4, index)) {
                    return false;
                }
                if (index >= memo_.size())
                    return setError("a memo reference to slot " + std::to_string(index) + ", which was never filled");
                return push(recall(memo_[static_cast<std::size_t>(index)]));
            }
            default: {
                const auto name = foreignOpcodeName(op);
                if (name.empty()) return setError("unknown opcode " + hexByte(op));
                return setError("opcode " + std::string(name) + " (" + hexByte(op) + ") is not allowed in a configuration file");
            }
        }
    }

    // The memo keeps four bytes an entry: a text or map number shifted left by
    // two, its kind in the low bits, or (kind 2) the number of an item kept
    // whole in memoOther_. A file made by Python memoizes every text and map, so
    // the memo is as long as those two together.
    static constexpr std::size_t kMemoNumbers = std::size_t{1} << 30;
    bool memoize(const Item& item) {
        if (!makeRoom(memo_)) return false;
        std::size_t code;
        if ((item.kind == Kind::Text || item.kind == Kind::Map) && item.index < kMemoNumbers) {
            code = (item.index << 2) | (item.kind == Kind::Map ? 1 : 0);
        } else {
            if (memoOther_.size() >= kMemoNumbers) return setError("too many memo entries");
            if (!makeRoom(memoOther_)) return false;
            code = (memoOther_.size() << 2) | 2;
            memoOther_.push_back(item);
        }
        memo_.push_back(static_cast<std::uint32_t>(code));
        return true;
    }
    Item recall(std::uint32_t code) const {
        switch (code & 3) {
            case 0: return Item::ref(Kind::Text, code >> 2);
            case 1: return Item::ref(Kind::Map, code >> 2);
            default: return memoOther_[code >> 2];
        }
    }

    std::size_t fence() const { return marks_.empty() ? 0 : marks_.back(); }

    PickleReadResult fail(std::string reason) {
        error_ = std::move(reason);
        return failed();
    }
    PickleReadResult failed() {
        return PickleReadResult::failure(error_ + " (at byte " + std::to_string(opStart_) + ")", PickleFault{opStart_});
    }
    bool setError(std::string reason) {
        error_ = std::move(reason);
        return false;
    }

    bool charge(std::size_t bytes) {
        if (bytes > budget_) return setError("the document would need more memory than its file size allows");
        budget_ -= bytes;
        return true;
    }
    // The stack, the memo and the texts are charged as they grow.
    template <class T>
    bool makeRoom(std::vector<T>& v) {
        if (v.size() < v.capacity()) return true;
        const std::size_t room = std::max<std::size_t>(64, 2 * v.capacity());
        if (!charge((room - v.capacity()) * sizeof(T))) return false;
        v.reserve(room);
        return true;
    }
    [[gnu::always_inline]] bool push(const Item& item) {
        if (stackSize_ == stack_.size()) [[unlikely]] {
            // Grown by hand: the stack is all of the vector, stackSize_ of it in use.
            const std::size_t room = std::max<std::size_t>(64, 2 * stack_.size());
            if (!charge((room - stack_.size()) * sizeof(Item))) return false;
            stack_.resize(room);
        }
        stack_[stackSize_++] = item;
        return true;
    }

    bool readLE(std::size_t n, std::uint64_t& v) {
        if (in_.size() - pos_ < n) return setError("the file ends inside an opcode argument");
        v = 0;
        for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(in_[pos_ + i]) << (8 * i);
        pos_ += n;
        return true;
    }

    std::string_view textOf(const TextRef& t) const {
        return {reinterpret_cast<const char*>(in_.data() + t.offset), t.length};
    }

    bool readText(std::uint64_t n) {
        if (n > in_.size() - pos_) return setError("a text runs past the end of the file");
        const std::string_view text(reinterpret_cast<const char*>(in_.data() + pos_), static_cast<std::size_t>(n));
        const std::size_t offset = pos_;
        pos_ += static_cast<std::size_t>(n);
        if (!isValidUtf8(text)) return setError("a text is not valid UTF-8");
        if (!makeRoom(texts_)) return false;
        texts_.push_back(TextRef{offset, static_cast<std::uint32_t>(n), -1});
        return push(Item::ref(Kind::Text, texts_.size() - 1));
    }

    bool readLong1() {
        if (pos_ >= in_.size()) return setError("the file ends inside an opcode argument");
        const std::size_t n = in_[pos_++];
        if (in_.size() - pos_ < n) return setError("an integer runs past the end of the file");
        const std::uint8_t* b = in_.data() + pos_;
        pos_ += n;
        if (n == 0) return push(Item::makeInt(0));
        // Bytes beyond the eighth may only repeat the sign.
        if (n > 8) {
            const std::uint8_t sign = (b[7] & 0x80) ? 0xFF : 0x00;
            for (std::size_t i = 8; i < n; ++i)
                if (b[i] != sign) return setError("an integer is wider than 64 bits");
        }
        const std::size_t used = n > 8 ? 8 : n;
        std::uint64_t u = 0;
        for (std::size_t i = 0; i < used; ++i) u |= static_cast<std::uint64_t>(b[i]) << (8 * i);
        if (used < 8 && (b[used - 1] & 0x80)) u |= ~std::uint64_t{0} << (8 * used);  // sign extension
        return push(Item::makeInt(static_cast<std::int64_t>(u)));
    }

    // The key number of a text, given the first time the text serves as a key.
    // Its key is made once, and every entry with that key holds a copy of it: a
    // long key text is stored once per file, however many maps use it.
    bool internKey(TextRef& t, KeyId& id) {
        if (t.keyId < 0) {
            const std::string_view text = textOf(t);
            const auto [it, added] = keyIds_.try_emplace(text, static_cast<std::int32_t>(keyIds_.size()));
            if (added) {
                if (!charge(sizeof(std::pair<std::string_view, std::int32_t>) + 32 + sizeof(DocKey) + sizeof(KeySeen) +
                            text.size()))
                    return false;
                keys_.emplace_back(text);
                keySeen_.emplace_back();
            }
            t.keyId = it->second;
        }
        id.value = t.keyId;
        id.isText = true;
        return true;
    }

    static void indexInsert(MapNode& node, const KeyId& id, std::size_t position) {
        const std::size_t mask = node.indexSize() - 1;
        std::size_t slot = hashKey(id) & mask;
        while (node.index[slot].position != 0) slot = (slot + 1) & mask;
        node.index[slot] = Slot{static_cast<std::uint32_t>(position + 1), checkOf(id)};
    }

    bool textKeysOnly(std::size_t from) const {
        for (std::size_t i = from; i < stackSize_; i += 2)
            if (stack_[i].kind != Kind::Text) return false;
        return true;
    }

    // The key of an entry already stored (its text was interned when it was stored).
    KeyId keyOfEntry(const MapNode& node, std::size_t k) const {
        const DocKey& key = node.map.at(k).first;
        if (key.isInt()) return KeyId{key.integer(), false};
        return KeyId{keyIds_.find(key.text())->second, true};
    }

    bool growIndex(MapNode& node, std::size_t entries) {
        std::size_t size = 32;
        while (4 * entries > 3 * size) size *= 2;  // at most three quarters full
        if (size == node.indexSize()) return true;
        if (size > node.indexSize() && !charge((size - node.indexSize()) * sizeof(Slot))) return false;
        node.index = std::make_unique<Slot[]>(size);
        node.indexBits = static_cast<std::uint8_t>(std::countr_zero(size));
        for (std::size_t k = 0; k < node.map.size(); ++k) indexInsert(node, keyOfEntry(node, k), k);
        return true;
    }

    // Position of the key in the map, or the number of its entries when absent.
    // `key` is the key itself, interned if it is a text.
    static std::size_t findKey(const MapNode& node, const KeyId& id, const DocKey& key) {
        const std::size_t n = node.map.size();
        const std::uint32_t check = checkOf(id);
        if (node.index) {
            const std::size_t mask = node.indexSize() - 1;
            for (std::size_t slot = hashKey(id) & mask; node.index[slot].position != 0; slot = (slot + 1) & mask) {
                const Slot& s = node.index[slot];
                if (s.check == check && sameKey(node.map.at(s.position - 1).first, key)) return s.position - 1;
            }
            return n;
        }
        for (std::size_t i = 0; i < n; ++i)
            if (sameKey(node.map.at(i).first, key)) return i;
        return n;
    }

    // Whether a stored key is the key looked for. Every text key of the map is a
    // copy of its interned key and every integer is held in place, so the
    // cells' bytes decide.
    static bool sameKey(const DocKey& stored, const DocKey& key) { return stored.identical(key); }

    // The document value of a stack item; a map becomes a placeholder, linked by the caller.
    DocValue documentValue(const Item& item) const {
        switch (item.kind) {
            case Kind::Bool: return DocValue(item.boolean);
            case Kind::Int: return DocValue(item.integer);
            case Kind::Real: return DocValue(item.real);
            case Kind::Text: return DocValue(textOf(texts_[item.index]));
            case Kind::Null:
            case Kind::Map: break;
        }
        return DocValue();
    }
    // Charges what a value holds beyond its cell: a text's bytes.
    bool chargeValue(const Item& item) { return item.kind != Kind::Text || charge(texts_[item.index].length); }
    bool valueOf(const Item& item, DocValue& out) {
        if (!chargeValue(item)) return false;
        out = documentValue(item);
        return true;
    }

    // A new entry; a text key is a copy of its interned key.
    bool appendValue(MapNode& node, const DocKey& key, const Item& value) {
        if (!chargeValue(value)) return false;
        node.map.emplace(key, documentValue(value));
        return true;
    }

    // Stores the pairs stack_[from..] into the map at stack_[from - 1] and pops them.
    bool storeItems(std::size_t from) {
        const Item target = stack_[from - 1];
        if (target.kind != Kind::Map) return setError("a store into a value that is not a map");
        MapNode& node = maps_[target.index];
        const std::size_t adding = (stackSize_ - from) / 2;
        const std::size_t wanted = node.map.size() + adding;
        if (wanted > node.map.capacity()) {
            const std::size_t room = std::max(wanted, 2 * node.map.capacity());
            if (!charge((room - node.map.capacity()) * kEntryCost)) return false;
            node.map.reserve(room);
        }
        // The first store into a map, of text keys only (every map of parameters
        // as Python writes it), finds a repeated key by the batch its key number
        // was last seen in; the index is built only if the map is stored into again.
        const bool firstOfTexts = node.map.empty() && !node.index && adding > kIndexFrom && textKeysOnly(from);
        if (firstOfTexts) ++batch_;
        else if (wanted > kIndexFrom && !growIndex(node, wanted)) return false;
        for (std::size_t i = from; i < stackSize_; i += 2) {
            const Item& key = stack_[i];
            const Item& value = stack_[i + 1];
            KeyId id;
            DocKey intKey;
            if (key.kind == Kind::Int) {
                id.value = key.integer;
                intKey = DocKey(key.integer);
            } else if (key.kind == Kind::Text) {
                if (!internKey(texts_[key.index], id)) return false;
            } else {
                return setError("a map key that is neither a text nor an integer");
            }
            const DocKey& docKey = id.isText ? keys_[static_cast<std::size_t>(id.value)] : intKey;
            std::size_t at;
            if (firstOfTexts) {
                KeySeen& seen = keySeen_[static_cast<std::size_t>(id.value)];
                at = seen.batch == batch_ ? seen.position : node.map.size();
                if (seen.batch != batch_) seen = KeySeen{batch_, static_cast<std::uint32_t>(at)};
            } else {
                at = findKey(node, id, docKey);
            }
            if (at < node.map.size()) {
                // A key stored again keeps its place and takes the new value.
                for (std::uint32_t c = node.firstChild; c != kNoChild; c = links_[c].next) {
                    if (links_[c].entry == at) {
                        --maps_[links_[c].map].uses;
                        links_[c].entry = kNoChild;  // the link stays, unused
                        break;
                    }
                }
                if (!valueOf(value, node.map.valueAt(at))) return false;
            } else {
                if (!appendValue(node, docKey, value)) return false;
                if (node.index) indexInsert(node, id, at);
            }
            if (value.kind == Kind::Map) {
                if (links_.size() >= kNoChild) return setError("too many maps");
                if (!makeRoom(links_)) return false;
                const auto link = static_cast<std::uint32_t>(links_.size());
                links_.push_back(ChildLink{static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(value.index), kNoChild});
                if (node.lastChild == kNoChild)
                    node.firstChild = link;
                else
                    links_[node.lastChild].next = link;
                node.lastChild = link;
                MapNode& child = maps_[value.index];
                if (++child.uses > 1) shared_ = true;
                if (&child != &node && child.map.size() < kIndexKeptFrom) child.index.reset();
            }
        }
        stackSize_ = from;
        return true;
    }

    static std::size_t addSaturated(std::size_t a, std::size_t b) {
        return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max() : a + b;
    }

    bool tooDeep() {
        return setError("maps are nested deeper than " + std::to_string(limits_.maxDepth) + " levels, or a map holds itself");
    }

    // Puts a map together: every nested map finished and moved (or, when the
    // file uses it in more than one place, copied) into its placeholder.
    bool assemble(std::size_t index, int depth) {
        MapNode& node = maps_[index];
        if (node.state == 2) return true;
        if (node.state == 1 || depth > limits_.maxDepth) return tooDeep();
        node.state = 1;
        std::uint32_t height = 1;
        // What a copy would take; only a file that uses a map twice needs it.
        std::size_t cost = 0;
        if (shared_) {
            cost = sizeof(DocValue) + node.map.size() * sizeof(DocMap::Entry);
            for (const auto& [k, v] : node.map) {
                if (k.isText()) cost = addSaturated(cost, k.text().size());
                if (v.isText()) cost = addSaturated(cost, v.text().size());
            }
        }
        // maps_ does not grow any more, so references into it stay valid.
        for (std::uint32_t c = node.firstChild; c != kNoChild; c = links_[c].next) {
            const std::uint32_t entry = links_[c].entry;
            const std::uint32_t childIndex = links_[c].map;
            if (entry == kNoChild) continue;  // replaced by a later store
            if (!assemble(childIndex, depth + 1)) return false;
            MapNode& child = maps_[childIndex];
            if (depth + static_cast<int>(child.height) > limits_.maxDepth) return tooDeep();
            height = std::max(height, child.height + 1);
            cost = addSaturated(cost, child.cost);
            if (child.uses > 1) {
                if (!charge(child.cost)) return false;
                node.map.valueAt(entry) = DocValue(child.map);
                --child.uses;
            } else {
                node.map.valueAt(entry) = DocValue(std::move(child.map));
                child.uses = 0;
            }
        }
        node.height = height;
        node.cost = cost;
        node.state = 2;
        return true;
    }

    PickleReadResult finish() {
        if (stackSize_ <= fence()) return fail("STOP with nothing on the stack");
        const Item top = stack_[stackSize_ - 1];
        if (top.kind != Kind::Map) return fail("the file holds a value that is not a map");
        // What only the opcodes needed is given back before the maps are put
        // together, so that their boxes reuse it: the peak stays that of the end
        // of reading.
        std::vector<Item>().swap(stack_);
        std::vector<std::uint32_t>().swap(memo_);
        std::vector<Item>().swap(memoOther_);
        std::vector<TextRef>().swap(texts_);
        decltype(keyIds_)().swap(keyIds_);
        std::vector<DocKey>().swap(keys_);
        std::vector<KeySeen>().swap(keySeen_);
        for (MapNode& node : maps_) node.index.reset();
        if (!assemble(top.index, 1)) return failed();
        return PickleReadResult::success(std::move(maps_[top.index].map));
    }

    std::span<const std::uint8_t> in_;
    PickleReadLimits limits_;
    std::size_t pos_ = 0;
    std::size_t opStart_ = 0;
    std::size_t budget_ = 0;
    std::string error_;
    std::vector<Item> stack_;
    std::size_t stackSize_ = 0;  ///< values on the stack
    std::vector<std::size_t> marks_;
    std::vector<std::uint32_t> memo_;
    std::vector<Item> memoOther_;
    std::vector<MapNode> maps_;
    std::vector<TextRef> texts_;
    std::vector<ChildLink> links_;
    std::unordered_map<std::string_view, std::int32_t> keyIds_;
    std::vector<DocKey> keys_;  ///< the key of each key number
    // The batch of a map's first store that a key number was last stored in, and where.
    struct KeySeen {
        std::uint32_t batch = 0;
        std::uint32_t position = 0;
    };
    std::vector<KeySeen> keySeen_;  ///< by key number
    std::uint32_t batch_ = 0;
    bool shared_ = false;  ///< some map is held by two entries
};
}  // namespace

PickleEncoder::PickleEncoder() : impl_(std::make_unique<Impl>()) {}
PickleEncoder::~PickleEncoder() = default;
void PickleEncoder::beginMap(std::size_t entries) { impl_->beginMap(entries); }
void PickleEncoder::endMap() { impl_->endMap(); }
void PickleEncoder::key(std::string_view utf8) { impl_->key(utf8); }
void PickleEncoder::key(std::int64_t number) { impl_->key(number); }
void PickleEncoder::text(std::string_view utf8) { impl_->text(utf8); }
void PickleEncoder::latin1Text(std::string_view bytes) { impl_->latin1Text(bytes); }
void PickleEncoder::integer(std::int64_t number) { impl_->integer(number); }
void PickleEncoder::boolean(bool b) { impl_->boolean(b); }
void PickleEncoder::real(double d) { impl_->real(d); }
void PickleEncoder::null() { impl_->null(); }
void PickleEncoder::value(const DocValue& v) { impl_->value(v); }
PickleWriteResult PickleEncoder::finish() { return impl_->finish(); }

void PickleEncoder::map(const DocMap& m) { impl_->map(m); }

PickleWriteResult encodePickle(const DocMap& document) {
    PickleEncoder encoder;
    encoder.map(document);
    return encoder.finish();
}

PickleReadResult decodePickle(std::span<const std::uint8_t> bytes, const PickleReadLimits& limits) {
    return Reader(bytes, limits).run();
}

PickleReadResult decodePickle(std::string_view bytes, const PickleReadLimits& limits) {
    return decodePickle(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                        limits);
}

}  // namespace ondaris
