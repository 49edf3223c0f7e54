#include "rules/link_test_session.h"

#include "base/local_time.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace ondaris {

namespace {

/// Floor division for a positive divisor.
long long floorDiv(long long num, long long den) {
    const long long q = num / den;
    return (num % den != 0 && num < 0) ? q - 1 : q;
}

RssiSummary summarise(const std::vector<int>& values16) {
    RssiSummary summary;
    if (values16.empty()) return summary;
    long long sum = 0;
    int low = values16.front(), high = values16.front();
    for (const int v : values16) {
        sum += v;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    summary.count = static_cast<int>(values16.size());
    summary.minTenths = rssiTenths(low);
    summary.maxTenths = rssiTenths(high);
    // The mean of the exact values, rounded once (sixteenths * 10 / 16 = * 5 / 8).
    summary.meanTenths = static_cast<int>(roundedRatio(sum * 5, 8LL * static_cast<long long>(values16.size())));
    return summary;
}

/// Nearest rank: the value at rank ceil(p/100 * n) of the sorted values.
int nearestRank(const std::vector<int>& sorted, int percent) {
    const std::size_t n = sorted.size();
    std::size_t rank = (n * static_cast<std::size_t>(percent) + 99) / 100;
    rank = std::clamp<std::size_t>(rank, 1, n);
    return sorted[rank - 1];
}

}  // namespace

LocalTimestamp LocalTimestamp::now() {
    LocalTimestamp stamp;
    stamp.instant = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(stamp.instant);
    stamp.utcOffsetMinutes = localTime(seconds).utcOffsetMinutes;
    return stamp;
}

std::string isoLocalTime(const LocalTimestamp& time) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(time.instant.time_since_epoch()).count() +
                    static_cast<long long>(time.utcOffsetMinutes) * 60'000;
    const long long days = floorDiv(ms, 86'400'000);
    const long long inDay = ms - days * 86'400'000;
    const year_month_day date{sys_days{std::chrono::days{days}}};
    const int offset = time.utcOffsetMinutes;
    const int offsetAbs = offset < 0 ? -offset : offset;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%03lld%c%02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), inDay / 3'600'000,
                  inDay / 60'000 % 60, inDay / 1000 % 60, inDay % 1000, offset < 0 ? '-' : '+', offsetAbs / 60,
                  offsetAbs % 60);
    return text;
}

long long roundedRatio(long long num, long long den) {
    const long long q = floorDiv(num, den);
    const long long twiceRest = 2 * (num - q * den);  // 0 .. 2*den-2
    if (twiceRest > den || (twiceRest == den && (q % 2 != 0))) return q + 1;
    return q;
}

int rssiTenths(int sixteenths) { return static_cast<int>(roundedRatio(static_cast<long long>(sixteenths) * 5, 8)); }

std::string tenthsText(long long tenths, char point) {
    const long long magnitude = tenths < 0 ? -tenths : tenths;
    return std::string(tenths < 0 ? "-" : "") + std::to_string(magnitude / 10) + point + std::to_string(magnitude % 10);
}

std::string rssiText(int sixteenths) { return tenthsText(rssiTenths(sixteenths)); }

namespace {

std::string rssiSummaryLine(std::string_view side, const RssiSummary& summary, char point) {
    std::string line = std::string(side) + " RSSI min/mean/max: ";
    if (!summary.count) return line + "n/a";
    return line + tenthsText(summary.minTenths, point) + " / " + tenthsText(summary.meanTenths, point) + " / " +
           tenthsText(summary.maxTenths, point) + " dBm";
}

}  // namespace

std::vector<std::string> linkTestSummaryLines(const LinkTestStatistics& stats, char point) {
    return {
        "sent " + std::to_string(stats.sent) + ", received " + std::to_string(stats.answered) + ", loss " +
            tenthsText(stats.lossPercentTenths, point) + "%",
        rssiSummaryLine("local", stats.local, point),
        rssiSummaryLine("remote", stats.remote, point),
        "longest run of lost frames: " + std::to_string(stats.longestLossRun),
        "round trip median/95th percentile: " +
            (stats.roundTripMedianMs
                 ? std::to_string(*stats.roundTripMedianMs) + " / " + std::to_string(*stats.roundTripP95Ms) + " ms"
                 : std::string("n/a")),
    };
}

LinkTestStatistics linkTestStatistics(const std::vector<LinkTestTick>& ticks) {
    LinkTestStatistics stats;
    std::vector<int> local, remote, roundTrips;
    std::size_t run = 0;
    for (const auto& tick : ticks) {
        ++stats.sent;
        if (!tick.answered) {
            ++stats.lost;
            stats.longestLossRun = std::max(stats.longestLossRun, ++run);
            continue;
        }
        run = 0;
        ++stats.answered;
        if (tick.localRssi16) local.push_back(*tick.localRssi16);
        if (tick.remoteRssi16) remote.push_back(*tick.remoteRssi16);
        if (tick.roundTripMs) roundTrips.push_back(*tick.roundTripMs);
    }
    if (stats.sent > 0) {
        const auto sent = static_cast<long long>(stats.sent);
        stats.answeredPercentTenths = static_cast<int>(roundedRatio(static_cast<long long>(stats.answered) * 1000, sent));
        stats.lossPercentTenths = static_cast<int>(roundedRatio(static_cast<long long>(stats.lost) * 1000, sent));
    }
    stats.local = summarise(local);
    stats.remote = summarise(remote);
    if (!roundTrips.empty()) {
        std::sort(roundTrips.begin(), roundTrips.end());
        stats.roundTripMedianMs = nearestRank(roundTrips, 50);
        stats.roundTripP95Ms = nearestRank(roundTrips, 95);
    }
    return stats;
}

}  // namespace ondaris
