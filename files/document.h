// The value tree of a configuration file: maps (kept in insertion order, keys
// text or integer), texts (UTF-8), integers, booleans, reals and null. Nothing
// else can be stored in a .cfg file, so nothing else can be held here.
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ondaris {

class DocMap;

namespace detail {

struct TextDrops;

// Eight bytes that hold a key or a value, so that a map entry is 16 bytes. The
// low three bits of the word say what the rest is:
//
//   0  a map: the word is a DocMap* (owned; copied with the cell)
//   1  a text of up to 7 bytes in place: bits 3..5 its length, bytes 1..7 the
//      text, the unused bytes zero (so equal short texts have equal words)
//   2  an integer of 61 bits, in the word's upper bits
//   3  null (rest 0), false (rest 1) or true (rest 2)
//   4  a real whose lowest three bits are zero (1.0, 0.5, 433.0 ...): its bits
//   5  a longer text: a pointer to a shared block (see TextBlock)
//   6  an integer that needs all 64 bits, behind a pointer (owned)
//   7  any other real, behind a pointer (owned)
//
// Every pointer here comes from operator new, so its three low bits are free.
// A longer text is immutable and reference-counted: copying it (a document copy,
// or the reader giving every map of a file the same key text) only counts one
// more user. The count is atomic, so documents that share texts may be copied
// and dropped on different threads.
class Cell {
public:
    enum Tag : std::uint8_t { Map = 0, ShortText, SmallInt, Special, ShortReal, LongText, LongInt, LongReal };
    static constexpr std::size_t kInline = 7;

    Cell() { word_ = kNull; }
    ~Cell() { release(); }
    Cell(const Cell& other) {
        word_ = other.word_;
        if (other.tag() != Map && other.tag() < LongText) return;  // nothing behind the word
        copyOwned(other);
    }
    Cell(Cell&& other) noexcept {
        word_ = other.word_;
        other.word_ = kNull;
    }
    Cell& operator=(const Cell& other) {
        if (this != &other) {
            Cell copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    Cell& operator=(Cell&& other) noexcept {
        if (this != &other) {
            release();
            word_ = other.word_;
            other.word_ = kNull;
        }
        return *this;
    }

    Tag tag() const { return static_cast<Tag>(word_ & 7); }
    /// The cell's word: equal words hold equal keys and values (the converse
    /// does not hold for what lies behind a pointer).
    std::uint64_t word() const { return word_; }

    bool holdsText() const { return tag() == ShortText || tag() == LongText; }
    bool holdsInt() const { return tag() == SmallInt || tag() == LongInt; }
    bool holdsReal() const { return tag() == ShortReal || tag() == LongReal; }
    bool holdsNull() const { return word_ == kNull; }
    bool holdsBool() const { return tag() == Special && word_ != kNull; }

    std::string_view text() const {
        if (tag() == ShortText) return {reinterpret_cast<const char*>(&word_) + 1, (word_ >> 3) & 7};
        const TextBlock* block = pointer<TextBlock>();
        return {block->chars(), block->length};
    }
    std::int64_t integer() const {
        if (tag() == SmallInt) return static_cast<std::int64_t>(word_) >> 3;
        return *pointer<std::int64_t>();
    }
    double real() const {
        if (tag() == ShortReal) return std::bit_cast<double>(word_ & ~std::uint64_t{7});
        return *pointer<double>();
    }
    bool boolean() const { return word_ == kTrue; }

    // Each setter is for a cell that holds nothing of its own (just built, or null).
    void setText(std::string_view s) {
        if (s.size() > kInline) return setLongText(s);
        std::uint64_t w = 0;
        std::memcpy(reinterpret_cast<char*>(&w) + 1, s.data(), s.size());
        word_ = w | (s.size() << 3) | ShortText;
    }
    static bool fitsInPlace(std::int64_t v) { return v >= kSmallMin && v <= kSmallMax; }
    static bool fitsInPlace(double d) { return (std::bit_cast<std::uint64_t>(d) & 7) == 0; }
    /// What a box behind a pointer costs in memory, allocator's share included.
    static constexpr std::size_t kBoxBytes = 16;

    void setInt(std::int64_t v) {
        if (fitsInPlace(v)) {
            word_ = (static_cast<std::uint64_t>(v) << 3) | SmallInt;
            return;
        }
        setPointer(LongInt, new std::int64_t(v));
    }
    void setReal(double d) {
        if (fitsInPlace(d)) {
            word_ = std::bit_cast<std::uint64_t>(d) | ShortReal;
            return;
        }
        setPointer(LongReal, new double(d));
    }
    void setBool(bool b) { word_ = b ? kTrue : kFalse; }
    void setMap(DocMap* m) { setPointer(Map, m); }
    // For a reader that gives one long text to many keys: a copy not yet counted
    // as a user of the text, and the count added for all such copies at once.
    [[gnu::always_inline]] static Cell uncountedCopy(const Cell& other) {
        if (other.tag() == Map || other.tag() == LongInt || other.tag() == LongReal) return Cell(other);
        Cell copy;
        copy.word_ = other.word_;
        return copy;
    }
    void addUsers(std::size_t n) const {
        if (tag() == LongText && n != 0) pointer<TextBlock>()->users.fetch_add(n, std::memory_order_relaxed);
    }
    template <class T>
    T* pointer() const {
        return reinterpret_cast<T*>(static_cast<std::uintptr_t>(word_ & ~std::uint64_t{7}));
    }

private:
    // A longer text: its users, its length, then its bytes.
    struct TextBlock {
        std::atomic<std::size_t> users;
        std::size_t length;
        const char* chars() const { return reinterpret_cast<const char*>(this + 1); }
    };
    static constexpr std::uint64_t kNull = Special;
    static constexpr std::uint64_t kFalse = (1 << 3) | Special;
    static constexpr std::uint64_t kTrue = (2 << 3) | Special;
    static constexpr std::int64_t kSmallMin = -(std::int64_t{1} << 60);
    static constexpr std::int64_t kSmallMax = (std::int64_t{1} << 60) - 1;

    void setPointer(Tag t, void* p) { word_ = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p)) | t; }
    void release() {
        if (tag() == Map || tag() >= LongText) releaseOwned();
    }
    void setLongText(std::string_view s);
    void releaseOwned();
    friend struct TextDrops;

public:
    // Gives a long text's user to `drops` and leaves the cell null (see DocMap::~DocMap).
    void dropText(TextDrops& drops);
    void copyOwned(const Cell& other);

    std::uint64_t word_;
};

static_assert(sizeof(Cell) == 8);
static_assert(std::endian::native == std::endian::little, "a short text lies in the bytes above the tag byte");

}  // namespace detail

/// Key of a map entry: an integer (routing-table row numbers) or a UTF-8 text.
class DocKey {
public:
    DocKey() { cell_.setInt(0); }
    // int, long and long long, each its own type everywhere; int64_t is one of
    // the last two (long on Linux, long long on Windows).
    DocKey(long long number) { cell_.setInt(number); }
    DocKey(long number) : DocKey(static_cast<long long>(number)) {}
    DocKey(int number) : DocKey(static_cast<long long>(number)) {}
    DocKey(std::string_view text) { cell_.setText(text); }
    DocKey(const std::string& text) : DocKey(std::string_view(text)) {}
    DocKey(const char* text) : DocKey(std::string_view(text)) {}

    bool isText() const { return cell_.holdsText(); }
    bool isInt() const { return !cell_.holdsText(); }
    std::string_view text() const { return cell_.text(); }
    std::int64_t integer() const { return cell_.integer(); }
    /// Held the same way: true means equal keys. Two equal long texts held in
    /// separate blocks (or two equal 64-bit integers) are not identical.
    bool identical(const DocKey& other) const { return cell_.word() == other.cell_.word(); }

    /// For a reader that gives one key to many entries (the parameters of every
    /// radio): a copy that does not yet count as a user of a long text. The
    /// caller adds the number of such copies with addUsers before any copy or the
    /// key itself is destroyed; one atomic addition then stands for them all.
    [[gnu::always_inline]] static DocKey uncountedCopy(const DocKey& key) {
        return DocKey(detail::Cell::uncountedCopy(key.cell_));
    }
    void addUsers(std::size_t copies) const { cell_.addUsers(copies); }

    bool operator==(const DocKey& other) const {
        if (identical(other)) return true;
        if (isText() != other.isText()) return false;
        return isText() ? text() == other.text() : integer() == other.integer();
    }
    bool operator!=(const DocKey& other) const { return !(*this == other); }

private:
    friend class DocMap;
    explicit DocKey(detail::Cell&& cell) : cell_(std::move(cell)) {}

    detail::Cell cell_;
};

/// Map of a document. Entries keep the order in which they were first inserted;
/// storing a key that is already present replaces the value in place.
class DocMap {
public:
    // `class DocValue` here also declares the value class (defined below) in
    // this namespace, so the header names each class once.
    using Entry = std::pair<DocKey, class DocValue>;

    DocMap() = default;
    DocMap(std::initializer_list<Entry> entries);
    DocMap(const DocMap&) = default;
    DocMap(DocMap&&) noexcept = default;
    DocMap& operator=(const DocMap&) = default;
    DocMap& operator=(DocMap&&) noexcept = default;
    ~DocMap();

    /// The value under key, or nullptr.
    const DocValue* find(const DocKey& key) const;
    DocValue* find(const DocKey& key);
    const DocValue* find(std::string_view textKey) const;
    DocValue* find(std::string_view textKey);
    const DocValue* find(const char* textKey) const;
    DocValue* find(const char* textKey);
    bool contains(std::string_view textKey) const;

    /// Stores value under key; a new key goes to the end, an existing one keeps its place.
    void set(DocKey key, DocValue value);
    /// Appends without looking for an existing key (the caller knows it is new).
    void append(DocKey key, DocValue value);
    /// Appends an entry built in place from the arguments of std::pair (the caller
    /// knows the key is new).
    template <class... Args>
    Entry& emplace(Args&&... args);

    // Defined below DocValue, which they need complete.
    std::size_t size() const;
    bool empty() const;
    std::vector<Entry>::const_iterator begin() const;
    std::vector<Entry>::const_iterator end() const;
    const Entry& at(std::size_t i) const;
    /// The value of the i-th entry, to replace it in place.
    DocValue& valueAt(std::size_t i);
    void reserve(std::size_t n);
    std::size_t capacity() const;

    bool operator==(const DocMap& other) const;

private:
    void dropTexts(detail::TextDrops& drops);

    std::vector<Entry> entries_;
};

/// One value of a document.
class DocValue {
public:
    /// What a value holds, in this order.
    enum class Kind : std::uint8_t { Null, Bool, Int, Real, Text, Map };

    DocValue() = default;
    DocValue(std::nullptr_t) {}
    DocValue(bool b) { cell_.setBool(b); }
    DocValue(int i) : DocValue(static_cast<long long>(i)) {}
    DocValue(long i) : DocValue(static_cast<long long>(i)) {}
    DocValue(long long i) { cell_.setInt(static_cast<std::int64_t>(i)); }
    DocValue(double d) { cell_.setReal(d); }
    DocValue(const char* s) : DocValue(std::string_view(s)) {}
    DocValue(const std::string& s) : DocValue(std::string_view(s)) {}
    DocValue(std::string_view s) { cell_.setText(s); }
    DocValue(DocMap m);

    Kind kind() const {
        switch (cell_.tag()) {
            case detail::Cell::Map: return Kind::Map;
            case detail::Cell::ShortText:
            case detail::Cell::LongText: return Kind::Text;
            case detail::Cell::SmallInt:
            case detail::Cell::LongInt: return Kind::Int;
            case detail::Cell::Special: return cell_.holdsNull() ? Kind::Null : Kind::Bool;
            case detail::Cell::ShortReal:
            case detail::Cell::LongReal: break;
        }
        return Kind::Real;
    }
    bool isNull() const { return cell_.holdsNull(); }
    bool isBool() const { return cell_.holdsBool(); }
    bool isInt() const { return cell_.holdsInt(); }
    bool isReal() const { return cell_.holdsReal(); }
    bool isText() const { return cell_.holdsText(); }
    bool isMap() const { return cell_.tag() == detail::Cell::Map; }

    // Each asks for its own kind, as std::get would.
    bool boolean() const {
        if (!isBool()) wrongKind();
        return cell_.boolean();
    }
    std::int64_t integer() const {
        if (!isInt()) wrongKind();
        return cell_.integer();
    }
    double real() const {
        if (!isReal()) wrongKind();
        return cell_.real();
    }
    std::string_view text() const {
        if (!isText()) wrongKind();
        return cell_.text();
    }
    const DocMap& map() const {
        if (!isMap()) wrongKind();
        return *cell_.pointer<DocMap>();
    }
    DocMap& map() {
        if (!isMap()) wrongKind();
        return *cell_.pointer<DocMap>();
    }

    /// Name of the kind, for messages: "map", "text", "integer", "boolean", "real", "null".
    std::string_view kindName() const;

    bool operator==(const DocValue& other) const;
    bool operator!=(const DocValue& other) const { return !(*this == other); }

private:
    [[noreturn]] static void wrongKind();

    friend class DocMap;
    detail::Cell cell_;
};

inline std::size_t DocMap::size() const { return entries_.size(); }
inline bool DocMap::empty() const { return entries_.empty(); }
inline std::vector<DocMap::Entry>::const_iterator DocMap::begin() const { return entries_.begin(); }
inline std::vector<DocMap::Entry>::const_iterator DocMap::end() const { return entries_.end(); }
inline const DocMap::Entry& DocMap::at(std::size_t i) const { return entries_[i]; }
inline DocValue& DocMap::valueAt(std::size_t i) { return entries_[i].second; }
template <class... Args>
DocMap::Entry& DocMap::emplace(Args&&... args) {
    return entries_.emplace_back(std::forward<Args>(args)...);
}
inline bool DocMap::contains(std::string_view textKey) const { return find(textKey) != nullptr; }
inline const DocValue* DocMap::find(const char* textKey) const { return find(std::string_view(textKey)); }
inline DocValue* DocMap::find(const char* textKey) { return find(std::string_view(textKey)); }
inline void DocMap::reserve(std::size_t n) { entries_.reserve(n); }
inline std::size_t DocMap::capacity() const { return entries_.capacity(); }

/// Key text for messages: the text itself, or the integer in decimal.
std::string keyToString(const DocKey& key);

/// Appends bytes, read as the characters U+0000..U+00FF, in UTF-8.
void appendLatin1AsUtf8(std::string& out, std::string_view bytes);

/// True when text is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isValidUtf8(std::string_view text);

/// Readable rendering of a document for test failures and logs (not a file format).
std::string describeDocument(const DocValue& value);

}  // namespace ondaris
