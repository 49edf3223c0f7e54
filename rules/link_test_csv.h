// A link test as a CSV file a spreadsheet of the user's locale opens in
// columns: the list delimiter of the routing-table files, and numbers with the
// decimal separator that goes with it ("." beside ",", "," beside ";").
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/link_test_session.h"
#include "base/atomic_file.h"
#include "base/system_conventions.h"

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

/// Where and when a link test was run, so that its CSV and its saved chart
/// can be filed as the record of a site visit. Empty fields are left out.
struct LinkTestSite {
    LocalTimestamp savedAt;
    std::string port;
    std::string model;          ///< the model's display text
    std::string systemCode;
    std::string localAddress;   ///< the connected modem's own address
    std::string targetAddress;  ///< the modem the test frames went to
};

/// The site's fields that are not empty, as English names with their values,
/// in the order a record lists them ("port", "model", "system code", ...).
std::vector<std::pair<std::string_view, std::string>> linkTestSiteFields(const LinkTestSite& site);

/// The same CSV with comment lines above its header, which a spreadsheet shows
/// as the first rows: "# Ondaris link test", "# saved: " and the time, one
/// "# name: value" line per site field, then one per linkTestSummaryLines of
/// the ticks (numbers with the delimiter's decimal point). Control characters
/// of the values are written as \xNN, so every comment stays on its line.
std::string linkTestCsvText(const LinkTestSite& site, const std::vector<LinkTestTick>& ticks, char delimiter,
                            std::string_view lineEnd = kTextLineEnd);

/// Writes the CSV with its site comments to path atomically: the old file stays whole on failure.
FileWriteResult saveLinkTestCsv(const std::filesystem::path& path, const LinkTestSite& site,
                                const std::vector<LinkTestTick>& ticks, char delimiter);

}  // namespace ondaris
