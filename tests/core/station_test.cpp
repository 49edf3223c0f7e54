// The production station's queue of radios: what the commissioning log
// records as done, the claims that keep two stations (or two ports) from
// taking one radio, and a failed radio coming back to the queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "comunication/codec.h"
#include "comunication/protocol.h"
#include "files/config_document.h"
#include "rules/station.h"
#include "support/fake_modem.h"
#include "support/fake_serial_port.h"
#include "support/intel_hex_records.h"
#include "support/scratch_folder.h"

namespace ondaris::station {
namespace {

ProjectDocument plant() {
    ProjectDocument project;
    project.projectName = "Plant";
    for (const auto* name : {"Pump 1", "Pump, 2", "=Tank", "Pump 4"}) {
        ProjectRadio radio;
        radio.name = name;
        radio.model = 13;
        project.radios.push_back(radio);
    }
    project.radios[3].model = 10;  // another model: a K88-A station never takes it
    return project;
}

commissioning::Entry lineFor(const std::string& project, const std::string& radio, commissioning::Outcome outcome) {
    commissioning::Entry entry;
    entry.project = project;
    entry.radio = radio;
    entry.model = "K88-A";
    entry.port = "/dev/ttyUSB0";
    entry.outcome = outcome;
    return entry;
}

std::string logOf(std::initializer_list<commissioning::Entry> entries, std::string_view lineEnd = "\n") {
    std::string text = commissioning::headerLine();
    for (const auto& entry : entries) text += commissioning::logLine(entry);
    if (lineEnd != "\n") {
        std::string converted;
        for (const char c : text) c == '\n' ? (void)(converted += lineEnd) : (void)(converted += c);
        text = converted;
    }
    return text;
}

TEST(StationLog, VerifiedRadiosAreThoseOfThisProjectWithAVerifiedLine) {
    using commissioning::Outcome;
    struct Case {
        const char* what;
        std::string log;
        std::set<std::size_t> done;
    };
    const Case cases[] = {
        {"a new log", commissioning::headerLine(), {}},
        {"verified", logOf({lineFor("Plant", "Pump 1", Outcome::verified)}), {0}},
        {"failed and differs are not done",
         logOf({lineFor("Plant", "Pump 1", Outcome::failed), lineFor("Plant", "Pump 1", Outcome::differs)}), {}},
        {"failed after verified stays done",
         logOf({lineFor("Plant", "Pump 1", Outcome::verified), lineFor("Plant", "Pump 1", Outcome::failed)}), {0}},
        {"another project's radio of the same name",
         logOf({lineFor("Other", "Pump 1", Outcome::verified)}), {}},
        {"a name the log quotes", logOf({lineFor("Plant", "Pump, 2", Outcome::verified)}), {1}},
        {"a name the log guards against spreadsheets", logOf({lineFor("Plant", "=Tank", Outcome::verified)}), {2}},
        {"a name that only starts like another", logOf({lineFor("Plant", "Pump", Outcome::verified)}), {}},
        {"Windows line ends",
         logOf({lineFor("Plant", "Pump 1", Outcome::verified), lineFor("Plant", "Pump 4", Outcome::verified)},
               "\r\n"),
         {0, 3}},
        {"a line cut short by hand", commissioning::headerLine() + "2027-01-01T00:00:00+00:00,Plant,Pump 1\n", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(verifiedRadios(c.log, plant()), c.done) << c.what;
}

class StationQueue : public test::ScratchFolder {
protected:
    std::filesystem::path log() { return dir_ / "plant.commissioning.csv"; }
    std::unique_ptr<RadioQueue> queue(const ProjectDocument& project) {
        auto opened = commissioning::openLog(log());
        EXPECT_TRUE(opened) << opened.error;
        auto made = RadioQueue::open(project, 13, log());
        EXPECT_TRUE(made) << made.error;
        return made ? std::move(*made) : nullptr;
    }
    void logLine(const std::string& radio, commissioning::Outcome outcome) {
        ASSERT_TRUE(commissioning::appendEntry(log(), lineFor("Plant", radio, outcome)));
    }
    static std::string nameOf(const RadioQueue::Take& take) { return take.taken ? take.taken->radio->name : "(none)"; }
};

TEST_F(StationQueue, RadiosAreTakenInProjectOrderOnceEachAcrossStations) {
    const ProjectDocument project = plant();
    // Two stations on one project: each has its own claims on the same file.
    auto first = queue(project);
    auto second = queue(project);
    ASSERT_TRUE(first && second);
    logLine("Pump 1", commissioning::Outcome::verified);

    const auto a = first->take();
    const auto b = second->take();
    EXPECT_EQ(nameOf(a), "Pump, 2");
    EXPECT_EQ(nameOf(b), "=Tank");
    // Nothing is free while both are held, yet the project is not done.
    const auto none = first->take();
    EXPECT_EQ(nameOf(none), "(none)");
    EXPECT_FALSE(none.allDone);
    EXPECT_EQ(first->doneCount(), 1);
    EXPECT_EQ(first->leftCount(), 2);

    // The second station's unit failed: its radio goes back to the queue, to
    // whichever station asks next.
    logLine("=Tank", commissioning::Outcome::failed);
    second->release(b.taken->slot, false);
    EXPECT_EQ(nameOf(first->take()), "=Tank");

    // The first station's units are verified: then nothing is left.
    logLine("Pump, 2", commissioning::Outcome::verified);
    logLine("=Tank", commissioning::Outcome::verified);
    first->release(a.taken->slot, true);
    first->release(b.taken->slot, true);
    const auto end = second->take();
    EXPECT_EQ(nameOf(end), "(none)");
    EXPECT_TRUE(end.allDone);
    EXPECT_EQ(second->doneCount(), 3);
    EXPECT_EQ(second->leftCount(), 0);
}

TEST_F(StationQueue, AStationStartedAgainContinuesWhereTheLogEnds) {
    const ProjectDocument project = plant();
    logLine("Pump 1", commissioning::Outcome::verified);
    logLine("Pump, 2", commissioning::Outcome::failed);
    {
        auto before = queue(project);
        ASSERT_TRUE(before);
        // A station that ended with a radio held (it crashed) leaves no claim behind.
        ASSERT_TRUE(before->take().taken);
    }
    auto after = queue(project);
    ASSERT_TRUE(after);
    EXPECT_EQ(nameOf(after->take()), "Pump, 2");
}

TEST_F(StationQueue, ClaimsOfOneFileExcludeEachOtherAndComeBackOnRelease) {
    auto first = ClaimFile::open(dir_ / "claims");
    auto second = ClaimFile::open(dir_ / "claims");
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->tryClaim(3));
    EXPECT_FALSE(second->tryClaim(3));
    EXPECT_TRUE(second->tryClaim(4));
    first->release(3);
    EXPECT_TRUE(second->tryClaim(3));
    EXPECT_FALSE(first->tryClaim(4));
}

// The ports' loops over fake lines: nothing sleeps, each port is a scripted
// modem of its own. One unit per port (once): the good ones get a radio each,
// proved by what their memory holds; the VHF unit is refused before anything
// is written to it, and its radio goes back to the queue.
TEST_F(StationQueue, EachPortCommissionsItsUnitAndTheWrongModelIsRefused) {
    std::ifstream in(std::string(ONDARIS_SOURCE_DIR) + "/examples/plant.cfg", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto loaded = decodeConfigurationFile(bytes);
    ASSERT_TRUE(loaded.value.has_value());
    station::StationSettings settings;
    settings.project = std::get<ProjectDocument>(*loaded.value);
    settings.model = 13;
    settings.log = log();
    settings.once = true;
    settings.ports = {"/dev/ttyA", "/dev/ttyB", "/dev/ttyC"};

    struct Place {
        std::shared_ptr<fakes::FakeLine> line = fakes::FakeLine::create();
        fakes::FramedModem modem;
    };
    std::map<std::string, Place> places;
    for (const auto& port : settings.ports) {
        Place& place = places[port];
        place.modem.versionData = {3, 1, 0, 0, 1, 0};  // bootloader 1.3, an RM/RD board
        place.modem.internal[wire::ADDRESS_RADIO_TYPE] = port == "/dev/ttyB" ? 0 : 1;  // B is a VHF modem
        place.modem.attach(*place.line);
    }
    std::vector<station::PortEvent> events;
    const Clock noWait{[] { return std::chrono::steady_clock::now(); }, [](std::chrono::milliseconds) {}};
    const station::StationSummary summary = station::runStation(
        settings,
        [&](const std::string& port) {
            return std::make_unique<commands>(places.at(port).line->factory(), places.at(port).line->clock());
        },
        [&](const station::PortEvent& event) { events.push_back(event); }, {}, noWait);
    EXPECT_EQ(summary.verified, 2);
    EXPECT_EQ(summary.failed, 1);

    const std::string text = read(log());
    const auto verified = verifiedRadios(text, settings.project);
    EXPECT_EQ(verified.size(), 2u);
    std::set<std::string> held;
    for (const auto& [port, place] : places) {
        const auto& received = place.modem.received;
        const bool wroteBlock = std::any_of(received.begin(), received.end(), [](const fakes::ReceivedCommand& c) {
            return c.command == wire::WRITE_INT_EEPROM;
        });
        if (port == "/dev/ttyB") {
            EXPECT_FALSE(wroteBlock) << "the VHF modem was written to";
            continue;
        }
        // The modem holds the block of exactly one verified radio.
        int matches = 0;
        for (const auto slot : verified) {
            const ProjectRadio& radio = settings.project.radios[slot];
            const auto block = encodeConfigurationBlock(radio.configurazione, CodecContext{13, false}, 1);
            if (std::equal(block.block.begin(), block.block.end(), place.modem.internal.begin())) {
                ++matches;
                held.insert(radio.name);
            }
        }
        EXPECT_EQ(matches, 1) << port;
    }
    EXPECT_EQ(held.size(), 2u) << "two modems hold one radio";
    // The refused unit's event tells why, and names the radio it had taken.
    const auto refused = std::find_if(events.begin(), events.end(), [](const station::PortEvent& event) {
        return event.port == "/dev/ttyB" && event.result;
    });
    ASSERT_NE(refused, events.end());
    EXPECT_EQ(*refused->result, commissioning::Outcome::failed);
    EXPECT_NE(refused->message.find("another model"), std::string::npos) << refused->message;
    EXPECT_FALSE(refused->radio.empty());
}

// What the station tells of a unit whose firmware update ends at its sum
// check: a port that went away is told as such, not as a modem that did not answer.
TEST_F(StationQueue, AFirmwareSumCheckThatFailsIsToldInTheStationsWords) {
    enum class AtSumCheck { portGone, unanswered, flashSpoiled };
    struct Case {
        const char* name;
        AtSumCheck fault;
        std::string message;
    };
    // One flash record of the words 0x0201 and 0x0403.
    const std::string image = test::hexRecord(0, 0x2000, {1, 2, 3, 4}) + "\n" + test::kHexEndOfFile + "\n";
    const Case cases[] = {
        {"port gone", AtSumCheck::portGone, "the serial port failed during the firmware's sum check"},
        {"unanswered", AtSumCheck::unanswered, "the modem did not answer the firmware's sum check"},
        // The stored 0x01 became 0x11.
        {"flash spoiled", AtSumCheck::flashSpoiled, "the modem's firmware sum is 0x0614, the image's 0x0604"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(log());
        station::StationSettings settings;
        settings.project = plant();
        settings.model = 13;
        settings.log = log();
        settings.once = true;
        settings.ports = {"/dev/ttyA"};
        settings.firmware = image;

        const auto line = fakes::FakeLine::create();
        fakes::FramedModem modem;
        modem.versionData = {3, 1, 0, 0, 1, 0};  // bootloader 1.3, an RM/RD board
        modem.internal[wire::ADDRESS_RADIO_TYPE] = 1;
        line->responder = [&](fakes::FakeLine& on, const Bytes& written) {
            if (written.size() > 1 && written[0] == wire::STX && written[1] == wire::GET_CHECKSUM) {
                if (c.fault == AtSumCheck::portGone) on.hungUp = true;
                if (c.fault != AtSumCheck::flashSpoiled) return;
                modem.flash[0x2000] ^= 0x10;
            }
            modem.onWrite(on, written);
        };
        std::vector<station::PortEvent> events;
        const Clock noWait{[] { return std::chrono::steady_clock::now(); }, [](std::chrono::milliseconds) {}};
        const station::StationSummary summary = station::runStation(
            settings, [&](const std::string&) { return std::make_unique<commands>(line->factory(), line->clock()); },
            [&](const station::PortEvent& event) { events.push_back(event); }, {}, noWait);
        EXPECT_EQ(summary.failed, 1);
        EXPECT_EQ(summary.verified, 0);
        const auto logged = std::find_if(events.begin(), events.end(), [](const station::PortEvent& event) {
            return event.result.has_value();
        });
        ASSERT_NE(logged, events.end());
        EXPECT_EQ(*logged->result, commissioning::Outcome::failed);
        EXPECT_EQ(logged->message, c.message);
    }
}

}  // namespace
}  // namespace ondaris::station
