// The trace of ONDARIS_TRACE: what a technician's file holds after a short
// exchange, and that the program's ports write it when the variable is set.
#include <gtest/gtest.h>

#include "support/environment.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

#include "comunication/serial_trace.h"
#include "support/fake_serial_port.h"
#include "support/hex_text.h"

using namespace ondaris;
using namespace ondaris::fakes;
namespace fs = std::filesystem;

namespace {

#ifndef _WIN32
/// `text` as a death test's pattern (POSIX extended regular expression) that matches it alone.
std::string literally(const std::string& text) {
    std::string pattern;
    for (const char c : text) {
        if (std::string_view(".[]()*+?{}|^$\\").find(c) != std::string_view::npos) pattern += '\\';
        pattern += c;
    }
    return pattern;
}
#endif

/// "2027-01-04 07:58:01.123" of a trace line that starts with it and a blank.
std::optional<std::string> timeStamp(const std::string& line) {
    constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd.ddd ";
    if (line.size() < kShape.size()) return std::nullopt;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = line[i] >= '0' && line[i] <= '9';
        if (kShape[i] == 'd' ? !digit : line[i] != kShape[i]) return std::nullopt;
    }
    return line.substr(0, kShape.size() - 1);
}

class SerialTrace : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = fs::temp_directory_path() / ("ondaris-trace-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
        fs::remove(file_);
    }
    void TearDown() override { fs::remove(file_); }

    /// The trace's lines, each split into time stamp and the rest; the stamps are
    /// checked for their form and for never going back.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::ifstream in(file_);
        std::string previous;
        for (std::string line; std::getline(in, line);) {
            // No std::regex here: its matcher recurses once a character, and a
            // trace line of a long burst overflows the stack of a Windows thread.
            const auto stamp = timeStamp(line);
            if (!stamp) {
                ADD_FAILURE() << "line without its time stamp: " << line;
                continue;
            }
            EXPECT_LE(previous, *stamp) << line;
            previous = *stamp;
            out.push_back(line.substr(stamp->size() + 1));
        }
        return out;
    }

    fs::path file_;
};

TEST_F(SerialTrace, ShortExchangeShowsEveryByteWithDirectionAndRate) {
    auto line = FakeLine::create();
    line->responder = [](FakeLine& l, const Bytes& written) {
        if (written.size() == 3) l.send("55 01 02");
    };
    {
        TracingSerialPort port(line->factory()(), file_.string());
        ASSERT_TRUE(port.open("/dev/ttyFAKE0", 115200, 1));
        ASSERT_TRUE(port.write(Bytes{0x55, 0x00, 0x0A}));
        // The reply is read byte by byte and traced as one burst; a read that
        // finds nothing ends the burst.
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(port.readByte().has_value());
        EXPECT_FALSE(port.readByte().has_value());
        ASSERT_TRUE(port.setBaudRate(19200));
        port.sendBreak(std::chrono::milliseconds(1000));
        ASSERT_TRUE(port.write(Bytes{0xAA}));
        line->send("06 0D", 0);
        EXPECT_EQ(port.readAvailable(), (Bytes{0x06, 0x0D}));
        port.close();
        line->refuseOpen = "Device or resource busy";
        EXPECT_FALSE(port.reopen());
    }
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "115200 open /dev/ttyFAKE0",
                           "115200 > 55 00 0A",
                           "115200 < 55 01 02",
                           "19200 rate",
                           "19200 break 1000 ms",
                           "19200 > AA",
                           "19200 < 06 0D",
                           "19200 close",
                           "19200 reopen /dev/ttyFAKE0 refused: Device or resource busy",
                       }));
    // What went over the line is what the inner port was asked for.
    EXPECT_EQ(line->writes(), (std::vector<Bytes>{{0x55, 0x00, 0x0A}, {0xAA}}));
}

TEST_F(SerialTrace, TheProgramsPortsAppendToTheFileNamedInTheEnvironment) {
    std::ofstream(file_) << "kept\n";
    const char* saved = std::getenv("ONDARIS_TRACE");
    const std::string savedValue = saved ? saved : "";
    test::setEnvironment("ONDARIS_TRACE", file_.string().c_str());
    for (int i = 0; i < 2; ++i) {
        auto port = makeSystemSerialPort();
        EXPECT_FALSE(port->open("/dev/ondaris-no-such-port", 9600, 1));
    }
    if (saved) test::setEnvironment("ONDARIS_TRACE", savedValue.c_str());
    else test::unsetEnvironment("ONDARIS_TRACE");
    EXPECT_FALSE(dynamic_cast<TracingSerialPort*>(makeSystemSerialPort().get())) << "no trace without the variable";

    std::ifstream in(file_);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "kept") << "the trace is appended, never truncated";
    std::vector<std::string> opens;
    for (std::string line; std::getline(in, line);) opens.push_back(line);
    ASSERT_EQ(opens.size(), 2u);
    // Every backend of the system gives its reason, named.
#ifdef _WIN32
    const std::vector<std::string> reasons = {" 9600 open /dev/ondaris-no-such-port refused: Windows: "};
#else
    const std::vector<std::string> reasons = {" 9600 open /dev/ondaris-no-such-port refused: libserialport: ",
                                              "; termios: "};
#endif
    for (const auto& line : opens)
        for (const auto& reason : reasons) EXPECT_NE(line.find(reason), std::string::npos) << line;
}

#ifndef _WIN32
// POSIX by nature (pipes, devices, a file size limit): these two run on Linux.

// A trace that is not a regular file would hang the program (a pipe nobody
// reads: every device command waited for ever) or swallow the trace; one that
// cannot be opened used to be ignored without a word. Each is refused with one
// line on standard error, and the port works untraced. Each case runs in a
// child process that must end on its own: a hang is a failure, not a stuck run.
TEST_F(SerialTrace, ATraceThatIsNotARegularFileIsRefusedWithOneLineAndNeverBlocks) {
    const fs::path dir = file_.string() + ".d";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path fifo = dir / "fifo", readFifo = dir / "read-fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(readFifo.c_str(), 0600), 0);
    // Someone reads this one: opening it would not block, writing would feed the reader.
    const int reader = ::open(readFifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    struct Case {
        std::string path;
        std::string why;
    };
    const std::vector<Case> cases = {
        {fifo.string(), "is not a regular file"},
        {readFifo.string(), "is not a regular file"},
        {dir.string(), "is a folder"},
        {"/dev/null", "is not a regular file"},
        {(dir / "missing" / "trace.txt").string(), "cannot open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string shown = c.why == "cannot open" ? "cannot open '" + c.path + "': No such file or directory"
                                                           : "'" + c.path + "' " + c.why;
        // The whole of standard error: this one line.
        const std::string expected = "^" + literally("ONDARIS_TRACE: " + shown + "; the serial port is not traced\n") + "$";
        const auto traceThere = [&c] {
            ::alarm(20);
            auto line = FakeLine::create();
            TracingSerialPort port(line->factory()(), c.path);
            const bool works = port.open("/dev/ttyFAKE0", 115200, 1) && port.write(Bytes{0x55, 0x00});
            port.close();
            std::exit(works ? 0 : 1);
        };
        EXPECT_EXIT(traceThere(), ::testing::ExitedWithCode(0), expected);
    }
    char byte;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "the trace went into the pipe";
    ::close(reader);
    fs::remove_all(dir);
}

// A trace that stops taking lines (a full disk; here the file size limit) is
// said once on standard error, then the port goes on untraced.
TEST_F(SerialTrace, ATraceThatCannotBeWrittenIsSaidOnceAndStops) {
    const auto traceUntilTheLimit = [this] {
        ::alarm(20);
        std::signal(SIGXFSZ, SIG_IGN);
        auto line = FakeLine::create();
        TracingSerialPort port(line->factory()(), file_.string());
        const rlimit limit{200, 200};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        bool works = port.open("/dev/ttyFAKE0", 115200, 1).value.has_value();
        for (int i = 0; i < 20; ++i) works = port.write(Bytes{0x55, 0x00, 0x0A}) && works;
        std::exit(works ? 0 : 1);
    };
    EXPECT_EXIT(traceUntilTheLimit(), ::testing::ExitedWithCode(0),
        "^ONDARIS_TRACE: cannot write to '[^\n]*': File too large; the trace stops here\n$");
}

#endif  // _WIN32

// A peer that floods the line made one trace line of 57 MB. A line shows its
// first bytes and counts the rest, whether the burst came one byte at a time
// or all at once; a long write is held to the same bound.
TEST_F(SerialTrace, ALongBurstShowsItsFirstBytesAndCountsTheRest) {
    constexpr std::size_t shownBytes = TracingSerialPort::kBytesShownPerLine;
    constexpr std::size_t extra = 5000;
    Bytes burst(shownBytes + extra);
    for (std::size_t i = 0; i < burst.size(); ++i) burst[i] = static_cast<std::uint8_t>(i * 7);
    const Bytes shown(burst.begin(), burst.begin() + shownBytes);
    {
        auto line = FakeLine::create();
        TracingSerialPort port(line->factory()(), file_.string());
        ASSERT_TRUE(port.open("/dev/ttyFAKE0", 115200, 1));
        line->send(burst, 0);
        for (std::size_t i = 0; i < burst.size(); ++i) ASSERT_TRUE(port.readByte().has_value());
        EXPECT_FALSE(port.readByte().has_value());
        line->send(burst, 0);
        EXPECT_EQ(port.readAvailable(), burst);
        EXPECT_TRUE(port.write(burst));
        EXPECT_EQ(line->writes(), std::vector<Bytes>{burst}) << "the whole write reaches the line";
    }
    const std::string more = " ... " + std::to_string(extra) + " bytes not shown";
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "115200 open /dev/ttyFAKE0",
                           "115200 < " + test::hexText(shown) + more,
                           "115200 < " + test::hexText(shown) + more,
                           "115200 > " + test::hexText(shown) + more,
                       }));
}

}  // namespace
