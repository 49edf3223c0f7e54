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

// Sixteen bytes that hold a key or a value, so that a map entry is 32 bytes.
// The last byte says what the cell holds (its low three bits) and, for a text
// held in place, its length (the bits above):
//
//   Map        a DocMap* in the first word (owned; copied with the cell)
//   ShortText  a text of up to 15 bytes in bytes 0..14, the unused bytes zero
//   Int        an integer in the first word
//   Special    null (0), false (1) or true (2) in the first word
//   Real       a real's bits in the first word
//   LongText   a pointer to a shared block (see TextBlock) in the first word
//
// Every byte of a cell is set, so two cells that hold a number or a short text
// the same way have the same bytes. A longer text is immutable and counted:
// copying it (a document copy, or every entry of a read file under one key
// text) adds a user. The count is atomic, so documents that share texts may be
// copied and dropped on different threads.
class Cell {
public:
    enum Tag : std::uint8_t { Map = 0, ShortText, Int, Special, Real, LongText };
    static constexpr std::size_t kInline = 15;

    Cell() noexcept { set(Special, kNull); }
    ~Cell() { release(); }
    Cell(const Cell& other) : first_(other.first_), last_(other.last_) {
        if (other.tag() == LongText) other.pointer<TextBlock>()->users.fetch_add(1, std::memory_order_relaxed);
        else if (other.tag() == Map) copyMap(other);
    }
    Cell(Cell&& other) noexcept : first_(other.first_), last_(other.last_) { other.set(Special, kNull); }
    Cell& operator=(const Cell& other) {
        if (this != &other) *this = Cell(other);
        return *this;
    }
    Cell& operator=(Cell&& other) noexcept {
        if (this != &other) {
            release();
            first_ = other.first_;
            last_ = other.last_;
            other.set(Special, kNull);
        }
        return *this;
    }

    Tag tag() const { return static_cast<Tag>((last_ >> 56) & 7); }
    /// Held the same way: the same bytes (for a long text or a map, the same block).
    bool identical(const Cell& other) const { return first_ == other.first_ && last_ == other.last_; }

    bool holdsText() const { return tag() == ShortText || tag() == LongText; }
    bool holdsInt() const { return tag() == Int; }
    bool holdsReal() const { return tag() == Real; }
    bool holdsNull() const { return tag() == Special && first_ == kNull; }
    bool holdsBool() const { return tag() == Special && first_ != kNull; }

    std::string_view text() const {
        if (tag() == ShortText) return {reinterpret_cast<const char*>(this), static_cast<std::size_t>(last_ >> 59)};
        const TextBlock* block = pointer<TextBlock>();
        return {block->chars(), block->length};
    }
    std::int64_t integer() const { return static_cast<std::int64_t>(first_); }
    double real() const { return std::bit_cast<double>(first_); }
    bool boolean() const { return first_ == kTrue; }

    // Each setter is for a cell that holds nothing of its own (just built, or null).
    void setText(std::string_view s) {
        if (s.size() > kInline) return setLongText(s);
        char bytes[16] = {};
        std::memcpy(bytes, s.data(), s.size());
        bytes[15] = static_cast<char>((s.size() << 3) | ShortText);
        std::memcpy(&first_, bytes, 8);
        std::memcpy(&last_, bytes + 8, 8);
    }
    void setInt(std::int64_t v) { set(Int, static_cast<std::uint64_t>(v)); }
    void setReal(double d) { set(Real, std::bit_cast<std::uint64_t>(d)); }
    void setBool(bool b) { set(Special, b ? kTrue : kFalse); }
    void setMap(DocMap* m) { set(Map, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(m))); }
    template <class T>
    T* pointer() const {
        return reinterpret_cast<T*>(static_cast<std::uintptr_t>(first_));
    }

private:
    // A longer text: its users, its length, then its bytes.
    struct TextBlock {
        std::atomic<std::size_t> users;
        std::size_t length;
        const char* chars() const { return reinterpret_cast<const char*>(this + 1); }
    };
    static constexpr std::uint64_t kNull = 0;
    static constexpr std::uint64_t kFalse = 1;
    static constexpr std::uint64_t kTrue = 2;

    void set(Tag t, std::uint64_t first) {
        first_ = first;
        last_ = static_cast<std::uint64_t>(t) << 56;
    }
    void release() {
        if (tag() == Map || tag() == LongText) releaseOwned();
    }
    void setLongText(std::string_view s);
    void copyMap(const Cell& other);
    void releaseOwned();

    std::uint64_t first_;
    std::uint64_t last_;
};

static_assert(sizeof(Cell) == 16);
static_assert(std::endian::native == std::endian::little, "the tag byte is the last word's top byte");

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
    /// separate blocks are not identical; copies of one key are.
    bool identical(const DocKey& other) const { return cell_.identical(other.cell_); }

    bool operator==(const DocKey& other) const {
        if (identical(other)) return true;
        if (isText() != other.isText()) return false;
        return isText() ? text() == other.text() : integer() == other.integer();
    }
    bool operator!=(const DocKey& other) const { return !(*this == other); }

private:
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
    ~DocMap() = default;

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
            case detail::Cell::Int: return Kind::Int;
            case detail::Cell::Special: return cell_.holdsNull() ? Kind::Null : Kind::Bool;
            case detail::Cell::Real: break;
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
