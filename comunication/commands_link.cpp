// The port, the search for a modem, framed commands, versions and reset.
#include <algorithm>
#include <thread>

#include "comunication/commands.h"
#include "comunication/old_firmware_reply.h"
#include "comunication/protocol.h"

namespace ondaris {

namespace {

constexpr int kPortSettleMs = 200;             // between closing and reopening, and before the first query
constexpr int kCommandPauseMs = 10;            // before every framed command
constexpr int kVersionPauseMs = 100;           // between the three version queries
constexpr auto kResponseTimeout = std::chrono::milliseconds(1000);
// With 70 ms after each write, a silent modem holds probeOldFirmware for at least 50 × 70 = 3500
// ms before the search moves on.
constexpr int kProbeAttempts = 50;
constexpr int kProbeAnswerWaitMs = 70;
// Read waits go to the port through open or setReadWait and are mirrored in readWaitMs_, which
// paces the polling loop in SendCommand. The two must change together.
constexpr int kOldProtocolReadWaitMs = 10;
constexpr int kDefaultReadWaitMs = 1;
constexpr auto kBreakRs232 = std::chrono::milliseconds(1000);
constexpr auto kBreakRs485 = std::chrono::milliseconds(5000);

/// The answer to one probe attempt is ACK CR and nothing else (once for each
/// copy of the sequence, should a modem answer both): a line that carries
/// noise holds ACK CR somewhere now and then.
bool isAckCr(const Bytes& bytes) {
    if (bytes.empty() || bytes.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < bytes.size(); i += 2)
        if (bytes[i] != wire::ACK || bytes[i + 1] != wire::CR) return false;
    return true;
}

}  // namespace

// Time-outs are measured on the steady clock, so a change of the system time neither cuts them
// short nor stretches them. Pauses and time-outs both go through this pair, so a substitute clock
// has to supply both.
Clock Clock::system() {
    return Clock{[] { return std::chrono::steady_clock::now(); },
                 [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }};
}

// No port is created or opened here. openForSearch obtains one from the factory for every search,
// and until then serialDevice_ is null.
commands::commands(PortFactory portFactory, Clock clock)
    : portFactory_(std::move(portFactory)), clock_(std::move(clock)), parametriDict_(initialDeviceParameters()) {}

commands::~commands() = default;

void commands::pause(int milliseconds) { clock_.sleep(std::chrono::milliseconds(milliseconds)); }

bool commands::portUsable() const { return serialDevice_ && serialDevice_->isOpen(); }

// Marks the link as lost but leaves serialDevice_ in place, neither closed nor freed. portGone_
// stays set until CloseConnection or the next search clears it.
void commands::notePortFailure() {
    connessioneAperta_ = false;
    portGone_ = true;
}

// More than a query: when the port reports itself gone, the connection flags change as well.
// Callers ask after a read that brought no answer, to tell an unplugged port from a slow modem.
bool commands::portVanished() {
    if (!serialDevice_ || !serialDevice_->gone()) return false;
    notePortFailure();
    return true;
}

std::pair<std::unique_ptr<SerialPort>, std::optional<std::string>> commands::initSerial(const std::string& nomeSeriale,
                                                                                       int baudrate, PortRefusal* why) {
    std::unique_ptr<SerialPort> port = portFactory_ ? portFactory_() : nullptr;
    if (!port) return {nullptr, std::string("No serial port available")};
    if (auto opened = port->open(nomeSeriale, baudrate, kDefaultReadWaitMs); !opened) {
        if (why) *why = opened.kind;
        return {nullptr, std::move(opened.error)};
    }
    return {std::move(port), std::nullopt};
}

bool commands::openForSearch(const std::string& serialPort, int baudRate, int model, SearchOutcome& outcome) {
    // A search is never made over a live connection: whatever it finds, the old one is gone.
    connessioneAperta_ = false;
    portGone_ = false;
    connectedVersion_.reset();
    oldFirmwareRadioType_.reset();
    if (serialDevice_) serialDevice_->close();
    modelRadio_ = model;

    PortRefusal why = PortRefusal::other;
    auto [port, error] = initSerial(serialPort, baudRate, &why);
    settedBaudRate_ = baudRate;
    readWaitMs_ = kDefaultReadWaitMs;
    if (error) {
        serialDevice_.reset();
        outcome = SearchOutcome{false, std::move(error), why};
        return false;
    }
    serialDevice_ = std::move(port);
    return true;
}

// serialType 0 selects the 5000 ms break, any other value the 1000 ms one. Nothing is sent when
// the caller did not ask for it.
void commands::sendConfigurationBreak(int serialType, bool sendCommandForSettings) {
    if (!sendCommandForSettings || !serialDevice_) return;
    // RS-485 modems need the longer break to notice it.
    serialDevice_->sendBreak(serialType != 0 ? kBreakRs232 : kBreakRs485);
}

bool commands::reopenForSearch(SearchOutcome& outcome) {
    auto reopened = serialDevice_->reopen();
    if (reopened) return true;
    // Whatever refused the port, the modem is not to blame for it.
    connessioneAperta_ = false;
    outcome = SearchOutcome{false, std::move(reopened.error), reopened.kind};
    return false;
}

SearchOutcome commands::retryAtConfiguredRate(int serialType, bool sendCommandForSettings) {
    // The port is not let go during the pause: another program could take it.
    pause(kPortSettleMs);
    serialDevice_->setBaudRate(settedBaudRate_.value_or(0));
    SearchOutcome outcome;
    if (!reopenForSearch(outcome)) return outcome;
    sendConfigurationBreak(serialType, sendCommandForSettings);
    pause(kPortSettleMs);
    if (auto version = GetVersion()) return SearchOutcome{std::move(*version), std::nullopt};
    return outcome;
}

SearchOutcome commands::TryNewFirmware(const std::string& serialPort, int baudRate, int serialType, int model,
                                       bool sendCommandForSettings) {
    SearchOutcome outcome;
    if (!openForSearch(serialPort, baudRate, model, outcome)) return outcome;

    // The settling pause of a close and reopen, with the port held throughout.
    pause(kPortSettleMs);
    if (!reopenForSearch(outcome)) return outcome;
    sendConfigurationBreak(serialType, sendCommandForSettings);
    pause(kPortSettleMs);
    if (auto version = GetVersion()) {
        oldFirmwareComunication_ = false;
        connessioneAperta_ = true;
        return SearchOutcome{std::move(*version), std::nullopt};
    }
    return SearchOutcome{false, std::nullopt};
}

SearchOutcome commands::OpenConnectionNewOld(const std::string& serialPort, int baudRate, int serialType, int model,
                                             bool sendCommandForSettings) {
    SearchOutcome outcome = TryNewFirmware(serialPort, baudRate, serialType, model, sendCommandForSettings);
    if (outcome.error || outcome.connected()) return outcome;

    // No framed answer: get ready for the old protocol.
    serialDevice_->setBaudRate(wire::kOldProtocolBaud);
    pause(kPortSettleMs);
    serialDevice_->setReadWait(kOldProtocolReadWaitMs);
    readWaitMs_ = kOldProtocolReadWaitMs;
    if (!reopenForSearch(outcome)) return outcome;

    if (findsOldFirmwareModem(model)) {
        oldFirmwareComunication_ = true;
        connessioneAperta_ = true;
        return SearchOutcome{true, std::nullopt};
    }

    connessioneAperta_ = false;
    backToStoredRate();
    return SearchOutcome{false, std::nullopt};
}

bool commands::answersConfigurationRead() {
    // A reply that only decodes proves nothing: noise decodes as well. A modem's
    // reply announces its own length, and that length is a block of one
    // frequency family with the routing entries the reply announces.
    oldFirmwareRadioType_ = oldConfigurationReplyRadioType(SendCommandOld(wire::READ_CONFIG_OLD));
    return oldFirmwareRadioType_.has_value();
}

bool commands::findsOldFirmwareModem(int model) {
    const auto sequence = wire::stringaConfiguratoreVecchioFirmware(model);
    // Models without an access sequence are put into configuration mode by hand:
    // only a configuration read tells whether a modem is there at all. Any other
    // model must answer its sequence and then the read as well.
    if (!sequence.empty() && !probeOldFirmware(sequence)) return false;
    return answersConfigurationRead();
}

void commands::backToStoredRate() {
    // The serial settings dialog preselects the port's rate: after a failed
    // search it must find the one the user stored, not one the search tried.
    if (serialDevice_ && settedBaudRate_) serialDevice_->setBaudRate(*settedBaudRate_);
}

bool commands::openForOldProtocol(const std::string& serialPort, int baudRate, int model, SearchOutcome& outcome) {
    if (!openForSearch(serialPort, baudRate, model, outcome)) return false;
    serialDevice_->setBaudRate(wire::kOldProtocolBaud);
    pause(kPortSettleMs);
    if (!reopenForSearch(outcome)) return false;
    serialDevice_->setReadWait(kOldProtocolReadWaitMs);
    readWaitMs_ = kOldProtocolReadWaitMs;
    return true;
}

SearchOutcome commands::TryOldFirmware(const std::string& serialPort, int baudRate, int model) {
    SearchOutcome outcome;
    if (!openForOldProtocol(serialPort, baudRate, model, outcome)) return outcome;
    const bool answered = findsOldFirmwareModem(model);
    oldFirmwareComunication_ = true;
    connessioneAperta_ = answered;
    return SearchOutcome{answered, std::nullopt};
}

SearchOutcome commands::OpenConnectionOldNew(const std::string& serialPort, int baudRate, int serialType, int model,
                                             bool sendCommandForSettings) {
    SearchOutcome outcome;
    if (!openForOldProtocol(serialPort, baudRate, model, outcome)) return outcome;

    if (!wire::stringaConfiguratoreVecchioFirmware(model).empty()) {
        if (findsOldFirmwareModem(model)) {
            oldFirmwareComunication_ = true;
            connessioneAperta_ = true;
            return SearchOutcome{true, std::nullopt};
        }
        outcome = retryAtConfiguredRate(serialType, sendCommandForSettings);
        if (outcome.version()) {
            oldFirmwareComunication_ = false;
            connessioneAperta_ = true;
            return outcome;
        }
        oldFirmwareComunication_ = true;
        connessioneAperta_ = false;
        return outcome;
    }

    outcome = retryAtConfiguredRate(serialType, sendCommandForSettings);
    if (outcome.version()) {
        oldFirmwareComunication_ = false;
        connessioneAperta_ = true;
        return outcome;
    }
    if (outcome.error) return outcome;
    // Nothing framed answered: a model without a sequence is taken to be in
    // configuration mode already (the user did it by hand), once it answers a
    // configuration read.
    serialDevice_->setBaudRate(wire::kOldProtocolBaud);
    pause(kPortSettleMs);
    if (!reopenForSearch(outcome)) return outcome;
    oldFirmwareComunication_ = true;
    if (answersConfigurationRead()) {
        connessioneAperta_ = true;
        return SearchOutcome{true, std::nullopt};
    }
    connessioneAperta_ = false;
    backToStoredRate();
    return SearchOutcome{false, std::nullopt};
}

bool commands::probeOldFirmware(std::span<const std::uint8_t> accessSequence) {
    if (!serialDevice_ || accessSequence.empty()) return false;
    Bytes twice(accessSequence.begin(), accessSequence.end());
    twice.insert(twice.end(), accessSequence.begin(), accessSequence.end());
    for (int attempt = 0; attempt < kProbeAttempts; ++attempt) {
        if (!serialDevice_->write(twice)) {
            notePortFailure();
            return false;
        }
        pause(kProbeAnswerWaitMs);
        if (isAckCr(serialDevice_->readAvailable())) return true;
        if (portVanished()) return false;
    }
    return false;
}

// The port object is kept after closing, so GetSerialName and GetBaudRate still answer. The model
// and the protocol flag also survive, which leaves codecContext unchanged.
void commands::CloseConnection() {
    connessioneAperta_ = false;
    portGone_ = false;
    connectedVersion_.reset();
    if (!serialDevice_) return;
    // The old protocol and the link test change the rate; the next open starts from the configured one.
    if (settedBaudRate_) serialDevice_->setBaudRate(*settedBaudRate_);
    serialDevice_->close();
}

std::optional<std::string> commands::GetSerialName() const {
    if (!serialDevice_) return std::nullopt;
    return serialDevice_->name();
}

int commands::GetBaudRate() const { return serialDevice_ ? serialDevice_->baudRate() : 0; }

// Changes the port only, not settedBaudRate_, so the rate set here lasts until CloseConnection or
// a failed search puts the configured one back.
bool commands::SetSerialBaudRate(int rate) { return serialDevice_ && serialDevice_->setBaudRate(rate); }

// The leading :: selects the free function; without it the member would call itself.
std::vector<std::string> commands::SerialList() { return ::ondaris::SerialList(); }

// Sends one framed command and collects its answer. notSent means the command could not be built
// and nothing was written; portError means the port was unusable, refused the write or vanished
// while waiting.
CommandReply commands::SendCommand(std::uint8_t command, const NumberArg& address, const NumberArg& length,
                                   const DataArg& data, std::optional<std::uint8_t> device_command,
                                   bool extendedAddress) {
    if (!portUsable()) return CommandReply::failure(CommandReply::Status::portError);
    serialDevice_->discardInput();
    pause(kCommandPauseMs);
    const auto body = BuildCommand(command, address, length, data, device_command, extendedAddress);
    if (!body) return CommandReply::failure(CommandReply::Status::notSent);

    // The second discard drops bytes that came in during the pause, which would otherwise be read
    // as the start of this answer.
    serialDevice_->discardInput();
    if (!serialDevice_->write(frameForWire(*body))) {
        notePortFailure();
        return CommandReply::failure(CommandReply::Status::portError);
    }
    const auto written = clock_.now();

    ResponseReader reader;
    // The second counts from the end of the write and covers the whole answer; bytes that arrive
    // do not extend it.
    while (!reader.complete() && clock_.now() - written <= kResponseTimeout) {
        const auto before = clock_.now();
        if (const auto byte = serialDevice_->readByte()) {
            reader.feed(*byte);
            continue;
        }
        // The port went away (unplugged): no answer can come, end the exchange now.
        if (portVanished()) return CommandReply::failure(CommandReply::Status::portError);
        // A port that has failed may answer at once instead of waiting: wait the
        // read wait ourselves so that the time-out runs out without spinning.
        if (clock_.now() - before < std::chrono::microseconds(readWaitMs_ * 500)) pause(readWaitMs_);
    }

    auto result = reader.result();
    // An incomplete answer leaves the connection flags alone, since the port itself is still
    // there.
    if (!result) return CommandReply::failure();
    return CommandReply::success(std::move(*result));
}

// Makes three queries in turn: bootloader and board, application version, radio type. If one
// fails, nothing is returned, and neither connectedVersion_ nor the stored radio type changes.
std::optional<VersionRecord> commands::GetVersion() {
    const auto version = SendCommand(wire::GET_VERSION, std::int64_t{0}, std::int64_t{0});
    // The board type sits in data bytes 4 and 5; a shorter answer is no version.
    if (!version.ok() || version.data.size() < 6) return std::nullopt;
    VersionRecord record;
    // The major number is in the second byte: data starting 02 01 gives "1.2".
    record.bootloaderVer = std::to_string(version.data[1]) + "." + std::to_string(version.data[0]);
    record.boardType = {version.data[4], version.data[5]};

    pause(kVersionPauseMs);
    const auto application =
        SendCommand(wire::READ_FLASH, std::int64_t{wire::ADDRESS_FIRMWARE_VERSION}, std::int64_t{3});
    if (!application.ok() || application.data.size() < 3) return std::nullopt;
    // The first two bytes are swapped here too, and the third comes last: 05 01 07 gives "1.5.7".
    record.appVer = std::to_string(application.data[1]) + "." + std::to_string(application.data[0]) + "." +
                    std::to_string(application.data[2]);

    pause(kVersionPauseMs);
    const auto radioType =
        SendCommand(wire::READ_INT_EEPROM, std::int64_t{wire::ADDRESS_RADIO_TYPE}, std::int64_t{1});
    if (!radioType.ok() || radioType.data.empty()) return std::nullopt;
    record.frequencyRadioType = radioType.data[0];
    // The encoder writes this back at byte 70, so the modem keeps its own radio type.
    parametriDict_.set("radioVhfUhf", static_cast<std::int64_t>(radioType.data[0]));
    connectedVersion_ = record;
    return record;
}

// Drops the reply, so a caller that must know whether the reset was answered uses
// ResetDeviceForUpdateFirmware.
void commands::ResetDevice() { (void)ResetDeviceForUpdateFirmware(); }

CommandReply commands::ResetDeviceForUpdateFirmware() {
    return SendCommand(wire::RESET_DEVICE, std::int64_t{0}, std::int64_t{0});
}

}  // namespace ondaris
