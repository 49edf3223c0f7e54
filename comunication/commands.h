// The device link: one object per main window, through which every exchange
// with a modem goes. Member definitions are split by area:
//   commands_link.cpp          port, search for a modem, framed commands, version, reset
//   commands_codec.cpp         thin wrappers around the configuration block codec
//   commands_memory.cpp        configuration and counter sequences
//   commands_old_firmware.cpp  the unframed exchange of old firmware
//   commands_firmware.cpp      erase, program, verify
//   commands_link_test.cpp     link-test mode and test frames
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "comunication/codec.h"
#include "comunication/frames.h"
#include "comunication/intel_hex.h"
#include "comunication/parameters.h"
#include "comunication/serial_port.h"

namespace ondaris {

/// Time as the device link sees it. Every pause and every time-out goes through
/// it, so tests over a fake port run on a fake clock and never sleep.
struct Clock {
    using time_point = std::chrono::steady_clock::time_point;
    std::function<time_point()> now;
    std::function<void(std::chrono::milliseconds)> sleep;

    /// std::chrono::steady_clock and std::this_thread::sleep_for.
    static Clock system();
};

using PortFactory = std::function<std::unique_ptr<SerialPort>()>;

/// What a new-firmware modem reports on connection (`GetVersion`).
struct VersionRecord {
    std::string bootloaderVer;                ///< "major.minor" of the bootloader
    std::string appVer;                       ///< "major.minor.build" of the application
    std::array<std::uint8_t, 2> boardType{};  ///< (255, 0) RTU, (0, 16) ETH, others RM/RD
    int frequencyRadioType = 0;               ///< 0 VHF, 1 UHF (internal EEPROM byte 70)

    bool operator==(const VersionRecord&) const = default;
};

/// Result of a search: false (nothing connected), true (old-firmware modem) or
/// the version record of a new-firmware modem.
using ConnectionResult = std::variant<bool, VersionRecord>;

/// (result, error) of `OpenConnectionNewOld` / `OpenConnectionOldNew`. error
/// holds the platform's text when the port could not be opened.
struct SearchOutcome {
    ConnectionResult result = false;
    /// The backends' own words (for the trace and a verbose report); the user
    /// reads refusalText().
    std::optional<std::string> error;
    /// With error: what kind of refusal it was.
    PortRefusal refusal = PortRefusal::other;

    /// With error: the plain sentence for `port` (portRefusalText).
    std::string refusalText(const std::string& port, std::string_view format = {}) const {
        return portRefusalText(refusal, port, error.value_or(""), format);
    }

    bool connected() const { return !std::holds_alternative<bool>(result) || std::get<bool>(result); }
    bool oldFirmware() const { return std::holds_alternative<bool>(result) && std::get<bool>(result); }
    const VersionRecord* version() const { return std::get_if<VersionRecord>(&result); }
};

/// Outcome of one framed exchange (`SendCommand`): null (nothing sent), false
/// (no valid response) or the response's data bytes.
struct CommandReply {
    enum class Status {
        notSent,    ///< the frame could not be built (internal EEPROM address above 1023, bad argument)
        failed,     ///< no valid response within the time-out: none, short, late or a CRC mismatch
        portError,  ///< the port refused the write or went away (closed, unplugged); counts as failed
        ok,
    };
    Status status = Status::failed;
    Bytes data;  ///< response data when ok

    bool ok() const { return status == Status::ok; }
    bool notSent() const { return status == Status::notSent; }
    /// false of the exchange: no valid response, for whatever reason.
    bool failed() const { return status == Status::failed || status == Status::portError; }

    static CommandReply success(Bytes bytes) { return {Status::ok, std::move(bytes)}; }
    static CommandReply failure(Status why = Status::failed) { return {why, {}}; }
};

/// `GetCounterValue`: the counter, null on old firmware (it arrives with the
/// configuration), or false when the read failed.
struct CounterReading {
    enum class Status { ok, notAvailable, failed };
    Status status = Status::failed;
    std::uint32_t value = 0;

    bool ok() const { return status == Status::ok; }
};

/// What programming an image gives: the image's 16-bit sum and the end address
/// of its last flash record, or the reason it stopped.
struct ProgramResult {
    bool ok = false;
    std::uint16_t imageSum = 0;
    std::uint32_t endAddress = 0;  ///< address after the last flash record (not the highest one)
    int failedLine = 0;            ///< 1-based line where programming stopped, 0 when ok or the file is at fault
    int modemSilentFromLine = 0;   ///< the modem stopped answering: first of the unanswered records in a row (1-based line)
    std::string reason;            ///< English, for the log and the command line
    bool stopped = false;          ///< a StopCheck ended it before failedLine was sent
};

/// Asked between the exchanges of a long sequence (programming, a configuration
/// write): true ends the sequence there, after the exchange in progress has
/// finished, so the modem is never left half way through one command. Empty:
/// the sequence runs to its end.
using StopCheck = std::function<bool()>;

/// Progress of programming: lines already done and lines in the file. The
/// window moves its gauge and repaints here; it is called before every line
/// with the lines done so far, and once more at the end with (total, total).
using ProgressCallback = std::function<void(int line, int totalLines)>;

class commands {
public:
    explicit commands(PortFactory portFactory = makeSystemSerialPort, Clock clock = Clock::system());
    ~commands();
    commands(const commands&) = delete;
    commands& operator=(const commands&) = delete;
    /// A new link whose ports come from the same factory and whose waits go by
    /// the same clock: one for each port a discovery tries at the same time.
    std::unique_ptr<commands> linkOfTheSameKind() const {
        return std::make_unique<commands>(portFactory_, clock_);
    }

    // ---- Port and search (commands_link.cpp) --------------------------------

    /// Opens a new port object at `baudrate` (8N1, no flow control, 1 ms read
    /// wait): (port, null), or (null, platform error text) with the kind of
    /// refusal in `why` when given.
    std::pair<std::unique_ptr<SerialPort>, std::optional<std::string>> initSerial(const std::string& nomeSeriale,
                                                                                 int baudrate,
                                                                                 PortRefusal* why = nullptr);

    /// Search for a modem, new-firmware protocol first. serialType: 1 RS-232
    /// (1 s break), 0 RS-485 (5 s break). sendCommandForSettings: send the
    /// configuration break (false for the RTU models).
    SearchOutcome OpenConnectionNewOld(const std::string& serialPort, int baudRate, int serialType, int model,
                                       bool sendCommandForSettings);
    /// Search for a modem, old-firmware protocol first. Same arguments.
    SearchOutcome OpenConnectionOldNew(const std::string& serialPort, int baudRate, int serialType, int model,
                                       bool sendCommandForSettings);

    /// One try of a discovery at one rate: the first steps of the new-firmware-first
    /// search (open, 200 ms, reopen, break, 200 ms, GetVersion). Connected to a
    /// new-firmware modem, or (false, error when the port was refused).
    SearchOutcome TryNewFirmware(const std::string& serialPort, int baudRate, int serialType, int model,
                                 bool sendCommandForSettings);
    /// One try of a discovery with the old protocol: open, 19200 baud, then the
    /// probe with the model's access sequence (when it has one) and a
    /// configuration read. Connected (true) to an old-firmware modem, or false.
    SearchOutcome TryOldFirmware(const std::string& serialPort, int baudRate, int model);

    /// Not connected; the port goes back to `settedBaudRate` and is closed (the object stays).
    void CloseConnection();
    bool ConnectionIsOpen() const { return connessioneAperta_; }
    /// The port went away during the last exchanges (a read error, a hang-up,
    /// a refused write: an unplugged adapter), which then ended at once and left
    /// the link not connected. The window runs its disconnect steps when it
    /// sees this. Cleared by the next search and by CloseConnection.
    bool PortGone() const { return portGone_; }
    /// Name of the port object, nothing when there is none.
    std::optional<std::string> GetSerialName() const;
    /// Current rate of the port object (0 when there is none).
    int GetBaudRate() const;
    /// Changes the rate of the port in place; false when there is no port.
    bool SetSerialBaudRate(int rate);
    /// Ports present, sorted as text.
    static std::vector<std::string> SerialList();
    /// A pause on the link's clock (a fake clock in the unit tests).
    void wait(std::chrono::milliseconds duration) { clock_.sleep(duration); }

    /// One framed exchange: discard input, 10 ms pause, build, discard, write,
    /// read the response byte by byte until its length is reached or 1 s passed.
    CommandReply SendCommand(std::uint8_t command, const NumberArg& address, const NumberArg& length,
                             const DataArg& data = std::monostate{},
                             std::optional<std::uint8_t> device_command = std::nullopt, bool extendedAddress = false);

    /// Versions of a new-firmware modem (three exchanges); stores `radioVhfUhf`.
    std::optional<VersionRecord> GetVersion();
    /// `RESET_DEVICE`; the answer is dropped.
    void ResetDevice();
    /// `RESET_DEVICE`, giving the exchange's outcome.
    CommandReply ResetDeviceForUpdateFirmware();

    /// Old-firmware probe at 19200 baud: up to 50 times the access sequence
    /// twice, 70 ms, then the bytes that arrived must be ACK CR.
    bool probeOldFirmware(std::span<const std::uint8_t> accessSequence);

    // ---- Codec (commands_codec.cpp), laid out for `modelRadio` and the protocol in use

    /// The encoder's block (52 or 72 bytes) for a parameter set.
    EncodeResult DictToString(const ParameterSet& dizionarioParametri) const;
    /// The routing rows a configuration write sends: the set's table in ModBus
    /// mode, none in any other mode (the modem keeps no rows then).
    static RoutingTable writtenRoutingRows(const ParameterSet& dizionarioParametri);
    /// Decodes into `parametriDict` and gives a copy of it; nothing (and the set
    /// untouched) when the block is too short.
    std::optional<ParameterSet> StringToDict(std::span<const std::uint8_t> data, std::optional<int> modbusNodes);
    static double FtoFvco(double frequenza);
    static double FvcoToF(std::uint32_t valoreVCO);
    static Bytes RoutingTableToString(const RoutingTable& routingTableDict);
    /// Default parameter set of a model (activeChannels 17 for the UHF family, 1 otherwise).
    ParameterSet GetDefaultConfiguration(int modelType);

    // ---- Configuration and counter (commands_memory.cpp) --------------------

    /// The device-side parameter set filled from the modem, or nothing when the read failed.
    std::optional<ParameterSet> GetConfiguration();
    /// Writes a parameter set; false when an exchange went unanswered (the
    /// write stops there) or when the set cannot be encoded (nothing sent then).
    /// `stop` is asked before every exchange after the first; when it says true,
    /// nothing more is sent and the result is false (old firmware: one exchange).
    bool SetConfiguration(const ParameterSet& dizionarioParametri, const StopCheck& stop = {});
    CounterReading GetCounterValue();
    /// Writes the counter; false when the modem did not answer (new firmware)
    /// or the frame could not be sent (old firmware, whose answer tells
    /// nothing: only reading the counter back shows whether it was stored).
    bool SetCounterValue(std::uint32_t nuovoValore);

    // ---- Old firmware (commands_old_firmware.cpp) ----------------------------

    /// Sends a command prefix, ACKs twice and gives the bytes collected (maybe none).
    Bytes SendCommandOld(std::span<const std::uint8_t> command);

    // ---- Firmware (commands_firmware.cpp) -----------------------------------

    /// `ERASE_FLASH` from startAddress to the end of the application area, in 64-byte rows.
    CommandReply EraseDevice(std::uint32_t startAddress);
    /// Programs an Intel HEX file record by record; progress(line, total) after every line.
    ProgramResult ProgramDeviceDirect(const std::string& fileName, const ProgressCallback& progress = {});
    /// The same for a file's text already read. `stop` is asked before every
    /// record; when it says true, programming ends there with `stopped` set.
    ProgramResult ProgramDeviceFromText(std::string_view text, const ProgressCallback& progress = {},
                                        const StopCheck& stop = {});
    /// Count, address, type and data of one record line; nothing when it cannot be parsed.
    static std::optional<HexRecord> _getHexDataFromLine(std::string_view line);
    /// `WRITE_FLASH` of one record's bytes.
    CommandReply _writeFlash(std::uint32_t startAddress, int dataLength, const Bytes& data);
    /// `GET_CHECKSUM` over [startAddress, endAddress).
    CommandReply VerifyDevice(std::uint32_t startAddress, std::uint32_t endAddress);
    /// The modem's sum in a `GET_CHECKSUM` answer (unsigned little-endian); nothing for an empty answer.
    static std::optional<std::uint32_t> checksumFromReply(const CommandReply& reply);
    /// The sum and end address an image will program to, without sending anything
    /// (what `VerifyDevice` must find afterwards); ok false when a line cannot be parsed
    /// or there is no flash record.
    static ProgramResult expectedImageChecksum(std::string_view hexText);
    /// Adds one flash record's bytes to a running image sum (little-endian words, wrap at 65536).
    static std::uint16_t addRecordToImageSum(std::uint16_t sum, std::span<const std::uint8_t> recordData);

    // ---- Link test (commands_link_test.cpp) ---------------------------------

    /// New firmware: reopen at the DTE rate, 1 s, write the request. Old firmware:
    /// "LINK", 2 s, 9600 baud (baudRate unused). False when there is no open port.
    bool SetLinkTestMode(int baudRate);
    /// Writes a test frame and gives the reply up to and including FF FF, or nothing after 1 s.
    std::optional<Bytes> SendLinkTestData(std::span<const std::uint8_t> frame);
    /// One byte per character; nothing when a character is above 255.
    static std::optional<Bytes> strToBytes(std::u32string_view text);
    /// The same for UTF-8 text; nothing also for text that is not valid UTF-8.
    static std::optional<Bytes> strToBytes(std::string_view utf8Text);

    // ---- State --------------------------------------------------------------

    bool oldFirmwareComunication() const { return oldFirmwareComunication_; }
    /// The version record of the new-firmware modem the link is connected to;
    /// null when not connected or connected over the old protocol (which
    /// reports no board type).
    const VersionRecord* connectedVersion() const {
        return connessioneAperta_ && !oldFirmwareComunication_ && connectedVersion_ ? &*connectedVersion_ : nullptr;
    }
    /// The frequency family (0 VHF, 1 UHF) that the length of the old-firmware
    /// modem's configuration showed when the last search found it; nothing
    /// when the last search found no old-firmware modem.
    std::optional<int> oldFirmwareRadioType() const { return oldFirmwareRadioType_; }
    std::optional<int> modelRadio() const { return modelRadio_; }
    bool connessioneAperta() const { return connessioneAperta_; }
    /// The rate asked for by the last open; nothing before the first.
    std::optional<int> settedBaudRate() const { return settedBaudRate_; }
    /// Device-side parameter set: every decode writes into it.
    const ParameterSet& parametriDict() const { return parametriDict_; }
    ParameterSet& parametriDict() { return parametriDict_; }
    /// Current read wait of the port in ms (1 after an open, 10 once prepared for old firmware).
    int readWaitMs() const { return readWaitMs_; }
    /// The port object, or null. For the window's serial dialog and tests.
    SerialPort* serialDevice() const { return serialDevice_.get(); }

private:
    void pause(int milliseconds);
    /// Steps 1-2 of both searches; false (and the error set) when the port was refused.
    bool openForSearch(const std::string& serialPort, int baudRate, int model, SearchOutcome& outcome);
    /// Steps 1-3 of the old-firmware-first search: open at the caller's rate,
    /// then 19200 baud with the 10 ms read wait.
    bool openForOldProtocol(const std::string& serialPort, int baudRate, int model, SearchOutcome& outcome);
    void sendConfigurationBreak(int serialType, bool sendCommandForSettings);
    /// 200 ms, configured rate, the port set up afresh, break, 200 ms,
    /// GetVersion: the version record, nothing found, or the port refused.
    SearchOutcome retryAtConfiguredRate(int serialType, bool sendCommandForSettings);
    /// The port set up afresh between the steps of a search, held throughout
    /// (SerialPort::reopen): another program cannot take it in between. False,
    /// with the link not connected and the reason in `outcome`, when refused.
    bool reopenForSearch(SearchOutcome& outcome);
    /// Whether a modem answers a configuration read (old protocol) with a
    /// whole reply, one whose length is that of a configuration; notes the
    /// frequency family that length shows.
    bool answersConfigurationRead();
    /// The old-firmware modem of `model` is there: it answers the model's
    /// access sequence (when the model has one), then a configuration read.
    bool findsOldFirmwareModem(int model);
    /// After a failed search: the port back at the rate the caller asked for.
    void backToStoredRate();
    CodecContext codecContext() const;
    bool portUsable() const;
    /// A write the port refused, or a port that went away: the link is no longer connected.
    void notePortFailure();
    /// True (and the failure noted) when the port went away.
    bool portVanished();

    /// `modBus_routingTable` of a set, empty when absent or null.
    static RoutingTable routingTableOf(const ParameterSet& dizionarioParametri);
    /// A modem stores at most 255 rows (one-byte count) of one-byte fields.
    static bool routingTableStorable(const RoutingTable& table);

    std::optional<ParameterSet> getConfigurationOld();
    /// Waits until a frame whose write started at `writeStarted` has had the
    /// time to go out on the line at the port's rate.
    void waitForTheLine(std::size_t bytesWritten, Clock::time_point writeStarted);
    bool setConfigurationOld(const ParameterSet& dizionarioParametri);
    bool setCounterValueOld(std::uint32_t nuovoValore);
    void setLinkTestModeOld();

    PortFactory portFactory_;
    Clock clock_;
    std::unique_ptr<SerialPort> serialDevice_;
    std::optional<int> settedBaudRate_;
    bool oldFirmwareComunication_ = false;
    std::optional<int> modelRadio_;
    bool connessioneAperta_ = false;
    bool portGone_ = false;
    std::optional<VersionRecord> connectedVersion_;  ///< what the last search's GetVersion found
    std::optional<int> oldFirmwareRadioType_;        ///< what the last search's configuration read showed
    ParameterSet parametriDict_;
    int readWaitMs_ = 1;
};

}  // namespace ondaris
