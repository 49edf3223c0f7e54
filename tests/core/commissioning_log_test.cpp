// The commissioning log: its line (fields, quoting, time), the header of a new
// log, lines added after what is there, and the default name beside a project.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "files/routing_csv.h"
#include "rules/commissioning_log.h"

namespace ondaris::commissioning {
namespace {

Entry sample() {
    Entry entry;
    // 2026-12-15 10:30:05.250 UTC, shown at +01:00.
    entry.time = {std::chrono::system_clock::time_point(std::chrono::milliseconds(1797330605250)), 60};
    entry.project = "Plant";
    entry.radio = "Pump \"3\", north";
    entry.model = "K88-A";
    entry.port = "/dev/ttyUSB0";
    entry.bootloaderVersion = "1.3";
    entry.firmwareVersion = "2.1.0";
    entry.outcome = Outcome::differs;
    entry.differing = {"deviceAddress", "modBus_routingTable"};
    entry.sha256 = std::string(64, 'a');
    return entry;
}

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CommissioningLog, LineQuotesWhatNeedsItAndCutsTheTimeToSeconds) {
    EXPECT_EQ(logLine(sample()), "2026-12-15T11:30:05+01:00,Plant,\"Pump \"\"3\"\", north\",K88-A,/dev/ttyUSB0,1.3,"
                                 "2.1.0,differs,deviceAddress modBus_routingTable," +
                                     std::string(64, 'a') + std::string(kTextLineEnd));
    Entry failed = sample();
    failed.outcome = Outcome::failed;
    failed.bootloaderVersion.clear();
    failed.firmwareVersion.clear();
    failed.differing.clear();
    failed.radio = "tank";
    EXPECT_EQ(logLine(failed), "2026-12-15T11:30:05+01:00,Plant,tank,K88-A,/dev/ttyUSB0,,,failed,," +
                                   std::string(64, 'a') + std::string(kTextLineEnd));
    // Names are texts a spreadsheet must not run.
    Entry hostile = failed;
    hostile.project = "=HYPERLINK(\"http://x\",\"y\")";
    hostile.radio = "+cmd|' /C calc'!A0";
    hostile.port = "@SUM(1)\r\n";
    EXPECT_EQ(logLine(hostile), "2026-12-15T11:30:05+01:00,\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\","
                                "'+cmd|' /C calc'!A0,K88-A,'@SUM(1)\\x0d\\x0a,,,failed,," +
                                    std::string(64, 'a') + std::string(kTextLineEnd));
}

TEST(CommissioningLog, ANewLogStartsWithTheHeaderAndLinesFollowWhatIsThere) {
    const auto folder = std::filesystem::temp_directory_path() / ("ondaris-log-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto project = folder / "plant.cfg";
    const auto log = defaultLogPath(project);
    EXPECT_EQ(log, folder / "plant.commissioning.csv");

    ASSERT_TRUE(appendEntry(log, sample()));
    ASSERT_TRUE(appendEntry(log, sample()));
    EXPECT_EQ(readAll(log), headerLine() + logLine(sample()) + logLine(sample()));
    // CRLF on Windows, where the spreadsheet programs expect it.
    EXPECT_EQ(headerLine(),
              "time,project,radio,model,port,bootloader,firmware,result,differing,sha256" + std::string(kTextLineEnd));

    // A line added by hand without its line end keeps its own line.
    const auto edited = folder / "edited.csv";
    std::ofstream(edited) << "time,note";
    ASSERT_TRUE(appendEntry(edited, sample()));
    EXPECT_EQ(readAll(edited), "time,note" + std::string(kTextLineEnd) + logLine(sample()));

    // A folder in the log's place is refused and left as it is.
    EXPECT_FALSE(appendEntry(folder, sample()));
    std::filesystem::remove_all(folder);
}

// Two technicians commissioning radios of one plant at the same time: every
// attempt of both keeps its whole line, each writer's in its own order.
TEST(CommissioningLog, WritersAtOnceLoseNoLine) {
    const auto folder = std::filesystem::temp_directory_path() / ("ondaris-log-race-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto log = folder / "plant.commissioning.csv";
    constexpr int kLines = 150;
    const auto entryOf = [](char writer, int n) {
        Entry entry = sample();
        entry.radio = std::string("radio ") + writer + " " + std::to_string(n);
        return entry;
    };
    std::atomic<int> failures{0};
    const auto writer = [&](char name) {
        // Each attempt opens the log afresh, as each run of ondaris-cli apply does.
        for (int n = 0; n < kLines; ++n)
            if (!appendEntry(log, entryOf(name, n))) ++failures;
    };
    std::thread a(writer, 'A');
    std::thread b(writer, 'B');
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);

    std::istringstream text(readAll(log));
    std::string line;
    ASSERT_TRUE(std::getline(text, line));
    EXPECT_EQ(line + "\n", headerLine());
    int next[2] = {0, 0};
    while (std::getline(text, line)) {
        const char name = line.find("radio A ") != std::string::npos ? 'A' : 'B';
        int& n = next[name - 'A'];
        ASSERT_EQ(line + "\n", logLine(entryOf(name, n))) << "a line lost or out of its writer's order";
        ++n;
    }
    EXPECT_EQ(next[0], kLines);
    EXPECT_EQ(next[1], kLines);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace ondaris::commissioning
