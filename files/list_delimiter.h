// The list delimiter of the program's CSV files: ';' where the user's regional
// settings write decimals with a comma (so a spreadsheet of that locale opens
// the file in columns), otherwise ','.
#pragma once

#include <string>
#include <string_view>

namespace ondaris {

/// ';' for the decimal separator ",", ',' for any other.
char listDelimiterForSeparator(std::string_view decimalSeparator);

/// The decimal separator of the user's regional settings (LC_ALL, LC_NUMERIC,
/// LANG), not the interface language's; "." when they name no usable locale.
/// The process's own numeric convention is left as it was.
std::string regionalDecimalSeparator();

}  // namespace ondaris
