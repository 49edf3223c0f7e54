// The production station against simulated modems that are plugged in and
// taken away on their ports: the simulator's control FIFO, then the station's
// loop over three ports and nine units, then ondaris-cli station.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

#include "comunication/codec.h"
#include "rules/connected_modem.h"
#include "comunication/sha256.h"
#include "files/config_file_io.h"
#include "rules/station.h"
#include "tests/support/csv_lines.h"
#include "tests/support/sim_process.h"
#include "tools/modem-sim/sim_state.h"
#include "tools/modem-sim/unit_control.h"

namespace ondaris::e2e {
namespace {

/// One place of a line: a simulator that starts empty and takes units through its FIFO.
class LinePlace {
public:
    std::optional<std::string> start() {
        fifo_ = process_.directory() + "/control";
        if (::mkfifo(fifo_.c_str(), 0600) != 0) return std::string("mkfifo failed");
        auto started = process_.start(ONDARIS_SIM_PATH, {"--model", "K88-A", "--firmware", "new", "--control", fifo_,
                                                          "--unplugged"});
        if (!started) writer_.open(fifo_);
        return started;
    }
    /// A fresh unit: its options, and its memory kept in the state file `name` of the place's folder.
    std::string plug(const std::string& name, const std::string& options = {}) {
        const std::string state = process_.directory() + "/" + name;
        say("plug --state " + state + (options.empty() ? "" : " " + options));
        return state;
    }
    void unplug() { say("unplug"); }
    const std::string& link() const { return process_.link(); }
    bool stop() { return process_.stop(); }

private:
    void say(const std::string& line) { writer_ << line << "\n" << std::flush; }

    test::SimulatorProcess process_;
    std::string fifo_;
    std::ofstream writer_;
};

bool answers(const std::string& port, int model) {
    commands link;
    const SearchOutcome found = link.TryNewFirmware(port, 115200, 1, model, true);
    const bool there = found.connected();
    link.CloseConnection();
    return there;
}

/// Waits (at most 10 s) until `done` holds; the simulator reads its FIFO when it can.
template <class Done>
bool eventually(Done done) {
    for (int i = 0; i < 1000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

TEST(ControlLine, WordsOfTheFifo) {
    using Kind = sim::ControlLine::Kind;
    struct Case {
        const char* line;
        std::optional<Kind> kind;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"unplug", Kind::unplug, {}},
        {"  unplug \r", Kind::unplug, {}},
        {"plug", Kind::plug, {}},
        {"plug --model K85-A\t--state /tmp/u 1.bin", Kind::plug, {"--model", "K85-A", "--state", "/tmp/u", "1.bin"}},
        {"", std::nullopt, {}},
        {"unplug now", std::nullopt, {}},
        {"plugged", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        const auto parsed = sim::parseControlLine(c.line);
        ASSERT_EQ(parsed.has_value(), c.kind.has_value()) << c.line;
        if (!parsed) continue;
        EXPECT_EQ(parsed->kind, *c.kind) << c.line;
        EXPECT_EQ(parsed->arguments, c.arguments) << c.line;
    }
}

// A plug line the simulator cannot use puts no unit in, whatever it named
// before its fault (its state file is never written), and the line goes on.
TEST(SimulatorLine, ABadPlugLineLeavesThePlaceEmptyAndTheNextLineIsTaken) {
    LinePlace place;
    ASSERT_FALSE(place.start().has_value());
    const std::string refusedOptions[] = {
        "--baud 1",      "--link /tmp/elsewhere", "--control /tmp/other", "--unplugged",    "--counts c.txt",
        "--verbose",     "--version",             "--help",               "--model=K85-A", "--bogus",
        "extra",         "--model",               "--fault drop:ANY --fault nope",
    };
    std::vector<std::string> refused;
    for (const auto& options : refusedOptions)
        refused.push_back(place.plug("refused-" + std::to_string(refused.size()) + ".bin", options));
    const std::string taken = place.plug("taken.bin", "--model K85-A");
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(taken); }));
    for (std::size_t i = 0; i < refused.size(); ++i)
        EXPECT_FALSE(std::filesystem::exists(refused[i])) << "a unit came in with: " << refusedOptions[i];
    EXPECT_TRUE(answers(place.link(), 10)) << "the unit of the good line is not there";
    EXPECT_TRUE(place.stop());
}

TEST(SimulatorLine, UnitsArePluggedAndTakenAwayOnOnePort) {
    LinePlace place;
    ASSERT_FALSE(place.start().has_value());
    EXPECT_FALSE(answers(place.link(), 13)) << "an empty place answered";

    const std::string first = place.plug("first.bin");
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(first); }));
    ASSERT_TRUE(answers(place.link(), 13));
    // The unit's memory is written while it is there...
    {
        commands link;
        ASSERT_TRUE(link.OpenConnectionNewOld(place.link(), 115200, 1, 13, true).connected());
        ParameterSet set = *readConfigurationWithRetry(link);
        set.set("deviceAddress", Value(42));
        ASSERT_TRUE(link.SetConfiguration(set));
        link.CloseConnection();
    }
    EXPECT_EQ(sim::loadState(first)->internalEeprom[7], 42);

    place.unplug();
    EXPECT_TRUE(eventually([&] { return !answers(place.link(), 13); })) << "the unit still answers after unplug";
    // ...and the next unit starts from the factory, of the model its line names.
    const std::string second = place.plug("second.bin", "--model K85-A");
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(second); }));
    commands link;
    const SearchOutcome found = link.OpenConnectionNewOld(place.link(), 115200, 1, 10, true);
    ASSERT_NE(found.version(), nullptr);
    EXPECT_EQ(found.version()->frequencyRadioType, 0) << "the second unit is a VHF modem";
    link.CloseConnection();
    EXPECT_NE(sim::loadState(second)->internalEeprom[7], 42);
    EXPECT_TRUE(place.stop());
}

/// The example plant with three more radios: nine K88-A radios, each with its own address.
ProjectDocument nineRadios() {
    std::ifstream in(std::string(ONDARIS_SOURCE_DIR) + "/examples/plant.cfg", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto loaded = decodeConfigurationFile(bytes);
    EXPECT_TRUE(loaded.value.has_value());
    ProjectDocument project = std::get<ProjectDocument>(*loaded.value);
    for (int i = 0; i < 3; ++i) {
        ProjectRadio extra = project.radios[1];
        extra.name = "spare-" + std::to_string(i + 1);
        extra.configurazione.set("deviceAddress", Value(20 + i));
        project.radios.push_back(extra);
    }
    return project;
}

std::string blockSha(const std::vector<std::uint8_t>& memory, std::size_t size) {
    return Sha256().update(std::span(memory.data(), size)).finishHex();
}

TEST(StationLine, NineUnitsOnThreePortsNothingLostNothingDoubled) {
    const ProjectDocument project = nineRadios();
    LinePlace places[3];
    for (auto& place : places) ASSERT_FALSE(place.start().has_value());

    // What each port gets, in order: a unit of the wrong model, and one that
    // stops answering in the middle of the write (its version query and the
    // configuration read are answered, the write's second exchange is not).
    const std::vector<std::vector<std::string>> units = {
        {"", "--model K85-A", ""},
        {"", "--silent-after 3", ""},
        {"", "", ""},
    };
    char folder[] = "/tmp/ondaris-station-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    station::StationSettings settings;
    settings.project = project;
    settings.model = 13;
    settings.log = std::filesystem::path(folder) / "plant.commissioning.csv";
    std::map<std::string, int> placeOf;
    for (int i = 0; i < 3; ++i) {
        settings.ports.push_back(places[i].link());
        placeOf[places[i].link()] = i;
    }

    // The line's operator: a unit goes in when its port waits, and is taken
    // away when the port has logged it.
    std::mutex mutex;
    int plugged[3] = {0, 0, 0};
    bool present[3] = {false, false, false};
    std::vector<std::string> states[3];  // each unit's state file, in order
    std::atomic<bool> stop{false};
    const auto operate = [&](const station::PortEvent& event) {
        const std::lock_guard lock(mutex);
        const int p = placeOf.at(event.port);
        if (event.state == station::PortState::waiting && !present[p]) {
            if (plugged[p] < 3) {
                states[p].push_back(places[p].plug("unit-" + std::to_string(plugged[p]) + ".bin",
                                                   units[p][static_cast<std::size_t>(plugged[p])]));
                ++plugged[p];
                present[p] = true;
            } else if (plugged[0] == 3 && plugged[1] == 3 && plugged[2] == 3 && !present[0] && !present[1] &&
                       !present[2]) {
                stop = true;
            }
        }
        if (event.state == station::PortState::removal && event.result) {
            places[p].unplug();
            present[p] = false;
        }
    };
    const station::StationSummary summary =
        station::runStation(settings, [](const std::string&) { return std::make_unique<commands>(); }, operate,
                            [&] { return stop.load(); });
    EXPECT_EQ(summary.verified, 7);
    EXPECT_EQ(summary.failed, 2);
    EXPECT_FALSE(summary.brokenPort);

    const auto lines = test::readCsvLines(settings.log);
    ASSERT_EQ(lines.size(), 10u) << "a header and one line per unit";
    std::map<std::string, int> verifiedCount;
    std::vector<std::string> failedRadios;
    std::map<std::string, std::size_t> unitOfPort;
    std::size_t verifiedIndexOfFailedRadio = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto& line = lines[i];
        ASSERT_EQ(line.size(), 10u);
        const std::string& radio = line[2];
        const std::string& port = line[4];
        const std::string& result = line[7];
        const int p = placeOf.at(port);
        const std::size_t unit = unitOfPort[port]++;
        ASSERT_LT(unit, states[p].size());
        const auto memory = sim::loadState(states[p][unit]);
        ASSERT_TRUE(memory.has_value()) << states[p][unit];
        if (result == "verified") {
            ++verifiedCount[radio];
            // The modem holds exactly what the line says was sent for that radio.
            const auto it = std::find_if(project.radios.begin(), project.radios.end(),
                                         [&](const ProjectRadio& r) { return r.name == radio; });
            ASSERT_NE(it, project.radios.end());
            const auto expected = encodeConfigurationBlock(it->configurazione, CodecContext{13, false}, 1);
            ASSERT_TRUE(expected.ok());
            EXPECT_EQ(blockSha(memory->internalEeprom, expected.block.size()), line[9]) << radio;
            EXPECT_EQ(memory->internalEeprom[7], *it->configurazione.find("deviceAddress")->toInt()) << radio;
            for (const auto& failed : failedRadios)
                if (failed == radio) verifiedIndexOfFailedRadio = i;
        } else {
            EXPECT_EQ(result, "failed") << radio;
            failedRadios.push_back(radio);
            // The wrong model is refused before anything is sent.
            if (units[p][unit] == "--model K85-A")
                for (const auto& radioOf : project.radios) {
                    const auto block = encodeConfigurationBlock(radioOf.configurazione, CodecContext{13, false}, 1);
                    EXPECT_NE(blockSha(memory->internalEeprom, block.block.size()), blockSha(block.block, block.block.size()))
                        << "the wrong model's unit holds " << radioOf.name;
                }
        }
    }
    EXPECT_EQ(failedRadios.size(), 2u);
    EXPECT_EQ(verifiedCount.size(), 7u);
    for (const auto& [radio, count] : verifiedCount) EXPECT_EQ(count, 1) << radio << " verified more than once";
    // The failed units' radios went to later units, so the radios done are the first seven of the project.
    for (std::size_t r = 0; r < 7; ++r) EXPECT_EQ(verifiedCount.count(project.radios[r].name), 1u) << project.radios[r].name;
    for (const auto& failed : failedRadios) EXPECT_EQ(verifiedCount.count(failed), 1u) << failed << " was never done";
    EXPECT_GT(verifiedIndexOfFailedRadio, 0u);
    for (auto& place : places) EXPECT_TRUE(place.stop());
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace ondaris::e2e

namespace ondaris::e2e {
namespace {

using Json = nlohmann::json;

struct CliRun {
    int status = -1;
    std::vector<Json> events;  ///< every line of stdout, parsed
};

/// ondaris-cli with `arguments` (blank-separated; the test's paths hold no blanks), stdout read as JSON Lines.
CliRun runCli(const std::string& arguments) {
    CliRun run;
    std::FILE* out = ::popen((std::string(ONDARIS_CLI_PATH) + " " + arguments + " 2>/dev/null").c_str(), "r");
    if (!out) return run;
    char line[4096];
    while (std::fgets(line, sizeof line, out)) run.events.push_back(Json::parse(line, nullptr, false));
    const int status = ::pclose(out);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(StationCommand, OnceOnThreePortsGivesJsonLinesAndTheStatusOfItsUnits) {
    struct Case {
        const char* what;
        std::vector<std::string> units;  ///< the unit on each port
        int status;
        int verified;
    };
    const Case cases[] = {
        {"three good units", {"", "", ""}, 0, 3},
        {"one of the wrong model", {"", "--model K85-A", ""}, 1, 2},
    };
    for (const auto& c : cases) {
        LinePlace places[3];
        std::string ports;
        for (std::size_t i = 0; i < 3; ++i) {
            ASSERT_FALSE(places[i].start().has_value());
            places[i].plug("unit.bin", c.units[i]);
            ports += " --port " + places[i].link();
        }
        char folder[] = "/tmp/ondaris-station-cli-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        const std::string project = std::string(folder) + "/plant.cfg";
        std::filesystem::copy_file(std::string(ONDARIS_SOURCE_DIR) + "/examples/plant.cfg", project);
        const CliRun run = runCli("station " + project + ports + " --once --json");
        EXPECT_EQ(run.status, c.status) << c.what;
        ASSERT_FALSE(run.events.empty()) << c.what;
        int ended = 0;
        for (std::size_t i = 0; i + 1 < run.events.size(); ++i) {
            const Json& event = run.events[i];
            ASSERT_FALSE(event.is_discarded()) << c.what << ": a line that is not JSON";
            EXPECT_TRUE(event.contains("port") && event.contains("state") && event.contains("done")) << event.dump();
            if (!event["result"].is_null()) ++ended;
        }
        EXPECT_EQ(ended, 3) << c.what;
        const Json& summary = run.events.back();
        EXPECT_EQ(summary["verified"], c.verified) << c.what;
        EXPECT_EQ(summary["failed"], 3 - c.verified) << c.what;
        const auto lines = test::readCsvLines(std::string(folder) + "/plant.commissioning.csv");
        EXPECT_EQ(lines.size(), 4u) << c.what;
        for (auto& place : places) EXPECT_TRUE(place.stop());
        std::filesystem::remove_all(folder);
    }
}

}  // namespace
}  // namespace ondaris::e2e

namespace ondaris::e2e {
namespace {

/// ondaris-cli station started in the background, its stdout read line by line.
class StationProcess {
public:
    explicit StationProcess(const std::vector<std::string>& arguments) {
        int out[2];
        if (::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDERR_FILENO);
            std::vector<std::string> args = {ONDARIS_CLI_PATH};
            args.insert(args.end(), arguments.begin(), arguments.end());
            std::vector<char*> argv;
            for (auto& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        out_ = ::fdopen(out[0], "r");
    }
    ~StationProcess() {
        if (out_) std::fclose(out_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    /// The next JSON line; discarded at the end of the output.
    Json next() {
        char line[4096];
        if (!out_ || !std::fgets(line, sizeof line, out_)) return Json(Json::value_t::discarded);
        return Json::parse(line, nullptr, false);
    }
    void interrupt() { ::kill(pid_, SIGINT); }
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    std::FILE* out_ = nullptr;
};

class StationRun : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ondaris-station-run-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        project_ = folder_ + "/plant.cfg";
        std::filesystem::copy_file(std::string(ONDARIS_SOURCE_DIR) + "/examples/plant.cfg", project_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::vector<std::vector<std::string>> logLines() { return test::readCsvLines(folder_ + "/plant.commissioning.csv"); }

    std::string folder_, project_;
};

TEST_F(StationRun, CtrlCDuringAWriteEndsAtASafePointWithTheUnitLogged) {
    LinePlace place;
    ASSERT_FALSE(place.start().has_value());
    // Every configuration write answered late: the write lasts long enough to be interrupted.
    place.plug("unit.bin", "--fault delay:WRITE_INT_EEPROM:800");
    StationProcess station({"station", project_, "--port", place.link(), "--json"});
    bool writing = false;
    for (Json event = station.next(); !event.is_discarded(); event = station.next()) {
        if (event.value("state", "") == "writing") {
            writing = true;
            station.interrupt();
            break;
        }
    }
    ASSERT_TRUE(writing) << "the station never began to write";
    for (Json event = station.next(); !event.is_discarded(); event = station.next()) {}
    EXPECT_EQ(station.wait(), 130);
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 2u) << "the unit stopped part way has its line";
    EXPECT_EQ(lines[1][2], "control-room");
    EXPECT_EQ(lines[1][7], "failed");
    EXPECT_TRUE(place.stop());
}

TEST_F(StationRun, FirmwareIsProgrammedAndCheckedBeforeTheRadio) {
    // An application image with its version bytes, written as Intel HEX by srec_cat.
    std::vector<std::uint8_t> application(2048);
    for (std::size_t i = 0; i < application.size(); ++i) application[i] = static_cast<std::uint8_t>(i * 7 + 3);
    std::ofstream(folder_ + "/app.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(application.data()), static_cast<std::streamsize>(application.size()));
    std::ofstream(folder_ + "/version.bin", std::ios::binary).write("\x06\x03\x02", 3);
    const std::string hex = folder_ + "/image.hex";
    const std::string command = "srec_cat " + folder_ + "/app.bin -binary -offset 0x2000 " + folder_ +
                                "/version.bin -binary -offset 0x200000 -o " + hex + " -intel";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    LinePlace good, spoilt;
    ASSERT_FALSE(good.start().has_value());
    ASSERT_FALSE(spoilt.start().has_value());
    const std::string goodState = good.plug("unit.bin");
    // This unit stores one flipped bit of its firmware: the sums differ.
    spoilt.plug("unit.bin", "--fault corrupt-flash:3");
    const CliRun run = runCli("station " + project_ + " --port " + good.link() + " --port " + spoilt.link() +
                              " --once --json --firmware " + hex);
    EXPECT_EQ(run.status, 1);
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 3u);
    std::map<std::string, std::vector<std::string>> byPort;
    for (std::size_t i = 1; i < lines.size(); ++i) byPort[lines[i][4]] = lines[i];
    EXPECT_EQ(byPort[good.link()][7], "verified");
    EXPECT_EQ(byPort[good.link()][6], "3.6.2") << "the line names the firmware the unit holds now";
    EXPECT_EQ(byPort[spoilt.link()][7], "failed");
    const auto memory = sim::loadState(goodState);
    ASSERT_TRUE(memory.has_value());
    EXPECT_TRUE(std::equal(application.begin(), application.end(), memory->flash.begin() + 8192));
    EXPECT_TRUE(good.stop());
    EXPECT_TRUE(spoilt.stop());
}

}  // namespace
}  // namespace ondaris::e2e

namespace ondaris::e2e {
namespace {

// Two stations on one project at once, as two programs: every radio they take is another.
TEST_F(StationRun, TwoStationsOnOneProjectNeverTakeTheSameRadio) {
    LinePlace places[4];
    for (auto& place : places) {
        ASSERT_FALSE(place.start().has_value());
        place.plug("unit.bin");
    }
    StationProcess first({"station", project_, "--port", places[0].link(), "--port", places[1].link(), "--once", "--json"});
    StationProcess second({"station", project_, "--port", places[2].link(), "--port", places[3].link(), "--once", "--json"});
    for (Json event = first.next(); !event.is_discarded(); event = first.next()) {}
    for (Json event = second.next(); !event.is_discarded(); event = second.next()) {}
    EXPECT_EQ(first.wait(), 0);
    EXPECT_EQ(second.wait(), 0);
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 5u);
    std::set<std::string> radios;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i][7], "verified");
        radios.insert(lines[i][2]);
    }
    // The first four of the project, each once.
    EXPECT_EQ(radios, (std::set<std::string>{"control-room", "pump-1", "pump-2", "relay"}));
    for (auto& place : places) EXPECT_TRUE(place.stop());
}

}  // namespace
}  // namespace ondaris::e2e
