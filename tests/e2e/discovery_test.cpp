// Discovery across ports, rates and firmware generations, against simulated
// modems and a pseudo-terminal with nothing behind it.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "rules/discovery.h"
#include "comunication/protocol.h"
#include "device_link_helpers.h"

namespace ondaris::e2e {
namespace {

/// A pseudo-terminal nobody answers on: its master is held open and never read.
class EmptyPort {
public:
    // The name is set only after open, grant and unlock have all succeeded. After any failure it
    // stays empty, which a test can check before using the port.
    EmptyPort() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) name_ = ::ptsname(master_);
    }
    // Closing the master hangs up the terminal side, so the object has to outlive every discovery
    // that uses its name.
    ~EmptyPort() {
        if (master_ >= 0) ::close(master_);
    }
    // A copy would close the same descriptor a second time.
    EmptyPort(const EmptyPort&) = delete;
    EmptyPort& operator=(const EmptyPort&) = delete;
    const std::string& name() const { return name_; }

private:
    int master_ = -1;
    std::string name_;
};

TEST(DiscoveryRates, PreferredFirstThenMostCommonEachOnce) {
    // 38400 moves from the end of the usual order to its front, and the other four keep their
    // order.
    EXPECT_EQ(discoveryRates(38400), (std::vector<int>{38400, 115200, 19200, 9600, 57600}));
    EXPECT_EQ(discoveryRates(115200), (std::vector<int>{115200, 19200, 9600, 57600, 38400}));
    // A rate the dialog does not offer is not tried.
    EXPECT_EQ(discoveryRates(4800), (std::vector<int>{115200, 19200, 9600, 57600, 38400}));
}

TEST(Discovery, FindsBothGenerationsAtTheirRatesAndReportsTheEmptyPort) {
    SimulatedModemProcess newModem, oldModem;
    // start() gives an error only on failure, so nullopt means the simulator is running.
    ASSERT_EQ(newModem.start(SimOptions{}.withModel("K88-A").withBaud(19200)), std::nullopt);
    ASSERT_EQ(oldModem.start(SimOptions{}.withModel("K88-A").old()), std::nullopt);
    EmptyPort empty;
    ASSERT_FALSE(empty.name().empty());

    DiscoveryRequest request;
    // The results come back in this order, so the checks below pick each port by its index.
    request.ports = {newModem.link(), oldModem.link(), empty.name()};
    request.models = {modelNumber("K88-A")};
    std::vector<DiscoveryTry> tries;
    commands link;
    const DiscoveryResult result =
        discoverModems(link, request, [&](const DiscoveryTry& done) { tries.push_back(done); });

    ASSERT_EQ(result.ports.size(), 3u);
    EXPECT_FALSE(result.stopped);
    const PortDiscovery& atNew = result.ports[0];
    ASSERT_TRUE(atNew.modem.has_value());
    EXPECT_EQ(atNew.modem->rate, 19200);
    ASSERT_TRUE(atNew.modem->newFirmware());
    EXPECT_EQ(atNew.modem->version->appVer, appVersionOf(newModem.memory()));
    EXPECT_EQ(atNew.modem->searchSequence, 1);
    EXPECT_FALSE(atNew.modem->familyMismatch);
    // rfind with position 0 can match only at the start, so this is a prefix check; the bootloader
    // version after the parenthesis is left open.
    EXPECT_EQ(firmwareText(*atNew.modem).rfind("new firmware " + atNew.modem->version->appVer + " (bootloader ", 0), 0u);

    const PortDiscovery& atOld = result.ports[1];
    ASSERT_TRUE(atOld.modem.has_value());
    EXPECT_FALSE(atOld.modem->newFirmware());
    EXPECT_EQ(atOld.modem->rate, wire::kOldProtocolBaud);
    EXPECT_EQ(atOld.modem->searchSequence, 0);
    EXPECT_EQ(atOld.modem->model, modelNumber("K88-A"));
    EXPECT_EQ(firmwareText(*atOld.modem), "old firmware");

    const PortDiscovery& atEmpty = result.ports[2];
    EXPECT_FALSE(atEmpty.modem.has_value());
    // Silence is not an error: this port opens normally, so it ends with neither a modem nor an
    // error.
    EXPECT_FALSE(atEmpty.error.has_value());

    // The old-firmware probe ran once per port, not once per rate; the empty
    // port got every rate once and one probe.
    int probesOnEmpty = 0, ratesOnEmpty = 0;
    for (const DiscoveryTry& done : tries) {
        if (done.port != empty.name()) continue;
        (done.kind == DiscoveryTry::Kind::newFirmware ? ratesOnEmpty : probesOnEmpty)++;
        EXPECT_FALSE(done.found);
    }
    EXPECT_EQ(ratesOnEmpty, static_cast<int>(kLinkRates.size()));
    EXPECT_EQ(probesOnEmpty, 1);
    // Try numbers run on across the ports from 1, so the last one equals the number of callbacks.
    EXPECT_EQ(tries.back().number, static_cast<int>(tries.size()));
    EXPECT_FALSE(link.ConnectionIsOpen());
    EXPECT_TRUE(newModem.stop());
    EXPECT_TRUE(oldModem.stop());
}

// Old modems without an access sequence share one configuration read; the
// length of the block names the model, a K88-T's is an 868 MHz one.
TEST(Discovery, NamesAnOldModemWithoutASequenceByItsBlock) {
    SimulatedModemProcess modem;
    ASSERT_EQ(modem.start(SimOptions{}.withModel("K88-T").old()), std::nullopt);
    DiscoveryRequest request;
    request.ports = {modem.link()};
    request.models = {modelNumber("K85-T"), modelNumber("K88-T")};
    commands link;
    const DiscoveryResult result = discoverModems(link, request);
    ASSERT_EQ(result.ports.size(), 1u);
    ASSERT_TRUE(result.ports[0].modem.has_value());
    EXPECT_FALSE(result.ports[0].modem->newFirmware());
    EXPECT_EQ(result.ports[0].modem->model, modelNumber("K88-T"));
    EXPECT_FALSE(result.ports[0].modem->familyMismatch);
    EXPECT_EQ(foundModemLine(modem.link(), *result.ports[0].modem), modem.link() + "  19200  old firmware  K88-T");
    EXPECT_TRUE(modem.stop());
}

TEST(Discovery, StopsBetweenTriesAndKeepsWhatWasFound) {
    SimulatedModemProcess modem;
    ASSERT_EQ(modem.start(SimOptions{}.withModel("K85-A")), std::nullopt);
    EmptyPort empty;
    DiscoveryRequest request;
    request.ports = {modem.link(), empty.name()};
    request.models = {modelNumber("K85-A")};
    int triesMade = 0;
    // Shared by the two callbacks: the progress callback sets it after a try, and the stop
    // callback hands it to the discovery.
    bool stopNow = false;
    commands link;
    const DiscoveryResult result = discoverModems(
        link, request,
        [&](const DiscoveryTry& done) {
            ++triesMade;
            // Stop once the empty port has had its first try.
            stopNow = done.port == empty.name();
        },
        [&] { return stopNow; });
    EXPECT_TRUE(result.stopped);
    ASSERT_EQ(result.ports.size(), 2u);
    EXPECT_TRUE(result.ports[0].modem.has_value());
    EXPECT_FALSE(result.ports[1].modem.has_value());
    // One try finds the modem on the first port and leaves the flag false; the first try on the
    // empty port sets it, and no third try follows.
    EXPECT_EQ(triesMade, 2);
    EXPECT_TRUE(modem.stop());
}

TEST(Discovery, APortThatCannotBeOpenedIsReportedAndSkipped) {
    DiscoveryRequest request;
    request.ports = {"/nonexistent/ttyNothing"};
    request.models = {modelNumber("K88-A")};
    int tries = 0;
    commands link;
    const DiscoveryResult result = discoverModems(link, request, [&](const DiscoveryTry&) { ++tries; });
    ASSERT_EQ(result.ports.size(), 1u);
    EXPECT_TRUE(result.ports[0].error.has_value());
    EXPECT_FALSE(result.ports[0].modem.has_value());
    // The failed opening is still reported as a try, but only once, not again for each rate.
    EXPECT_EQ(tries, 1);
}

TEST(Discovery, TakesThePortsOfTheListWhenNoneIsNamed) {
    SimulatedModemProcess modem;
    ASSERT_EQ(modem.start(SimOptions{}.withModel("K88-B").old()), std::nullopt);
    const char* before = std::getenv("ONDARIS_EXTRA_PORTS");
    // Copied because a later setenv may invalidate the pointer from getenv. The pointer itself is
    // tested only for null below, so a variable that was set but empty is not confused with an
    // unset one.
    const std::string saved = before ? before : "";
    ::setenv("ONDARIS_EXTRA_PORTS", modem.link().c_str(), 1);
    // Must be read while the variable names the simulator's port, or the list to compare with
    // would lack it.
    const auto listed = commands::SerialList();

    DiscoveryRequest request;  // no ports: the list, with the extra one
    request.models = {modelNumber("K88-B")};
    std::vector<std::string> portsTried;
    bool foundOnSim = false;
    commands link;
    // The machine's own ports may come first in the list; the discovery ends
    // once the simulator's modem has been found.
    const DiscoveryResult result = discoverModems(
        link, request,
        [&](const DiscoveryTry& done) {
            // Successive tries on one port collapse into a single entry, leaving the order in
            // which ports were visited.
            if (portsTried.empty() || portsTried.back() != done.port) portsTried.push_back(done.port);
            foundOnSim = foundOnSim || (done.port == modem.link() && done.found);
        },
        [&] { return foundOnSim; });
    // Restored before the assertions, because a failing ASSERT leaves the test at once and the
    // changed variable would reach later tests.
    if (before) ::setenv("ONDARIS_EXTRA_PORTS", saved.c_str(), 1); else ::unsetenv("ONDARIS_EXTRA_PORTS");

    EXPECT_TRUE(foundOnSim);
    // Guards the next line: std::equal reads as many entries from the list as there are ports
    // tried.
    ASSERT_LE(portsTried.size(), listed.size());
    EXPECT_TRUE(std::equal(portsTried.begin(), portsTried.end(), listed.begin())) << "ports tried in the list's order";
    ASSERT_FALSE(result.ports.empty());
    // The stop callback ends the run on the simulator's port, so that port has the last result.
    EXPECT_EQ(result.ports.back().port, modem.link());
    EXPECT_TRUE(result.ports.back().modem.has_value());
    EXPECT_TRUE(modem.stop());
}

}  // namespace
}  // namespace ondaris::e2e
