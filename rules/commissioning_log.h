// The commissioning log: one CSV line for each time a radio of a project is
// written to a modem, so that a plant commissioned radio by radio keeps a
// record of which modem got which configuration, with which firmware, and
// whether the modem was proved to hold it. ondaris-cli apply and the window's
// "Write to Modem" append the same line to the same file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "comunication/commands.h"
#include "rules/link_test_session.h"
#include "comunication/parameters.h"
#include "rules/write_proof.h"
#include "base/append_file.h"
#include "base/atomic_file.h"
#include "files/config_document.h"

namespace ondaris::commissioning {

/// How a write ended: the modem was read back and holds what was sent; it was
/// read back and holds something else; or the write or the read-back failed.
enum class Outcome { verified, differs, failed };

/// "verified", "differs" or "failed", as the log spells it.
const char* outcomeName(Outcome outcome);

/// The columns of the log, in order; the first line of a new log names them.
inline constexpr std::string_view kLogColumns[] = {"time",       "project",  "radio",  "model",     "port",
                                                   "bootloader", "firmware", "result", "differing", "sha256"};

/// One line of the log.
struct Entry {
    LocalTimestamp time;
    std::string project;                 ///< the project's name
    std::string radio;                   ///< the radio's name in the project
    std::string model;                   ///< model code, "K88-A"
    std::string port;                    ///< the serial port the modem was on
    std::string bootloaderVersion;       ///< empty when the modem did not report one (old firmware)
    std::string firmwareVersion;         ///< empty when the modem did not report one (old firmware)
    Outcome outcome = Outcome::failed;
    std::vector<std::string> differing;  ///< parameter keys the modem holds otherwise (differs only)
    std::string sha256;                  ///< writtenSha256 of what was sent; empty when nothing could be encoded
};

/// The header line, with its line end.
std::string headerLine();

/// One entry as a line with its line end: fields separated by ',' whatever the
/// locale (the file is read by scripts as much as by spreadsheets), each written
/// by appendCsvField (files/csv_field.h), so that no name reaches a spreadsheet
/// as a formula or a terminal as control bytes; time in ISO 8601 local time with
/// its offset; the differing keys separated by blanks.
std::string logLine(const Entry& entry);

/// The log beside a project when none is named: "plant.cfg" gives
/// "plant.commissioning.csv" in the same folder.
std::filesystem::path defaultLogPath(const std::filesystem::path& project);

/// The largest log that is still extended: past it the user starts a new one.
inline constexpr std::uintmax_t kMaxLogBytes = 64u * 1024 * 1024;

/// Opens the log for adding lines, creating it when it does not exist. Asked
/// before the first byte goes to a modem, so that a log that cannot take the
/// attempt's line (a folder, a FIFO, a device such as /dev/null, a full disk, a
/// log over kMaxLogBytes) is told before anything is written. The reason is English.
Result<AppendFile> openLog(const std::filesystem::path& log);

/// Adds the entry at the end of the opened log, under a lock that every other
/// writer of the log waits for, in one write flushed to the disk: several
/// programs may log at once and none loses a line, and a crash leaves whole
/// lines only. A log that is empty starts with the header line.
ondaris::Outcome appendEntry(AppendFile& log, const Entry& entry);
/// openLog, then appendEntry.
ondaris::Outcome appendEntry(const std::filesystem::path& log, const Entry& entry);

/// Sets the entry's time to the local time now, then appends it: an attempt is
/// logged when it ended.
ondaris::Outcome stampAndAppend(AppendFile& log, Entry& entry);

/// The fingerprint of what a write sends: the SHA-256, in hex, of the
/// configuration block as the link encodes it followed by the routing rows the
/// write sends (none outside ModBus mode) in the order the modem stores them,
/// 11 bytes each (idNodo, systemId, digipeater1..8, idTarget). Empty when the
/// set cannot be encoded.
std::string writtenSha256(const commands& link, const ParameterSet& sent);

// An attempt's line is filled in as the attempt goes, so that one that stops
// early still has what was known by then. ondaris-cli apply and the window's
// "Write to Modem" build it with these three, in this order.

/// The line of an attempt to write `radio` of the project named `project` to
/// the modem on `port`, before the modem has answered: the result is failed
/// until a write says otherwise. The time is set when the line is appended.
Entry entryFor(std::string project, const ProjectRadio& radio, std::string port);

/// What a connected modem adds: the versions it reported (none from old
/// firmware) and the fingerprint of `sent` as this link will send it.
void addModem(Entry& entry, const commands& link, const RadioInformationRecord& versions, const ParameterSet& sent);

/// What the write came to: verified only when the read-back found what was
/// sent (a write that was not read back proves nothing, and counts as failed),
/// differs with the keys the modem holds otherwise, failed for anything else.
void addProof(Entry& entry, const WriteProof& proof);

}  // namespace ondaris::commissioning
