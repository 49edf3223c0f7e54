// The value tree of a configuration file: maps (kept in insertion order, keys
// text or integer), texts (UTF-8), integers, booleans, reals and null. Nothing
// else can be stored in a .cfg file, so nothing else can be held here.
#pragma once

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

namespace detail {

// Sixteen bytes that hold a key or a value: a text of up to 15 bytes in place,
// a longer text or a map behind a pointer, or a scalar. Keys and values of a
// configuration are nearly all short, so most entries of a document need no
// allocation of their own and a map entry is 32 bytes.
class Cell {
public:
    // The last byte: 0..15 is the length of a text held in place, the others name
    // what the cell holds.
    enum Tag : std::uint8_t { HeapText = 16, Null, Bool, Int, Real, Map };
    static constexpr std::size_t kInline = 15;

    Cell() { bytes_[kInline] = Null; }
    ~Cell() { release(); }
    Cell(const Cell& other) {
        if (other.tag() == HeapText || other.tag() == Map)
            copyFrom(other);
        else
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    }
    Cell(Cell&& other) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.bytes_[kInline] = Null;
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
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
            other.bytes_[kInline] = Null;
        }
        return *this;
    }

    std::uint8_t tag() const { return bytes_[kInline]; }
    bool holdsText() const { return tag() <= HeapText; }
    std::string_view text() const {
        if (tag() < HeapText) return {reinterpret_cast<const char*>(bytes_), tag()};
        const char* block = pointer<const char>();
        std::size_t n;
        std::memcpy(&n, block, sizeof n);
        return {block + sizeof n, n};
    }
    std::int64_t word() const {
        std::int64_t w;
        std::memcpy(&w, bytes_, sizeof w);
        return w;
    }

    void setText(std::string_view s) {
        if (s.size() > kInline) return setLongText(s);
        std::memcpy(bytes_, s.data(), s.size());
        bytes_[kInline] = static_cast<std::uint8_t>(s.size());
    }
    void setWord(Tag t, std::int64_t w) {
        std::memcpy(bytes_, &w, sizeof w);
        bytes_[kInline] = t;
    }
    void setPointer(Tag t, void* p) {
        std::memcpy(bytes_, &p, sizeof p);
        bytes_[kInline] = t;
    }
    template <class T>
    T* pointer() const {
        void* p;
        std::memcpy(&p, bytes_, sizeof p);
        return static_cast<T*>(p);
    }

private:
    void release() {
        if (tag() == HeapText || tag() == Map) releaseHeap();
    }
    void setLongText(std::string_view s);
    void releaseHeap();
    void copyFrom(const Cell& other);

    alignas(8) std::uint8_t bytes_[16];
};

}  // namespace detail

/// Key of a map entry: an integer (routing-table row numbers) or a UTF-8 text.
class DocKey {
public:
    DocKey() { cell_.setWord(detail::Cell::Int, 0); }
    DocKey(std::int64_t number) { cell_.setWord(detail::Cell::Int, number); }
    DocKey(int number) : DocKey(static_cast<std::int64_t>(number)) {}
    DocKey(long long number) : DocKey(static_cast<std::int64_t>(number)) {}
    DocKey(std::string_view text) { cell_.setText(text); }
    DocKey(const std::string& text) : DocKey(std::string_view(text)) {}
    DocKey(const char* text) : DocKey(std::string_view(text)) {}

    bool isText() const { return cell_.holdsText(); }
    bool isInt() const { return !cell_.holdsText(); }
    std::string_view text() const { return cell_.text(); }
    std::int64_t integer() const { return cell_.word(); }

    bool operator==(const DocKey& other) const {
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
    DocValue(bool b) { cell_.setWord(detail::Cell::Bool, b ? 1 : 0); }
    DocValue(int i) : DocValue(static_cast<long long>(i)) {}
    DocValue(long i) : DocValue(static_cast<long long>(i)) {}
    DocValue(long long i) { cell_.setWord(detail::Cell::Int, static_cast<std::int64_t>(i)); }
    DocValue(double d) { cell_.setWord(detail::Cell::Real, std::bit_cast<std::int64_t>(d)); }
    DocValue(const char* s) : DocValue(std::string_view(s)) {}
    DocValue(const std::string& s) : DocValue(std::string_view(s)) {}
    DocValue(std::string_view s) { cell_.setText(s); }
    DocValue(DocMap m);

    Kind kind() const {
        switch (cell_.tag()) {
            case detail::Cell::Null: return Kind::Null;
            case detail::Cell::Bool: return Kind::Bool;
            case detail::Cell::Int: return Kind::Int;
            case detail::Cell::Real: return Kind::Real;
            case detail::Cell::Map: return Kind::Map;
            default: return Kind::Text;
        }
    }
    bool isNull() const { return cell_.tag() == detail::Cell::Null; }
    bool isBool() const { return cell_.tag() == detail::Cell::Bool; }
    bool isInt() const { return cell_.tag() == detail::Cell::Int; }
    bool isReal() const { return cell_.tag() == detail::Cell::Real; }
    bool isText() const { return cell_.holdsText(); }
    bool isMap() const { return cell_.tag() == detail::Cell::Map; }

    // Each asks for its own kind, as std::get would.
    bool boolean() const {
        expect(detail::Cell::Bool);
        return cell_.word() != 0;
    }
    std::int64_t integer() const {
        expect(detail::Cell::Int);
        return cell_.word();
    }
    double real() const {
        expect(detail::Cell::Real);
        return std::bit_cast<double>(cell_.word());
    }
    std::string_view text() const {
        if (!isText()) wrongKind();
        return cell_.text();
    }
    const DocMap& map() const {
        expect(detail::Cell::Map);
        return *cell_.pointer<DocMap>();
    }
    DocMap& map() {
        expect(detail::Cell::Map);
        return *cell_.pointer<DocMap>();
    }

    /// Name of the kind, for messages: "map", "text", "integer", "boolean", "real", "null".
    std::string_view kindName() const;

    bool operator==(const DocValue& other) const;
    bool operator!=(const DocValue& other) const { return !(*this == other); }

private:
    void expect(detail::Cell::Tag t) const {
        if (cell_.tag() != t) wrongKind();
    }
    [[noreturn]] static void wrongKind();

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
