// The value tree of a configuration file: maps (kept in insertion order, keys
// text or integer), texts (UTF-8), integers, booleans, reals and null. Nothing
// else can be stored in a .cfg file, so nothing else can be held here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ondaris {

/// Key of a map entry: an integer (routing-table row numbers) or a UTF-8 text.
using DocKey = std::variant<std::int64_t, std::string>;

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

    bool operator==(const DocMap& other) const;

private:
    std::vector<Entry> entries_;
};

/// One value of a document.
class DocValue {
public:
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string, DocMap>;

    DocValue() = default;
    DocValue(std::nullptr_t) {}
    DocValue(bool b) : v_(b) {}
    DocValue(int i) : v_(static_cast<std::int64_t>(i)) {}
    DocValue(long i) : v_(static_cast<std::int64_t>(i)) {}
    DocValue(long long i) : v_(static_cast<std::int64_t>(i)) {}
    DocValue(double d) : v_(d) {}
    DocValue(const char* s) : v_(std::string(s)) {}
    DocValue(std::string s) : v_(std::move(s)) {}
    DocValue(std::string_view s) : v_(std::string(s)) {}
    DocValue(DocMap m) : v_(std::move(m)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
    bool isBool() const { return std::holds_alternative<bool>(v_); }
    bool isInt() const { return std::holds_alternative<std::int64_t>(v_); }
    bool isReal() const { return std::holds_alternative<double>(v_); }
    bool isText() const { return std::holds_alternative<std::string>(v_); }
    bool isMap() const { return std::holds_alternative<DocMap>(v_); }

    bool boolean() const { return std::get<bool>(v_); }
    std::int64_t integer() const { return std::get<std::int64_t>(v_); }
    double real() const { return std::get<double>(v_); }
    const std::string& text() const { return std::get<std::string>(v_); }
    const DocMap& map() const { return std::get<DocMap>(v_); }
    DocMap& map() { return std::get<DocMap>(v_); }
    const Storage& storage() const { return v_; }

    /// Name of the kind, for messages: "map", "text", "integer", "boolean", "real", "null".
    std::string_view kindName() const;

    bool operator==(const DocValue& other) const { return v_ == other.v_; }

private:
    Storage v_;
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

/// Key text for messages: the text itself, or the integer in decimal.
std::string keyToString(const DocKey& key);

/// Appends bytes, read as the characters U+0000..U+00FF, in UTF-8.
void appendLatin1AsUtf8(std::string& out, std::string_view bytes);

/// True when text is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isValidUtf8(std::string_view text);

/// Readable rendering of a document for test failures and logs (not a file format).
std::string describeDocument(const DocValue& value);

}  // namespace ondaris
