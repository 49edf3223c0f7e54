// Both search orders against simulated modems of both generations.
#include <cerrno>
#include <cstring>

#include "comunication/protocol.h"
#include "device_link_helpers.h"

namespace ondaris::e2e {
namespace {

using namespace std::chrono_literals;

// Runs both search orders of the device link against a simulated modem and checks the state the
// link is left in. A test starts the simulator first, since the port to search is the simulator's
// own link, and then hands the order and settings to one helper that calls the matching search.
// One suite expects a connection and compares the version record with the simulator's memory;
// another expects a quiet failure from a modem that does not answer. The last test needs no
// simulator, because its port does not exist.
enum class Order { newFirst, oldFirst };

// Both orders get the same arguments, so two cases can differ in the order alone. The silent-modem
// test is the one that passes its own rate.
SearchOutcome search(commands& link, Order order, const std::string& port, int model, bool sendBreak,
                     int baud = 115200) {
    return order == Order::newFirst ? link.OpenConnectionNewOld(port, baud, 1, model, sendBreak)
                                    : link.OpenConnectionOldNew(port, baud, 1, model, sendBreak);
}

// oldFirmware sets up the simulator and also selects the expectations in the test body, while
// sendBreak goes to the search alone.
struct SearchCase {
    const char* name;
    const char* model;
    bool oldFirmware;
    Order order;
    bool sendBreak;
};

// GoogleTest uses this as the test's suffix, so the names must be unique within the suite and hold
// no spaces or dashes; a model code such as K88-A would not do.
std::string caseName(const ::testing::TestParamInfo<SearchCase>& info) { return info.param.name; }

class SearchTest : public SimTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchTest, FindsTheModemWithTheRightProtocol) {
    const auto& c = GetParam();
    // withModel() returns a reference to the temporary. Copying it into a value here is what keeps
    // the options alive after this statement.
    SimOptions options = SimOptions{}.withModel(c.model);
    if (c.oldFirmware) options.old();
    startSim(options);
    const int model = modelNumber(c.model);

    commands link;
    const auto outcome = search(link, c.order, sim.link(), model, c.sendBreak);
    // Checked before connected() so that a port error is printed with its own text instead of as a
    // bare failed connection.
    ASSERT_FALSE(outcome.error.has_value()) << *outcome.error;
    ASSERT_TRUE(outcome.connected());
    EXPECT_TRUE(link.ConnectionIsOpen());
    EXPECT_EQ(link.oldFirmwareComunication(), c.oldFirmware);
    EXPECT_EQ(link.GetSerialName(), sim.link());

    // The search was given 115200, so these checks show that the link itself moved to the old
    // protocol's rate and read wait.
    if (c.oldFirmware) {
        EXPECT_TRUE(outcome.oldFirmware());
        EXPECT_EQ(link.GetBaudRate(), wire::kOldProtocolBaud);
        EXPECT_EQ(link.readWaitMs(), 10);
    } else {
        const VersionRecord* version = outcome.version();
        ASSERT_NE(version, nullptr);
        // The expected version comes from the state file the simulator wrote, not from a literal,
        // so it follows whatever the simulated model holds.
        const auto memory = sim.memory();
        EXPECT_EQ(version->appVer, appVersionOf(memory));
        EXPECT_EQ(version->frequencyRadioType, isUhfModel(model) ? 1 : 0);
        // The fallback of -1 matches neither 0 nor 1, so a missing entry fails here instead of
        // passing as a radio type.
        EXPECT_EQ(link.parametriDict().intOr("radioVhfUhf", -1), version->frequencyRadioType);
        const std::array<std::uint8_t, 2> rtu = {255, 0};
        // Compares two truths, so it also fails when a model that is not an RTU reports the RTU
        // board type.
        EXPECT_EQ(version->boardType == rtu, isRtuModel(model));
        EXPECT_EQ(link.GetBaudRate(), 115200);
    }
    link.CloseConnection();
    EXPECT_FALSE(link.ConnectionIsOpen());
    // After closing, the rate reads 115200 again, also in the old-firmware cases where the search
    // had ended at another one.
    EXPECT_EQ(link.GetBaudRate(), 115200);
}

// Each firmware generation is searched in both orders, so each order has to cope with meeting the
// other protocol's modem. The cases with a model ending in T run without the break.
INSTANTIATE_TEST_SUITE_P(
    Orders, SearchTest,
    ::testing::Values(SearchCase{"NewFirmwareNewFirst", "K88-A", false, Order::newFirst, true},
                      SearchCase{"NewFirmwareOldFirst", "K88-A", false, Order::oldFirst, true},
                      SearchCase{"NewFirmwareRtuWithoutBreak", "K88-T", false, Order::newFirst, false},
                      SearchCase{"OldFirmwareNewFirst", "K85-A", true, Order::newFirst, true},
                      SearchCase{"OldFirmwareOldFirst", "K88-B", true, Order::oldFirst, true},
                      SearchCase{"NoSequenceNewFirst", "K85-T", true, Order::newFirst, false},
                      SearchCase{"NoSequenceOldFirst", "K88-T", true, Order::oldFirst, false}),
    caseName);

// A modem that answers nothing at all, with an access sequence (K88-A) or put
// into configuration mode by hand (K85-T, an RTU without one): the search fails
// and leaves the port open at the rate the user stored.
struct SilentCase {
    Order order;
    const char* model;
};

class SilentModemSearchTest : public SimTest, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentModemSearchTest, FailsAndLeavesThePortAtTheStoredRate) {
    const SilentCase c = GetParam();
    // With a count of 0 the simulator is silent from the first command on.
    startSim(SimOptions{}.withModel(c.model).with({"--silent-after", "0"}));
    commands link;
    // Differs from the 115200 default on purpose: a search that left the port at the default would
    // fail the rate check below.
    const int configuredRate = 57600;
    const auto outcome = search(link, c.order, sim.link(), modelNumber(c.model), false, configuredRate);
    EXPECT_FALSE(outcome.connected());
    // Silence is reported as not connected without an error text; the text is expected when the
    // port itself cannot be opened, as in the last test.
    EXPECT_FALSE(outcome.error.has_value());
    // The link counts as closed although its port stays open, so the two states have to be asked
    // for separately.
    EXPECT_FALSE(link.ConnectionIsOpen());
    ASSERT_NE(link.serialDevice(), nullptr);
    EXPECT_TRUE(link.serialDevice()->isOpen());
    EXPECT_EQ(link.GetBaudRate(), configuredRate);
    if (c.order == Order::oldFirst) {
        EXPECT_TRUE(link.oldFirmwareComunication());
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, SilentModemSearchTest,
                         ::testing::Values(SilentCase{Order::newFirst, "K88-A"}, SilentCase{Order::oldFirst, "K88-A"},
                                           SilentCase{Order::newFirst, "K85-T"}, SilentCase{Order::oldFirst, "K85-T"}),
                         [](const ::testing::TestParamInfo<SilentCase>& info) {
                             // Gives names such as OldFirst_WithoutSequence for oldFirst with
                             // K85-T. The model is wrapped in std::string because comparing two
                             // char pointers would compare addresses, not text.
                             return std::string(info.param.order == Order::newFirst ? "NewFirst" : "OldFirst") + "_" +
                                    (std::string(info.param.model) == "K88-A" ? "WithSequence" : "WithoutSequence");
                         });

// Two programs connect to one port at once. Whenever the second tries (here at
// every pause of the first one's search, the settling pauses between its opens
// included), the first holds the port: the second is told the port is in use
// by another program, never that no modem answered, and the first connects.
class PortRaceTest : public SimTest, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(PortRaceTest, ASecondConnectionDuringASearchIsToldThePortIsInUse) {
    const SilentCase c = GetParam();
    startSim(SimOptions{}.withModel(c.model));
    commands second;
    std::vector<SearchOutcome> secondTries;
    Clock clock = Clock::system();
    clock.sleep = [&, sleep = clock.sleep](std::chrono::milliseconds pause) {
        secondTries.push_back(search(second, c.order, sim.link(), modelNumber(c.model), false));
        sleep(pause);
    };
    commands first(makeSystemSerialPort, clock);
    const auto outcome = search(first, c.order, sim.link(), modelNumber(c.model), false);

    EXPECT_NE(outcome.version(), nullptr) << (outcome.error ? *outcome.error : "no modem found");
    ASSERT_FALSE(secondTries.empty());
    for (std::size_t i = 0; i < secondTries.size(); ++i) {
        const SearchOutcome& refused = secondTries[i];
        SCOPED_TRACE("second connection during pause " + std::to_string(i + 1));
        EXPECT_FALSE(refused.connected());
        EXPECT_EQ(refused.refusal, PortRefusal::inUse);
        EXPECT_EQ(refused.error.value_or("no error"), "'" + sim.link() + "' is in use by another program");
    }
    EXPECT_TRUE(first.GetConfiguration().has_value()) << "the first connection lost its modem";
}

INSTANTIATE_TEST_SUITE_P(Orders, PortRaceTest,
                         ::testing::Values(SilentCase{Order::newFirst, "K88-A"}, SilentCase{Order::oldFirst, "K88-A"},
                                           SilentCase{Order::oldFirst, "K85-T"}),
                         [](const ::testing::TestParamInfo<SilentCase>& info) {
                             return std::string(info.param.order == Order::newFirst ? "NewFirst" : "OldFirst") + "_" +
                                    info.param.model[1] + info.param.model[2] + info.param.model[4];
                         });

TEST(SearchWithoutPort, APortThatCannotBeOpenedGivesThePlatformsError) {
    commands link;
    // One link object serves both orders, so the second search also shows that a refused open
    // leaves nothing behind that changes the next result.
    for (const Order order : {Order::newFirst, Order::oldFirst}) {
        const auto outcome = search(link, order, "/dev/ondaris-no-such-port", K88_A, true);
        EXPECT_FALSE(outcome.connected());
        ASSERT_TRUE(outcome.error.has_value());
        // Both ways of opening a port refused it; the text shows each one's reason.
        EXPECT_EQ(outcome.error->rfind("libserialport: ", 0), 0u) << *outcome.error;
        const std::string termios = std::string("; termios: ") + std::strerror(ENOENT);
        // Guards the subtraction below: with a shorter text the unsigned difference would wrap and
        // substr() would throw.
        ASSERT_GE(outcome.error->size(), termios.size()) << *outcome.error;
        EXPECT_EQ(outcome.error->substr(outcome.error->size() - termios.size()), termios) << *outcome.error;
        EXPECT_FALSE(link.ConnectionIsOpen());
        EXPECT_FALSE(link.GetSerialName().has_value());
    }
}

}  // namespace
}  // namespace ondaris::e2e
