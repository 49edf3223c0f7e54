// A link test as a CSV file a spreadsheet of the user's locale opens in
// columns: the list delimiter of the routing-table files, and numbers with the
// decimal separator that goes with it ("." beside ",", "," beside ";").
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "rules/link_test_session.h"
#include "base/atomic_file.h"
#include "files/routing_csv.h"

namespace ondaris {

/// The header line's column names, in order.
inline constexpr std::string_view kLinkTestCsvHeader[] = {
    "time", "frame", "text sent", "answered", "round trip ms", "local RSSI dBm", "remote RSSI dBm", "reply text"};

/// The decimal separator that goes with a list delimiter: ',' for ';', '.' otherwise.
char decimalPointForDelimiter(char delimiter);

/// Header and one line per tick: ISO 8601 local time with milliseconds, frame
/// number, text sent, "yes"/"no", round trip, local and remote RSSI with one
/// decimal, reply text. Fields an unanswered frame (or a short reply) lacks are
/// empty. The texts go through appendCsvField (files/csv_field.h): never a
/// formula, control bytes of a reply as \xNN, quoted when they hold the
/// delimiter or a quote; the numbers, negative ones included, as they are.
std::string linkTestCsvText(const std::vector<LinkTestTick>& ticks, char delimiter,
                            std::string_view lineEnd = kTextLineEnd);

/// Writes linkTestCsvText to path atomically: the old file stays whole on failure.
FileWriteResult saveLinkTestCsv(const std::filesystem::path& path, const std::vector<LinkTestTick>& ticks,
                                char delimiter);

}  // namespace ondaris
