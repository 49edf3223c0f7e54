#include "files/document.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <variant>

namespace ondaris {

namespace {

bool keyEqualsText(const DocKey& key, std::string_view text) { return key.isText() && key.text() == text; }

// Escapes quotes, backslashes and ASCII control bytes, so a tab comes out as \x09. Bytes from 0x80
// up pass through unchanged, which keeps UTF-8 characters whole.
void appendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte would be negative and pass the test for control
        // characters below.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            out += buf;
        } else {
            out += c;
        }
    }
    out += '"';
}

void describeInto(std::string& out, const DocValue& value) {
    switch (value.kind()) {
        case DocValue::Kind::Null: out += "null"; return;
        case DocValue::Kind::Bool: out += value.boolean() ? "true" : "false"; return;
        case DocValue::Kind::Int: out += std::to_string(value.integer()); return;
        case DocValue::Kind::Real: {
            const double d = value.real();
            char buf[40];
            // 17 significant digits are enough to tell any two doubles apart.
            std::snprintf(buf, sizeof buf, "%.17g", d);
            out += buf;
            // Keeps a real distinguishable from an integer: 433.0 prints as "433" and becomes
            // "433.0". Infinities and NaN have no digits to extend and stay as printed.
            if (std::isfinite(d) && std::string_view(buf).find_first_of(".eE") == std::string_view::npos) out += ".0";
            return;
        }
        case DocValue::Kind::Text: appendQuoted(out, value.text()); return;
        case DocValue::Kind::Map: {
            out += '{';
            bool first = true;
            for (const auto& [key, v] : value.map()) {
                if (!first) out += ", ";
                first = false;
                if (key.isText())
                    appendQuoted(out, key.text());
                else
                    out += std::to_string(key.integer());
                out += ": ";
                describeInto(out, v);
            }
            out += '}';
            return;
        }
    }
}

}  // namespace

namespace detail {

void Cell::setLongText(std::string_view s) {
    void* memory = ::operator new(sizeof(TextBlock) + s.size());
    auto* block = new (memory) TextBlock{{1}, s.size()};
    std::memcpy(reinterpret_cast<char*>(block + 1), s.data(), s.size());
    set(LongText, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(block)));
}

void Cell::copyMap(const Cell& other) { setMap(new DocMap(*other.pointer<DocMap>())); }

void Cell::releaseOwned() {
    if (tag() == Map) {
        delete pointer<DocMap>();
    } else {
        TextBlock* block = pointer<TextBlock>();
        if (block->users.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            block->~TextBlock();
            ::operator delete(block);
        }
    }
    set(Special, kNull);
}

}  // namespace detail

DocMap::DocMap(std::initializer_list<Entry> entries) {
    // Going through set() means a repeated key keeps its first place and takes its last value:
    // a=1, b=2, a=3 gives a=3, b=2.
    for (const auto& [key, value] : entries) set(key, value);
}

// The pointer returned refers into the entry vector, so adding an entry may invalidate it.
const DocValue* DocMap::find(const DocKey& key) const {
    for (const auto& entry : entries_)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

DocValue* DocMap::find(const DocKey& key) {
    for (auto& entry : entries_)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

// Compares without building a DocKey, which could allocate for a long text. An integer key never
// matches, even if its digits read the same.
const DocValue* DocMap::find(std::string_view textKey) const {
    for (const auto& entry : entries_)
        if (keyEqualsText(entry.first, textKey)) return &entry.second;
    return nullptr;
}

DocValue* DocMap::find(std::string_view textKey) {
    for (auto& entry : entries_)
        if (keyEqualsText(entry.first, textKey)) return &entry.second;
    return nullptr;
}

// Scans all entries for a new key, so filling a map this way costs quadratic time; append() skips
// the scan.
void DocMap::set(DocKey key, DocValue value) {
    if (DocValue* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    entries_.emplace_back(std::move(key), std::move(value));
}

// With a duplicate key both entries would remain, and find() would return only the earlier one.
void DocMap::append(DocKey key, DocValue value) { entries_.emplace_back(std::move(key), std::move(value)); }

// Order counts: maps with the same entries in a different order are unequal.
bool DocMap::operator==(const DocMap& other) const { return entries_ == other.entries_; }

DocValue::DocValue(DocMap m) { cell_.setMap(new DocMap(std::move(m))); }

std::string_view DocValue::kindName() const {
    switch (kind()) {
        case Kind::Null: return "null";
        case Kind::Bool: return "boolean";
        case Kind::Int: return "integer";
        case Kind::Real: return "real";
        case Kind::Text: return "text";
        case Kind::Map: break;
    }
    return "map";
}

// Kinds are never converted, so integer 1 differs from real 1.0. Reals follow the usual double
// rules: NaN is unequal even to itself, and 0.0 equals -0.0.
bool DocValue::operator==(const DocValue& other) const {
    const Kind k = kind();
    if (k != other.kind()) return false;
    switch (k) {
        case Kind::Null: return true;
        case Kind::Bool: return boolean() == other.boolean();
        case Kind::Int: return integer() == other.integer();
        case Kind::Real: return real() == other.real();
        case Kind::Text: return text() == other.text();
        case Kind::Map: break;
    }
    return map() == other.map();
}

void DocValue::wrongKind() { throw std::bad_variant_access(); }

// Integer 7 and text "7" give the same result, so it cannot serve to tell keys apart.
std::string keyToString(const DocKey& key) {
    if (key.isText()) return std::string(key.text());
    return std::to_string(key.integer());
}

void appendLatin1AsUtf8(std::string& out, std::string_view bytes) {
    std::size_t high = 0;
    // Adds 1 for each byte from 0x80 up, since those take two bytes in UTF-8; the reserve is then
    // exact.
    for (const char c : bytes) high += static_cast<unsigned char>(c) >> 7;
    out.reserve(out.size() + bytes.size() + high);
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80) {
            out += c;
        } else {
            // Splits the byte into its top two and low six bits: 0xE9 gives 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
}

bool isValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        // 0xC0 and 0xC1 are left out because they could only start overlong forms. They, stray
        // continuation bytes and anything above 0xF4 end in the refusal below.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;       // no overlong forms
            else if (c == 0xED) hi = 0x9F;  // no UTF-16 surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;       // no overlong forms
            else if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
        } else {
            return false;
        }
        // Must come before the reads that follow, so a sequence cut off at the end of the text is
        // refused without reading past it.
        if (n - i < len) return false;
        if (p[i + 1] < lo || p[i + 1] > hi) return false;
        for (std::size_t k = 2; k < len; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

std::string describeDocument(const DocValue& value) {
    std::string out;
    describeInto(out, value);
    return out;
}

}  // namespace ondaris
