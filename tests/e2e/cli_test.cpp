// ondaris-cli against the simulated modem: each subcommand's success path and
// its main failure, run as a user runs it (a separate process, its exit status,
// its stdout and stderr), with the simulator's memory as the judge.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "comunication/protocol.h"
#include "comunication/sha256.h"
#include "device_link_helpers.h"
#include "tests/support/csv_lines.h"
#include "tests/support/intel_hex_records.h"
#include "base/atomic_file.h"
#include "files/config_document.h"
#include "files/config_file_io.h"
#include "ondaris_version.h"

extern char** environ;

namespace ondaris::e2e {
namespace {

using namespace std::chrono_literals;

struct CliRun {
    int status = -1;
    std::string out, err;

    /// Lines of stderr; every error is one line.
    std::vector<std::string> errLines() const {
        std::vector<std::string> lines;
        std::istringstream in(err);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CliTest : public SimTest {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ondaris-cli-e2e-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        SimTest::TearDown();
        std::error_code error;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, error);
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    /// Runs ondaris-cli with the arguments; stdin from `input`, extra environment
    /// entries; killed (and the test failed) when it has not ended within `limit`.
    CliRun run(const std::vector<std::string>& args, const std::string& input = "",
               const std::vector<std::string>& environment = {}, std::chrono::seconds limit = 120s) {
        return finish(start(args, input, environment), limit);
    }

    /// Starts ondaris-cli, waits until `ready` says so (polled), presses Ctrl-C
    /// (SIGINT to the process) and waits for the end.
    CliRun runInterrupted(const std::vector<std::string>& args, const std::function<bool()>& ready) {
        const pid_t pid = start(args, "", {});
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        bool signalled = false;
        while (pid > 0 && std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(pid, nullptr, WNOHANG | WNOWAIT) == pid) break;  // ended on its own
            if (ready()) {
                signalled = ::kill(pid, SIGINT) == 0;
                break;
            }
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_TRUE(signalled) << "ondaris-cli was never ready to be interrupted";
        return finish(pid, 120s);
    }

    /// Everything ondaris-cli has written on stderr so far.
    std::string errSoFar() const { return readFile(path("stderr")); }

    pid_t start(const std::vector<std::string>& args, const std::string& input,
                const std::vector<std::string>& environment) {
        const std::string in = path("stdin"), out = path("stdout"), err = path("stderr");
        std::ofstream(in, std::ios::binary) << input;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> argStrings = {ONDARIS_CLI_PATH};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : argStrings) argv.push_back(a.data());
        argv.push_back(nullptr);
        // Backups go to the test's own folder unless a test names another.
        std::vector<std::string> envStrings;
        for (char** e = environ; *e; ++e)
            if (!std::string_view(*e).starts_with("XDG_DATA_HOME=")) envStrings.emplace_back(*e);
        if (std::none_of(environment.begin(), environment.end(),
                         [](const std::string& e) { return e.starts_with("XDG_DATA_HOME="); }))
            envStrings.push_back("XDG_DATA_HOME=" + path("data"));
        envStrings.insert(envStrings.end(), environment.begin(), environment.end());
        std::vector<char*> envp;
        for (auto& e : envStrings) envp.push_back(e.data());
        envp.push_back(nullptr);

        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0) << "cannot start " << argv[0];
        return spawned == 0 ? pid : -1;
    }

    /// Waits for a started ondaris-cli (at most `limit`) and collects what it did.
    CliRun finish(pid_t pid, std::chrono::seconds limit) {
        CliRun result;
        if (pid <= 0) return result;
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (::waitpid(pid, &status, WNOHANG) != pid) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                ADD_FAILURE() << "ondaris-cli did not end within " << limit.count() << " s";
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = readFile(path("stdout"));
        result.err = readFile(path("stderr"));
        return result;
    }

    /// The device arguments for the running simulator.
    std::vector<std::string> device(const std::string& subcommand, const std::string& model,
                                    std::vector<std::string> more = {}) {
        std::vector<std::string> args = {subcommand, "--port", sim.link(), "--model", model};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    void writeSingleRadioFile(const std::string& file, const ParameterSet& parameters, int model) {
        const auto bytes = encodeSingleRadioFile(parameters, {modelDisplayText(model), model}, {});
        ASSERT_TRUE(bytes) << bytes.error;
        ASSERT_TRUE(writeFileAtomically(file, *bytes));
    }

    Loaded<ConfigurationDocument> loadFile(const std::string& file) { return decodeConfigurationFile(readFile(file)); }

    std::string dir_;
};

void expectOneErrorLine(const CliRun& run, const std::string& fragment) {
    const auto lines = run.errLines();
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_NE(lines[0].find(fragment), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].rfind("ondaris-cli", 0), 0u) << lines[0];
}

RoutingTable rows(std::initializer_list<std::array<int, 3>> idSystemTarget) {
    RoutingTable table;
    std::int64_t row = 0;
    for (const auto& [id, system, target] : idSystemTarget) {
        NodeRecord node;
        node.idNodo = id;
        node.systemId = system;
        node.idTarget = target;
        node.digipeater = {1, 2, 3, 4, 5, 6, 7, static_cast<std::int64_t>(id)};
        table.rows.emplace_back(row++, node);
    }
    return table;
}

// ---- Command line ----------------------------------------------------------

TEST_F(CliTest, UsageErrorsGiveStatusTwoAndOneLine) {
    struct Case {
        std::vector<std::string> args;
        const char* fragment;
    };
    const Case cases[] = {
        {{}, "no subcommand"},
        {{"frobnicate"}, "unknown subcommand 'frobnicate'"},
        {{"info", "--model", "K88-A"}, "missing --port"},
        {{"info", "--port", "/dev/null"}, "missing --model"},
        {{"read", "--port", "/x", "--model", "K99-Z"}, "unknown model 'K99-Z'"},
        {{"counter", "--port", "/x", "--model", "K85-T", "--set", "4294967296"}, "--set needs a whole number"},
        {{"linktest", "--port", "/x", "--model", "K88-A", "--digipeaters", "1,2,3,4,5,6,7,8,9"}, "at most 8"},
        {{"linktest", "--port", "/x", "--model", "K88-A", "--text", "\xc4\x80"}, "U+00FF"},
        {{"read", "--port", "/x", "--model", "K88-A", "--radio", "a"}, "--radio does not apply to read"},
        {{"write", "--port", "/x", "--model", "K88-A"}, "write needs FILE.cfg"},
        {{"show", "a.cfg", "b.cfg"}, "unexpected argument 'b.cfg'"},
        {{"info", "--port"}, "--port needs a value"},
        // A second value would silently replace the first.
        {{"info", "--port", "/x", "--model", "K88-A", "--model", "K85-A"}, "--model may be given only once"},
        {{"--port", "/x", "write", "f.cfg", "--model", "K88-A", "--port=/y"}, "--port may be given only once"},
        {{"project"}, "project needs an action: new, list or extract"},
        {{"project", "remove", "p.cfg"}, "unknown project action 'remove'"},
        {{"project", "list", "p.cfg", "--plan", "x.csv"}, "--plan does not apply to project list"},
        {{"project", "extract", "--radio", "a", "-o", "a.cfg"}, "project extract needs PROJECT.cfg"},
        {{"project", "new", "p.cfg", "--plan", "x.csv"}, "project new needs --template RADIO.cfg"},
        {{"diff"}, "diff needs A.cfg"},
        {{"diff", "a.cfg", "b.cfg", "c.cfg"}, "unexpected argument 'c.cfg'"},
        {{"diff", "a.cfg"}, "missing --port"},
        {{"diff", "a.cfg", "b.cfg", "--port", "/x"}, "--port does not apply to diff with B.cfg"},
        {{"diff", "a.cfg", "b.cfg", "--model", "K88-A"}, "--model does not apply to diff with B.cfg"},
        // The subcommand may come after "--", but "--" names none.
        {{"--", "--"}, "no subcommand given"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CliRun result = run(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        expectOneErrorLine(result, c.fragment);
    }
}

TEST_F(CliTest, EverySubcommandHasItsHelp) {
    for (const char* sub :
         {"ports", "info", "read", "write", "diff", "apply", "counter", "flash", "linktest", "show", "check",
          "project", "graph"}) {
        SCOPED_TRACE(sub);
        // Help wins even over an incomplete command line.
        const CliRun result = run({sub, "--help"});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out.rfind("Usage: ondaris-cli " + std::string(sub), 0), 0u) << result.out;
        EXPECT_NE(result.out.find("Example: ondaris-cli " + std::string(sub)), std::string::npos);
        EXPECT_EQ(result.err, "");
    }
    const CliRun overview = run({"--help"});
    EXPECT_EQ(overview.status, 0);
    EXPECT_NE(overview.out.find("linktest"), std::string::npos);
}

TEST_F(CliTest, VersionIsTheProjectVersion) {
    const CliRun version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("ondaris-cli ") + kProgramVersion + "\n");
    EXPECT_EQ(version.err, "");
    // It belongs to the program, not to a subcommand.
    const CliRun misplaced = run({"show", "x.cfg", "--version"});
    EXPECT_EQ(misplaced.status, 2);
    expectOneErrorLine(misplaced, "--version does not apply to show");
}

// ---- ports -------------------------------------------------------------------

TEST_F(CliTest, PortsListsTheSimulatorThroughTheExtraPorts) {
    startSim();
    const CliRun plain = run({"ports"}, "", {"ONDARIS_EXTRA_PORTS=" + sim.link()});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_NE(plain.out.find(sim.link() + "\n"), std::string::npos) << plain.out;

    const CliRun json = run({"ports", "--json"}, "", {"ONDARIS_EXTRA_PORTS=" + sim.link()});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto parsed = nlohmann::json::parse(json.out)["ports"];
    ASSERT_TRUE(parsed.is_array());
    const auto simulator = std::find_if(parsed.begin(), parsed.end(),
                                        [&](const nlohmann::json& port) { return port.value("name", "") == sim.link(); });
    ASSERT_NE(simulator, parsed.end()) << json.out;
    // A pseudo-terminal is no USB adapter: every fact but its name is unknown.
    for (const char* field : {"byId", "description", "manufacturer", "usbId", "serialNumber"})
        EXPECT_TRUE((*simulator)[field].is_null()) << field << " in " << simulator->dump();
}

// ---- info --------------------------------------------------------------------

// Every offered model connects and reports what the window's status bar shows.
TEST_F(CliTest, InfoOfEveryOfferedModel) {
    for (const auto& [code, model] : listaModelli) {
        SCOPED_TRACE(std::string(code));
        startSim(SimOptions{}.withModel(std::string(code)));
        const auto memory = sim.memory();
        const CliRun result = run(device("info", std::string(code)));
        EXPECT_EQ(result.status, 0) << result.err;
        const std::string kind = std::string(isRtuModel(model) ? "Radio: RTU" : "Radio: RM/RD") +
                                 (isUhfModel(model) ? "-UHF" : "-VHF");
        EXPECT_EQ(result.out, "Port: " + sim.link() + "\nFirmware: new\nBootloader Ver: 1.3\nFirmware Ver: " +
                                  appVersionOf(memory) + "\n" + kind + "\n");
        // The RTU models get no break: the user is told to act by hand.
        if (isRtuModel(model))
            expectOneErrorLine(result, "configuration mode by hand");
        else
            EXPECT_EQ(result.err, "");
        EXPECT_TRUE(sim.stop());
    }
}

TEST_F(CliTest, InfoOfAnOldFirmwareModem) {
    startSim(SimOptions{}.withModel("K85-A").old());
    const CliRun result = run(device("info", "K85-A", {"--json"}));
    ASSERT_EQ(result.status, 0) << result.err;
    const auto json = nlohmann::json::parse(result.out);
    EXPECT_EQ(json["firmware"], "old");
    EXPECT_TRUE(json["bootloaderVer"].is_null());
    // Old firmware reports no kind of board.
    EXPECT_TRUE(json["radioKind"].is_null());
}

TEST_F(CliTest, InfoFailures) {
    // No modem: the port does not exist.
    CliRun result = run({"info", "--port", path("no-such-port"), "--model", "K88-A"});
    EXPECT_EQ(result.status, 1);
    // One plain sentence; the backends' own words stay out of it.
    expectOneErrorLine(result, "There is no serial port '" + path("no-such-port") + "': check that the adapter");
    EXPECT_EQ(result.err.find("libserialport"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("termios"), std::string::npos) << result.err;

    // Wrong family: what was found is printed, the mismatch is an error.
    startSim(SimOptions{}.withModel("K88-A"));
    result = run(device("info", "K85-A"));
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("Radio: RM/RD-UHF"), std::string::npos);
    expectOneErrorLine(result, "does not match");
    EXPECT_TRUE(sim.stop());

    // Silent modem: nothing answers, neither protocol.
    startSim(SimOptions{}.withModel("K88-A").with({"--silent-after", "0"}));
    result = run(device("info", "K88-A"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    expectOneErrorLine(result, "no modem answered on " + sim.link());
}

// The adapter is pulled out after the connection (the simulator hangs its line
// up at the first command that follows): whatever the subcommand was doing, the
// one line says the connection was lost, not that the modem gave no answer.
TEST_F(CliTest, APortLostAfterTheConnectionIsToldAsSuch) {
    writeSingleRadioFile(path("radio.cfg"), defaultParameters(K88_A), K88_A);
    const std::vector<std::vector<std::string>> subcommands = {
        {"read"}, {"counter"}, {"counter", "--set", "5"}, {"write", path("radio.cfg")}};
    for (const auto& subcommand : subcommands) {
        SCOPED_TRACE(subcommand.size() > 1 ? subcommand[0] + " " + subcommand[1] : subcommand[0]);
        startSim(SimOptions{}.withModel("K88-A").with({"--hang-up-after", "3"}));
        const CliRun result =
            run(device(subcommand[0], "K88-A", std::vector<std::string>(subcommand.begin() + 1, subcommand.end())));
        EXPECT_EQ(result.status, 1);
        expectOneErrorLine(result, ": the connection to " + sim.link() + " was lost");
        EXPECT_TRUE(sim.stop());
    }
}

// ---- diff ------------------------------------------------------------------------

// diff's exit status is diff(1)'s: 0 identical, 1 different, 2 trouble, with two
// files and with a file and the modem (both firmware generations).
TEST_F(CliTest, DiffExitStatusIsDiffs) {
    struct Modem {
        const char* code;
        int model;
        bool old;
    };
    for (const Modem& m : {Modem{"K88-A", K88_A, false}, Modem{"K85-A", K85_A, true}}) {
        SCOPED_TRACE(m.code);
        SimOptions options = SimOptions{}.withModel(m.code);
        if (m.old) options.old();
        startSim(options);
        const std::string modem = path("modem.cfg");
        ASSERT_EQ(run(device("read", m.code, {"-o", modem})).status, 0);
        auto loaded = loadFile(modem);
        ASSERT_TRUE(loaded) << loaded.error;
        const ParameterSet held = std::get<SingleRadioDocument>(*loaded.value).configurazione;
        // Stored alike: true for 1, a frequency beyond the word, another counter.
        ParameterSet alike = held;
        alike.set("broadcasting", held.find("broadcasting")->truthy() ? 1 : 0);
        if (m.model == K88_A) alike.set("freq_A_rx", *held.find("freq_A_rx")->toReal() + 1e-9);
        alike.set("counter", 777);
        writeSingleRadioFile(path("alike.cfg"), alike, m.model);
        ParameterSet changed = held;
        changed.set("deviceAddress", held.intOr("deviceAddress", 0) + 1);
        changed.set("parity", 2);
        writeSingleRadioFile(path("changed.cfg"), changed, m.model);
        writeSingleRadioFile(path("other-model.cfg"), defaultParameters(K85_T), K85_T);
        ASSERT_EQ(held.intOr("parity", -1), 0) << "the factory configuration has no parity";
        const std::string address = std::to_string(held.intOr("deviceAddress", 0));
        const std::string next = std::to_string(held.intOr("deviceAddress", 0) + 1);

        struct Case {
            const char* name;
            std::vector<std::string> args;
            int status;
            std::string out;      ///< stdout exactly
            const char* error;    ///< a part of the one error line; empty: no error
        };
        const auto withModem = [&](std::vector<std::string> files) { return device("diff", m.code, std::move(files)); };
        const Case cases[] = {
            {"two files alike", {"diff", modem, path("alike.cfg")}, 0, "", ""},
            {"two files differ", {"diff", modem, path("changed.cfg")}, 1,
             "Radio Address (deviceAddress): " + address + " -> " + next + "\nSerial Parity (parity): None -> Odd\n",
             ""},
            {"a file that is missing", {"diff", modem, path("missing.cfg")}, 2, "", "cannot open file"},
            {"modem alike", withModem({path("alike.cfg")}), 0, "", ""},
            {"modem differs", withModem({path("changed.cfg")}), 1,
             "Radio Address (deviceAddress): " + next + " -> " + address + "\nSerial Parity (parity): Odd -> None\n",
             ""},
            {"a file of another model", withModem({path("other-model.cfg")}), 2, "", "is for K85-T"},
            {"no modem", {"diff", path("changed.cfg"), "--port", path("no-port"), "--model", m.code}, 2, "",
             "There is no serial port '"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const CliRun result = run(c.args);
            EXPECT_EQ(result.status, c.status) << result.err;
            EXPECT_EQ(result.out, c.out);
            if (*c.error)
                expectOneErrorLine(result, c.error);
            else
                EXPECT_EQ(result.err, "");
        }
        EXPECT_TRUE(sim.stop());
    }
}

// Routing rows are listed after the fields, matched by node number: changed,
// removed, added; --json gives each as an entry of the array.
TEST_F(CliTest, DiffListsRoutingRowsAfterTheFields) {
    ParameterSet first = defaultParameters(K88_A);
    first.set("deviceMode", 2);
    first.set("modBus_routingTable", rows({{3, 1, 30}, {5, 1, 50}}));
    ParameterSet second = first;
    second.set("systemCode", 9);
    second.set("modBus_routingTable", rows({{7, 1, 70}, {3, 1, 31}}));
    writeSingleRadioFile(path("first.cfg"), first, K88_A);
    writeSingleRadioFile(path("second.cfg"), second, K88_A);

    const CliRun text = run({"diff", path("first.cfg"), path("second.cfg")});
    EXPECT_EQ(text.status, 1) << text.err;
    EXPECT_EQ(text.out,
              "System Code (systemCode): 1 -> 9\n"
              "Routing table, idNodo 3, changed: systemId 1, digipeaters 1 2 3 4 5 6 7 3, idTarget 30 -> "
              "systemId 1, digipeaters 1 2 3 4 5 6 7 3, idTarget 31\n"
              "Routing table, idNodo 5, removed: systemId 1, digipeaters 1 2 3 4 5 6 7 5, idTarget 50\n"
              "Routing table, idNodo 7, added: systemId 1, digipeaters 1 2 3 4 5 6 7 7, idTarget 70\n");

    const CliRun json = run({"diff", path("first.cfg"), path("second.cfg"), "--json"});
    EXPECT_EQ(json.status, 1) << json.err;
    const auto array = nlohmann::json::parse(json.out)["differences"];
    ASSERT_EQ(array.size(), 4u) << json.out;
    EXPECT_EQ(array[0], nlohmann::json::parse(R"({"key": "systemCode", "label": "System Code", "from": "1", "to": "9"})"));
    EXPECT_EQ(array[3], nlohmann::json::parse(R"({"key": "modBus_routingTable", "label": "Routing table", "idNodo": 7,
        "change": "added", "from": null,
        "to": {"idNodo": 7, "systemId": 1, "digipeaters": [1, 2, 3, 4, 5, 6, 7, 7], "idTarget": 70}})"));

    // The same rows in another order are stored alike.
    ParameterSet reordered = first;
    reordered.set("modBus_routingTable", rows({{5, 1, 50}, {3, 1, 30}}));
    writeSingleRadioFile(path("reordered.cfg"), reordered, K88_A);
    const CliRun alike = run({"diff", path("first.cfg"), path("reordered.cfg")});
    EXPECT_EQ(alike.status, 0) << alike.out << alike.err;
    EXPECT_EQ(alike.out, "");
}

// ---- read and write ------------------------------------------------------------

// The heart of a backup: a configuration read to a file and written back later
// restores the modem's memory byte for byte, routing table and key bytes included.
TEST_F(CliTest, ReadToFileThenWriteRestoresTheMemory) {
    startSim(SimOptions{}.withModel("K88-A").with({"--modbus-nodes", "4"}));
    {
        // A key of awkward bytes (NUL, above 127), set through the device link itself.
        commands link;
        ASSERT_NE(connectQuickly(link, sim.link(), "K88-A").version(), nullptr);
        auto parameters = link.GetConfiguration();
        ASSERT_TRUE(parameters.has_value());
        parameters->set("AES", true);
        parameters->set("AES_KEY", std::string("\x00\x80\xE9\xFFkey-bytes\x01\x7F\x20", 16));
        ASSERT_TRUE(link.SetConfiguration(*parameters));
        link.CloseConnection();
    }
    const sim::MemoryImage original = sim.memory();
    ASSERT_EQ(original.internalEeprom[255], 4);

    const std::string backup = path("backup.cfg");
    const CliRun read = run(device("read", "K88-A", {"-o", backup}));
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_NE(read.out.find("AES_KEY = hex 00 80 e9 ff"), std::string::npos) << read.out;
    EXPECT_NE(read.out.find("modBus_routingTable = 4 rows"), std::string::npos);

    // Change it: other values, fewer and different routing rows.
    auto loaded = loadFile(backup);
    ASSERT_TRUE(loaded) << loaded.error;
    auto changed = std::get<SingleRadioDocument>(*loaded.value).configurazione;
    changed.set("systemCode", 77);
    changed.set("timeDTX", 200);
    changed.set("AES_KEY", std::string(16, 'z'));
    changed.set("modBus_routingTable", rows({{9, 3, 4}, {2, 5, 6}}));
    writeSingleRadioFile(path("changed.cfg"), changed, K88_A);
    CliRun write = run(device("write", "K88-A", {path("changed.cfg")}));
    ASSERT_EQ(write.status, 0) << write.err;
    const sim::MemoryImage modified = sim.memory();
    EXPECT_EQ(modified.internalEeprom[6], 77);
    EXPECT_EQ(modified.internalEeprom[255], 2);
    EXPECT_EQ(modified.internalEeprom[256], 2);  // stored in ascending idNodo
    EXPECT_NE(modified.internalEeprom, original.internalEeprom);
    EXPECT_NE(modified.externalEeprom, original.externalEeprom);

    write = run(device("write", "K88-A", {backup}));
    ASSERT_EQ(write.status, 0) << write.err;
    const sim::MemoryImage restored = sim.memory();
    EXPECT_EQ(restored.internalEeprom, original.internalEeprom);
    EXPECT_EQ(restored.externalEeprom, original.externalEeprom);
}

// Two writers on one port: while one program holds the port, a second is
// refused before it sends anything, and the modem ends up holding exactly the
// first writer's configuration, not a mix of both.
TEST_F(CliTest, ASecondWriterOnAPortInUseIsRefusedAndSendsNothing) {
    startSim(SimOptions{}.withModel("K88-A").with({"--modbus-nodes", "2"}));
    commands first;
    ASSERT_NE(connectQuickly(first, sim.link(), "K88-A").version(), nullptr);
    auto mine = first.GetConfiguration();
    ASSERT_TRUE(mine.has_value());
    const sim::MemoryImage before = sim.memory();

    ParameterSet theirs = *mine;
    theirs.set("systemCode", 55);
    theirs.set("modBus_routingTable", rows({{7, 1, 2}, {8, 3, 4}, {9, 5, 6}}));
    writeSingleRadioFile(path("theirs.cfg"), theirs, K88_A);
    const CliRun second = run(device("write", "K88-A", {path("theirs.cfg")}));
    EXPECT_EQ(second.status, 1);
    expectOneErrorLine(second, "'" + sim.link() + "' is in use by another program");
    const sim::MemoryImage untouched = sim.memory();
    EXPECT_EQ(untouched.internalEeprom, before.internalEeprom);
    EXPECT_EQ(untouched.externalEeprom, before.externalEeprom);

    mine->set("systemCode", 66);
    mine->set("modBus_routingTable", rows({{3, 9, 9}}));
    ASSERT_TRUE(first.SetConfiguration(*mine));
    const auto readBack = first.GetConfiguration();
    ASSERT_TRUE(readBack.has_value());
    EXPECT_EQ(readBack->intOr("systemCode", -1), 66);
    EXPECT_EQ(sim.memory().internalEeprom[255], 1);

    // Once the first lets go, the port is free again.
    first.CloseConnection();
    const CliRun after = run(device("write", "K88-A", {path("theirs.cfg")}));
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(sim.memory().internalEeprom[6], 55);
}

// `read --json` prints what `show --json` prints of the file `read -o` saves.
TEST_F(CliTest, ReadJsonIsTheShapeOfTheSavedFile) {
    startSim(SimOptions{}.withModel("K85-T").with({"--modbus-nodes", "2"}));
    const CliRun read = run(device("read", "K85-T", {"--json", "-o", path("rtu.cfg")}));
    ASSERT_EQ(read.status, 0) << read.err;
    const CliRun show = run({"show", path("rtu.cfg"), "--json"});
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_EQ(read.out, show.out);

    const auto json = nlohmann::ordered_json::parse(show.out);
    // The envelope, then the file's own keys in the file's order.
    EXPECT_EQ(std::next(json.begin(), 2).key(), "configurazione");
    const auto& table = json["configurazione"]["modBus_routingTable"];
    // Integer keys: [key, value] pairs in file order.
    ASSERT_TRUE(table.is_array());
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[1][0], 1);
    EXPECT_EQ(table[1][1]["idNodo"], sim.memory().internalEeprom[257]);
    // The key: one character per byte.
    const std::string key = json["configurazione"]["AES_KEY"];
    EXPECT_EQ(utf8ToLatin1(key), std::string(reinterpret_cast<const char*>(&sim.memory().internalEeprom[36]), 16));
    EXPECT_EQ(json["modello"]["internalModelNumber"], K85_T);
    EXPECT_EQ(json["informazioniAggiuntive"]["bootloaderVer"], "1.3");
}

// Each offered model, new firmware: read to a file, write a changed copy, write
// the file back: the memory is as it was.
TEST_F(CliTest, ReadChangeAndRestoreOnEveryOfferedModel) {
    for (const auto& [code, model] : listaModelli) {
        SCOPED_TRACE(std::string(code));
        startSim(SimOptions{}.withModel(std::string(code)));
        const auto before = sim.memory();
        const std::string file = path(std::string(code) + ".cfg");
        EXPECT_EQ(run(device("read", std::string(code), {"-o", file})).status, 0);
        auto loaded = loadFile(file);
        ASSERT_TRUE(loaded) << loaded.error;
        auto changed = std::get<SingleRadioDocument>(*loaded.value).configurazione;
        changed.set("systemCode", 200);
        writeSingleRadioFile(path("changed.cfg"), changed, model);
        CliRun write = run(device("write", std::string(code), {path("changed.cfg")}));
        EXPECT_EQ(write.status, 0) << write.err;
        EXPECT_EQ(sim.memory().internalEeprom[6], 200);
        write = run(device("write", std::string(code), {file}));
        EXPECT_EQ(write.status, 0) << write.err;
        EXPECT_EQ(sim.memory().internalEeprom, before.internalEeprom);
        EXPECT_TRUE(sim.stop());
    }
}

TEST_F(CliTest, OldFirmwareReadAndWriteBack) {
    startSim(SimOptions{}.withModel("K85-A").old());
    const std::string file = path("old.cfg");
    const CliRun read = run(device("read", "K85-A", {"-o", file}));
    ASSERT_EQ(read.status, 0) << read.err;
    auto loaded = loadFile(file);
    ASSERT_TRUE(loaded) << loaded.error;
    auto changed = std::get<SingleRadioDocument>(*loaded.value).configurazione;
    changed.set("targetAddress", 99);
    writeSingleRadioFile(path("changed.cfg"), changed, K85_A);
    const CliRun write = run(device("write", "K85-A", {path("changed.cfg")}));
    ASSERT_EQ(write.status, 0) << write.err;
    const CliRun again = run(device("read", "K85-A", {"--json"}));
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(nlohmann::json::parse(again.out)["configurazione"]["targetAddress"], 99);
}

// A line that carries only random bytes is no modem, with or without an access
// sequence: noise holds ACK CR, an ACK and blocks that decode now and then, but
// not a reply of the length its header announces.
TEST_F(CliTest, ALineOfNoiseIsNoModem) {
    const std::string file = path("defaults.cfg");
    for (const char* code : {"K85-T", "K88-A"}) {
        SCOPED_TRACE(code);
        const int model = modelNumber(code);
        writeSingleRadioFile(file, defaultParameters(model), model);
        startSim(SimOptions{}.withModel(code).old().with({"--noise", "7"}));
        const CliRun info = run(device("info", code));
        EXPECT_EQ(info.status, 1) << info.out;
        EXPECT_NE(info.err.find("no modem answered on " + sim.link()), std::string::npos) << info.err;
        const CliRun write = run(device("write", code, {file, "--no-verify"}));
        EXPECT_EQ(write.status, 1);
        EXPECT_EQ(write.out.find("written"), std::string::npos) << write.out;
        EXPECT_TRUE(sim.stop());
    }
}

// A bit flipped in a routing row of the reply (which no sum covers) is not
// saved: the reply is taken only once a second one agrees with it. The first
// reply is the search's own, which confirms the modem; the second is spoiled.
TEST_F(CliTest, OldFirmwareReadToAFileTakesNoSpoiledReply) {
    startSim(SimOptions{}.withModel("K88-T").old().with(
        {"--modbus-nodes", "8", "--fault", "corrupt-data:OLD_READ:1:2"}));
    const std::string file = path("old.cfg");
    const CliRun read = run(device("read", "K88-T", {"-o", file}));
    ASSERT_EQ(read.status, 0) << read.err;
    auto loaded = loadFile(file);
    ASSERT_TRUE(loaded) << loaded.error;
    const ParameterSet saved = std::get<SingleRadioDocument>(*loaded.value).configurazione;
    const Value* table = saved.find("modBus_routingTable");
    ASSERT_TRUE(table && table->isRoutingTable());
    ASSERT_EQ(table->routingTable().size(), 8u);
    const sim::MemoryImage memory = sim.memory();
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        const NodeRecord& node = table->routingTable().rows[static_cast<std::size_t>(k)].second;
        const auto at = static_cast<std::size_t>(wire::externalNodeAddress(k));
        EXPECT_EQ(node.idNodo, memory.internalEeprom[256 + static_cast<std::size_t>(k)]);
        EXPECT_EQ(node.systemId, memory.externalEeprom[at]);
        for (std::size_t d = 0; d < node.digipeater.size(); ++d)
            EXPECT_EQ(node.digipeater[d], memory.externalEeprom[at + 1 + d]) << "digipeater " << d + 1;
        EXPECT_EQ(node.idTarget, memory.externalEeprom[at + 9]);
    }
}

// After a write the configuration is read back and compared with what was sent,
// in both firmware generations; --no-verify leaves the read-back out.
TEST_F(CliTest, WriteIsReadBackAndVerified) {
    struct Case {
        const char* code;
        int model;
        bool old;
        int nodes;
    };
    // Old firmware's reply with 16 routing rows outlasts the 100 ms the read holds after its ACK.
    for (const Case& c : {Case{"K88-A", K88_A, false, 2}, Case{"K85-A", K85_A, true, 2}, Case{"K85-T", K85_T, false, 2},
                          Case{"K88-A", K88_A, true, 16}}) {
        SCOPED_TRACE(std::string(c.code) + (c.old ? " old, " : " new, ") + std::to_string(c.nodes) + " rows");
        SimOptions options = SimOptions{}.withModel(c.code).with({"--modbus-nodes", std::to_string(c.nodes)});
        if (c.old) options = options.old();
        startSim(options);
        const std::string file = path(std::string(c.code) + ".cfg");
        ASSERT_EQ(run(device("read", c.code, {"-o", file})).status, 0);
        auto loaded = loadFile(file);
        ASSERT_TRUE(loaded) << loaded.error;
        auto changed = std::get<SingleRadioDocument>(*loaded.value).configurazione;
        changed.set("systemCode", 123);
        changed.set("counter", 4242);  // the modem keeps its own counter: no difference
        writeSingleRadioFile(path("changed.cfg"), changed, c.model);

        const CliRun write = run(device("write", c.code, {path("changed.cfg")}));
        EXPECT_EQ(write.status, 0) << write.err;
        EXPECT_EQ(write.out, "Configuration of '" + path("changed.cfg") + "' written and verified\n");
        EXPECT_EQ(write.err.find("does not hold"), std::string::npos) << write.err;

        const CliRun json = run(device("write", c.code, {file, "--json"}));
        EXPECT_EQ(json.status, 0) << json.err;
        EXPECT_EQ(nlohmann::json::parse(json.out)["verified"], true);

        const CliRun unverified = run(device("write", c.code, {file, "--no-verify"}));
        EXPECT_EQ(unverified.status, 0) << unverified.err;
        EXPECT_EQ(unverified.out, "Configuration of '" + file + "' written\n");
        EXPECT_TRUE(sim.stop());
    }
}

TEST_F(CliTest, WriteWhoseReadBackFailsIsAnError) {
    // The first READ_INT_EEPROM answer is the radio type of the version query;
    // the next two are the read-back and its one retry.
    startSim(SimOptions{}.withModel("K88-A").with({"--fault", "drop:READ_INT_EEPROM:2:2"}));
    const std::string file = path("defaults.cfg");
    ParameterSet parameters = defaultParameters(K88_A);
    parameters.set("systemCode", 99);
    writeSingleRadioFile(file, parameters, K88_A);
    // Without a backup, whose read would come first and meet the dropped answers.
    const CliRun write = run(device("write", "K88-A", {file, "--no-backup"}));
    EXPECT_EQ(write.status, 1);
    EXPECT_EQ(write.out, "");
    EXPECT_NE(write.err.find("The configuration was written, but the modem could not be read back to verify it."),
              std::string::npos)
        << write.err;
    EXPECT_EQ(sim.memory().internalEeprom[6], 99) << "the write itself went through";
}

// A modem that acknowledges a write but stores one byte of it wrongly: the
// read-back names the field with both values and the write fails, in both
// firmware generations; --json gives the same as an array.
TEST_F(CliTest, WriteStoredWronglyNamesTheField) {
    struct Case {
        const char* code;
        int model;
        bool old;
        std::vector<std::string> faults;
    };
    const Case cases[] = {
        // The block is the first WRITE_INT_EEPROM of a write; the second write's block is the third.
        {"K88-A", K88_A, false,
         {"--fault", "store-wrong:WRITE_INT_EEPROM:1", "--fault", "store-wrong:WRITE_INT_EEPROM:1:3"}},
        {"K85-A", K85_A, true, {"--fault", "store-wrong:OLD_WRITE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        SimOptions options = SimOptions{}.withModel(c.code);
        options.extra = c.faults;
        if (c.old) options.old();
        startSim(options);
        const std::string file = path("address16.cfg");
        ParameterSet parameters = defaultParameters(c.model);
        parameters.set("deviceAddress", 16);
        writeSingleRadioFile(file, parameters, c.model);

        const CliRun write = run(device("write", c.code, {file}));
        EXPECT_EQ(write.status, 1);
        EXPECT_EQ(write.out, "Radio Address (deviceAddress): sent 16, stored 17\n");
        expectOneErrorLine(write, "the modem does not hold what was written (1 field differs)");
        EXPECT_EQ(sim.memory().internalEeprom[7], 17);

        const CliRun json = run(device("write", c.code, {file, "--json"}));
        EXPECT_EQ(json.status, 1);
        EXPECT_EQ(nlohmann::json::parse(json.out)["differences"],
                  nlohmann::json::parse(
                      R"([{"key": "deviceAddress", "label": "Radio Address", "sent": "16", "stored": "17"}])"));
        EXPECT_TRUE(sim.stop());
    }
}

// A routing row stored wrongly (the second row's system code, in the external
// EEPROM) is named by its node number.
TEST_F(CliTest, WriteStoredWronglyNamesTheRoutingRow) {
    startSim(SimOptions{}.withModel("K88-A").with({"--fault", "store-wrong:WRITE_I2C:1:2"}));
    ParameterSet parameters = defaultParameters(K88_A);
    parameters.set("deviceMode", 2);
    parameters.set("modBus_routingTable", rows({{3, 1, 30}, {5, 1, 50}}));
    writeSingleRadioFile(path("modbus.cfg"), parameters, K88_A);
    const CliRun write = run(device("write", "K88-A", {path("modbus.cfg")}));
    EXPECT_EQ(write.status, 1);
    EXPECT_EQ(write.out,
              "Routing table (modBus_routingTable), idNodo 5: sent systemId 1, digipeaters 1 2 3 4 5 6 7 5, "
              "idTarget 50, stored systemId 2, digipeaters 1 2 3 4 5 6 7 5, idTarget 50\n");
    expectOneErrorLine(write, "the modem does not hold what was written (1 field differs)");
}

// The model guard compares the kind of board a new-firmware modem reports: a
// K88-A configuration is not written to an RTU, even connected as a K88-A.
TEST_F(CliTest, WriteRefusesAConfigurationOfAnotherKindOfBoard) {
    startSim(SimOptions{}.withModel("K88-T"));
    const auto before = sim.memory();
    writeSingleRadioFile(path("k88a.cfg"), defaultParameters(K88_A), K88_A);
    const CliRun write = run(device("write", "K88-A", {path("k88a.cfg")}));
    EXPECT_EQ(write.status, 1);
    expectOneErrorLine(write,
                       "The configuration shown is for K88-A, but the connected modem is an RTU board. Connect again "
                       "with the right model. Nothing was sent.");
    EXPECT_TRUE(sim.memory() == before);
}

TEST_F(CliTest, ReadThatFailsTwiceIsAnError) {
    // The first READ_INT_EEPROM answer is the radio type of the version query;
    // the next two are the configuration read and its one retry.
    startSim(SimOptions{}.withModel("K88-A").with({"--fault", "drop:READ_INT_EEPROM:2:2"}));
    const CliRun result = run(device("read", "K88-A", {"-o", path("never.cfg")}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    expectOneErrorLine(result, "error while reading the configuration");
    EXPECT_FALSE(std::filesystem::exists(path("never.cfg")));
}

// A file with bad values is refused before the port is even opened: each bad key
// is named, and the modem's memory stays as it was.
TEST_F(CliTest, WriteRefusesBadValuesAndSendsNothing) {
    startSim(SimOptions{}.withModel("K85-A"));
    const auto before = sim.memory();
    ParameterSet bad = defaultParameters(K85_A);
    bad.set("safeOutTimer", 300);
    bad.set("AES_KEY", "too short");
    bad.set("systemCode", 5);
    writeSingleRadioFile(path("bad.cfg"), bad, K85_A);
    const CliRun result = run(device("write", "K85-A", {path("bad.cfg")}));
    EXPECT_EQ(result.status, 1);
    const auto lines = result.errLines();
    ASSERT_EQ(lines.size(), 3u) << result.err;
    EXPECT_NE(lines[0].find("safeOutTimer: 300 is not a whole number from 0 to 255"), std::string::npos);
    EXPECT_NE(lines[1].find("AES_KEY: the key has 9 characters"), std::string::npos);
    EXPECT_NE(lines[2].find("nothing was sent"), std::string::npos);
    EXPECT_TRUE(sim.memory() == before);

    // The file's model must be the one given.
    writeSingleRadioFile(path("k85t.cfg"), defaultParameters(K85_T), K85_T);
    const CliRun wrongModel = run(device("write", "K85-A", {path("k85t.cfg")}));
    EXPECT_EQ(wrongModel.status, 1);
    expectOneErrorLine(wrongModel, "is for K85-T [ RTU - 169 MHz ], but --model is K85-A");

    // Not a configuration file at all.
    std::ofstream(path("junk.cfg")) << "junk";
    const CliRun junk = run(device("write", "K85-A", {path("junk.cfg")}));
    EXPECT_EQ(junk.status, 1);
    expectOneErrorLine(junk, "cannot open file '" + path("junk.cfg") + "'");
    EXPECT_TRUE(sim.memory() == before);
}

TEST_F(CliTest, WriteTheNamedRadioOfAProject) {
    startSim(SimOptions{}.withModel("K88-B"));
    ProjectDocument project{"Plant", {}};
    for (int code : {11, 22}) {
        ParameterSet parameters = defaultParameters(K88_B);
        parameters.set("systemCode", code);
        project.radios.push_back({"radio " + std::to_string(code), parameters, {modelDisplayText(K88_B), K88_B}, K88_B});
    }
    const auto bytes = encodeProjectFile(project);
    ASSERT_TRUE(bytes) << bytes.error;
    ASSERT_TRUE(writeFileAtomically(path("plant.cfg"), *bytes));

    const CliRun withoutRadio = run(device("write", "K88-B", {path("plant.cfg")}));
    EXPECT_EQ(withoutRadio.status, 2);
    expectOneErrorLine(withoutRadio, "'radio 11', 'radio 22'");

    const CliRun unknown = run(device("write", "K88-B", {path("plant.cfg"), "--radio", "radio 33"}));
    EXPECT_EQ(unknown.status, 1);

    const CliRun write = run(device("write", "K88-B", {path("plant.cfg"), "--radio", "radio 22"}));
    ASSERT_EQ(write.status, 0) << write.err;
    EXPECT_EQ(sim.memory().internalEeprom[6], 22);
}

// Names from a file reach the terminal escaped, in every line that shows one: a
// hostile file can neither act on the terminal nor split a one-line message.
TEST_F(CliTest, NamesFromAFileArePrintedEscaped) {
    startSim(SimOptions{}.withModel("K88-B"));
    const std::string wipe = "wipe\x1b[2J\x1b[H";
    const std::string twoLines = "two\nlines";
    const std::string c1 = "c1\xc2\x9b" "31m";  // U+009B, the one-character CSI
    const std::string del = "del\x7f";
    ProjectDocument project{"Plant\a\r", {}};
    // Addresses 1-4, each radio sending to the next: a sound network, so that check says "fine".
    int address = 1;
    for (const std::string& name : {wipe, twoLines, c1, del}) {
        ParameterSet parameters = defaultParameters(K88_B);
        parameters.set("deviceAddress", address);
        parameters.set("targetAddress", address % 4 + 1);
        project.radios.push_back({name, parameters, {modelDisplayText(K88_B), K88_B}, K88_B});
        ++address;
    }
    const auto bytes = encodeProjectFile(project);
    ASSERT_TRUE(bytes) << bytes.error;
    const std::string file = path("hostile.cfg");
    ASSERT_TRUE(writeFileAtomically(file, *bytes));
    // The same radios, the first sending to an address that none has: a network finding names it.
    project.radios.front().configurazione.set("targetAddress", 9);
    const auto outsideBytes = encodeProjectFile(project);
    ASSERT_TRUE(outsideBytes) << outsideBytes.error;
    const std::string outside = path("hostile-outside.cfg");
    ASSERT_TRUE(writeFileAtomically(outside, *outsideBytes));

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string fragment;
        bool onStdout;
    };
    const Case cases[] = {
        // The radios of a project written without --radio.
        {device("write", "K88-B", {file}), 2,
         "(radios: 'wipe\\u001b[2J\\u001b[H', 'two\\nlines', 'c1\\u009b31m', 'del\\u007f')", false},
        // A --radio that the project lacks, echoed.
        {device("write", "K88-B", {file, "--radio", "no\x1b]0;title\a"}), 1, "has no radio 'no\\u001b]0;title\\u0007'",
         false},
        // The "written" line.
        {device("write", "K88-B", {file, "--radio", wipe}), 0, "(radio 'wipe\\u001b[2J\\u001b[H') written and verified\n", true},
        // check: the summary, and the findings that name a radio.
        {{"check", file}, 0, ": fine (project 'Plant\\u0007\\r', 4 radios)\n", true},
        {{"check", file, "--model", "K88-A"}, 1, "radio 'two\\nlines': modello: the radio is a K88-B", false},
        {{"check", outside}, 0,
         ": warning [address-outside-project]: targetAddress of radio 'wipe\\u001b[2J\\u001b[H' is 9, but no radio",
         false},
        // show: names are keys of the radios map.
        {{"show", file}, 0, "  \"del\\u007f\":\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CliRun result = run(c.args);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_NE((c.onStdout ? result.out : result.err).find(c.fragment), std::string::npos)
            << (c.onStdout ? result.out : result.err);
        for (const std::string* text : {&result.out, &result.err}) {
            for (std::size_t i = 0; i < text->size(); ++i) {
                const auto byte = static_cast<unsigned char>((*text)[i]);
                const auto next = i + 1 < text->size() ? static_cast<unsigned char>((*text)[i + 1]) : 0;
                EXPECT_FALSE((byte < 0x20 && byte != '\n') || byte == 0x7F || (byte == 0xC2 && next >= 0x80 && next <= 0x9F))
                    << "control character at " << i << " of " << testing::PrintToString(*text);
            }
        }
        // Every error stays one line of its own.
        for (const std::string& line : result.errLines()) EXPECT_EQ(line.rfind("ondaris-cli", 0), 0u) << line;
    }
}

// Ctrl-C during a long write: the exchange in progress ends, nothing more is sent,
// and the user is told the modem holds part of the configuration.
TEST_F(CliTest, CtrlCDuringAWriteStopsBetweenExchangesAndSaysSo) {
    startSim(SimOptions{}.withModel("K88-A"));
    ParameterSet parameters = defaultParameters(K88_A);
    parameters.set("deviceMode", 2);  // ModBus: the routing table goes out row by row
    parameters.set("systemCode", 77);
    RoutingTable table;
    for (int row = 0; row < 255; ++row) {
        NodeRecord node;
        node.idNodo = row;
        node.systemId = 1;
        node.idTarget = 2;
        table.rows.emplace_back(row, node);
    }
    parameters.set("modBus_routingTable", table);
    writeSingleRadioFile(path("many-rows.cfg"), parameters, K88_A);
    ASSERT_NE(sim.memory().internalEeprom[6], 77);

    // The block is the first exchange of the write.
    const CliRun result = runInterrupted(device("write", "K88-A", {path("many-rows.cfg")}),
                                         [&] { return sim.memory().internalEeprom[6] == 77; });
    EXPECT_EQ(result.status, 130) << result.err;
    EXPECT_EQ(result.out, "");
    const auto lines = result.errLines();
    ASSERT_FALSE(lines.empty());
    // It says where the modem's configuration before the write is kept.
    EXPECT_EQ(lines.back().rfind("ondaris-cli write: interrupted: the configuration was written in part; the modem's "
                                 "configuration before the write is in '" + path("data") + "/ondaris/backups/",
                                 0),
              0u)
        << lines.back();
    // Some rows went out, not all of them.
    const auto memory = sim.memory();
    int rowsWritten = 0;
    for (int row = 0; row < 255; ++row) rowsWritten += memory.internalEeprom[256 + row] == row;
    EXPECT_LT(rowsWritten, 255);
}

// ---- apply ---------------------------------------------------------------------

// apply commissions one radio of a project: what the write changes, the write
// proved by its read-back, and one line in the commissioning log beside the
// project (after the header of a new log). A modem that stores wrongly gives
// exit 1 and a second line, "differs" with the field, in the same log.
TEST_F(CliTest, ApplyWritesVerifiesAndLogsTheRadio) {
    ProjectDocument project{"Plant", {}};
    for (const auto& [name, address] : {std::pair{"pump", 16}, std::pair{"tank", 17}}) {
        ParameterSet parameters = defaultParameters(K88_A);
        parameters.set("systemCode", 7);
        parameters.set("deviceAddress", address);
        project.radios.push_back({name, parameters, {modelDisplayText(K88_A), K88_A}, K88_A});
    }
    const auto bytes = encodeProjectFile(project);
    ASSERT_TRUE(bytes) << bytes.error;
    ASSERT_TRUE(writeFileAtomically(path("plant.cfg"), *bytes));
    const std::string log = path("plant.commissioning.csv");
    const auto logLines = [&log] { return test::readCsvLines(log); };

    startSim(SimOptions{}.withModel("K88-A"));
    const std::string before = std::to_string(sim.memory().internalEeprom[7]);
    const CliRun apply = run(device("apply", "K88-A", {path("plant.cfg"), "--radio", "tank"}));
    ASSERT_EQ(apply.status, 0) << apply.err;
    // What the write changes comes first, the modem's value before the radio's.
    EXPECT_NE(apply.out.find("Radio Address (deviceAddress): " + before + " -> 17\n"), std::string::npos) << apply.out;
    const std::string done = "Radio 'tank' written to the modem on " + sim.link() + " and verified; logged in '" + log + "'\n";
    EXPECT_GE(apply.out.size(), done.size());
    EXPECT_EQ(apply.out.substr(apply.out.size() - std::min(apply.out.size(), done.size())), done);
    const auto memory = sim.memory();
    EXPECT_EQ(memory.internalEeprom[7], 17);
    // The fingerprint is that of the block the modem now holds (no routing rows outside ModBus mode).
    const std::string stored(memory.internalEeprom.begin() + wire::ADDRESS_CONFIGURATION_BLOCK,
                             memory.internalEeprom.begin() + wire::ADDRESS_CONFIGURATION_BLOCK + 72);
    auto lines = logLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (std::vector<std::string>{"time", "project", "radio", "model", "port", "bootloader",
                                                  "firmware", "result", "differing", "sha256"}));
    ASSERT_EQ(lines[1].size(), 10u);
    EXPECT_TRUE(std::regex_match(lines[1][0], std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")))
        << lines[1][0];
    EXPECT_EQ(std::vector<std::string>(lines[1].begin() + 1, lines[1].end()),
              (std::vector<std::string>{"Plant", "tank", "K88-A", sim.link(), "1.3", appVersionOf(memory), "verified",
                                        "", sha256Hex(stored)}));
    EXPECT_TRUE(sim.stop());

    startSim(SimOptions{}.withModel("K88-A").with({"--fault", "store-wrong:WRITE_INT_EEPROM:1"}));
    const CliRun differs = run(device("apply", "K88-A", {path("plant.cfg"), "--radio", "tank"}));
    EXPECT_EQ(differs.status, 1);
    expectOneErrorLine(differs, "the modem does not hold what was written (1 field differs: deviceAddress)");
    EXPECT_EQ(sim.memory().internalEeprom[7], 18);
    lines = logLines();
    ASSERT_EQ(lines.size(), 3u) << "one header, then a line per attempt";
    ASSERT_EQ(lines[2].size(), 10u);
    EXPECT_EQ(std::vector<std::string>(lines[2].begin() + 7, lines[2].end()),
              (std::vector<std::string>{"differs", "deviceAddress", sha256Hex(stored)}));
}

// A log or CSV file that could not take the result is told before the modem
// is touched: apply writes nothing and the link test sends no frame.
TEST_F(CliTest, ALogOrCsvThatCannotBeWrittenIsRefusedBeforeTheModem) {
    ParameterSet parameters = defaultParameters(K88_A);
    parameters.set("deviceAddress", 17);
    const ProjectDocument project{"Plant", {{"tank", parameters, {modelDisplayText(K88_A), K88_A}, K88_A}}};
    ASSERT_TRUE(writeFileAtomically(path("plant.cfg"), *encodeProjectFile(project)));
    const std::string folder = path("logs");
    std::filesystem::create_directories(folder);

    startSim(SimOptions{}.withModel("K88-A").withCounts());
    const auto before = sim.memory();
    const CliRun apply = run(device("apply", "K88-A", {path("plant.cfg"), "--radio", "tank", "--log", folder}));
    EXPECT_EQ(apply.status, 1);
    expectOneErrorLine(apply, "'" + folder + "' is a folder; nothing was sent");
    EXPECT_TRUE(sim.memory() == before) << "the modem was written";

    const CliRun linktest = run(device("linktest", "K88-A", {"--count", "2", "--interval", "500", "--csv", folder}));
    EXPECT_EQ(linktest.status, 1);
    expectOneErrorLine(linktest, "is not a regular file; nothing was saved; no frame was sent");
    EXPECT_EQ(sim.linkTestCounts().framesHeard, 0);
}

// ---- counter -------------------------------------------------------------------

TEST_F(CliTest, CounterIsWrittenAndReadBack) {
    startSim(SimOptions{}.withModel("K85-T"));
    CliRun result = run(device("counter", "K85-T", {"--set", "4000000000"}));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "counter = 4000000000\n");
    EXPECT_EQ(sim.memory().counter(), 4000000000u);
    result = run(device("counter", "K85-T", {"--json"}));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(nlohmann::json::parse(result.out)["counter"], 4000000000u);
}

TEST_F(CliTest, CounterOnOldFirmwareComesWithTheConfiguration) {
    startSim(SimOptions{}.withModel("K88-A").old());
    const CliRun result = run(device("counter", "K88-A", {"--set", "1000"}));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "counter = 1000\n");
}

// Old firmware need not answer a counter frame: the value read back decides.
TEST_F(CliTest, CounterOnOldFirmwareIsDecidedByTheReadBack) {
    startSim(SimOptions{}.withModel("K88-A").old().with({"--fault", "drop:OLD_COUNTER"}));
    CliRun result = run(device("counter", "K88-A", {"--set", "1000"}));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "counter = 1000\n");
    EXPECT_EQ(sim.memory().counter(), 1000u);
    ASSERT_TRUE(sim.stop());

    // Stored one higher, and not answered either: the read-back says so.
    startSim(SimOptions{}.withModel("K88-A").old().with(
        {"--fault", "drop:OLD_COUNTER", "--fault", "store-wrong:OLD_COUNTER"}));
    result = run(device("counter", "K88-A", {"--set", "1000"}));
    EXPECT_EQ(result.status, 1);
    expectOneErrorLine(result, "the modem holds 1001 after writing 1000");
}

TEST_F(CliTest, CounterOfASilentModemFails) {
    // K85-T has no access sequence: with nothing answering, the configuration read
    // that ends the search gets nothing, and no modem is connected.
    startSim(SimOptions{}.withModel("K85-T").with({"--silent-after", "0"}));
    const CliRun result = run(device("counter", "K85-T"));
    EXPECT_EQ(result.status, 1);
    const auto lines = result.errLines();
    ASSERT_EQ(lines.size(), 2u) << result.err;  // the notice of the RTU model, then the error
    EXPECT_NE(lines[1].find("radiomodem not connected or wrong model selected"), std::string::npos);
}

// ---- flash ---------------------------------------------------------------------

class CliFlashTest : public CliTest {
protected:
    /// Random application bytes from 8192 on and the version bytes at 0x200000, as
    /// srec_cat writes them, then one more configuration record (with its own
    /// extended address) before the end: the version record is the fourth line
    /// from the end, where the file version is read.
    std::string writeImage(std::size_t size) {
        std::mt19937 random(12345);
        image_.resize(size);
        for (auto& byte : image_) byte = static_cast<std::uint8_t>(random());
        std::ofstream(path("app.bin"), std::ios::binary)
            .write(reinterpret_cast<const char*>(image_.data()), static_cast<std::streamsize>(size));
        std::ofstream(path("version.bin"), std::ios::binary).write("\x04\x03\x02", 3);
        const std::string hex = path("image.hex");
        const std::string command = "srec_cat " + path("app.bin") + " -binary -offset 0x2000 " + path("version.bin") +
                                    " -binary -offset 0x200000 -o " + hex + " -intel";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::string text = readFile(hex);
        const auto end = text.rfind(test::kHexEndOfFile);
        EXPECT_NE(end, std::string::npos) << text;
        if (end != std::string::npos)
            text.insert(end, test::hexRecord(4, 0, {0x00, 0x20}) + "\n" + test::hexRecord(0, 0x0040, {0xA5, 0x5A}) + "\n");
        std::ofstream(hex, std::ios::binary | std::ios::trunc) << text;
        return hex;
    }
    Bytes image_;
};

TEST_F(CliFlashTest, ProgramsAndVerifiesAnSrecCatImage) {
    startSim();
    const std::string hex = writeImage(8192);
    const CliRun result = run(device("flash", "K88-A", {hex, "--yes"}));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("File Version: 3.4.2"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Firmware correctly loaded"), std::string::npos);
    // Not a terminal: plain percentage lines, ending at 100 %.
    EXPECT_NE(result.err.find("programming 100%\n"), std::string::npos) << result.err;
    const auto memory = sim.memory();
    EXPECT_EQ(slice(memory.flash, 8192, image_.size()), image_);
    EXPECT_EQ(appVersionOf(memory), "3.4.2");
}

TEST_F(CliFlashTest, ACorruptedTransferFailsTheVerification) {
    startSim(SimOptions{}.with({"--fault", "corrupt-flash:5"}));
    const CliRun result = run(device("flash", "K88-A", {writeImage(4096), "--yes", "--json"}));
    EXPECT_EQ(result.status, 1);
    const auto json = nlohmann::json::parse(result.out);
    EXPECT_EQ(json["verified"], false);
    EXPECT_NE(json["modemSum"], json["imageSum"]);
    EXPECT_NE(result.err.find("Firmware NOT correctly loaded"), std::string::npos);
}

// A bad file, or a "no" at the prompt, never erases the modem.
TEST_F(CliFlashTest, NothingIsErasedWithoutAGoodFileAndAYes) {
    startSim();
    const auto before = sim.memory();
    std::string hex = readFile(writeImage(2048));
    hex[hex.find('\n', hex.size() / 2) + 20] ^= 1;  // one digit of a record in the middle
    std::ofstream(path("bad.hex"), std::ios::binary) << hex;
    const CliRun bad = run(device("flash", "K88-A", {path("bad.hex"), "--yes"}));
    EXPECT_EQ(bad.status, 1);
    expectOneErrorLine(bad, "cannot be programmed: line ");

    const CliRun declined = run(device("flash", "K88-A", {path("image.hex")}), "n\n");
    EXPECT_EQ(declined.status, 1);
    EXPECT_NE(declined.err.find("[y/N]"), std::string::npos);
    EXPECT_NE(declined.err.find("cancelled; nothing was erased"), std::string::npos);
    EXPECT_EQ(sim.memory().flash, before.flash);
}

// Ctrl-C while programming: the record in progress ends, no further record and no
// verification follow, and the user is told to program again.
TEST_F(CliFlashTest, CtrlCWhileProgrammingStopsAndSaysTheFirmwareIsIncomplete) {
    startSim();
    const std::string hex = writeImage(48 * 1024);
    const CliRun result = runInterrupted(device("flash", "K88-A", {hex, "--yes"}),
                                         [&] { return errSoFar().find("programming 10%") != std::string::npos; });
    EXPECT_EQ(result.status, 130) << result.err;
    const auto lines = result.errLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "ondaris-cli flash: interrupted: the firmware is incomplete; run flash again");
    EXPECT_EQ(result.err.find("programming 100%"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("Verifying"), std::string::npos) << result.err;
    EXPECT_EQ(result.out.find("Firmware correctly loaded"), std::string::npos);
    const auto memory = sim.memory();
    EXPECT_NE(slice(memory.flash, 8192, image_.size()), image_);
}

// Files that programming and verification could not carry through are refused
// before the modem is touched, naming the line once.
TEST_F(CliFlashTest, AFileThatCannotBeProgrammedLeavesTheFlashUnchanged) {
    startSim();
    const auto before = sim.memory();
    const std::string image = readFile(writeImage(1024));
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < image.size();) {
        const auto end = image.find('\n', start);
        lines.push_back(image.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(lines.back(), ":00000001FF");
    const auto join = [](const std::vector<std::string>& parts) {
        std::string text;
        for (const auto& part : parts) text += part + "\n";
        return text;
    };
    std::vector<std::string> cut(lines.begin(), lines.end() - 1);  // no end-of-file record
    // The last two flash records in descending order (after them come the
    // records sent through extended addresses, and the end-of-file record): the
    // verification would end at the lower one and miss the other.
    std::vector<std::string> swapped = lines;
    std::size_t last = 1;  // line 1 is the extended address 0
    while (last + 1 < lines.size() && lines[last + 1].substr(0, 9) != ":02000004") ++last;
    ASSERT_GE(last, 2u);
    ASSERT_LT(last + 1, lines.size());
    std::swap(swapped[last - 1], swapped[last]);
    struct Case {
        const char* name;
        std::string text;
        std::string fragment;
    };
    const Case cases[] = {
        {"cut short", join(cut), "cannot be programmed: the file has no end-of-file record"},
        {"descending", join(swapped), "cannot be programmed: line " + std::to_string(last + 1) + ": the record at "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path("bad.hex"), std::ios::binary) << c.text;
        const CliRun result = run(device("flash", "K88-A", {path("bad.hex"), "--yes"}));
        EXPECT_EQ(result.status, 1);
        expectOneErrorLine(result, c.fragment);
        EXPECT_EQ(result.err.find("line " + std::to_string(last + 1) + ": line"), std::string::npos) << result.err;
    }
    EXPECT_EQ(sim.memory().flash, before.flash);
}

// A modem that stops answering half way: three records go unanswered, then the
// programming ends instead of waiting a second for every record left.
TEST_F(CliFlashTest, AModemThatStopsAnsweringEndsTheProgramming) {
    // Three answers of the connection, the erase and 5 records; then silence.
    startSim(SimOptions{}.with({"--silent-after", "9"}));
    const std::string hex = writeImage(8192);  // 256 records
    const CliRun result = run(device("flash", "K88-A", {hex, "--yes"}));
    EXPECT_EQ(result.status, 1);
    // The first record of the file is on line 2 (after the extended address 0).
    EXPECT_NE(result.err.find("The modem stopped answering at line 7."), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Firmware NOT correctly loaded"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("programming 100%"), std::string::npos) << "it went on to the end";
}

// A port that goes away at the sum check is told as such, not as a modem that
// left the sum unanswered: the modem may well hold the image.
TEST_F(CliFlashTest, APortLostAtTheSumCheckIsToldAsSuch) {
    const std::string hex = writeImage(1024);
    // Three answers of the connection, the erase's and one per data record;
    // the sum check then finds the line hung up.
    int records = 0;
    std::istringstream lines(readFile(hex));
    for (std::string line; std::getline(lines, line);) records += line.compare(7, 2, "00") == 0;
    startSim(SimOptions{}.with({"--hang-up-after", std::to_string(4 + records)}));
    const CliRun result = run(device("flash", "K88-A", {hex, "--yes", "--json"}));
    EXPECT_EQ(result.status, 1);
    const auto errors = result.errLines();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(),
              "ondaris-cli flash: the serial port failed during the verification: the firmware could not be verified");
    EXPECT_NE(result.err.find("Verifying\n"), std::string::npos) << result.err;
    const auto json = nlohmann::json::parse(result.out);
    EXPECT_EQ(json["verified"], false);
    EXPECT_TRUE(json["modemSum"].is_null());
    EXPECT_EQ(slice(sim.memory().flash, 8192, image_.size()), image_) << "programmed before the port went";
}

TEST_F(CliFlashTest, OldFirmwareCannotBeFlashed) {
    startSim(SimOptions{}.withModel("K88-B").old());
    const CliRun result = run(device("flash", "K88-B", {writeImage(1024), "--yes"}));
    EXPECT_EQ(result.status, 1);
    expectOneErrorLine(result, "needs a modem with new firmware");
}

// ---- linktest ------------------------------------------------------------------

TEST_F(CliTest, LinkTestOfFiveFramesWithOneDroppedReportsFourOfFive) {
    startSim(SimOptions{}.with({"--fault", "drop:LINK_TEST:1:3", "--rssi", "-70.5,-55.25"}));
    const CliRun result = run(device("linktest", "K88-A", {"--count", "5", "--interval", "500"}));
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<std::string> lines;
    std::istringstream out(result.out);
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 10u) << result.out;
    EXPECT_EQ(lines[0],
              "frame 1: answered, local RSSI -55.2 dBm, remote RSSI -70.5 dBm, text \"This is the transmitted string n 1\"");
    EXPECT_EQ(lines[2], "frame 3: no answer");
    EXPECT_EQ(lines[4].substr(0, 25), "frame 5: answered, local ");
    EXPECT_EQ(lines[5], "sent 5, received 4, loss 20.0%");
    EXPECT_EQ(lines[6], "local RSSI min/mean/max: -55.2 / -55.2 / -55.2 dBm");
    EXPECT_EQ(lines[7], "remote RSSI min/mean/max: -70.5 / -70.5 / -70.5 dBm");
    EXPECT_EQ(lines[8], "longest run of lost frames: 1");
    EXPECT_EQ(lines[9].rfind("round trip median/95th percentile: ", 0), 0u) << lines[9];
}

TEST_F(CliTest, LinkTestJsonAndARemoteThatNeverAnswers) {
    startSim(SimOptions{}.withModel("K85-A").with({"--fault", "drop:LINK_TEST"}));
    const CliRun result = run(device("linktest", "K85-A", {"--count", "2", "--interval", "0", "--json",
                                                           "--digipeaters", "0,5,0,7", "--target", "9"}));
    EXPECT_EQ(result.status, 1);
    // JSON Lines: one object per frame, then the summary.
    std::vector<nlohmann::json> objects;
    std::istringstream out(result.out);
    for (std::string line; std::getline(out, line);) objects.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(objects.size(), 3u) << result.out;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(objects[i]["type"], "frame");
        EXPECT_EQ(objects[i]["frame"], i + 1);
        EXPECT_EQ(objects[i]["answered"], false);
        EXPECT_TRUE(objects[i]["localRssi"].is_null());
        EXPECT_EQ(objects[i]["textSent"], "This is the transmitted string n " + std::to_string(i + 1));
    }
    const auto& json = objects[2];
    EXPECT_EQ(json["type"], "summary");
    EXPECT_EQ(json["sent"], 2);
    EXPECT_EQ(json["answered"], 0);
    EXPECT_EQ(json["lost"], 2);
    EXPECT_EQ(json["lossPercent"], 100.0);
    EXPECT_EQ(json["longestLossRun"], 2);
    EXPECT_TRUE(json["localRssi"].is_null());
    EXPECT_TRUE(json["roundTripMs"].is_null());
    const auto lines = result.errLines();
    ASSERT_EQ(lines.size(), 2u) << result.err;
    EXPECT_NE(lines[0].find("raised to 500 ms"), std::string::npos);
    EXPECT_NE(lines[1].find("no frame was answered"), std::string::npos);
}

// The counts of a lossy link: what the summary and the CSV file say was lost is
// what the simulated modem says it withheld.
TEST_F(CliTest, LinkTestSummaryAndCsvCountTheRepliesTheModemDropped) {
    startSim(SimOptions{}.withCounts().with({"--loss", "30", "--seed", "9", "--rssi-walk", "2"}));
    const std::string csv = dir_ + "/link.csv";
    const CliRun result =
        run(device("linktest", "K88-A", {"--count", "12", "--interval", "500", "--json", "--csv", csv}));
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<nlohmann::json> objects;
    std::istringstream out(result.out);
    for (std::string line; std::getline(out, line);) objects.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(objects.size(), 13u) << result.out;
    const auto& summary = objects.back();
    ASSERT_EQ(summary["type"], "summary");
    const auto counts = sim.linkTestCounts();
    EXPECT_EQ(counts.framesHeard, 12);
    EXPECT_GT(counts.repliesDropped, 0);
    EXPECT_EQ(summary["sent"], 12);
    EXPECT_EQ(summary["lost"], counts.repliesDropped);
    EXPECT_EQ(summary["answered"], 12 - counts.repliesDropped);
    long lostFrames = 0;
    for (std::size_t i = 0; i + 1 < objects.size(); ++i) lostFrames += objects[i]["answered"] == false;
    EXPECT_EQ(lostFrames, counts.repliesDropped);

    // The CSV file: comment lines that name the site and sum the test up, then
    // a header and a line per frame, "no" for each lost one.
    std::vector<std::string> lines;
    std::string comments;
    std::istringstream file(readFile(csv));
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("# ", 0) == 0)
            comments += line + "\n";
        else
            lines.push_back(line);
    }
    for (const std::string& expected :
         {std::string("# Ondaris link test\n"), "# port: " + sim.link() + "\n", std::string("# model: K88-A [ RM - 868 MHz ]\n"),
          std::string("# system code: 1\n"), std::string("# local address: 1\n"),
          std::string("# target address: 2\n"),
          "# sent 12, received " + std::to_string(12 - counts.repliesDropped) + ", loss "})
        EXPECT_NE(comments.find(expected), std::string::npos) << expected << comments;
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0].rfind("time", 0), 0u);
    const char delimiter = lines[0][4];
    long noes = 0;
    for (std::size_t i = 1; i < lines.size(); ++i)
        noes += lines[i].find(std::string(1, delimiter) + "no" + delimiter) != std::string::npos;
    EXPECT_EQ(noes, counts.repliesDropped);
}

// ---- show and check ------------------------------------------------------------

TEST_F(CliTest, ShowAndCheckAProject) {
    ProjectDocument project{"Pump station", {}};
    ParameterSet good = defaultParameters(K88_T);
    good.set("deviceMode", 2);
    good.set("modBus_routingTable", rows({{4, 1, 2}}));
    ParameterSet bad = defaultParameters(K85_A);
    bad.set("digipeater_3", 256);
    bad.set("modBus_routingTable", rows({{1, 300, 2}}));
    project.radios.push_back({"north", good, {modelDisplayText(K88_T), K88_T}, K88_T});
    project.radios.push_back({"south", bad, {modelDisplayText(K85_A), K85_A}, K85_A});
    const auto bytes = encodeProjectFile(project);
    ASSERT_TRUE(bytes) << bytes.error;
    ASSERT_TRUE(writeFileAtomically(path("project.cfg"), *bytes));

    const CliRun show = run({"show", path("project.cfg")});
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_EQ(show.out.rfind("projectName: \"Pump station\"\nradios:\n  north:\n    configurazione:\n", 0), 0u)
        << show.out;
    EXPECT_NE(show.out.find("      modBus_routingTable:\n        0: {idNodo: 4, idTarget: 2, systemId: 1, "
                            "digipeater1: 1,"),
              std::string::npos)
        << show.out;

    const CliRun check = run({"check", path("project.cfg")});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, "");
    const auto lines = check.errLines();
    // The values' problems first, then the network's findings (both radios have address 1 in system 1).
    ASSERT_GT(lines.size(), 3u) << check.err;
    EXPECT_NE(lines[0].find("radio 'south': digipeater_3: 256 is not a whole number from 0 to 255"), std::string::npos);
    EXPECT_NE(lines[1].find("radio 'south': modBus_routingTable row 0: systemId 300"), std::string::npos);
    EXPECT_NE(lines[2].find(": error [duplicate-address]: radios 'north', 'south' have the same system code 1 and "
                            "address 1"),
              std::string::npos)
        << lines[2];
    for (std::size_t i = 2; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].find(": error [") != std::string::npos || lines[i].find(": warning [") != std::string::npos)
            << lines[i];

    // One radio sending to itself, with a routing row that names only itself: fine.
    project.radios.pop_back();
    project.radios[0].configurazione.set("targetAddress", 1);
    NodeRecord self;
    self.idNodo = 4;
    self.systemId = 1;
    self.idTarget = 1;
    project.radios[0].configurazione.set("modBus_routingTable", RoutingTable{{{0, self}}});
    const auto fixed = encodeProjectFile(project);
    ASSERT_TRUE(writeFileAtomically(path("fixed.cfg"), *fixed));
    const CliRun fine = run({"check", path("fixed.cfg"), "--model", "K88-T"});
    EXPECT_EQ(fine.status, 0) << fine.err;
    EXPECT_EQ(fine.out, path("fixed.cfg") + ": fine (project 'Pump station', 1 radio)\n");
    const CliRun otherModel = run({"check", path("fixed.cfg"), "--model", "K88-A", "--json"});
    EXPECT_EQ(otherModel.status, 1);
    EXPECT_EQ(nlohmann::json::parse(otherModel.out)["problems"][0]["key"], "modello");
}

// The project as a network: an address used twice is an error (exit 1), a
// target outside the project a warning (exit 0, printed).
// A sound plant of 20,000 radios is a file of some 7 MB: check reads it whole.
TEST_F(CliTest, CheckReadsAPlantOfTwentyThousandRadios) {
    ProjectDocument plant{"Acquedotto", {}};
    for (int i = 0; i < 20000; ++i) {
        ParameterSet parameters = defaultParameters(K88_A);
        parameters.set("systemCode", i / 250 + 1);
        parameters.set("deviceAddress", i % 250 + 1);
        parameters.set("targetAddress", (i + 1) % 250 + 1);
        plant.radios.push_back({"Pozzo " + std::to_string(i + 1), parameters, {modelDisplayText(K88_A), K88_A}, K88_A});
    }
    const auto bytes = encodeProjectFile(plant);
    ASSERT_TRUE(bytes) << bytes.error;
    ASSERT_GT(bytes->size(), std::size_t{6} << 20);
    ASSERT_TRUE(writeFileAtomically(path("plant.cfg"), *bytes));
    const CliRun check = run({"check", path("plant.cfg")});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.out, path("plant.cfg") + ": fine (project 'Acquedotto', 20000 radios)\n");
}

TEST_F(CliTest, CheckReportsTheProjectsNetworkFindings) {
    const auto radio = [](const char* name, int address, int target) {
        ParameterSet parameters = defaultParameters(K88_A);
        parameters.set("systemCode", 7);
        parameters.set("deviceAddress", address);
        parameters.set("targetAddress", target);
        return ProjectRadio{name, parameters, {modelDisplayText(K88_A), K88_A}, K88_A};
    };
    const auto save = [&](const std::string& name, const ProjectDocument& project) {
        const auto bytes = encodeProjectFile(project);
        EXPECT_TRUE(bytes) << bytes.error;
        EXPECT_TRUE(writeFileAtomically(path(name), *bytes));
        return path(name);
    };
    const std::string twice = save("twice.cfg", {"Pumps", {radio("inlet", 3, 4), radio("outlet", 4, 3),
                                                          radio("spare", 4, 3)}});
    const CliRun check = run({"check", twice});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, "");
    EXPECT_EQ(check.err, "ondaris-cli check: " + twice +
                             ": error [duplicate-address]: radios 'outlet', 'spare' have the same system code 7 "
                             "and address 4\n");
    const CliRun json = run({"check", twice, "--json"});
    EXPECT_EQ(json.status, 1);
    const auto parsed = nlohmann::json::parse(json.out);
    EXPECT_EQ(parsed["ok"], false);
    EXPECT_EQ(parsed["problems"].size(), 0u);
    ASSERT_EQ(parsed["findings"].size(), 1u);
    EXPECT_EQ(parsed["findings"][0]["severity"], "error");
    EXPECT_EQ(parsed["findings"][0]["rule"], "duplicate-address");
    EXPECT_EQ(parsed["findings"][0]["radios"], nlohmann::json({"outlet", "spare"}));
    EXPECT_EQ(parsed["findings"][0]["keys"], nlohmann::json({"systemCode", "deviceAddress"}));

    const std::string outside = save("outside.cfg", {"Pumps", {radio("inlet", 3, 4), radio("outlet", 4, 9)}});
    const CliRun warning = run({"check", outside});
    EXPECT_EQ(warning.status, 0) << warning.err;
    EXPECT_EQ(warning.out, outside + ": no errors, 1 warning (project 'Pumps', 2 radios)\n");
    EXPECT_NE(warning.err.find(": warning [address-outside-project]: targetAddress of radio 'outlet' is 9, but no "
                               "radio of system code 7 in the project has that address; it may be outside the project"),
              std::string::npos)
        << warning.err;
}

// project new: a plan and a template give a project that Python's pickle loads,
// each radio carrying its line's values; project list and extract read it back.
TEST_F(CliTest, ProjectNewFromAPlanLoadsInPythonWithTheOverrides) {
    ParameterSet base = defaultParameters(K88_A);
    writeSingleRadioFile(path("k88a.cfg"), base, K88_A);
    std::ofstream(path("plan.csv"), std::ios::binary) << "name,systemCode,deviceAddress,targetAddress,digipeater_1,"
                                                         "freq_A_rx,freq_A_tx\n"
                                                         "pump-1,7,1,3,,869.4625,869.4625\n"
                                                         "\"pump, 2\",7,2,3,1,869.4625,869.4625\n"
                                                         "hub,7,3,1,,869.4625,869.4625\n";
    const CliRun made = run({"project", "new", path("plant.cfg"), "--template", path("k88a.cfg"), "--plan",
                             path("plan.csv"), "--name", "Plant"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, path("plant.cfg") + ": project 'Plant', 3 radios from " + path("plan.csv") + "\n");
    EXPECT_EQ(made.err, "");

    // Python's own reader is the judge of the file.
    std::ofstream(path("load.py")) << R"(import json, pickle, sys
doc = pickle.load(open(sys.argv[1], "rb"))
keys = ["systemCode", "deviceAddress", "targetAddress", "digipeater_1", "freq_A_rx", "freq_A_tx", "freq_B_rx", "AES"]
print(json.dumps({"projectName": doc["projectName"], "entries": [list(entry) for entry in doc["radios"].values()],
                  "models": [entry["modello"] for entry in doc["radios"].values()],
                  "radios": [[name] + [entry["configurazione"][k] for k in keys] for name, entry in doc["radios"].items()],
                  "kinds": sorted({type(v).__name__ for e in doc["radios"].values() for v in e["configurazione"].values()})}))
)";
    const auto python = [&](const std::string& file) {
        std::string output;
        FILE* pipe = ::popen(("python3 " + path("load.py") + " " + file).c_str(), "r");
        EXPECT_NE(pipe, nullptr);
        char buffer[4096];
        while (pipe && std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        EXPECT_EQ(pipe ? ::pclose(pipe) : -1, 0) << output;
        return nlohmann::json::parse(output, nullptr, false);
    };
    const auto loaded = python(path("plant.cfg"));
    ASSERT_FALSE(loaded.is_discarded());
    EXPECT_EQ(loaded["projectName"], "Plant");
    EXPECT_EQ(loaded["entries"], nlohmann::json::parse(R"([["configurazione", "modello"], ["configurazione", "modello"],
                                                          ["configurazione", "modello"]])"));
    const auto model = nlohmann::json{{"modelName", modelDisplayText(K88_A)}, {"internalModelNumber", K88_A}};
    EXPECT_EQ(loaded["models"], nlohmann::json({model, model, model}));
    // Overridden keys carry the plan's values, the others the template's (CH2 869.4625, AES false).
    EXPECT_EQ(loaded["radios"], nlohmann::json::parse(R"([
        ["pump-1", 7, 1, 3, 0, 869.4625, 869.4625, 869.4625, false],
        ["pump, 2", 7, 2, 3, 1, 869.4625, 869.4625, 869.4625, false],
        ["hub", 7, 3, 1, 0, 869.4625, 869.4625, 869.4625, false]])"));
    // The kinds the window writes: the AES key a text, frequencies reals, no routing table (None).
    EXPECT_EQ(loaded["kinds"], nlohmann::json({"NoneType", "bool", "float", "int", "str"}));

    const CliRun list = run({"project", "list", path("plant.cfg")});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out,
              "project 'Plant', 3 radios\n"
              "NAME     MODEL  SYSTEM  ADDRESS  TARGET  DIGIPEATERS\n"
              "pump-1   K88-A  7       1        3       -\n"
              "pump, 2  K88-A  7       2        3       1\n"
              "hub      K88-A  7       3        1       -\n");
    const CliRun listJson = run({"project", "list", path("plant.cfg"), "--json"});
    EXPECT_EQ(nlohmann::json::parse(listJson.out)["radios"][1],
              nlohmann::json::parse(R"({"name": "pump, 2", "model": "K88-A", "modelName": "K88-A [ RM - 868 MHz ]",
                                        "systemCode": 7, "deviceAddress": 2, "targetAddress": 3, "digipeaters": [1]})"));

    // One radio as a single-radio file: the window's three entries, no modem versions.
    const CliRun extracted = run({"project", "extract", path("plant.cfg"), "--radio", "pump, 2", "-o", path("p2.cfg")});
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    const auto single = loadFile(path("p2.cfg"));
    ASSERT_TRUE(single) << single.error;
    const auto& radio = std::get<SingleRadioDocument>(*single.value);
    const auto project = loadFile(path("plant.cfg"));
    EXPECT_EQ(radio.configurazione, std::get<ProjectDocument>(*project.value).radios[1].configurazione);
    EXPECT_EQ(radio.informazioniAggiuntive, RadioInformationRecord{});
    std::ofstream(path("load.py")) << R"(import json, pickle, sys
doc = pickle.load(open(sys.argv[1], "rb"))
print(json.dumps([list(doc), doc["configurazione"]["deviceAddress"], doc["configurazione"]["digipeater_1"],
                  doc["informazioniAggiuntive"]]))
)";
    EXPECT_EQ(python(path("p2.cfg")),
              nlohmann::json::parse(R"([["configurazione", "modello", "informazioniAggiuntive"], 2, 1,
                                        {"bootloaderVer": null, "firmwareVer": null, "radioType": null}])"));
    const CliRun unknown = run({"project", "extract", path("plant.cfg"), "--radio", "pump", "-o", path("x.cfg")});
    EXPECT_EQ(unknown.status, 1);
    expectOneErrorLine(unknown, "has no radio 'pump' (radios: 'pump-1', 'pump, 2', 'hub')");
    EXPECT_FALSE(std::filesystem::exists(path("x.cfg")));
}

// A plan with a bad value, or whose radios make a broken network, writes
// nothing: an existing file stays as it was.
TEST_F(CliTest, ProjectNewWritesNothingWhenThePlanOrTheNetworkIsWrong) {
    writeSingleRadioFile(path("k85a.cfg"), defaultParameters(K85_A), K85_A);
    std::ofstream(path("old.cfg"), std::ios::binary) << "old contents";
    const struct {
        const char* plan;
        std::vector<std::string> errors;
    } cases[] = {
        {"name;deviceAddress;targetAddress\nnorth;300;2\nsouth;2;x\n",
         {"plan.csv:2:2: deviceAddress: 300 is not a whole number from 0 to 255",
          "plan.csv:3:3: targetAddress: 'x' is not a whole number",
          "2 problems in the plan '" + path("plan.csv") + "'; nothing was written"}},
        {"name,deviceAddress,targetAddress\nnorth,1,2\nsouth,1,1\n",
         {"old.cfg: error [duplicate-address]: radios 'north', 'south' have the same system code 1 and address 1 "
          "(plan lines 2, 3)",
          "old.cfg: warning [address-outside-project]: targetAddress of radio 'north' is 2, but no radio of system "
          "code 1 in the project has that address; it may be outside the project (plan line 2)",
          "the project has 1 error; nothing was written"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plan);
        std::ofstream(path("plan.csv"), std::ios::binary) << c.plan;
        const CliRun result = run({"project", "new", path("old.cfg"), "--template", path("k85a.cfg"), "--plan",
                                   path("plan.csv")});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        const auto lines = result.errLines();
        ASSERT_EQ(lines.size(), c.errors.size()) << result.err;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].rfind("ondaris-cli project new: ", 0), 0u) << lines[i];
            EXPECT_TRUE(lines[i].ends_with(c.errors[i])) << lines[i];
        }
        EXPECT_EQ(readFile(path("old.cfg")), "old contents");
    }
    // A project is no template.
    std::ofstream(path("plan.csv"), std::ios::binary) << "name\na\n";
    const CliRun project = run({"project", "new", path("new.cfg"), "--template", path("old.cfg"), "--plan",
                                path("plan.csv")});
    EXPECT_EQ(project.status, 1);
    EXPECT_FALSE(std::filesystem::exists(path("new.cfg")));
}

// graph: the DOT text as written, the picture drawn by Graphviz's library, the
// radios of an error outlined red; a name it cannot draw to writes nothing.
TEST_F(CliTest, GraphWritesTheDotTextAndThePicture) {
    const auto radio = [](const char* name, int address, int target) {
        ParameterSet parameters = defaultParameters(K85_A);
        parameters.set("deviceAddress", address);
        parameters.set("targetAddress", target);
        return ProjectRadio{name, parameters, {modelDisplayText(K85_A), K85_A}, K85_A};
    };
    const ProjectDocument project{"Mill", {radio("a", 1, 2), radio("b", 2, 1), radio("c", 2, 1)}};
    const auto bytes = encodeProjectFile(project);
    ASSERT_TRUE(bytes) << bytes.error;
    ASSERT_TRUE(writeFileAtomically(path("mill.cfg"), *bytes));

    const CliRun dot = run({"graph", path("mill.cfg"), "-o", path("mill.dot")});
    ASSERT_EQ(dot.status, 0) << dot.err;
    EXPECT_EQ(dot.out, path("mill.dot") + ": project 'Mill', 3 radios, 2 outlined red ('ondaris-cli check " +
                           path("mill.cfg") + "' says why)\n");
    const std::string text = readFile(path("mill.dot"));
    EXPECT_EQ(text.rfind("digraph \"Mill\" {\n", 0), 0u) << text;
    EXPECT_NE(text.find("    r0 [label=\"a\\naddress 1\\nRadiomodem\"];\n"
                        "    r1 [label=\"b\\naddress 2\\nRadiomodem\", color=red, penwidth=2];\n"
                        "    r2 [label=\"c\\naddress 2\\nRadiomodem\", color=red, penwidth=2];\n"),
              std::string::npos)
        << text;
    // a's target is the first radio of address 2.
    EXPECT_NE(text.find("  r0 -> r1;\n  r1 -> r0;\n  r2 -> r0;\n}\n"), std::string::npos) << text;

    const CliRun png = run({"graph", path("mill.cfg"), "--output", path("mill.PNG")});
    ASSERT_EQ(png.status, 0) << png.err;
    EXPECT_EQ(readFile(path("mill.PNG")).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

    const CliRun other = run({"graph", path("mill.cfg"), "-o", path("mill.txt")});
    EXPECT_EQ(other.status, 2);
    expectOneErrorLine(other, "the file name must end in .dot, .svg or .png");
    EXPECT_FALSE(std::filesystem::exists(path("mill.txt")));
}

// The sample project of the README is what 'project new' makes of its plan
// and template today, and it checks fine.
TEST_F(CliTest, TheExampleProjectIsMadeFromItsPlan) {
    const std::string examples = std::string(ONDARIS_SOURCE_DIR) + "/examples/";
    const CliRun made = run({"project", "new", path("plant.cfg"), "--template", examples + "k88a.cfg", "--plan",
                             examples + "plant.csv", "--name", "Plant"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, "");
    EXPECT_EQ(readFile(path("plant.cfg")), readFile(examples + "plant.cfg"));
    const CliRun check = run({"check", examples + "plant.cfg"});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.err, "");
}

TEST_F(CliTest, ShowAndCheckRefuseWhatTheReaderRefuses) {
    // A pickle that would build an object: never accepted.
    std::ofstream(path("evil.cfg"), std::ios::binary) << std::string("\x80\x04\x63os\nsystem\n\x2e", 14);
    for (const char* sub : {"show", "check"}) {
        SCOPED_TRACE(sub);
        const CliRun result = run({sub, path("evil.cfg")});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        expectOneErrorLine(result, "cannot open file '" + path("evil.cfg") + "'");
    }
    const CliRun missing = run({"show", path("missing.cfg")});
    EXPECT_EQ(missing.status, 1);
    expectOneErrorLine(missing, "cannot open file");
}

// A pipe nobody writes to, a device and a folder are refused before they are
// opened: the command ends at once instead of waiting for a writer. (The limit
// is only there so that a regression fails instead of hanging the run.)
TEST_F(CliTest, ShowAndCheckRefuseAPipeADeviceAndAFolderAtOnce) {
    ASSERT_EQ(::mkfifo(path("pipe.cfg").c_str(), 0600), 0);
    std::filesystem::create_directory(path("folder.cfg"));
    const struct {
        std::string file;
        std::string why;
    } cases[] = {
        {path("pipe.cfg"), "is not a regular file"},
        {"/dev/null", "is not a regular file"},
        {path("folder.cfg"), "is a folder"},
    };
    for (const auto& c : cases) {
        for (const char* sub : {"show", "check"}) {
            SCOPED_TRACE(std::string(sub) + " " + c.file);
            const CliRun result = run({sub, c.file}, "", {}, 30s);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.out, "");
            expectOneErrorLine(result, "cannot open file '" + c.file + "': '" + c.file + "' " + c.why);
        }
    }
}

// discover prints one line per modem found, a JSON array with every try, and
// fails only when no port had a modem.
TEST_F(CliTest, DiscoverFindsTheModemAndNamesThePortThatCannotBeOpened) {
    startSim(SimOptions{}.withModel("K88-A").old());
    const std::string missing = path("ttyMissing");
    const CliRun found = run({"discover", "--port", missing, "--port", sim.link(), "--model", "K88-A"});
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.out, sim.link() + "  19200  old firmware  K88-A\n");
    EXPECT_NE(found.err.find("'" + missing + "'"), std::string::npos) << found.err;

    const CliRun json = run({"discover", "--port", sim.link(), "--model", "K88-A", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto parsed = nlohmann::json::parse(json.out)["ports"];
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0]["port"], sim.link());
    EXPECT_EQ(parsed[0]["found"], true);
    EXPECT_EQ(parsed[0]["firmware"], "old");
    EXPECT_EQ(parsed[0]["rate"], 19200);
    EXPECT_EQ(parsed[0]["searchSequence"], 0);
    // The framed query at the first rate, then the access sequence that answered.
    ASSERT_EQ(parsed[0]["tries"].size(), 2u);
    EXPECT_EQ(parsed[0]["tries"][0]["kind"], "new firmware");
    EXPECT_EQ(parsed[0]["tries"][1]["found"], true);

    const CliRun none = run({"discover", "--port", missing, "--model", "K88-A"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("no modem found"), std::string::npos) << none.err;
}

}  // namespace
}  // namespace ondaris::e2e

namespace ondaris::e2e {
namespace {

/// The text with the line that starts with `start` replaced by `line`.
std::string withLine(std::string text, const std::string& start, const std::string& line) {
    const auto at = text.find("\n" + start);
    EXPECT_NE(at, std::string::npos) << start;
    if (at == std::string::npos) return text;
    return text.replace(at + 1, text.find('\n', at + 1) - at - 1, line);
}

/// Runs a shell command line in `dir`; its exit status and output.
std::pair<int, std::string> shell(const std::string& dir, const std::string& line) {
    const std::string command = "cd '" + dir + "' && " + line + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = pipe ? ::pclose(pipe) : -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace

// The text form over a modem: read as text, converted both ways unchanged,
// edited in a text editor's way, written, and the backup text written back.
TEST_F(CliTest, TextFormIsReadEditedWrittenAndRestored) {
    startSim(SimOptions{}.withModel("K88-A").with({"--modbus-nodes", "3"}));
    const sim::MemoryImage original = sim.memory();
    const std::string backup = path("backup.toml");
    const CliRun read = run(device("read", "K88-A", {"-o", backup}));
    ASSERT_EQ(read.status, 0) << read.err;
    const std::string text = readFile(backup);
    ASSERT_EQ(text.rfind("# Ondaris 2.0 configuration of one radio, model K88-A", 0), 0u) << text;
    EXPECT_NE(text.find("\nmodBus_routingTable = [  # Routing table"), std::string::npos) << text;

    // .toml -> .cfg -> .toml gives the same text, and the .cfg is what 'read -o x.cfg' saves.
    ASSERT_EQ(run({"convert", backup, path("backup.cfg")}).status, 0);
    ASSERT_EQ(run({"convert", path("backup.cfg"), path("again.toml")}).status, 0);
    EXPECT_EQ(readFile(path("again.toml")), text);
    ASSERT_EQ(run(device("read", "K88-A", {"-o", path("direct.cfg")})).status, 0);
    EXPECT_EQ(readFile(path("direct.cfg")), readFile(path("backup.cfg")));
    const CliRun shown = run({"show", "--text", path("direct.cfg")});
    EXPECT_EQ(shown.out, text);

    std::ofstream(path("edited.toml"), std::ios::binary)
        << withLine(withLine(text, "systemCode = ", "systemCode = 77"), "timeDTX = ", "timeDTX = 200  # edited");
    const CliRun write = run(device("write", "K88-A", {path("edited.toml")}));
    ASSERT_EQ(write.status, 0) << write.err;
    EXPECT_EQ(sim.memory().internalEeprom[6], 77);
    EXPECT_EQ(sim.memory().internalEeprom[18], 200);

    ASSERT_EQ(run(device("write", "K88-A", {backup})).status, 0);
    EXPECT_EQ(sim.memory().internalEeprom, original.internalEeprom);
    EXPECT_EQ(sim.memory().externalEeprom, original.externalEeprom);
}

// A text with faults is refused by every subcommand that reads it, each fault
// named at its place, and nothing is sent; a redacted key is never sent.
TEST_F(CliTest, TextFormFaultsAndRedactedKeysSendNothing) {
    startSim(SimOptions{}.withModel("K85-A"));
    const auto before = sim.memory();
    ParameterSet parameters = defaultParameters(K85_A);
    parameters.set("AES", true);
    parameters.set("AES_KEY", std::string("0123456789abcdef"));
    writeSingleRadioFile(path("radio.cfg"), parameters, K85_A);
    ASSERT_EQ(run({"convert", path("radio.cfg"), path("radio.toml")}).status, 0);
    const std::string text = readFile(path("radio.toml"));
    const auto lineOf = [&](const std::string& start) {
        return std::to_string(std::count(text.begin(), text.begin() + static_cast<long>(text.find("\n" + start)), '\n') + 2);
    };
    std::ofstream(path("bad.toml"), std::ios::binary)
        << withLine(withLine(text, "deviceMode = ", "deviceMode = 7"), "parity = ", "parity = \"odd\"");
    for (const auto& args : {device("write", "K85-A", {path("bad.toml")}), std::vector<std::string>{"check", path("bad.toml")},
                             std::vector<std::string>{"convert", path("bad.toml"), path("out.cfg")}}) {
        SCOPED_TRACE(args.front());
        const CliRun refused = run(args);
        EXPECT_EQ(refused.status, 1);
        const auto lines = refused.errLines();
        ASSERT_EQ(lines.size(), 2u) << refused.err;
        EXPECT_NE(lines[0].find(path("bad.toml") + ":" + lineOf("deviceMode") + ":14: configurazione.deviceMode: 7 is not one of the choices 0 to 3"),
                  std::string::npos) << lines[0];
        EXPECT_NE(lines[1].find(path("bad.toml") + ":" + lineOf("parity") + ":10: configurazione.parity: a text, not an integer"),
                  std::string::npos) << lines[1];
    }
    EXPECT_FALSE(std::filesystem::exists(path("out.cfg")));

    // --redact-key keeps the key out of the text, and write refuses the text until it is back.
    ASSERT_EQ(run({"convert", path("radio.cfg"), path("secret.toml"), "--redact-key"}).status, 0);
    const std::string redacted = readFile(path("secret.toml"));
    EXPECT_EQ(redacted.find("0123456789abcdef"), std::string::npos);
    EXPECT_NE(redacted.find("\nAES_KEY = \"<redacted>\""), std::string::npos);
    const CliRun refused = run(device("write", "K85-A", {path("secret.toml")}));
    EXPECT_EQ(refused.status, 1);
    expectOneErrorLine(refused, "holds no AES key: it was saved with --redact-key");
    EXPECT_TRUE(sim.memory() == before);
    std::ofstream(path("restored.toml"), std::ios::binary)
        << withLine(redacted, "AES_KEY = ", "AES_KEY = \"0123456789abcdef\"");
    ASSERT_EQ(run({"convert", path("restored.toml"), path("restored.cfg")}).status, 0);
    EXPECT_EQ(readFile(path("restored.cfg")), readFile(path("radio.cfg")));

    // apply of a project whose keys were redacted.
    ProjectDocument project{"Plant", {{"pump", parameters, {modelDisplayText(K85_A), K85_A}, K85_A}}};
    ASSERT_TRUE(writeFileAtomically(path("plant.cfg"), *encodeProjectFile(project)));
    ASSERT_EQ(run({"convert", path("plant.cfg"), path("plant.toml"), "--redact-key"}).status, 0);
    const CliRun apply = run(device("apply", "K85-A", {path("plant.toml"), "--radio", "pump", "--log", path("log.csv")}));
    EXPECT_EQ(apply.status, 1);
    expectOneErrorLine(apply, "holds no AES key");
    EXPECT_TRUE(sim.memory() == before);
}

// The README's recipe: git shows .cfg files through 'show --text'.
TEST_F(CliTest, GitDiffShowsConfigurationFilesAsText) {
    if (shell(path(""), "git --version").first != 0) GTEST_SKIP() << "git is not installed";
    const std::string repo = path("repo");
    std::filesystem::create_directory(repo);
    ParameterSet parameters = defaultParameters(K85_A);
    writeSingleRadioFile(repo + "/plant.cfg", parameters, K85_A);
    const std::string setup = "git init -q . && git config user.email t@example.org && git config user.name t && "
                              "echo '*.cfg diff=ondaris' > .gitattributes && "
                              "git config diff.ondaris.textconv '" + std::string(ONDARIS_CLI_PATH) + " show --text' && "
                              "git add . && git commit -q -m first";
    const auto [status, out] = shell(repo, setup);
    ASSERT_EQ(status, 0) << out;
    parameters.set("timeDTX", 200);
    writeSingleRadioFile(repo + "/plant.cfg", parameters, K85_A);
    const auto [diffStatus, diff] = shell(repo, "git --no-pager diff --no-color plant.cfg");
    ASSERT_EQ(diffStatus, 0) << diff;
    EXPECT_NE(diff.find("\n-timeDTX = 15  # Time DTX, ms: 0-255\n+timeDTX = 200  # Time DTX, ms: 0-255\n"),
              std::string::npos) << diff;
    EXPECT_EQ(diff.find("Binary files"), std::string::npos) << diff;
}

}  // namespace ondaris::e2e

namespace ondaris::e2e {
namespace {

// Before a write, what the modem held is kept; restore writes it back and proves it.
TEST_F(CliTest, WriteKeepsABackupThatRestoreWritesBack) {
    startSim(SimOptions{}.withModel("K88-A").with({"--modbus-nodes", "3"}));
    const sim::MemoryImage original = sim.memory();
    const std::vector<std::string> data = {"XDG_DATA_HOME=" + path("data")};
    ParameterSet changed = defaultParameters(K88_A);
    changed.set("systemCode", 77);
    writeSingleRadioFile(path("changed.cfg"), changed, K88_A);

    const CliRun write = run(device("write", "K88-A", {path("changed.cfg")}), "", data);
    ASSERT_EQ(write.status, 0) << write.err;
    EXPECT_EQ(write.err, "") << "a write that went well says nothing of its backup";
    ASSERT_EQ(sim.memory().internalEeprom[6], 77);

    const CliRun list = run({"backups", "--json"}, "", data);
    ASSERT_EQ(list.status, 0) << list.err;
    const auto backups = nlohmann::json::parse(list.out)["backups"];
    ASSERT_EQ(backups.size(), 1u) << list.out;
    EXPECT_EQ(backups[0]["port"], sim.link());
    EXPECT_EQ(backups[0]["model"], "K88-A");
    EXPECT_EQ(backups[0]["systemCode"], original.internalEeprom[6]);
    const std::string file = backups[0]["file"];
    EXPECT_EQ(file.rfind(path("data") + "/ondaris/backups/", 0), 0u) << file;
    EXPECT_EQ(readFile(file).rfind("# Backup of the modem on " + sim.link() + ", read at ", 0), 0u);

    const CliRun restore = run(device("restore", "K88-A", {file}), "", data);
    ASSERT_EQ(restore.status, 0) << restore.err;
    EXPECT_NE(restore.out.find("written and verified"), std::string::npos) << restore.out;
    EXPECT_EQ(sim.memory().internalEeprom, original.internalEeprom);
    EXPECT_EQ(sim.memory().externalEeprom, original.externalEeprom);
    // The restore kept what it replaced: the list has it first.
    const auto after = nlohmann::json::parse(run({"backups", "--json"}, "", data).out)["backups"];
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0]["systemCode"], 77);
    EXPECT_EQ(after[1]["file"], file);
}

// A backup that cannot be saved stops the write before its first byte.
TEST_F(CliTest, AWriteWhoseBackupCannotBeSavedSendsNothing) {
    startSim(SimOptions{}.withModel("K85-A"));
    const auto before = sim.memory();
    std::ofstream(path("not-a-folder")) << "x";
    const std::vector<std::string> data = {"XDG_DATA_HOME=" + path("not-a-folder")};
    ParameterSet changed = defaultParameters(K85_A);
    changed.set("systemCode", 9);
    writeSingleRadioFile(path("changed.cfg"), changed, K85_A);
    ProjectDocument project{"Plant", {{"pump", changed, {modelDisplayText(K85_A), K85_A}, K85_A}}};
    ASSERT_TRUE(writeFileAtomically(path("plant.cfg"), *encodeProjectFile(project)));

    for (const auto& args : {device("write", "K85-A", {path("changed.cfg")}),
                             device("apply", "K85-A", {path("plant.cfg"), "--radio", "pump", "--log", path("log.csv")}),
                             device("restore", "K85-A", {path("changed.cfg")})}) {
        SCOPED_TRACE(args.front());
        const CliRun refused = run(args, "", data);
        EXPECT_EQ(refused.status, 1);
        expectOneErrorLine(refused, "cannot keep a backup of the modem's configuration: cannot make the folder");
        EXPECT_NE(refused.err.find("nothing was sent ('--no-backup' writes without one)"), std::string::npos) << refused.err;
        EXPECT_TRUE(sim.memory() == before);
    }
    const CliRun without = run(device("write", "K85-A", {path("changed.cfg"), "--no-backup"}), "", data);
    ASSERT_EQ(without.status, 0) << without.err;
    EXPECT_EQ(sim.memory().internalEeprom[6], 9);
}

// ---- Shell conventions ------------------------------------------------------

// `read -o - | show -`: the configuration goes through a pipe as the .cfg bytes
// a file would hold, and nothing else shares standard output with it.
TEST_F(CliTest, ADashIsStandardInputAndStandardOutput) {
    startSim(SimOptions{}.withModel("K85-T").with({"--modbus-nodes", "2"}));
    const CliRun read = run(device("read", "K85-T", {"-o", "-"}));
    ASSERT_EQ(read.status, 0) << read.err;
    const auto piped = decodeConfigurationFile(read.out);
    ASSERT_TRUE(piped) << piped.error;
    const auto* radio = std::get_if<SingleRadioDocument>(&*piped);
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->configurazione.intOr("systemCode", -1), sim.memory().internalEeprom[6]);

    const CliRun show = run({"show", "-", "--json"}, read.out);
    ASSERT_EQ(show.status, 0) << show.err;
    const CliRun saved = run(device("read", "K85-T", {"-o", path("saved.cfg")}));
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(show.out, run({"show", path("saved.cfg"), "--json"}).out);

    // Every reader and writer of configuration files takes it.
    const CliRun converted = run({"convert", "-", path("piped.toml")}, read.out);
    ASSERT_EQ(converted.status, 0) << converted.err;
    EXPECT_EQ(run({"convert", path("piped.toml"), "-"}).out.size(), read.out.size());
    EXPECT_EQ(run({"check", "-"}, read.out).status, 0);

    struct Case {
        std::vector<std::string> args;
        std::string input;
        int status;
        const char* fragment;
    };
    const Case cases[] = {
        // A pipe is read once.
        // diff gives 2 when a side cannot be read.
        {{"diff", "-", "-"}, read.out, 2, "standard input ('-') can be read only once"},
        {{"show", "-"}, "not a configuration", 1, "cannot open file '-'"},
        // Standard output holds the file or the JSON, not both.
        {device("read", "K85-T", {"-o", "-", "--json"}), "", 2, "--json cannot share it"},
        {{"convert", path("saved.cfg"), "-", "--json"}, "", 2, "--json cannot share it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CliRun result = run(c.args, c.input);
        EXPECT_EQ(result.status, c.status);
        expectOneErrorLine(result, c.fragment);
    }
}

// Standard input is held to the bound of a configuration file, as a file is.
TEST_F(CliTest, StandardInputBeyondTheFileLimitIsRefused) {
    const CliRun result = run({"show", "-"}, std::string(configfile::kMaxConfigurationFileBytes + 1, '#'));
    EXPECT_EQ(result.status, 1);
    expectOneErrorLine(result, "standard input is larger than");
}

// -p, -m, -b stand for --port, --model, --baud; ONDARIS_PORT gives the port a
// line leaves out, and `auto` the one port where discovery finds the model.
TEST_F(CliTest, ThePortFromShortOptionsTheEnvironmentOrDiscovery) {
    startSim(SimOptions{}.withModel("K88-A"));
    const std::string extra = "ONDARIS_EXTRA_PORTS=" + sim.link();
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> environment;
    };
    const Case cases[] = {
        {{"info", "-p", sim.link(), "-m", "K88-A", "-b", "115200", "--json"}, {}},
        {{"info", "-m", "K88-A", "--json"}, {"ONDARIS_PORT=" + sim.link()}},
        // The line wins over the environment.
        {{"info", "--port", sim.link(), "-m", "K88-A", "--json"}, {"ONDARIS_PORT=/dev/ondaris-nothing-here"}},
        {{"info", "--port", "auto", "-m", "K88-A", "--json"}, {extra}},
        {{"info", "-m", "K88-A", "--json"}, {extra, "ONDARIS_PORT=auto"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args) + testing::PrintToString(c.environment));
        const CliRun result = run(c.args, "", c.environment);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(nlohmann::json::parse(result.out)["port"], sim.link());
    }

    // No modem of the model anywhere: what was found is named.
    const CliRun other = run({"info", "-p", "auto", "-m", "K85-A"}, "", {extra});
    EXPECT_EQ(other.status, 1);
    EXPECT_NE(other.err.find("--port auto: no K85-A found"), std::string::npos) << other.err;
    EXPECT_NE(other.err.find("other frequency family answers on '" + sim.link() + "'"), std::string::npos) << other.err;
    EXPECT_EQ(other.out, "");
}

TEST_F(CliTest, AutoPortRefusesTwoModemsOfTheModel) {
    startSim(SimOptions{}.withModel("K88-A"));
    SimulatedModemProcess second;
    const auto started = second.start(SimOptions{}.withModel("K88-A"));
    ASSERT_FALSE(started.has_value()) << *started;
    const CliRun result =
        run({"info", "--port", "auto", "--model", "K88-A", "-q"}, "", {"ONDARIS_EXTRA_PORTS=" + sim.link() + ":" + second.link()});
    EXPECT_EQ(result.status, 1);
    expectOneErrorLine(result, "name the one meant with --port");
    EXPECT_NE(result.err.find("'" + sim.link() + "'"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("'" + second.link() + "'"), std::string::npos) << result.err;
    EXPECT_TRUE(second.stop());
}

// -q leaves errors only; -v shows every exchange as the trace file has it.
TEST_F(CliTest, QuietAndVerbose) {
    startSim(SimOptions{}.withModel("K85-T"));
    const CliRun plain = run(device("info", "K85-T"));
    ASSERT_EQ(plain.status, 0) << plain.err;
    expectOneErrorLine(plain, "configuration mode by hand");
    const CliRun quiet = run(device("info", "K85-T", {"-q"}));
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, plain.out);
    // Errors stay.
    const CliRun failing = run({"show", path("missing.cfg"), "--quiet"});
    EXPECT_EQ(failing.status, 1);
    expectOneErrorLine(failing, "does not exist");

    const CliRun verbose = run(device("info", "K85-T", {"-v"}));
    ASSERT_EQ(verbose.status, 0) << verbose.err;
    EXPECT_EQ(verbose.out, plain.out);
    // Time stamp, rate, then what went out.
    EXPECT_TRUE(std::regex_search(verbose.err, std::regex("[0-9-]+ [0-9:.]+ 115200 > 55 "))) << verbose.err;
    EXPECT_NE(verbose.err.find(" < 55 "), std::string::npos) << verbose.err;
    EXPECT_NE(verbose.err.find(" open " + sim.link()), std::string::npos) << verbose.err;
}

// Every JSON object starts with the envelope; a failure with --json is an
// object too, with the message of the stderr line and the exit status.
TEST_F(CliTest, EveryJsonObjectCarriesFormatAndVersion) {
    startSim(SimOptions{}.withModel("K88-A"));
    writeSingleRadioFile(path("radio.cfg"), defaultParameters(K88_A), K88_A);
    ParameterSet changed = defaultParameters(K88_A);
    changed.set("systemCode", 9);
    writeSingleRadioFile(path("changed.cfg"), changed, K88_A);
    const std::vector<std::string> extra = {"ONDARIS_EXTRA_PORTS=" + sim.link()};
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* errorFragment;  ///< null: a result, not an error
    };
    const Case cases[] = {
        {{"ports", "--json"}, 0, nullptr},
        {{"show", path("radio.cfg"), "--json"}, 0, nullptr},
        {{"check", path("radio.cfg"), "--json"}, 0, nullptr},
        {{"diff", path("radio.cfg"), path("changed.cfg"), "--json"}, 1, nullptr},
        {{"backups", "--json"}, 0, nullptr},
        {device("info", "K88-A", {"--json"}), 0, nullptr},
        {device("read", "K88-A", {"--json"}), 0, nullptr},
        {device("write", "K88-A", {path("changed.cfg"), "--json"}), 0, nullptr},
        {device("counter", "K88-A", {"--json"}), 0, nullptr},
        {{"discover", "--port", sim.link(), "--model", "K88-A", "--json"}, 0, nullptr},
        {{"show", "--json"}, 2, "show needs FILE.cfg"},
        {{"frobnicate", "--json"}, 2, "unknown subcommand 'frobnicate'"},
        {{"show", path("missing.cfg"), "--json"}, 1, "does not exist"},
        {{"info", "--port", "/dev/ondaris-nothing-here", "--model", "K88-A", "--json"}, 1, "ondaris-nothing-here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CliRun result = run(c.args, "", extra);
        EXPECT_EQ(result.status, c.status) << result.err;
        const auto json = nlohmann::ordered_json::parse(result.out, nullptr, false);
        ASSERT_TRUE(json.is_object()) << result.out;
        ASSERT_GE(json.size(), 3u);
        EXPECT_EQ(json.begin().key(), "format");
        EXPECT_EQ(json["format"], "ondaris-cli");
        EXPECT_EQ(json["version"], 1);
        if (!c.errorFragment) {
            EXPECT_FALSE(json.contains("error")) << result.out;
            continue;
        }
        expectOneErrorLine(result, c.errorFragment);
        ASSERT_TRUE(json.contains("error")) << result.out;
        EXPECT_EQ(json["error"]["status"], c.status);
        const std::string line = result.errLines().at(0);
        const std::string message = json["error"]["message"];
        EXPECT_EQ(line.substr(line.size() - message.size()), message);
        EXPECT_NE(message.find(c.errorFragment), std::string::npos);
    }
}

// One meaning per field name: `model` the code, `modelName` the display text,
// `radioKind` the board, `radio` only a project radio's name.
TEST_F(CliTest, JsonFieldsMeanTheSameInEverySubcommand) {
    startSim(SimOptions{}.withModel("K88-A"));
    writeSingleRadioFile(path("radio.cfg"), defaultParameters(K88_A), K88_A);
    const auto info = nlohmann::json::parse(run(device("info", "K88-A", {"--json"})).out);
    const auto write = nlohmann::json::parse(run(device("write", "K88-A", {path("radio.cfg"), "--json"})).out);
    const auto discover =
        nlohmann::json::parse(run({"discover", "-p", sim.link(), "-m", "K88-A", "--json"}).out)["ports"].at(0);
    for (const auto* json : {&info, &write, &discover}) {
        SCOPED_TRACE(json->dump());
        EXPECT_EQ((*json)["model"], "K88-A");
    }
    for (const auto* json : {&info, &write}) EXPECT_EQ((*json)["modelName"], modelDisplayText(K88_A));
    EXPECT_EQ(info["radioKind"], "RM/RD-UHF");
    EXPECT_EQ(discover["radioKind"], "RM/RD-UHF");
    EXPECT_FALSE(info.contains("radio"));
    EXPECT_FALSE(discover.contains("radio"));
    EXPECT_TRUE(write["radio"].is_null());
}

}  // namespace
}  // namespace ondaris::e2e
