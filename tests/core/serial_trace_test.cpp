// The trace of ONDARIS_TRACE: what a technician's file holds after a short
// exchange, and that the program's ports write it when the variable is set.
#include <gtest/gtest.h>

#include "support/environment.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "comunication/serial_trace.h"
#include "support/fake_serial_port.h"

using namespace ondaris;
using namespace ondaris::fakes;
namespace fs = std::filesystem;

namespace {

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
        static const std::regex stamped(R"(^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) (.*)$)");
        std::vector<std::string> out;
        std::ifstream in(file_);
        std::string previous;
        for (std::string line; std::getline(in, line);) {
            std::smatch match;
            if (!std::regex_match(line, match, stamped)) {
                ADD_FAILURE() << "line without its time stamp: " << line;
                continue;
            }
            EXPECT_LE(previous, match[1].str()) << line;
            previous = match[1];
            out.push_back(match[2]);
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

}  // namespace
