#include "rules/station.h"

#include <thread>
#include <utility>

#include "rules/connected_modem.h"
#include "rules/firmware_update.h"
#include "rules/modem_session.h"
#include "rules/write_proof.h"
#include "files/config_checks.h"
#include "files/config_format.h"
#include "files/csv_field.h"
#include "listaModelli/listaModelli.h"

namespace ondaris::station {

namespace {

using commissioning::Outcome;

/// The fields of one log line as they stand in the file (quotes included):
/// names are compared with how the log writes them, so no decoding can make
/// two different names meet.
std::vector<std::string_view> rawFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        else if (line[i] == ',' && !quoted) {
            fields.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    fields.push_back(line.substr(start));
    return fields;
}

std::string asLogField(std::string_view text) {
    std::string field;
    appendCsvField(field, text, ',');
    return field;
}

std::string sumText(std::uint32_t sum) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (int shift = 12; shift >= 0; shift -= 4) text += digits[(sum >> shift) & 0xF];
    return text;
}

/// The unit's firmware update (the one of the Firmware Update page); the
/// reason, in the log's words, when it did not end verified.
std::optional<std::string> firmwareFailure(commands& link, std::string_view image, const StopCheck& stop,
                                           Clock& clock) {
    if (!link.connectedVersion()) return "a firmware update needs a modem with new firmware; this one answered the old protocol";
    FirmwareUpdateHooks hooks;
    hooks.stop = stop;
    hooks.wait = clock.sleep;
    const FirmwareUpdate update = updateFirmware(link, image, hooks);
    using Ended = FirmwareUpdate::Outcome;
    switch (update.outcome) {
    case Ended::erasePortFailed: return "the serial port failed during the erase";
    case Ended::stoppedAfterErase: return "stopped after the erase: the firmware is incomplete";
    case Ended::stoppedWhileProgramming: return "stopped while programming: the firmware is incomplete";
    case Ended::modemSilent:
        return "the modem stopped answering at line " + std::to_string(update.line) + " of the firmware";
    case Ended::programmingFailed:
        return "the firmware could not be programmed" +
               (update.line > 0 ? " (line " + std::to_string(update.line) + ")" : std::string()) + ": " +
               update.reason;
    case Ended::sumUnanswered: return "the modem did not answer the firmware's sum check";
    case Ended::verifyPortFailed: return "the serial port failed during the firmware's sum check";
    case Ended::sumsDiffer:
        return "the modem's firmware sum is " + sumText(*update.modemSum) + ", the image's " + sumText(update.imageSum);
    case Ended::verified: break;
    }
    return std::nullopt;
}

/// Why the modem a search found may not take a radio of `model`: another
/// frequency family (new firmware by its radio type, old firmware by its
/// configuration's length).
std::optional<std::string> wrongFamily(const commands& link, int model) {
    std::optional<int> radioType;
    if (const VersionRecord* version = link.connectedVersion()) radioType = version->frequencyRadioType;
    else radioType = link.oldFirmwareRadioType();
    if (!radioType || !modelFamilyMismatch(model, *radioType)) return std::nullopt;
    return std::string("the modem is of another model than the radio's: ") +
           (*radioType != 0 ? "an 868 MHz (UHF) radio" : "a 169 MHz (VHF) radio") + ", the radio a " +
           std::string(displayCode(model));
}

/// One port's loop.
class PortLine {
public:
    PortLine(const StationSettings& settings, std::string port, std::unique_ptr<commands> link, RadioQueue& queue,
             const EventSink& events, const StopCheck& stop, Clock clock, StationSummary& summary,
             std::mutex& summaryMutex)
        : settings_(settings),
          port_(std::move(port)),
          link_(std::move(link)),
          queue_(queue),
          events_(events),
          stop_(stop),
          clock_(std::move(clock)),
          summary_(summary),
          summaryMutex_(summaryMutex) {}

    void run() {
        auto log = commissioning::openLog(settings_.log);
        if (!log) {
            tell(PortState::broken, "cannot add to the commissioning log: " + log.error);
            countBroken();
            return;
        }
        log_ = std::move(*log);
        while (!stopped()) {
            if (queue_.allDone()) {
                tell(PortState::finished, "every radio of the project is done");
                return;
            }
            tell(PortState::waiting, "waiting for a modem");
            if (!waitForModem()) continue;
            const auto ended = commissionUnit();
            if (ended == UnitEnd::broken || ended == UnitEnd::allDone) return;
            if (ended == UnitEnd::stopped) break;
            if (ended == UnitEnd::retry) continue;
            if (settings_.once) {
                tell(PortState::finished, "one unit done");
                return;
            }
            tell(PortState::removal, "take the modem away");
            if (!waitForRemoval()) break;
        }
        ModemSession::leave(*link_, settings_.model);
        tell(PortState::stopped, "stopped");
    }

private:
    enum class UnitEnd { next, retry, allDone, stopped, broken };

    bool stopped() const { return stop_ && stop_(); }

    /// A pause that a stop cuts short.
    void pause() {
        const auto slice = std::chrono::milliseconds(50);
        for (auto waited = std::chrono::milliseconds(0); waited < settings_.pollInterval && !stopped(); waited += slice)
            clock_.sleep(std::min(slice, settings_.pollInterval - waited));
    }

    /// The search of the window's Connect: its order, and the break unless RTU.
    SearchOutcome search() {
        SearchRequest request;
        request.port = port_;
        request.baudRate = settings_.baud;
        request.serialType = settings_.serialType;
        request.model = settings_.model;
        request.newFirmwareFirst = !settings_.oldFirst;
        return ModemSession().connect(*link_, request);
    }

    /// Searches until a modem answers; false when stopped first. A port that
    /// cannot be opened (an adapter not plugged in yet) is searched again.
    bool waitForModem() {
        while (!stopped()) {
            if (queue_.allDone()) return false;
            const SearchOutcome found = search();
            if (found.connected()) return true;
            link_->CloseConnection();
            pause();
        }
        return false;
    }

    /// Looks, at the poll interval, whether the unit still answers, with the
    /// protocol it answered; true once it does not.
    bool waitForRemoval() {
        while (!stopped()) {
            const bool configurationBreak = searchSendsBreak(settings_.model);
            const SearchOutcome there =
                newFirmwareUnit_ ? link_->TryNewFirmware(port_, settings_.baud, settings_.serialType, settings_.model,
                                                         configurationBreak)
                                 : link_->TryOldFirmware(port_, settings_.baud, settings_.model);
            const bool present = there.connected();
            link_->CloseConnection();
            if (!present) return true;
            pause();
        }
        return false;
    }

    UnitEnd commissionUnit() {
        found_ = clock_.now();
        newFirmwareUnit_ = link_->connectedVersion() != nullptr;
        const auto wrongModel = wrongFamily(*link_, settings_.model);
        if (!wrongModel && settings_.firmware) {
            tell(PortState::updating, "updating the firmware");
            if (auto failure = firmwareFailure(*link_, *settings_.firmware, stop_, clock_)) {
                // The unit takes a radio only to log what became of it.
                return takeAndLogFailure(*failure);
            }
            // The line is to name the firmware the modem holds now.
            ModemSession::leave(*link_, settings_.model);
            if (!search().connected()) return takeAndLogFailure("the modem did not answer after its firmware update");
        }
        const RadioQueue::Take take = queue_.take();
        if (!take.error.empty()) {
            ModemSession::leave(*link_, settings_.model);
            tell(PortState::broken, "cannot read the commissioning log: " + take.error);
            countBroken();
            return UnitEnd::broken;
        }
        if (!take.taken) {
            ModemSession::leave(*link_, settings_.model);
            if (take.allDone) {
                tell(PortState::finished, "every radio of the project is done");
                return UnitEnd::allDone;
            }
            // Every radio left is being written elsewhere; one may come back.
            tell(PortState::waiting, "no radio free: the others are being written");
            pause();
            return UnitEnd::retry;
        }
        const RadioQueue::Taken taken = *take.taken;
        radio_ = taken.radio->name;
        commissioning::Entry entry = commissioning::entryFor(settings_.project.projectName, *taken.radio, port_);
        RadioInformationRecord versions;
        if (const VersionRecord* version = link_->connectedVersion()) {
            versions.bootloaderVer = version->bootloaderVer;
            versions.firmwareVer = version->appVer;
        }
        commissioning::addModem(entry, *link_, versions, taken.radio->configurazione);
        if (wrongModel) return logUnit(entry, taken.slot, *wrongModel);

        tell(PortState::writing, "writing");
        const WriteProof proof = writeAndProve(*link_, taken.radio->configurazione, taken.radio->model, true, stop_);
        commissioning::addProof(entry, proof);
        std::string reason;
        switch (proof.outcome) {
        case WriteProof::Outcome::verified: break;
        case WriteProof::Outcome::refused: reason = wrongModelForLinkText(*proof.wrongModel); break;
        case WriteProof::Outcome::stopped: reason = "stopped: the configuration was written in part"; break;
        case WriteProof::Outcome::writeFailed:
            reason = link_->PortGone() ? "the connection was lost during the write"
                                       : "the modem did not confirm every part of the write";
            break;
        case WriteProof::Outcome::readBackFailed: reason = kReadBackFailedMessage; break;
        case WriteProof::Outcome::differs: {
            reason = "the modem does not hold what was written:";
            for (const auto& key : proof.differingKeys) reason += " " + key;
            break;
        }
        case WriteProof::Outcome::written: reason = "the write was not read back"; break;
        }
        const UnitEnd end = logUnit(entry, taken.slot, reason);
        if (end == UnitEnd::next && proof.outcome == WriteProof::Outcome::stopped) return UnitEnd::stopped;
        return end;
    }

    UnitEnd takeAndLogFailure(const std::string& reason) {
        const RadioQueue::Take take = queue_.take();
        if (!take.taken) {
            // No radio to log it under: the unit is told about and left.
            ModemSession::leave(*link_, settings_.model);
            tell(PortState::removal, reason);
            return take.allDone ? UnitEnd::allDone : UnitEnd::next;
        }
        radio_ = take.taken->radio->name;
        commissioning::Entry entry =
            commissioning::entryFor(settings_.project.projectName, *take.taken->radio, port_);
        if (const VersionRecord* version = link_->connectedVersion()) {
            entry.bootloaderVersion = version->bootloaderVer;
            entry.firmwareVersion = version->appVer;
        }
        return logUnit(entry, take.taken->slot, reason);
    }

    /// Logs the unit's line (failed with `reason` unless it is verified), then
    /// gives its radio back to the queue: done when verified, to do again when not.
    UnitEnd logUnit(commissioning::Entry& entry, std::size_t slot, const std::string& reason) {
        if (!reason.empty() && entry.outcome == Outcome::verified) entry.outcome = Outcome::failed;
        const auto written = commissioning::stampAndAppend(*log_, entry);
        queue_.release(slot, written && entry.outcome == Outcome::verified);
        ModemSession::leave(*link_, settings_.model);
        if (!written) {
            tell(PortState::broken, "cannot add to the commissioning log: " + written.error);
            countBroken();
            return UnitEnd::broken;
        }
        {
            const std::lock_guard lock(summaryMutex_);
            (entry.outcome == Outcome::verified ? summary_.verified : summary_.failed) += 1;
        }
        tell(PortState::removal, entry.outcome == Outcome::verified ? "verified" : reason, entry.outcome);
        return UnitEnd::next;
    }

    void countBroken() {
        const std::lock_guard lock(summaryMutex_);
        summary_.brokenPort = true;
    }

    void tell(PortState state, std::string message, std::optional<Outcome> result = std::nullopt) {
        if (!events_) return;
        PortEvent event;
        event.port = port_;
        event.state = state;
        event.radio = radio_;
        event.result = result;
        event.message = std::move(message);
        if (state != PortState::waiting && found_)
            event.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now() - *found_);
        event.done = queue_.doneCount();
        event.left = queue_.leftCount();
        if (state == PortState::waiting) {
            found_.reset();
            radio_.clear();
        }
        events_(event);
    }

    const StationSettings& settings_;
    std::string port_;
    std::unique_ptr<commands> link_;
    RadioQueue& queue_;
    const EventSink& events_;
    const StopCheck& stop_;
    Clock clock_;
    StationSummary& summary_;
    std::mutex& summaryMutex_;
    std::optional<AppendFile> log_;
    std::optional<Clock::time_point> found_;
    std::string radio_;
    bool newFirmwareUnit_ = true;
};

}  // namespace

std::vector<std::size_t> radiosOfModel(const ProjectDocument& project, int model) {
    std::vector<std::size_t> slots;
    for (std::size_t i = 0; i < project.radios.size(); ++i)
        if (project.radios[i].model == model) slots.push_back(i);
    return slots;
}

std::optional<int> projectModel(const ProjectDocument& project) {
    std::optional<int> model;
    for (const auto& radio : project.radios) {
        if (model && *model != radio.model) return std::nullopt;
        model = radio.model;
    }
    return model;
}

std::vector<std::string> radioProblems(const ProjectDocument& project, int model, std::string_view path) {
    std::vector<std::string> problems;
    for (const auto slot : radiosOfModel(project, model)) {
        const ProjectRadio& radio = project.radios[slot];
        if (auto refusal = configfile::redactedKeyRefusal(path, radio.configurazione))
            problems.push_back("radio '" + radio.name + "': " + *refusal);
        for (const auto& problem : checkConfigurationValues(radio.configurazione, radio.model))
            problems.push_back("radio '" + radio.name + "': " + describeProblem(problem));
    }
    return problems;
}

std::set<std::size_t> verifiedRadios(std::string_view logText, const ProjectDocument& project) {
    const std::string projectField = asLogField(project.projectName);
    std::vector<std::string> radioFields;
    for (const auto& radio : project.radios) radioFields.push_back(asLogField(radio.name));
    const std::string verified = commissioning::outcomeName(Outcome::verified);
    std::set<std::size_t> done;
    bool header = true;
    while (!logText.empty()) {
        const auto end = logText.find('\n');
        std::string_view line = logText.substr(0, end);
        logText = end == std::string_view::npos ? std::string_view() : logText.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (std::exchange(header, false)) continue;
        const auto fields = rawFields(line);
        if (fields.size() < std::size(commissioning::kLogColumns)) continue;
        if (fields[1] != projectField || fields[7] != verified) continue;
        for (std::size_t i = 0; i < radioFields.size(); ++i)
            if (fields[2] == radioFields[i]) done.insert(i);
    }
    return done;
}

std::filesystem::path claimsPath(const std::filesystem::path& log) {
    std::filesystem::path claims = log;
    claims += ".lock";
    return claims;
}

Result<std::unique_ptr<RadioQueue>> RadioQueue::open(const ProjectDocument& project, int model,
                                                     const std::filesystem::path& log) {
    auto claims = ClaimFile::open(claimsPath(log));
    if (!claims) return Result<std::unique_ptr<RadioQueue>>::failure(claims.error);
    std::unique_ptr<RadioQueue> queue(new RadioQueue(project, model, log, std::move(*claims)));
    // The counts are right from the start: a project already done is seen as done.
    {
        const std::lock_guard lock(queue->mutex_);
        if (const auto read = queue->readLog({}); !read) return Result<std::unique_ptr<RadioQueue>>::failure(read.error);
    }
    return Result<std::unique_ptr<RadioQueue>>::success(std::move(queue));
}

RadioQueue::RadioQueue(const ProjectDocument& project, int model, std::filesystem::path log, ClaimFile claims)
    : project_(project), slots_(radiosOfModel(project, model)), log_(std::move(log)), claims_(std::move(claims)) {}

ondaris::Outcome RadioQueue::readLog(
    const std::function<void(const std::set<std::size_t>& verified)>& thenWhileLocked) {
    return readLocked(log_, commissioning::kMaxLogBytes, [&](std::string_view text) {
        const auto verified = verifiedRadios(text, project_);
        done_ = 0;
        for (const auto slot : slots_) done_ += verified.count(slot) ? 1 : 0;
        if (thenWhileLocked) thenWhileLocked(verified);
    });
}

RadioQueue::Take RadioQueue::take() {
    const std::lock_guard lock(mutex_);
    Take take;
    // The log is read and the claim made under the log's lock: a radio whose
    // verified line another station is adding is either seen as done here, or
    // still claimed by that station.
    const ondaris::Outcome read = readLog([&](const std::set<std::size_t>& verified) {
        bool anyLeft = false;
        for (const auto slot : slots_) {
            if (verified.count(slot)) continue;
            anyLeft = true;
            if (held_.count(slot) || !claims_.tryClaim(static_cast<std::uint32_t>(slot))) continue;
            held_.insert(slot);
            take.taken = Taken{slot, &project_.radios[slot]};
            return;
        }
        take.allDone = !anyLeft;
    });
    if (!read) take.error = read.error;
    return take;
}

void RadioQueue::release(std::size_t slot, bool verified) {
    const std::lock_guard lock(mutex_);
    claims_.release(static_cast<std::uint32_t>(slot));
    held_.erase(slot);
    if (verified) ++done_;
}

int RadioQueue::doneCount() const {
    const std::lock_guard lock(mutex_);
    return done_;
}

int RadioQueue::leftCount() const {
    const std::lock_guard lock(mutex_);
    return static_cast<int>(slots_.size()) - done_;
}

const char* stateText(PortState state) {
    switch (state) {
    case PortState::waiting: return N_("waiting for a modem");
    case PortState::updating: return N_("updating firmware");
    case PortState::writing: return N_("writing");
    case PortState::removal: return N_("remove the modem");
    case PortState::finished: return N_("finished");
    case PortState::stopped: return N_("stopped");
    case PortState::broken: break;
    }
    return N_("out of service");
}

StationSummary runStation(const StationSettings& settings, const LinkMaker& makeLink, const EventSink& events,
                          const StopCheck& stop, Clock clock) {
    StationSummary summary;
    const auto refuse = [&](std::string message) {
        summary.brokenPort = true;
        PortEvent event;
        event.state = PortState::broken;
        event.message = std::move(message);
        if (events) events(event);
        return summary;
    };
    // The log exists before the queue reads it.
    if (auto log = commissioning::openLog(settings.log); !log)
        return refuse("cannot add to the commissioning log: " + log.error);
    auto queue = RadioQueue::open(settings.project, settings.model, settings.log);
    if (!queue) return refuse("cannot claim radios: " + queue.error);
    std::mutex eventMutex, summaryMutex;
    const EventSink oneAtATime = [&](const PortEvent& event) {
        if (!events) return;
        const std::lock_guard lock(eventMutex);
        events(event);
    };
    std::vector<std::unique_ptr<PortLine>> lines;
    for (const auto& port : settings.ports)
        lines.push_back(std::make_unique<PortLine>(settings, port, makeLink(port), **queue, oneAtATime, stop, clock,
                                                   summary, summaryMutex));
    std::vector<std::thread> threads;
    for (auto& line : lines) threads.emplace_back([&line] { line->run(); });
    for (auto& thread : threads) thread.join();
    summary.stopped = stop && stop();
    return summary;
}

}  // namespace ondaris::station
