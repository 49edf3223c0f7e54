#include "files/pickle.h"

#include <array>
#include <bit>
#include <cstring>
#include <deque>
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

// Mirrors the output buffer of Python's C pickler: frames are opened lazily by
// the first write after a commit, committed when a value is about to be saved
// and the frame already holds kFrameSizeTarget bytes, and a text of
// kFrameSizeTarget bytes or more is written outside any frame.
class Writer {
public:
    PickleWriteResult run(const DocMap& document) {
        const std::uint8_t header[2] = {PROTO, kProtocol};
        write(header, 2);
        framing_ = true;
        if (!saveMap(document, 1)) return {std::nullopt, error_};
        writeOp(STOP);
        commitFrame();
        framing_ = false;
        return {std::move(out_), {}};
    }

private:
    void write(const void* data, std::size_t n) {
        if (framing_ && !frameOpen_) {
            frameStart_ = out_.size();
            frameOpen_ = true;
            out_.append(kFrameHeaderSize, '\xFE');
        }
        out_.append(static_cast<const char*>(data), n);
    }
    void writeOp(std::uint8_t op) { write(&op, 1); }

    void commitFrame() {
        if (!framing_ || !frameOpen_) return;
        const std::size_t length = out_.size() - frameStart_ - kFrameHeaderSize;
        if (length >= kFrameSizeMin) {
            out_[frameStart_] = static_cast<char>(FRAME);
            for (std::size_t i = 0; i < 8; ++i)
                out_[frameStart_ + 1 + i] = static_cast<char>((static_cast<std::uint64_t>(length) >> (8 * i)) & 0xFF);
        } else {
            out_.erase(frameStart_, kFrameHeaderSize);
        }
        frameOpen_ = false;
    }

    // Called before every value (key, entry value or nested map).
    void opcodeBoundary() {
        if (framing_ && frameOpen_ && out_.size() - frameStart_ - kFrameHeaderSize >= kFrameSizeTarget) commitFrame();
    }

    void writeTextBody(const std::uint8_t* header, std::size_t headerSize, std::string_view data) {
        const bool bypass = data.size() >= kFrameSizeTarget;
        const bool framing = framing_;
        if (bypass) {
            commitFrame();
            framing_ = false;
        }
        write(header, headerSize);
        write(data.data(), data.size());
        framing_ = framing;
    }

    void memoize() {
        writeOp(MEMOIZE);
        ++memoCount_;
    }

    bool saveText(std::string_view text) {
        if (!isValidUtf8(text)) {
            error_ = "a text is not valid UTF-8";
            return false;
        }
        if (text.size() <= 0xFF) {
            const std::uint8_t header[2] = {SHORT_BINUNICODE, static_cast<std::uint8_t>(text.size())};
            writeTextBody(header, 2, text);
        } else if (text.size() <= 0xFFFFFFFFu) {
            const auto n = static_cast<std::uint32_t>(text.size());
            const std::uint8_t header[5] = {BINUNICODE, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                            static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
            writeTextBody(header, 5, text);
        } else {
            error_ = "a text is longer than 4 GiB";
            return false;
        }
        memoize();
        return true;
    }

    void saveGet(std::uint64_t index) {
        if (index < 256) {
            const std::uint8_t b[2] = {BINGET, static_cast<std::uint8_t>(index)};
            write(b, 2);
        } else {
            const std::uint8_t b[5] = {LONG_BINGET, static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8),
                                       static_cast<std::uint8_t>(index >> 16), static_cast<std::uint8_t>(index >> 24)};
            write(b, 5);
        }
    }

    void saveInt(std::int64_t v) {
        if (v >= 0 && v <= 0xFF) {
            const std::uint8_t b[2] = {BININT1, static_cast<std::uint8_t>(v)};
            write(b, 2);
        } else if (v >= 0 && v <= 0xFFFF) {
            const std::uint8_t b[3] = {BININT2, static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
            write(b, 3);
        } else if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
            const auto u = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
            const std::uint8_t b[5] = {BININT, static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                                       static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
            write(b, 5);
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
            write(b, 2 + n);
        }
    }

    void saveReal(double d) {
        const auto bits = std::bit_cast<std::uint64_t>(d);
        std::uint8_t b[9] = {BINFLOAT};
        for (std::size_t i = 0; i < 8; ++i) b[1 + i] = static_cast<std::uint8_t>(bits >> (8 * (7 - i)));
        write(b, 9);
    }

    // Keys repeat across maps (routing rows, the radios of a project); the older
    // tool's keys are one shared object per text, so a repeated key becomes a memo
    // reference while a value text is always written out.
    bool saveKey(const DocKey& key) {
        opcodeBoundary();
        if (const auto* i = std::get_if<std::int64_t>(&key)) {
            saveInt(*i);
            return true;
        }
        const auto& text = std::get<std::string>(key);
        if (const auto it = keyMemo_.find(text); it != keyMemo_.end()) {
            saveGet(it->second);
            return true;
        }
        const std::uint64_t index = memoCount_;
        if (!saveText(text)) return false;
        keyMemo_.emplace(text, index);
        return true;
    }

    bool saveValue(const DocValue& value, int depth) {
        opcodeBoundary();
        switch (value.storage().index()) {
            case 0: writeOp(NONE); return true;
            case 1: writeOp(value.boolean() ? NEWTRUE : NEWFALSE); return true;
            case 2: saveInt(value.integer()); return true;
            case 3: saveReal(value.real()); return true;
            case 4: return saveText(value.text());
            default: return saveMap(value.map(), depth + 1);
        }
    }

    bool saveEntry(const DocMap::Entry& entry, int depth) {
        return saveKey(entry.first) && saveValue(entry.second, depth);
    }

    bool saveMap(const DocMap& map, int depth) {
        if (depth > kWriterMaxDepth) {
            error_ = "maps are nested deeper than " + std::to_string(kWriterMaxDepth) + " levels";
            return false;
        }
        writeOp(EMPTY_DICT);
        memoize();
        if (map.empty()) return true;
        if (map.size() == 1) {
            if (!saveEntry(map.at(0), depth)) return false;
            writeOp(SETITEM);
            return true;
        }
        std::size_t i = 0;
        std::size_t inGroup = 0;
        do {
            writeOp(MARK);
            inGroup = 0;
            while (i < map.size() && inGroup < kBatchSize) {
                if (!saveEntry(map.at(i), depth)) return false;
                ++i;
                ++inGroup;
            }
            writeOp(SETITEMS);
        } while (inGroup == kBatchSize);  // a full group is always followed by another, maybe empty
        return true;
    }

    std::string out_;
    std::size_t frameStart_ = 0;
    bool frameOpen_ = false;
    bool framing_ = false;
    std::uint64_t memoCount_ = 0;
    std::unordered_map<std::string, std::uint64_t> keyMemo_;
    std::string error_;
};

// ---------------------------------------------------------------- reader

// The reader runs over its own small object store instead of building document
// values directly: a memo reference shares the referenced map (a later SETITEMS
// through either reference is seen by both, as in Python), and nothing is
// copied until STOP, when the tree is built once under a depth limit. Texts are
// interned so that keys compare by number. Every allocation, while reading and
// while building, is charged to one budget that grows with the file size, so a
// hostile file cannot make the reader hold more than a fixed multiple of itself.
class Reader {
public:
    Reader(std::span<const std::uint8_t> in, const PickleReadLimits& limits) : in_(in), limits_(limits) {
        constexpr std::size_t most = std::numeric_limits<std::size_t>::max();
        const std::size_t scaled = in.size() > most / limits.memoryPerFileByte ? most : in.size() * limits.memoryPerFileByte;
        budget_ = scaled > most - limits.extraMemoryBudget ? most : scaled + limits.extraMemoryBudget;
    }

    PickleReadResult run() {
        if (in_.empty()) return fail("the file is empty");
        if (in_[0] != PROTO) return fail("the file does not start with the pickle protocol marker");
        if (in_.size() < 2) return fail("the file ends inside the protocol marker");
        if (in_[1] != kProtocol) return fail("pickle protocol " + std::to_string(in_[1]) + " is not supported (only 4)");
        pos_ = 2;
        for (;;) {
            if (pos_ >= in_.size()) return fail("the file ends before its STOP opcode");
            opStart_ = pos_;
            const std::uint8_t op = in_[pos_++];
            if (!step(op)) return failed();
            if (op == STOP) return finish();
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

    // A key is an integer or an interned text; (isText, value) identifies it.
    struct KeyId {
        bool isText = false;
        std::int64_t value = 0;
        bool operator==(const KeyId&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const KeyId& k) const {
            return std::hash<std::int64_t>{}(k.value) ^ (k.isText ? 0x9E3779B97F4A7C15ull : 0);
        }
    };
    // Small maps are searched; a map that grows past kIndexFrom entries gets an index.
    static constexpr std::size_t kIndexFrom = 16;
    struct MapNode {
        std::vector<std::pair<KeyId, Item>> entries;
        std::unique_ptr<std::unordered_map<KeyId, std::size_t, KeyHash>> position;
    };
    // What one new map entry may cost while reading: the entry and its share of an index.
    static constexpr std::size_t kEntryCost = sizeof(std::pair<KeyId, Item>) + 64;
    static constexpr std::size_t kTextOverhead = sizeof(std::string) + 64;

    bool step(std::uint8_t op) {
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
                maps_.emplace_back();
                return push(Item::ref(Kind::Map, maps_.size() - 1));
            case MEMOIZE:
                if (stack_.size() <= fence()) return setError("MEMOIZE with nothing to store");
                if (!charge(sizeof(Item))) return false;
                memo_.push_back(stack_.back());
                return true;
            case MARK:
                if (!charge(sizeof(std::size_t))) return false;
                marks_.push_back(stack_.size());
                return true;
            case SETITEM:
                if (stack_.size() < fence() + 3) return setError("SETITEM needs a map, a key and a value");
                return storeItems(stack_.size() - 2);
            case SETITEMS: {
                if (marks_.empty()) return setError("SETITEMS without a MARK");
                const std::size_t mark = marks_.back();
                marks_.pop_back();
                if (mark <= fence()) return setError("SETITEMS has no map below its MARK");
                if ((stack_.size() - mark) % 2 != 0) return setError("SETITEMS with a key that has no value");
                return storeItems(mark);
            }
            case SHORT_BINUNICODE:
            case BINUNICODE: {
                std::uint64_t n;
                return readLE(op == SHORT_BINUNICODE ? 1 : 4, n) && readText(n);
            }
            case BININT1:
            case BININT2: {
                std::uint64_t v;
                return readLE(op == BININT1 ? 1 : 2, v) && push(Item::makeInt(static_cast<std::int64_t>(v)));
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
                if (!readLE(op == BINGET ? 1 : 4, index)) return false;
                if (index >= memo_.size())
                    return setError("a memo reference to slot " + std::to_string(index) + ", which was never filled");
                return push(memo_[index]);
            }
            case STOP: return true;
            default: {
                const auto name = foreignOpcodeName(op);
                if (name.empty()) return setError("unknown opcode " + hexByte(op));
                return setError("opcode " + std::string(name) + " (" + hexByte(op) + ") is not allowed in a configuration file");
            }
        }
    }

    std::size_t fence() const { return marks_.empty() ? 0 : marks_.back(); }

    PickleReadResult fail(std::string reason) {
        error_ = std::move(reason);
        return failed();
    }
    PickleReadResult failed() {
        PickleReadResult r;
        r.error = error_ + " (at byte " + std::to_string(opStart_) + ")";
        r.errorOffset = opStart_;
        return r;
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
    bool push(const Item& item) {
        if (!charge(sizeof(Item))) return false;
        stack_.push_back(item);
        return true;
    }

    bool readLE(std::size_t n, std::uint64_t& v) {
        if (in_.size() - pos_ < n) return setError("the file ends inside an opcode argument");
        v = 0;
        for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(in_[pos_ + i]) << (8 * i);
        pos_ += n;
        return true;
    }

    bool readText(std::uint64_t n) {
        if (n > in_.size() - pos_) return setError("a text runs past the end of the file");
        const std::string_view text(reinterpret_cast<const char*>(in_.data() + pos_), static_cast<std::size_t>(n));
        pos_ += static_cast<std::size_t>(n);
        if (!isValidUtf8(text)) return setError("a text is not valid UTF-8");
        std::size_t id;
        if (const auto it = textIds_.find(text); it != textIds_.end()) {
            id = it->second;
        } else {
            if (!charge(text.size() + kTextOverhead)) return false;
            id = texts_.size();
            texts_.emplace_back(text);
            textIds_.emplace(texts_.back(), id);
        }
        return push(Item::ref(Kind::Text, id));
    }

    bool readLong1() {
        std::uint64_t n;
        if (!readLE(1, n)) return false;
        if (in_.size() - pos_ < n) return setError("an integer runs past the end of the file");
        const std::uint8_t* b = in_.data() + pos_;
        pos_ += static_cast<std::size_t>(n);
        if (n == 0) return push(Item::makeInt(0));
        // Bytes beyond the eighth may only repeat the sign.
        if (n > 8) {
            const std::uint8_t sign = (b[7] & 0x80) ? 0xFF : 0x00;
            for (std::size_t i = 8; i < n; ++i)
                if (b[i] != sign) return setError("an integer is wider than 64 bits");
        }
        const std::size_t used = n > 8 ? 8 : static_cast<std::size_t>(n);
        std::uint64_t u = 0;
        for (std::size_t i = 0; i < used; ++i) u |= static_cast<std::uint64_t>(b[i]) << (8 * i);
        if (used < 8 && (b[used - 1] & 0x80)) u |= ~std::uint64_t{0} << (8 * used);  // sign extension
        return push(Item::makeInt(static_cast<std::int64_t>(u)));
    }

    // Position of id in map, or entries.size() when absent.
    static std::size_t findKey(const MapNode& map, const KeyId& id) {
        if (map.position) {
            const auto it = map.position->find(id);
            return it == map.position->end() ? map.entries.size() : it->second;
        }
        for (std::size_t i = 0; i < map.entries.size(); ++i)
            if (map.entries[i].first == id) return i;
        return map.entries.size();
    }

    // Stores the pairs stack_[from..] into the map at stack_[from - 1] and pops them.
    bool storeItems(std::size_t from) {
        const Item target = stack_[from - 1];
        if (target.kind != Kind::Map) return setError("a store into a value that is not a map");
        MapNode& map = maps_[target.index];
        for (std::size_t i = from; i < stack_.size(); i += 2) {
            const Item& key = stack_[i];
            KeyId id;
            if (key.kind == Kind::Int) {
                id.value = key.integer;
            } else if (key.kind == Kind::Text) {
                id.isText = true;
                id.value = static_cast<std::int64_t>(key.index);
            } else {
                return setError("a map key that is neither a text nor an integer");
            }
            const std::size_t at = findKey(map, id);
            if (at < map.entries.size()) {
                map.entries[at].second = stack_[i + 1];
                continue;
            }
            if (!charge(kEntryCost)) return false;
            map.entries.emplace_back(id, stack_[i + 1]);
            if (map.position) {
                map.position->emplace(id, at);
            } else if (map.entries.size() > kIndexFrom) {
                map.position = std::make_unique<std::unordered_map<KeyId, std::size_t, KeyHash>>();
                for (std::size_t k = 0; k < map.entries.size(); ++k) map.position->emplace(map.entries[k].first, k);
            }
        }
        stack_.resize(from);
        return true;
    }

    bool build(const Item& item, int depth, DocValue& out) {
        switch (item.kind) {
            case Kind::Null: out = DocValue(); return charge(sizeof(DocValue));
            case Kind::Bool: out = DocValue(item.boolean); return charge(sizeof(DocValue));
            case Kind::Int: out = DocValue(item.integer); return charge(sizeof(DocValue));
            case Kind::Real: out = DocValue(item.real); return charge(sizeof(DocValue));
            case Kind::Text:
                if (!charge(sizeof(DocValue) + texts_[item.index].size())) return false;
                out = DocValue(texts_[item.index]);
                return true;
            case Kind::Map: {
                DocMap map;
                if (!buildMap(item.index, depth + 1, map)) return false;
                out = DocValue(std::move(map));
                return true;
            }
        }
        return false;
    }

    bool buildMap(std::size_t index, int depth, DocMap& out) {
        if (depth > limits_.maxDepth)
            return setError("maps are nested deeper than " + std::to_string(limits_.maxDepth) +
                            " levels, or a map holds itself");
        const MapNode& node = maps_[index];
        if (!charge(sizeof(DocValue) + node.entries.size() * sizeof(DocMap::Entry))) return false;
        out.reserve(node.entries.size());
        for (const auto& [key, value] : node.entries) {
            DocKey docKey;
            if (key.isText) {
                const std::string& text = texts_[static_cast<std::size_t>(key.value)];
                if (!charge(text.size())) return false;
                docKey = text;
            } else {
                docKey = key.value;
            }
            DocValue v;
            if (!build(value, depth, v)) return false;
            out.append(std::move(docKey), std::move(v));
        }
        return true;
    }

    PickleReadResult finish() {
        if (stack_.size() <= fence()) return fail("STOP with nothing on the stack");
        const Item top = stack_.back();
        if (top.kind != Kind::Map) return fail("the file holds a value that is not a map");
        DocMap document;
        if (!buildMap(top.index, 1, document)) return failed();
        PickleReadResult r;
        r.document = std::move(document);
        return r;
    }

    std::span<const std::uint8_t> in_;
    PickleReadLimits limits_;
    std::size_t pos_ = 0;
    std::size_t opStart_ = 0;
    std::size_t budget_ = 0;
    std::string error_;
    std::vector<Item> stack_;
    std::vector<std::size_t> marks_;
    std::vector<Item> memo_;
    std::vector<MapNode> maps_;
    std::deque<std::string> texts_;  // a deque keeps the views in textIds_ valid
    std::unordered_map<std::string_view, std::size_t> textIds_;
};

}  // namespace

PickleWriteResult encodePickle(const DocMap& document) { return Writer{}.run(document); }

PickleReadResult decodePickle(std::span<const std::uint8_t> bytes, const PickleReadLimits& limits) {
    return Reader(bytes, limits).run();
}

PickleReadResult decodePickle(std::string_view bytes, const PickleReadLimits& limits) {
    return decodePickle(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                        limits);
}

}  // namespace ondaris
