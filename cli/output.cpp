#include "cli/output.h"
#include "rules/connected_modem.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace ondaris::cli {

namespace {

bool hasIntegerKey(const DocMap& map) {
    for (const auto& [key, value] : map)
        if (key.isInt()) return true;
    return false;
}

// A text key that reads unambiguously without quotes.
bool plainKey(std::string_view key) {
    if (key.empty()) return false;
    for (unsigned char c : key)
        if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.')) return false;
    return true;
}

std::string keyText(const DocKey& key) {
    if (key.isInt()) return std::to_string(key.integer());
    const std::string_view text = key.text();
    return plainKey(text) ? std::string(text) : quotedText(text);
}

std::string scalarText(const DocValue& value) {
    if (value.isNull()) return "null";
    if (value.isBool()) return value.boolean() ? "true" : "false";
    if (value.isInt()) return std::to_string(value.integer());
    if (value.isReal()) return realText(value.real());
    if (value.isText()) return quotedText(value.text());
    return "";
}

std::string inlineMap(const DocMap& map) {
    std::string text = "{";
    bool first = true;
    for (const auto& [key, value] : map) {
        if (!first) text += ", ";
        first = false;
        text += keyText(key) + ": " + (value.isMap() ? inlineMap(value.map()) : scalarText(value));
    }
    return text + "}";
}

void formatMap(const DocMap& map, int depth, std::string& out) {
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    for (const auto& [key, value] : map) {
        out += indent + keyText(key) + ":";
        if (!value.isMap()) {
            out += ' ';
            out += scalarText(value);
            out += '\n';
        } else if (value.map().empty() || key.isInt()) {
            out += ' ';
            out += inlineMap(value.map());
            out += '\n';
        } else {
            out += "\n";
            formatMap(value.map(), depth + 1, out);
        }
    }
}

bool printableAscii(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c >= 0x7F) return false;
    return true;
}

std::string hexBytes(const std::string& bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text = "hex";
    for (unsigned char c : bytes) {
        text += ' ';
        text += kHex[c >> 4];
        text += kHex[c & 0xF];
    }
    return text;
}


}  // namespace

std::string parameterValueText(const Value& value) {
    if (value.isNull()) return "null";
    if (value.isBool()) return value.truthy() ? "true" : "false";
    if (value.isInt()) return std::to_string(*value.toInt());
    if (value.isReal()) return realText(*value.toReal());
    if (value.isText()) return printableAscii(value.text()) ? quotedText(value.text()) : hexBytes(value.text());
    const RoutingTable& table = value.routingTable();
    std::string text = std::to_string(table.size()) + (table.size() == 1 ? " row" : " rows");
    for (const auto& [row, node] : table.rows) {
        text += "\n  row " + std::to_string(row) + ": idNodo " + std::to_string(node.idNodo) + ", systemId " +
                std::to_string(node.systemId) + ", digipeaters";
        for (auto digipeater : node.digipeater) {
            text += ' ';
            text += std::to_string(digipeater);
        }
        text += ", idTarget " + std::to_string(node.idTarget);
    }
    return text;
}

Json documentToJson(const DocMap& map) {
    if (hasIntegerKey(map)) {
        Json pairs = Json::array();
        for (const auto& [key, value] : map) {
            Json jsonKey = key.isInt() ? Json(key.integer()) : Json(std::string(key.text()));
            pairs.push_back(Json::array({std::move(jsonKey), documentToJson(value)}));
        }
        return pairs;
    }
    Json object = Json::object();
    for (const auto& [key, value] : map) object[std::string(key.text())] = documentToJson(value);
    return object;
}

Json documentToJson(const DocValue& value) {
    if (value.isNull()) return nullptr;
    if (value.isBool()) return value.boolean();
    if (value.isInt()) return value.integer();
    if (value.isReal()) return std::isfinite(value.real()) ? Json(value.real()) : Json(nullptr);
    if (value.isText()) return std::string(value.text());
    return documentToJson(value.map());
}

std::string formatDocument(const DocMap& map) {
    std::string out;
    formatMap(map, 0, out);
    return out;
}

std::string formatParameterSet(const ParameterSet& parameters) {
    std::string out;
    for (const auto& [key, value] : parameters) out += key + " = " + parameterValueText(value) + "\n";
    return out;
}

void appendEscaped(std::string& out, std::string_view utf8) {
    static constexpr char kHex[] = "0123456789abcdef";
    const auto escape = [&](std::uint32_t code) {
        switch (code) {
            case '\b': out += "\\b"; return;
            case '\f': out += "\\f"; return;
            case '\n': out += "\\n"; return;
            case '\r': out += "\\r"; return;
            case '\t': out += "\\t"; return;
            default:
                out += "\\u00";
                out += kHex[code >> 4];
                out += kHex[code & 0xF];
        }
    };
    for (std::size_t i = 0; i < utf8.size();) {
        // Printable ASCII, nearly every byte a check prints, goes over in runs.
        std::size_t plain = i;
        while (plain + 8 <= utf8.size()) {
            // Eight bytes at a time: is any below 0x20, or 0x7F and above?
            std::uint64_t word;
            std::memcpy(&word, utf8.data() + plain, sizeof word);
            constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
            if (((word - 0x20 * kOnes) | word | (word + kOnes)) & kHigh) break;
            plain += 8;
        }
        while (plain < utf8.size() && static_cast<unsigned char>(utf8[plain]) - 0x20u < 0x5Fu) ++plain;
        out.append(utf8.data() + i, plain - i);
        i = plain;
        if (i == utf8.size()) break;
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            escape(byte);
            ++i;
            continue;
        }
        // One UTF-8 sequence: its length, its smallest code point, its code point.
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 0;
        std::uint32_t code = byte & (0x7F >> length);
        bool valid = length > 0 && byte < 0xF5 && i + length <= utf8.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!valid || code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            out += "\xEF\xBF\xBD";  // U+FFFD for this byte; the next one starts afresh
            ++i;
            continue;
        }
        if (code <= 0x9F) escape(code);  // C1 controls: a terminal may act on them
        else out.append(utf8.substr(i, length));
        i += length;
    }
}

std::string escapeControls(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    appendEscaped(out, utf8);
    return out;
}

std::string quotedText(std::string_view utf8) {
    std::string text;
    for (char c : utf8) {
        if (c == '"' || c == '\\') text += '\\';
        text += c;
    }
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    appendEscaped(quoted, text);
    quoted += '"';
    return quoted;
}

std::string realText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value);
    std::string result(text, written.ptr);
    if (result.find_first_of(".e") == std::string::npos) result += ".0";
    return result;
}

namespace {
bool printedJson = false;

std::string jsonText(const Json& object, int indent) {
    printedJson = true;
    return withEnvelope(object).dump(indent, ' ', false, Json::error_handler_t::replace);
}
}  // namespace

Json withEnvelope(const Json& object) {
    Json json = Json::object();
    json["format"] = kJsonFormat;
    json["version"] = kJsonVersion;
    for (const auto& [key, value] : object.items()) json[key] = value;
    return json;
}

Json radioKindJson(const VersionRecord* version) {
    if (!version) return nullptr;
    std::string text = radioKindText(*version);
    constexpr std::string_view kPrefix = "Radio: ";
    if (text.starts_with(kPrefix)) text.erase(0, kPrefix.size());
    return text;
}

void printJson(const Json& object) { std::cout << jsonText(object, 2) << std::endl; }

void printJsonList(std::string_view field, Json list) {
    Json object = Json::object();
    object[std::string(field)] = std::move(list);
    printJson(object);
}

void printJsonLine(const Json& object) { std::cout << jsonText(object, -1) << std::endl; }

bool jsonPrinted() { return printedJson; }

ProgressBar::ProgressBar(std::string label, bool shown)
    : label_(std::move(label)), terminal_(isatty(STDERR_FILENO) == 1), hidden_(!shown) {}

void ProgressBar::update(long done, long total) {
    if (hidden_) return;
    const int percent = total > 0 ? static_cast<int>(std::clamp(done * 100 / total, 0L, 100L)) : 100;
    if (terminal_) {
        if (percent == shown_) return;
        constexpr int kWidth = 40;
        const int filled = percent * kWidth / 100;
        std::fprintf(stderr, "\r%s [%s%s] %3d%%", label_.c_str(), std::string(static_cast<std::size_t>(filled), '#').c_str(),
                     std::string(static_cast<std::size_t>(kWidth - filled), '.').c_str(), percent);
        std::fflush(stderr);
        shown_ = percent;
        return;
    }
    const int step = percent / 10 * 10;
    if (step <= shown_) return;
    std::fprintf(stderr, "%s %d%%\n", label_.c_str(), step);
    shown_ = step;
}

void ProgressBar::finish() {
    if (terminal_ && shown_ >= 0) std::fprintf(stderr, "\n");
}

}  // namespace ondaris::cli
