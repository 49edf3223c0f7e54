#include "files/list_delimiter.h"

#include <clocale>

namespace ondaris {

char listDelimiterForSeparator(std::string_view decimalSeparator) { return decimalSeparator == "," ? ';' : ','; }

std::string regionalDecimalSeparator() {
    // The user's setting is applied only while it is read: the rest of the
    // process keeps numbers in the "C" convention.
    const std::string kept = std::setlocale(LC_NUMERIC, nullptr);
    std::string separator = ".";
    if (std::setlocale(LC_NUMERIC, "") != nullptr) {
        const std::lconv* conventions = std::localeconv();
        if (conventions && conventions->decimal_point && *conventions->decimal_point)
            separator = conventions->decimal_point;
    }
    std::setlocale(LC_NUMERIC, kept.c_str());
    return separator;
}

}  // namespace ondaris
