#include "files/document.h"

#include <cmath>
#include <cstdio>

namespace ondaris {

namespace {

bool keyEqualsText(const DocKey& key, std::string_view text) {
    const auto* s = std::get_if<std::string>(&key);
    return s != nullptr && *s == text;
}

void appendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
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
    struct Visitor {
        std::string& out;
        void operator()(std::monostate) const { out += "null"; }
        void operator()(bool b) const { out += b ? "true" : "false"; }
        void operator()(std::int64_t i) const { out += std::to_string(i); }
        void operator()(double d) const {
            char buf[40];
            std::snprintf(buf, sizeof buf, "%.17g", d);
            out += buf;
            if (std::isfinite(d) && std::string_view(buf).find_first_of(".eE") == std::string_view::npos) out += ".0";
        }
        void operator()(const std::string& s) const { appendQuoted(out, s); }
        void operator()(const DocMap& m) const {
            out += '{';
            bool first = true;
            for (const auto& [key, v] : m) {
                if (!first) out += ", ";
                first = false;
                if (const auto* s = std::get_if<std::string>(&key))
                    appendQuoted(out, *s);
                else
                    out += std::to_string(std::get<std::int64_t>(key));
                out += ": ";
                describeInto(out, v);
            }
            out += '}';
        }
    };
    std::visit(Visitor{out}, value.storage());
}

}  // namespace

DocMap::DocMap(std::initializer_list<Entry> entries) {
    for (const auto& [key, value] : entries) set(key, value);
}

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

void DocMap::set(DocKey key, DocValue value) {
    if (DocValue* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    entries_.emplace_back(std::move(key), std::move(value));
}

void DocMap::append(DocKey key, DocValue value) { entries_.emplace_back(std::move(key), std::move(value)); }

bool DocMap::operator==(const DocMap& other) const { return entries_ == other.entries_; }

std::string_view DocValue::kindName() const {
    switch (v_.index()) {
        case 0: return "null";
        case 1: return "boolean";
        case 2: return "integer";
        case 3: return "real";
        case 4: return "text";
        default: return "map";
    }
}

std::string keyToString(const DocKey& key) {
    if (const auto* s = std::get_if<std::string>(&key)) return *s;
    return std::to_string(std::get<std::int64_t>(key));
}

void appendLatin1AsUtf8(std::string& out, std::string_view bytes) {
    std::size_t high = 0;
    for (const char c : bytes) high += static_cast<unsigned char>(c) >> 7;
    out.reserve(out.size() + bytes.size() + high);
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80) {
            out += c;
        } else {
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
