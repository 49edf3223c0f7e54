// The serial backends and the simulated modem, without the device link: raw
// frames over the pseudo-terminal.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "comunication/frames.h"
#include "comunication/protocol.h"
#include "comunication/serial_port.h"
#include "sim_fixture.h"

namespace ondaris::e2e {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Sends raw frames through the system serial port to a simulated modem and checks rates, faults,
// breaks, signals and the errors of a refused open. Most tests start the simulator, open its link
// with openPort(), build a frame here and pass it to framedExchange(), which feeds the incoming
// bytes to a ResponseReader. An exchange without a value can mean a refused write, silence or a
// damaged response, so tests that care which one it was also look at the time or the modem's
// memory. A command that cannot be built is recorded as a failure and an empty body is framed in
// its place.
Bytes wireFrame(std::uint8_t command, std::int64_t address, std::int64_t length, DataArg data = std::monostate{}) {
    auto body = BuildCommand(command, address, length, data);
    EXPECT_TRUE(body.has_value());
    return frameForWire(body.value_or(Bytes{}));
}

/// Writes a frame and reads the response as the device link does; the data,
/// or nothing when no valid response came within the time-out.
std::optional<Bytes> framedExchange(SerialPort& port, const Bytes& frame, std::chrono::milliseconds timeout = 1000ms) {
    // Drops bytes left over from an earlier exchange, which would otherwise be read as the start
    // of this response.
    port.discardInput();
    if (!port.write(frame)) return std::nullopt;
    // The time-out counts from the end of the write, so the time spent writing is not taken from
    // the modem's answer.
    const auto written = SteadyClock::now();
    ResponseReader reader;
    // The clock is looked at between reads, so the loop can overrun the time-out by about one read
    // wait. It ends early once the reader has a whole response, whether or not its CRC is right.
    while (!reader.complete() && SteadyClock::now() - written <= timeout)
        if (const auto byte = port.readByte()) reader.feed(*byte);
    return reader.result();
}

// Uses EXPECT because an ASSERT cannot return from a function with a result. After a failed open
// the caller still gets the port, only closed.
std::unique_ptr<SerialPort> openPort(const std::string& name, int baud, int waitMs = 1) {
    auto port = makeSystemSerialPort();
    const auto opened = port->open(name, baud, waitMs);
    EXPECT_TRUE(opened) << opened.error;
    return port;
}

class SerialSimTest : public SimTest {};

TEST_F(SerialSimTest, FramedCommandsAreAnsweredOnlyAtTheConfiguredRate) {
    startSim(SimOptions{}.withBaud(57600));
    auto port = openPort(sim.link(), 57600);
    const Bytes getVersion = wireFrame(wire::GET_VERSION, 0, 0);

    const auto version = framedExchange(*port, getVersion);
    ASSERT_TRUE(version.has_value());
    // Counts the data alone; the reader has already taken off the header and the CRC.
    EXPECT_EQ(version->size(), 6u);

    // The port stays open while its rate changes. Silence is the expected result here, so a 300 ms
    // time-out replaces the default second.
    for (const int wrongRate : {115200, 19200, 9600}) {
        ASSERT_TRUE(port->setBaudRate(wrongRate));
        EXPECT_FALSE(framedExchange(*port, getVersion, 300ms).has_value()) << "answered at " << wrongRate;
    }
    // Closing and reopening at the configured rate finds the modem again.
    port->close();
    // The loop left the port set to 9600. The rate has to be put back before reopen(), which takes
    // no settings and uses the stored ones.
    ASSERT_TRUE(port->setBaudRate(57600));
    ASSERT_TRUE(port->reopen());
    EXPECT_EQ(framedExchange(*port, getVersion), version);
}

TEST_F(SerialSimTest, WritesWithoutTheWriteEnablePatternAreRefused) {
    startSim();
    auto port = openPort(sim.link(), 115200);
    const int address = 300;
    const std::uint8_t before = sim.memory().internalEeprom[address];
    // XOR with a non-zero mask gives a value that differs from the old one, for example 0xFF
    // becomes 0xA5, so a write that did nothing cannot look like one that worked.
    const std::uint8_t value = static_cast<std::uint8_t>(before ^ 0x5A);

    auto body = BuildCommand(wire::WRITE_INT_EEPROM, std::int64_t{address}, std::int64_t{1}, std::int64_t{value});
    ASSERT_TRUE(body.has_value());
    // The guard is cleared in a copy of the body before framing, so the sound body stays available
    // for the second attempt and the two commands differ in the guard alone.
    Bytes unguarded = *body;
    unguarded[3] = unguarded[4] = 0x00;  // guard field

    EXPECT_FALSE(framedExchange(*port, frameForWire(unguarded), 400ms).has_value());
    EXPECT_EQ(sim.memory().internalEeprom[address], before);

    const auto written = framedExchange(*port, frameForWire(*body));
    ASSERT_TRUE(written.has_value());
    // An empty answer is still an answer: the write is acknowledged without data, while a refusal
    // gives no value at all.
    EXPECT_TRUE(written->empty());
    EXPECT_EQ(sim.memory().internalEeprom[address], value);
    // Reads the byte back over the line as well, so the modem's answer and its state file must
    // agree.
    EXPECT_EQ(framedExchange(*port, wireFrame(wire::READ_INT_EEPROM, address, 1)), Bytes{value});
}

TEST_F(SerialSimTest, ResetMakesTheModemDeafForAMomentThenAFrameIsAnsweredAgain) {
    startSim();
    auto port = openPort(sim.link(), 115200);
    ASSERT_TRUE(framedExchange(*port, wireFrame(wire::RESET_DEVICE, 0, 0)).has_value());
    // This unanswered exchange takes at least 100 ms and the sleep adds 400 ms, so the last frame
    // goes out half a second or more after the reset was acknowledged.
    EXPECT_FALSE(framedExchange(*port, wireFrame(wire::GET_VERSION, 0, 0), 100ms).has_value());
    std::this_thread::sleep_for(400ms);
    EXPECT_TRUE(framedExchange(*port, wireFrame(wire::GET_VERSION, 0, 0)).has_value());
}

TEST_F(SerialSimTest, AHeldBreakLastsItsTimeAndLeavesThePortWorking) {
    startSim();
    auto port = openPort(sim.link(), 115200);
    const auto start = SteadyClock::now();
    // The call has to block for the whole break. The upper bound of 450 ms leaves 200 ms for a
    // busy machine.
    port->sendBreak(250ms);
    const auto held = SteadyClock::now() - start;
    EXPECT_GE(held, 250ms);
    EXPECT_LT(held, 450ms);
    EXPECT_TRUE(framedExchange(*port, wireFrame(wire::GET_VERSION, 0, 0)).has_value());
}

TEST_F(SerialSimTest, OldFirmwareAnswersItsAccessSequenceOnlyAt19200) {
    startSim(SimOptions{}.withModel("K88-A").old());
    const auto sequence = wire::stringaConfiguratoreVecchioFirmware(13);
    Bytes twice(sequence.begin(), sequence.end());
    // Copies from sequence and not from twice itself, whose iterators insert() may invalidate as
    // it grows.
    twice.insert(twice.end(), sequence.begin(), sequence.end());
    // Each call opens a port of its own at the rate under test. The answer is not a framed
    // response, so the bytes are collected raw after a fixed 70 ms instead of through
    // framedExchange().
    const auto answerAt = [&](int baud) {
        auto port = openPort(sim.link(), baud, 10);
        EXPECT_TRUE(port->write(twice));
        std::this_thread::sleep_for(70ms);
        return port->readAvailable();
    };
    EXPECT_TRUE(answerAt(115200).empty());
    EXPECT_TRUE(answerAt(9600).empty());
    // Compares the whole input, so an echo or a second answer to the doubled sequence would fail
    // too.
    EXPECT_EQ(answerAt(19200), (Bytes{wire::ACK, wire::CR}));
}

TEST_F(SerialSimTest, ReadingAQuietLineWaitsInThePollNotInALoop) {
    startSim();
    auto port = openPort(sim.link(), 115200, 10);
    const auto cpuBefore = processCpuTime();
    const auto start = SteadyClock::now();
    int bytes = 0;
    // has_value() adds 0 or 1, so the sum is the number of bytes that arrived unasked.
    for (int i = 0; i < 50; ++i) bytes += port->readByte().has_value();
    const auto wall = SteadyClock::now() - start;
    const auto cpu = processCpuTime() - cpuBefore;
    EXPECT_EQ(bytes, 0);
    EXPECT_GE(wall, 500ms);  // 50 reads of 10 ms each
    // For a wall time of 500 ms the process may use less than 50 ms of CPU, which a loop polling
    // without a wait would exceed.
    EXPECT_LT(cpu * 10, wall) << "more than 10% CPU while waiting";
}

// One fault on the first answer to GET_VERSION, the second answer sound.
struct FaultCase {
    const char* name;
    const char* fault;
    // Least time the spoiled exchange must take. 1000 ms is the default time-out of
    // framedExchange(), reached when no whole response arrives in time; 0 ms suits a whole
    // response with a wrong CRC, which ends the wait at once.
    std::chrono::milliseconds lateAtLeast;
};

class SimFaultTest : public SimTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SimFaultTest, SpoilsTheChosenAnswerOnly) {
    startSim(SimOptions{}.with({"--fault", GetParam().fault}));
    auto port = openPort(sim.link(), 115200);
    const Bytes getVersion = wireFrame(wire::GET_VERSION, 0, 0);
    const auto start = SteadyClock::now();
    EXPECT_FALSE(framedExchange(*port, getVersion).has_value());
    EXPECT_GE(SteadyClock::now() - start, GetParam().lateAtLeast);
    if (GetParam().lateAtLeast > 1000ms) std::this_thread::sleep_for(400ms);  // let the late answer pass
    // The same command on the same port must now succeed, so the fault touched one answer and left
    // the port usable.
    EXPECT_TRUE(framedExchange(*port, getVersion).has_value());
}

INSTANTIATE_TEST_SUITE_P(Faults, SimFaultTest,
                         ::testing::Values(FaultCase{"Drop", "drop:GET_VERSION:1", 1000ms},
                                           FaultCase{"Truncate", "truncate:GET_VERSION:1", 1000ms},
                                           FaultCase{"CorruptCrc", "corrupt-crc:0:1", 0ms},
                                           FaultCase{"Delay", "delay:GET_VERSION:1200:1", 1000ms}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// Tests both sides of the limit: the second answer still comes, the third does not.
TEST_F(SerialSimTest, GoesSilentAfterTheGivenNumberOfAnswers) {
    startSim(SimOptions{}.with({"--silent-after", "2"}));
    auto port = openPort(sim.link(), 115200);
    const Bytes getVersion = wireFrame(wire::GET_VERSION, 0, 0);
    EXPECT_TRUE(framedExchange(*port, getVersion).has_value());
    EXPECT_TRUE(framedExchange(*port, getVersion).has_value());
    EXPECT_FALSE(framedExchange(*port, getVersion, 400ms).has_value());
}

// Does not derive from SimTest, because the test ends the simulator itself and checks how it went.
// The parameter is the signal number.
class SimStopTest : public ::testing::TestWithParam<int> {};

TEST_P(SimStopTest, StopsOnTheSignalAndRemovesItsSymlink) {
    SimulatedModemProcess process;
    ASSERT_FALSE(process.start({}).has_value());
    // Keeps a copy of the path, since it is still needed after the process has gone.
    const std::string link = process.link();
    ::kill(process.pid(), GetParam());
    // Waits up to 200 times 10 ms, two seconds in all, and stops as soon as the link is gone.
    // is_symlink() looks at the link itself; exists() would follow it and report a dangling link
    // as removed.
    for (int i = 0; i < 200 && std::filesystem::is_symlink(link); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    // Called after the process was told to end, this still collects its exit status and is true
    // only for status 0.
    EXPECT_TRUE(process.stop());
}

INSTANTIATE_TEST_SUITE_P(Signals, SimStopTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

/// What the simulator said and how it ended when it read its command line and stopped there.
struct SimRun {
    int status = -1;  ///< exit status, -1 when it had to be killed
    std::string out, err;
};

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

SimRun runSimulator(const std::vector<std::string>& options) {
    test::SimulatorProcess scratch;  // only for its directory
    const std::string outPath = scratch.directory() + "/out", errPath = scratch.directory() + "/err";
    std::vector<std::string> args = {ONDARIS_SIM_PATH};
    args.insert(args.end(), options.begin(), options.end());
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    SimRun run;
    int status = 0;
    // A line that should have been refused but started the modem is ended here.
    bool ended = false;
    for (int i = 0; i < 1000 && !ended; ++i) {
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) std::this_thread::sleep_for(10ms);
    }
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    } else if (WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    }
    run.out = fileText(outPath);
    run.err = fileText(errPath);
    return run;
}

// The words of the line act from left to right: the first fault is the one
// told, --help and --version end the line where they stand, and only the plain
// "--name value" form is an option.
TEST(SimulatorCommandLine, ABadLineIsToldItsFirstFaultWithTheUsage) {
    const struct {
        std::vector<std::string> words;
        std::string message;
    } cases[] = {
        {{}, "--model, --firmware and --link are required"},
        {{"--model", "K88-A", "--link", "tty"}, "--model, --firmware and --link are required"},
        {{"--model", "K88-A", "--firmware", "new", "--link", ""}, "--model, --firmware and --link are required"},
        {{"--unplugged", "--model", "K88-A"}, "--unplugged needs --control"},
        {{"--model", "K88-A", "--bogus"}, "unknown option --bogus"},
        {{"--bogus", "--model", "XX"}, "unknown option --bogus"},
        {{"--model", "XX", "--bogus"}, "unknown model XX"},
        {{"--bogus", "--help"}, "unknown option --bogus"},
        {{"--model", "XX", "--version"}, "unknown model XX"},
        {{"--model=K88-A", "--firmware", "new", "--link", "tty"}, "unknown option --model=K88-A"},
        {{"--model", "K88-A", "--firmware", "new", "--link", "tty", "--verbose=1"}, "unknown option --verbose=1"},
        {{"-hx"}, "unknown option -hx"},
        {{"--model", "K88-A", "--firmware", "new", "--link", "tty", "--", "--verbose"}, "unknown option --"},
        {{"--model", "K88-A", "--firmware", "new", "--link", "tty", "extra"}, "unknown option extra"},
        {{"--model", "K88-A", "--firmware"}, "--firmware needs a value"},
        {{"--firmware="}, "unknown option --firmware="},
        {{"--model", "K88-A", "--firmware", "NEW"}, "--firmware takes new or old"},
        {{"--baud", "9600", "--baud", "1234"}, "not a standard baud rate: 1234"},
        {{"--baud", "0x2580"}, "not a standard baud rate: 0x2580"},
        {{"--modbus-nodes", "256"}, "--modbus-nodes takes 0-255"},
        {{"--rssi", "-70"}, "--rssi takes REMOTE,LOCAL in dBm"},
        {{"--rssi-walk", "-5"}, "--rssi-walk takes a seed (a whole number)"},
        {{"--loss", "100.5"}, "--loss takes a percentage from 0 to 100"},
        {{"--latency", "10,5,1"}, "--latency takes MS or MS,JITTER in milliseconds"},
        {{"--seed", "x"}, "--seed takes a whole number"},
        {{"--noise", "1", "--noise", "x"}, "--noise takes a seed (a whole number)"},
        {{"--fault", "drop:GET_VERSION", "--fault", "drop:ANY:1:0"}, "bad fault drop:ANY:1:0"},
        {{"--fault", "store-wrong:GET_VERSION"}, "bad fault store-wrong:GET_VERSION"},
        {{"--silent-after", "-3"}, "--silent-after takes a count"},
        {{"--hang-up-after", "x"}, "--hang-up-after takes a count"},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& word : c.words) line += " '" + word + "'";
        const SimRun run = runSimulator(c.words);
        EXPECT_EQ(run.status, 2) << line;
        EXPECT_EQ(run.out, "") << line;
        EXPECT_TRUE(run.err.starts_with("ondaris-modem-sim: " + c.message + "\nusage: ondaris-modem-sim --model"))
            << line << "\n" << run.err;
    }
}

TEST(SimulatorCommandLine, HelpAndVersionEndTheLineWhereTheyStand) {
    const SimRun help = runSimulator({"--model", "K88-A", "-h", "--bogus"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("usage: ondaris-modem-sim --model MODEL --firmware new|old --link PATH")) << help.out;
    EXPECT_NE(help.out.find("  --version             print the version and end\n"), std::string::npos);
    EXPECT_EQ(help.err, "");

    const SimRun version = runSimulator({"--baud", "9600", "--version", "--baud", "1", "--link"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("ondaris-modem-sim ")) << version.out;
    EXPECT_EQ(version.out.find('\n'), version.out.size() - 1) << version.out;
    EXPECT_EQ(version.err, "");
}

// libserialport is tried first and termios for what it refuses; when both
// refuse, the reason shown names both, each with the platform's text.
TEST(SerialPortOpen, ARefusedOpenGivesThePlatformsTextOfBothBackends) {
    const std::string notATerminal = std::filesystem::temp_directory_path() / "ondaris-e2e-not-a-tty";
    std::ofstream(notATerminal) << "x";
    const struct {
        std::string path;
        int error;
        PortRefusal kind;
    } cases[] = {{"/dev/ondaris-no-such-port", ENOENT, PortRefusal::notFound},
                 {notATerminal, ENOTTY, PortRefusal::notSerial},
                 {std::filesystem::temp_directory_path().string(), EISDIR, PortRefusal::notSerial}};
    for (const auto& c : cases) {
        auto port = makeSystemSerialPort();
        const auto opened = port->open(c.path, 115200, 1);
        ASSERT_FALSE(opened) << c.path;
        // What the user is told is chosen from both backends' reasons.
        EXPECT_EQ(static_cast<int>(opened.kind), static_cast<int>(c.kind)) << opened.error;
        const std::string termiosReason = std::string("; termios: ") + std::strerror(c.error);
        EXPECT_EQ(opened.error.rfind("libserialport: ", 0), 0u) << opened.error;
        ASSERT_GT(opened.error.size(), std::string("libserialport: ").size() + termiosReason.size()) << opened.error;
        EXPECT_EQ(opened.error.substr(opened.error.size() - termiosReason.size()), termiosReason) << opened.error;
        // A refusal without a system error must not read as one that succeeded.
        EXPECT_EQ(opened.error.find("Success"), std::string::npos) << opened.error;
        EXPECT_FALSE(port->isOpen());
        // Asked again with the same settings, the port gives the same answer.
        EXPECT_EQ(port->reopen().error, opened.error);
    }
    std::filesystem::remove(notATerminal);
}

// A port this user may not open (a terminal with no rights for anyone but
// the super-user, who ignores them: the open is made as "nobody" then) is
// told as a lack of rights, not as the backends' mix of reasons.
TEST(SerialPortOpen, APortWithoutRightsIsRefusedForLackOfThem) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal = ::ptsname(master);
    ASSERT_EQ(::chmod(terminal.c_str(), 0), 0);
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(100);
            auto port = makeSystemSerialPort();
            const auto opened = port->open(terminal, 115200, 1);
            std::_Exit(opened ? 101 : static_cast<int>(opened.kind));
        },
        ::testing::ExitedWithCode(static_cast<int>(PortRefusal::noPermission)), "");
    ::close(master);
}

TEST_F(SerialSimTest, PortListAddsTheExistingExtraPathsOnceAndSorted) {
    startSim();
    const char* saved = std::getenv("ONDARIS_EXTRA_PORTS");
    // Copied before setenv(), which may invalidate the pointer from getenv(). Afterwards that
    // pointer is tested for null and not read again.
    const std::string savedValue = saved ? saved : "";
    // Names the simulator's port twice and a missing path once, so one list tests both the removal
    // of duplicates and the check for existence.
    const std::string extra = sim.link() + ":/dev/ondaris-no-such-port:" + sim.link();
    ::setenv("ONDARIS_EXTRA_PORTS", extra.c_str(), 1);
    const auto names = SerialList();
    // The environment belongs to the whole process, so it is restored before the checks. A
    // variable that was not set is removed again, which differs from setting it to an empty text.
    if (saved)
        ::setenv("ONDARIS_EXTRA_PORTS", savedValue.c_str(), 1);
    else
        ::unsetenv("ONDARIS_EXTRA_PORTS");

    EXPECT_EQ(std::count(names.begin(), names.end(), sim.link()), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "/dev/ondaris-no-such-port"), 0);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

// The port's name stops leading to the device while the program holds it (an
// adapter pulled out whose node or by-id link goes, perhaps with another device
// plugged in under the same name) and nothing answers: the first read that
// finds nothing says the port is gone, so the exchange ends as over a hang-up.
TEST_F(SerialSimTest, APortWhoseNameNoLongerLeadsToItIsGone) {
    SimulatedModemProcess other;
    ASSERT_FALSE(other.start(SimOptions{}).has_value());
    const struct {
        const char* what;
        bool replaced;
    } cases[] = {{"name removed", false}, {"name taken by another device", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startSim(SimOptions{}.with({"--silent-after", "0"}));
        auto port = openPort(sim.link(), 115200);
        EXPECT_FALSE(port->readByte().has_value());
        EXPECT_FALSE(port->gone()) << "a silent modem is not a lost port";
        ASSERT_TRUE(std::filesystem::remove(sim.link()));
        if (c.replaced) std::filesystem::create_symlink(std::filesystem::read_symlink(other.link()), sim.link());
        EXPECT_FALSE(port->readByte().has_value());
        EXPECT_TRUE(port->gone());
        port->close();
        std::filesystem::remove(sim.link());
        sim.stop();
    }
}

}  // namespace
}  // namespace ondaris::e2e
