// One link test as a record: every tick with its time, what went out, whether
// and how fast the remote modem answered and the signal strengths it reported,
// and the statistics a technician judges a link by. The window's Link Test page
// and `ondaris-cli linktest` both keep one; no wx here.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondaris {

/// A moment of the local clock: the instant and the local time's distance from
/// UTC at that instant, so a record written later (or in a test) shows the
/// local time the technician saw.
struct LocalTimestamp {
    std::chrono::system_clock::time_point instant;
    int utcOffsetMinutes = 0;

    /// Now, with the offset of the system's time zone.
    static LocalTimestamp now();
    bool operator==(const LocalTimestamp&) const = default;
};

/// "2026-12-15T11:34:22.123+01:00": ISO 8601 local time with milliseconds and its offset.
std::string isoLocalTime(const LocalTimestamp& time);

/// One test frame and what came of it.
struct LinkTestTick {
    LocalTimestamp sentAt;               ///< when the frame was written
    std::uint64_t number = 0;            ///< the count the frame carried
    std::string textSent;                ///< the frame's text, UTF-8
    bool answered = false;
    std::optional<int> roundTripMs;      ///< from the write to the reply's end marker; answered ticks only
    std::optional<int> localRssi16;      ///< sixteenths of a dBm, when the reply carried it
    std::optional<int> remoteRssi16;     ///< sixteenths of a dBm, when the reply carried it
    std::string replyText;               ///< the reply's text as shown, UTF-8
};

/// Signal strengths of one side over the replies that carried them, in tenths
/// of a dBm rounded as the page shows a single value.
struct RssiSummary {
    int count = 0;  ///< replies that carried this side's value; the rest is meaningless while 0
    int minTenths = 0;
    int meanTenths = 0;
    int maxTenths = 0;
};

struct LinkTestStatistics {
    std::size_t sent = 0;
    std::size_t answered = 0;
    std::size_t lost = 0;
    int answeredPercentTenths = 0;  ///< answered / sent in tenths of a percent; 0 while nothing was sent
    int lossPercentTenths = 0;      ///< lost / sent, likewise; the two add up to 1000
    std::size_t longestLossRun = 0; ///< most frames lost one after the other
    RssiSummary local;
    RssiSummary remote;
    /// Round trips of the answered frames by nearest rank: the smallest time
    /// that at least half (95 %) of them did not exceed. Nothing without an answer.
    std::optional<int> roundTripMedianMs;
    std::optional<int> roundTripP95Ms;
};

/// num / den (den > 0) rounded to a whole number with ties to the even one,
/// exactly: the rule of every figure the link test shows with one decimal.
long long roundedRatio(long long num, long long den);

/// A signal strength in sixteenths of a dBm as tenths of a dBm: divided by 16,
/// ties to the even tenth (-1236 gives -772 for -77.25, -1244 gives -778).
int rssiTenths(int sixteenths);

/// Tenths as a decimal with exactly one decimal and the given point: -772 gives "-77.2".
std::string tenthsText(long long tenths, char point = '.');

/// Signal strength as the page writes it: rssiTenths with a point ("-77.2", "-0.1", "0.0").
std::string rssiText(int sixteenths);

/// The statistics of a sequence of ticks.
LinkTestStatistics linkTestStatistics(const std::vector<LinkTestTick>& ticks);

/// The statistics in plain English lines, numbers with the given point:
/// "sent 120, received 117, loss 2.5%", each side's "RSSI min/mean/max", the
/// longest run of lost frames and the round trips. ondaris-cli prints them after
/// a test, and a link-test CSV carries them above its header.
std::vector<std::string> linkTestSummaryLines(const LinkTestStatistics& stats, char point = '.');

/// The ticks of one test, from a start or a counter reset to the next.
class LinkTestSession {
public:
    void add(LinkTestTick tick) { ticks_.push_back(std::move(tick)); }
    void clear() { ticks_.clear(); }
    const std::vector<LinkTestTick>& ticks() const { return ticks_; }
    bool empty() const { return ticks_.empty(); }
    LinkTestStatistics statistics() const { return linkTestStatistics(ticks_); }

private:
    std::vector<LinkTestTick> ticks_;
};

}  // namespace ondaris
