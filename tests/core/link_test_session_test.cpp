// A link test's record: statistics of tick sequences and the CSV file's bytes.
#include <gtest/gtest.h>

#include "support/environment.h"

#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/bounded_file.h"
#include "files/csv_field.h"
#include "rules/link_test_csv.h"
#include "files/list_delimiter.h"

using namespace ondaris;
using namespace std::chrono;
namespace fs = std::filesystem;

namespace {

/// 2026-12-15 11:34:22.123 UTC, one hour east of Greenwich: 12:34:22.123+01:00 local.
LocalTimestamp startTime() {
    // The instant is in UTC and the offset is in minutes.
    return {sys_days{year{2026} / December / 15} + hours{11} + minutes{34} + seconds{22} + milliseconds{123}, 60};
}

// Signal strengths are in sixteenths of a dBm, so -960 is -60.0 dBm. The three numbers are used
// only for an answered frame, which is why lost needs nothing but false.
struct TickSpec {
    bool answered;
    int roundTripMs = 0;
    int local16 = 0;
    int remote16 = 0;
};

constexpr TickSpec lost{false};

/// Frame n goes out n - 1 seconds after the start, with text "n N", and an
/// answered one comes back with "r N".
std::vector<LinkTestTick> ticksOf(const std::vector<TickSpec>& specs) {
    std::vector<LinkTestTick> ticks;
    std::uint64_t number = 0;
    for (const auto& spec : specs) {
        LinkTestTick tick;
        ++number;
        tick.sentAt = startTime();
        // number has already been raised to at least 1, so the unsigned subtraction cannot wrap;
        // frame 1 goes out at the start time itself.
        tick.sentAt.instant += seconds{number - 1};
        tick.number = number;
        tick.textSent = "n " + std::to_string(number);
        tick.answered = spec.answered;
        // A lost tick keeps the defaults of LinkTestTick in its reply fields, and its CSV line is
        // expected to leave those columns blank.
        if (spec.answered) {
            tick.roundTripMs = spec.roundTripMs;
            tick.localRssi16 = spec.local16;
            tick.remoteRssi16 = spec.remote16;
            tick.replyText = "r " + std::to_string(number);
        }
        ticks.push_back(tick);
    }
    return ticks;
}

// The table fills this struct by position, and nearly all its fields are plain numbers, so
// reordering them would compile and compare the wrong values. Percentages are in tenths as well:
// 333 is 33.3 %.
struct Expected {
    std::size_t sent, answered, lost;
    int answeredTenths, lossTenths;
    std::size_t longestLossRun;
    int localCount, localMin, localMean, localMax;  // tenths of a dBm
    int remoteCount, remoteMin, remoteMean, remoteMax;
    std::optional<int> median, p95;
};

struct SequenceCase {
    const char* name;
    std::vector<TickSpec> ticks;
    Expected expected;
    /// The file with ';' (decimal comma), lines ended by "\n", without the header.
    std::string csvLines;
};

// Holds no comma, so the test can turn it into the comma version by exchanging characters.
const std::string kHeaderSemicolon =
    "time;frame;text sent;answered;round trip ms;local RSSI dBm;remote RSSI dBm;reply text\n";

// Means are taken over answered ticks only. In the first case the local values add up to -2928
// sixteenths; divided by 3 and by 16 that is -61.0 dBm, written -610. With two round trips the
// median is the lower one, 48 of 48 and 52, because it is the value at rank 1, not an average of
// both.
const SequenceCase kSequences[] = {
    {"all answered",
     // -60.0, -60.5, -62.5 local; -77.25, -77.75, -77.5 remote (ties go to the even tenth).
     {{true, 40, -960, -1236}, {true, 50, -968, -1244}, {true, 45, -1000, -1240}},
     {3, 3, 0, 1000, 0, 0, 3, -625, -610, -600, 3, -778, -775, -772, 45, 50},
     "2026-12-15T12:34:22.123+01:00;1;n 1;yes;40;-60,0;-77,2;r 1\n"
     "2026-12-15T12:34:23.123+01:00;2;n 2;yes;50;-60,5;-77,8;r 2\n"
     "2026-12-15T12:34:24.123+01:00;3;n 3;yes;45;-62,5;-77,5;r 3\n"},
    {"all lost",
     {lost, lost, lost},
     {3, 0, 3, 0, 1000, 3, 0, 0, 0, 0, 0, 0, 0, 0, std::nullopt, std::nullopt},
     "2026-12-15T12:34:22.123+01:00;1;n 1;no;;;;\n"
     "2026-12-15T12:34:23.123+01:00;2;n 2;no;;;;\n"
     "2026-12-15T12:34:24.123+01:00;3;n 3;no;;;;\n"},
    {"gap at the start",
     {lost, lost, {true, 30, -800, -816}, {true, 70, -801, -817}},
     // mean local (-800 - 801) / 32 = -50.03 -> -50.0; remote -1633 / 32 = -51.03 -> -51.0
     {4, 2, 2, 500, 500, 2, 2, -501, -500, -500, 2, -511, -510, -510, 30, 70},
     "2026-12-15T12:34:22.123+01:00;1;n 1;no;;;;\n"
     "2026-12-15T12:34:23.123+01:00;2;n 2;no;;;;\n"
     "2026-12-15T12:34:24.123+01:00;3;n 3;yes;30;-50,0;-51,0;r 3\n"
     "2026-12-15T12:34:25.123+01:00;4;n 4;yes;70;-50,1;-51,1;r 4\n"},
    {"gap in the middle",
     {{true, 48, -960, -960}, lost, lost, lost, {true, 52, -992, -928}},
     {5, 2, 3, 400, 600, 3, 2, -620, -610, -600, 2, -600, -590, -580, 48, 52},
     "2026-12-15T12:34:22.123+01:00;1;n 1;yes;48;-60,0;-60,0;r 1\n"
     "2026-12-15T12:34:23.123+01:00;2;n 2;no;;;;\n"
     "2026-12-15T12:34:24.123+01:00;3;n 3;no;;;;\n"
     "2026-12-15T12:34:25.123+01:00;4;n 4;no;;;;\n"
     "2026-12-15T12:34:26.123+01:00;5;n 5;yes;52;-62,0;-58,0;r 5\n"},
    {"gap at the end",
     {{true, 10, 16, -1}, {true, 20, 0, 0}, lost},
     // 1.0 and 0.0 dBm average 0.5; one in three lost: 33.3 % and 66.7 %, which still add up to 100.0
     {3, 2, 1, 667, 333, 1, 2, 0, 5, 10, 2, -1, 0, 0, 10, 20},
     "2026-12-15T12:34:22.123+01:00;1;n 1;yes;10;1,0;-0,1;r 1\n"
     "2026-12-15T12:34:23.123+01:00;2;n 2;yes;20;0,0;0,0;r 2\n"
     "2026-12-15T12:34:24.123+01:00;3;n 3;no;;;;\n"},
    {"one tick",
     {{true, 61, -1000, -1100}},
     {1, 1, 0, 1000, 0, 0, 1, -625, -625, -625, 1, -688, -688, -688, 61, 61},
     "2026-12-15T12:34:22.123+01:00;1;n 1;yes;61;-62,5;-68,8;r 1\n"},
};

}  // namespace

TEST(LinkTestSession, StatisticsAndCsvOfTickSequences) {
    for (const auto& c : kSequences) {
        SCOPED_TRACE(c.name);
        LinkTestSession session;
        for (auto& tick : ticksOf(c.ticks)) session.add(tick);
        const LinkTestStatistics s = session.statistics();
        const Expected& e = c.expected;
        EXPECT_EQ(s.sent, e.sent);
        EXPECT_EQ(s.answered, e.answered);
        EXPECT_EQ(s.lost, e.lost);
        EXPECT_EQ(s.answeredPercentTenths, e.answeredTenths);
        EXPECT_EQ(s.lossPercentTenths, e.lossTenths);
        EXPECT_EQ(s.longestLossRun, e.longestLossRun);
        EXPECT_EQ(s.local.count, e.localCount);
        EXPECT_EQ(s.remote.count, e.remoteCount);
        // Without an answered tick there is no signal to summarise, so the zeros in the table are
        // not compared.
        if (e.localCount) {
            EXPECT_EQ(s.local.minTenths, e.localMin);
            EXPECT_EQ(s.local.meanTenths, e.localMean);
            EXPECT_EQ(s.local.maxTenths, e.localMax);
        }
        if (e.remoteCount) {
            EXPECT_EQ(s.remote.minTenths, e.remoteMin);
            EXPECT_EQ(s.remote.meanTenths, e.remoteMean);
            EXPECT_EQ(s.remote.maxTenths, e.remoteMax);
        }
        EXPECT_EQ(s.roundTripMedianMs, e.median);
        EXPECT_EQ(s.roundTripP95Ms, e.p95);

        EXPECT_EQ(linkTestCsvText(session.ticks(), ';', "\n"), kHeaderSemicolon + c.csvLines);
        // With ',' the same file has decimal points and ',' between the fields.
        std::string comma = kHeaderSemicolon + c.csvLines;
        // Both exchanges happen in one pass over each character. Done one after the other, with
        // ';' to ',' first, the new field separators would turn into points as well. "-60,0;-77,2"
        // becomes "-60.0,-77.2".
        for (char& ch : comma) ch = ch == ',' ? '.' : ch == ';' ? ',' : ch;
        std::string crlf = linkTestCsvText(session.ticks(), ',', "\r\n");
        std::string lf;
        for (char ch : crlf)
            if (ch != '\r') lf += ch;
        EXPECT_EQ(lf, comma);
        // One CR for the header and one for each tick: three ticks make four. This shows that the
        // CRs removed above were really there, once per line.
        EXPECT_EQ(std::count(crlf.begin(), crlf.end(), '\r'), static_cast<long>(c.ticks.size() + 1));
    }
}

TEST(LinkTestSession, RoundTripPercentilesByNearestRank) {
    // Round trips 10, 20, ... 200 ms in a shuffled order: half are at most
    // 100 ms, 95 % at most 190 ms.
    std::vector<TickSpec> specs;
    // 7 and 20 share no factor, so i * 7 % 20 takes each value from 0 to 19 once. The round trips
    // start 10, 80, 150, 20, which makes the result depend on sorting.
    for (int i = 0; i < 20; ++i) specs.push_back({true, ((i * 7) % 20 + 1) * 10, -960, -960});
    specs.push_back(lost);  // a lost frame has no round trip
    const auto s = linkTestStatistics(ticksOf(specs));
    // Rank 10 of 20 is a measured value; averaging the two middle ones would give 105. The 95 %
    // value is rank 19.
    EXPECT_EQ(s.roundTripMedianMs, 100);
    EXPECT_EQ(s.roundTripP95Ms, 190);
    EXPECT_EQ(s.lossPercentTenths, 48);  // 1/21 = 4.76 %
}

TEST(LinkTestSession, EmptySessionAndReset) {
    LinkTestSession session;
    EXPECT_EQ(session.statistics().sent, 0u);
    // With nothing sent the loss is defined as 0, although 0 of 0 has no quotient; the median
    // stays without a value.
    EXPECT_EQ(session.statistics().lossPercentTenths, 0);
    EXPECT_FALSE(session.statistics().roundTripMedianMs);
    EXPECT_EQ(linkTestCsvText(session.ticks(), ',', "\n"),
              "time,frame,text sent,answered,round trip ms,local RSSI dBm,remote RSSI dBm,reply text\n");
    // Filled first, so that the zero after clear() comes from clearing and not from a session that
    // never held a tick.
    for (auto& tick : ticksOf({lost, {true, 5, 0, 0}})) session.add(tick);
    EXPECT_EQ(session.statistics().sent, 2u);
    session.clear();
    EXPECT_TRUE(session.empty());
    EXPECT_EQ(session.statistics().sent, 0u);
}

TEST(LinkTestSession, SignalStrengthTenthsTieToEven) {
    // Sixteenths become tenths by multiplying by 5/8, so 4 gives 2.5 and is rounded to 2, while 12
    // gives 7.5 and is rounded to 8. The sign has to survive when the whole part is zero, as in
    // "-0.1". The last two values are the ends of the signed 16-bit range.
    const struct {
        int sixteenths;
        const char* text;
    } cases[] = {{-1236, "-77.2"}, {-1244, "-77.8"}, {-960, "-60.0"}, {0, "0.0"},      {-1, "-0.1"},
                 {1, "0.1"},       {8, "0.5"},       {4, "0.2"},      {-4, "-0.2"},    {12, "0.8"},
                 {-12, "-0.8"},    {32767, "2047.9"}, {-32768, "-2048.0"}};
    for (const auto& c : cases) EXPECT_EQ(rssiText(c.sixteenths), c.text) << c.sixteenths;
    // tenthsText takes tenths, not sixteenths, and the decimal sign to write.
    EXPECT_EQ(tenthsText(-772, ','), "-77,2");
}

TEST(LinkTestSession, LocalTimesInIso8601WithTheirOffset) {
    const sys_days newYear{year{2026} / January / 1};
    // The offset is applied before the date is worked out, so the local day, month or year can
    // differ from the UTC one: 02:00 on 1 January at -300 minutes is 21:00 on 31 December, and
    // 23:30 on 29 February at +60 is already 1 March.
    const struct {
        LocalTimestamp time;
        const char* text;
    } cases[] = {
        {{newYear + hours{2} + milliseconds{5}, -300}, "2025-12-31T21:00:00.005-05:00"},
        {{newYear + minutes{1}, 330}, "2026-01-01T05:31:00.000+05:30"},
        {{newYear - milliseconds{1}, 0}, "2025-12-31T23:59:59.999+00:00"},
        {{sys_days{year{2024} / February / 29} + hours{23} + minutes{30}, 60}, "2024-03-01T00:30:00.000+01:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(isoLocalTime(c.time), c.text);
}

TEST(LinkTestSession, CsvQuotesTextsThatHoldTheDelimiterOrQuotesAndEscapesLineBreaks) {
    auto ticks = ticksOf({{true, 40, -960, -960}, {true, 41, -960, -960}});
    ticks[0].replyText = "a;b \"c\"";
    ticks[1].textSent = "line\nbreak";
    ticks[1].replyText = "a,b";  // no ';' in it: as it is
    EXPECT_EQ(linkTestCsvText(ticks, ';', "\n"),
              kHeaderSemicolon +
                  "2026-12-15T12:34:22.123+01:00;1;n 1;yes;40;-60,0;-60,0;\"a;b \"\"c\"\"\"\n"
                  "2026-12-15T12:34:23.123+01:00;2;line\\x0abreak;yes;41;-60,0;-60,0;a,b\n");
    EXPECT_NE(linkTestCsvText(ticks, ',', "\n").find("break,yes,41,-60.0,-60.0,\"a,b\"\n"), std::string::npos);
}

// A remote modem's reply, or a radio's name, must reach a spreadsheet as text:
// never as a formula, never with raw control bytes; numbers stay numbers.
TEST(LinkTestSession, CsvTextsCannotBeFormulasOrControlBytes) {
    auto ticks = ticksOf({{true, 40, -1236, -1244}});
    ticks[0].replyText = std::string("\x1b[2J\a\rok\0", 9);
    ticks[0].textSent = "=HYPERLINK(\"http://x\")";
    EXPECT_EQ(linkTestCsvText(ticks, ';', "\n"),
              kHeaderSemicolon +
                  "2026-12-15T12:34:22.123+01:00;1;\"'=HYPERLINK(\"\"http://x\"\")\";yes;40;-77,2;-77,8;"
                  "\\x1b[2J\\x07\\x0dok\\x00\n");
    const struct {
        const char* text;
        const char* field;
    } cases[] = {
        {"=1+2", "'=1+2"},
        {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
        {"-3", "'-3"},  // a text field, even when it reads as a number
        {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"\tx", "'\\x09x"},
        {"\rx", "'\\x0dx"},
        {"a=b", "a=b"},
        {"Pump 3, north", "\"Pump 3, north\""},
        {"\x7f", "\\x7f"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const auto& c : cases) {
        std::string line;
        appendCsvField(line, c.text, ',');
        EXPECT_EQ(line, c.field) << c.text;
    }
}

TEST(LinkTestSession, CsvIsSavedWholeOrNotAtAll) {
    const fs::path dir = fs::temp_directory_path() / ("ondaris-linktest-csv-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const auto ticks = ticksOf({{true, 40, -960, -1236}, lost});
    const fs::path file = dir / "link.csv";
    LinkTestSite site;
    site.port = "COM3";
    ASSERT_TRUE(saveLinkTestCsv(file, site, ticks, ';'));
    const auto bytes = readFileBounded(file, 1 << 20);
    ASSERT_TRUE(bytes) << bytes.error;
    EXPECT_EQ(*bytes, linkTestCsvText(site, ticks, ';'));

    const auto failed = saveLinkTestCsv(dir / "missing" / "link.csv", site, ticks, ';');
    EXPECT_FALSE(failed);
    EXPECT_FALSE(failed.error.empty());
    fs::remove_all(dir);
}

TEST(LinkTestSession, CsvDelimiterFollowsTheRegionalDecimalSeparator) {
    EXPECT_EQ(listDelimiterForSeparator(","), ';');
    EXPECT_EQ(listDelimiterForSeparator("."), ',');
    EXPECT_EQ(decimalPointForDelimiter(';'), ',');
    EXPECT_EQ(decimalPointForDelimiter(','), '.');

    const char* kept = std::getenv("LC_ALL");
    const std::string keptValue = kept ? kept : "";
    test::setEnvironment("LC_ALL", "C");
    EXPECT_EQ(regionalDecimalSeparator(), ".");
    // Italian writes decimals with a comma, where that locale is installed.
    if (std::setlocale(LC_NUMERIC, "it_IT.UTF-8") != nullptr) {
        std::setlocale(LC_NUMERIC, "C");
        test::setEnvironment("LC_ALL", "it_IT.UTF-8");
        EXPECT_EQ(regionalDecimalSeparator(), ",");
    }
    // The process keeps its own convention.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    if (kept) test::setEnvironment("LC_ALL", keptValue.c_str());
    else test::unsetEnvironment("LC_ALL");
}

// A CSV kept as the record of a site visit says where and when it was taken and
// how the link did, above the header; a port or model name cannot break a
// comment onto a second line, and empty fields are left out.
TEST(LinkTestSession, CsvRecordCarriesTheSiteAndTheStatisticsAsComments) {
    LinkTestSite site;
    site.savedAt = {sys_days{year{2026} / December / 15} + hours{11} + minutes{40}, 60};
    site.port = "/dev/ttyUSB0\nx";
    site.model = "K88-A";
    site.systemCode = "7";
    site.targetAddress = "2";  // no local address: the modem's own was not read
    const auto ticks = ticksOf({{true, 40, -1236, -1244}, lost});
    EXPECT_EQ(linkTestCsvText(site, ticks, ';', "\n"),
              "# Ondaris link test\n"
              "# saved: 2026-12-15T12:40:00.000+01:00\n"
              "# port: /dev/ttyUSB0\\x0ax\n"
              "# model: K88-A\n"
              "# system code: 7\n"
              "# target address: 2\n"
              "# sent 2, received 1, loss 50,0%\n"
              "# local RSSI min/mean/max: -77,2 / -77,2 / -77,2 dBm\n"
              "# remote RSSI min/mean/max: -77,8 / -77,8 / -77,8 dBm\n"
              "# longest run of lost frames: 1\n"
              "# round trip median/95th percentile: 40 / 40 ms\n" +
                  linkTestCsvText(ticks, ';', "\n"));
    // The comma file has decimal points, like its columns.
    EXPECT_NE(linkTestCsvText(site, ticks, ',', "\n").find("# sent 2, received 1, loss 50.0%\n"), std::string::npos);
}
