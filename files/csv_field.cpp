#include "files/csv_field.h"

namespace ondaris {

namespace {

bool startsLikeAFormula(std::string_view text) {
    if (text.empty()) return false;
    switch (text.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r': return true;
    default: return false;
    }
}

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

void appendWithoutControls(std::string& line, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (isControl(byte)) {
            line += "\\x";
            line += kHex[byte >> 4];
            line += kHex[byte & 0xF];
        } else {
            line += c;
        }
    }
}

void appendCsvField(std::string& line, std::string_view text, char delimiter) {
    std::string field;
    field.reserve(text.size() + 1);
    if (startsLikeAFormula(text)) field += '\'';
    appendWithoutControls(field, text);
    if (field.find_first_of(std::string{delimiter, '"'}) == std::string::npos) {
        line += field;
        return;
    }
    line += '"';
    for (const char c : field) {
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

}  // namespace ondaris
