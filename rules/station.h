// The production station: the radios of one project commissioned on many
// ports at once, unit after unit. Each port runs its own loop on its own
// thread over its own device link: wait for a modem, optionally update its
// firmware and verify the sum, take the next radio of the project nobody has
// done or is doing, write it with its read-back proof, log the attempt, then
// wait until the modem is taken away. The commissioning log beside the
// project is the record of what is done, so a station stopped and started
// again continues where it stopped; a radio being written is claimed in a
// claims file beside the log, so two stations on one project never take the
// same radio. ondaris-cli station and the window's station dialog both run
// this code and only show its events their own way.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/claim_file.h"
#include "base/result.h"
#include "comunication/commands.h"
#include "files/config_document.h"
#include "rules/commissioning_log.h"

namespace ondaris::station {

/// What a station is asked to do.
struct StationSettings {
    ProjectDocument project;
    std::vector<std::string> ports;
    int model = 0;          ///< the model the search looks for; only radios of this model are taken
    int baud = 115200;      ///< the stored rate the search starts at
    int serialType = 1;     ///< 1 RS-232, 0 RS-485
    bool oldFirst = false;  ///< the stored search order: old firmware first
    /// An Intel HEX image every unit is programmed with before its radio is
    /// written (checked by the caller: checkFirmwareFile).
    std::optional<std::string> firmware;
    std::filesystem::path log;
    bool once = false;  ///< one unit per port, then the port ends
    /// Pause between two searches of a port with nothing on it, and between two
    /// looks whether a unit is still there.
    std::chrono::milliseconds pollInterval{300};
};

/// The radios of `project` a station of `model` takes, by their place in the
/// project (their claim slot): every radio of that model, in project order.
std::vector<std::size_t> radiosOfModel(const ProjectDocument& project, int model);

/// The one model of the project's radios; nothing when they are of several
/// models (the station must be told which) or there are none.
std::optional<int> projectModel(const ProjectDocument& project);

/// Why the radios a station of `model` would take cannot be written, one
/// English sentence each (a radio whose AES key the file does not hold, a
/// value out of range); empty when every one can. Checked before the first
/// unit, so that no unit is spent on a radio that can never be written.
/// `path` is the project file, as the messages name it.
std::vector<std::string> radioProblems(const ProjectDocument& project, int model, std::string_view path);

/// The radios of `project` that `logText` (the commissioning log's bytes)
/// records as verified for this project: their places in the project. A line
/// of another project, or one whose result is not verified, does not count.
std::set<std::size_t> verifiedRadios(std::string_view logText, const ProjectDocument& project);

/// The claims file of a log: "plant.commissioning.csv" gives
/// "plant.commissioning.csv.lock" beside it.
std::filesystem::path claimsPath(const std::filesystem::path& log);

/// The queue of radios still to do, shared by the ports of one station and,
/// through the log and its claims file, with every other station on the same
/// project.
class RadioQueue {
public:
    /// Opens the claims file beside `log` (the log must exist: openLog makes it).
    static Result<std::unique_ptr<RadioQueue>> open(const ProjectDocument& project, int model,
                                                    const std::filesystem::path& log);

    struct Taken {
        std::size_t slot = 0;  ///< the radio's place in the project
        const ProjectRadio* radio = nullptr;
    };
    /// What take() found.
    struct Take {
        std::optional<Taken> taken;
        /// Nothing was taken because every radio of the model is verified.
        bool allDone = false;
        std::string error;  ///< the log could not be read (English)
    };
    /// Under the log's lock: the first radio, in project order, that the log
    /// does not record as verified and nobody holds; it is held until
    /// release(). With none free but some held elsewhere, neither taken nor allDone.
    Take take();
    /// Gives a radio back, after its line has been logged: `verified`, it is
    /// done; failed, it goes back to the queue.
    void release(std::size_t slot, bool verified);
    /// Every radio of the model is verified, as far as this station knows
    /// (its own units since the log was last read, the log's before).
    bool allDone() const { return leftCount() == 0; }

    /// Radios of the model verified in the log as last read, and those still to do.
    int doneCount() const;
    int leftCount() const;

private:
    RadioQueue(const ProjectDocument& project, int model, std::filesystem::path log, ClaimFile claims);
    /// Reads the log: the radios verified in it. Called with mutex_ held.
    ondaris::Outcome readLog(const std::function<void(const std::set<std::size_t>& verified)>& thenWhileLocked);

    const ProjectDocument& project_;
    std::vector<std::size_t> slots_;
    std::filesystem::path log_;
    mutable std::mutex mutex_;
    ClaimFile claims_;
    std::set<std::size_t> held_;
    int done_ = 0;
};

/// Where a port is.
enum class PortState {
    waiting,    ///< no modem on the port: searching at the poll interval
    updating,   ///< programming the firmware and checking its sum
    writing,    ///< writing the radio and reading it back
    removal,    ///< a unit is done: waiting for it to be taken away
    finished,   ///< nothing left to do (every radio done, or --once)
    stopped,    ///< asked to stop
    broken,     ///< the port or the log cannot be used: the port gave up
};

/// "waiting for a modem", "updating firmware", ... (English; the window translates them).
const char* stateText(PortState state);

/// One thing that happened on a port. Events come from the ports' threads.
struct PortEvent {
    std::string port;
    PortState state = PortState::waiting;
    std::string radio;  ///< the radio taken, or the last one done
    /// Set when a unit has ended: the result its log line holds.
    std::optional<commissioning::Outcome> result;
    std::string message;  ///< what happened, English: a step, a failure's reason
    std::chrono::milliseconds elapsed{0};  ///< since the unit was found
    int done = 0, left = 0;  ///< the project's radios of the model verified, and still to do
};

using EventSink = std::function<void(const PortEvent&)>;

/// What a station came to.
struct StationSummary {
    int verified = 0;  ///< units this station proved to hold their radio
    int failed = 0;    ///< units it took and did not verify (the wrong model, a write or proof that failed, ...)
    bool brokenPort = false;  ///< a port gave up (the log could not take a line)
    bool stopped = false;
    /// Every unit it took was verified, and no port gave up.
    bool ok() const { return failed == 0 && !brokenPort; }
};

/// Makes the device link of a port (one per port, used on that port's thread only).
using LinkMaker = std::function<std::unique_ptr<commands>(const std::string& port)>;

/// Runs the station until every port has finished or `stop` says so; each
/// port on a thread of its own. `stop` is asked from the ports' threads; it is
/// honoured at the safe points of each step (between two exchanges of a
/// write, between two records of programming), and a unit stopped part way is
/// logged as failed. `events` is called from the ports' threads, one call at
/// a time. `clock` paces the pauses between searches.
StationSummary runStation(const StationSettings& settings, const LinkMaker& makeLink, const EventSink& events,
                          const StopCheck& stop, Clock clock = Clock::system());

}  // namespace ondaris::station
