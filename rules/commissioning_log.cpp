#include "rules/commissioning_log.h"

#include "comunication/codec.h"
#include "comunication/sha256.h"
#include "files/csv_field.h"
#include "base/bounded_file.h"
#include "files/routing_csv.h"
#include "listaModelli/listaModelli.h"

namespace ondaris::commissioning {

namespace {

constexpr char kDelimiter = ',';

}  // namespace

const char* outcomeName(Outcome outcome) {
    // With no default case, a compiler can warn when a new outcome is not handled; failed shares
    // the final return.
    switch (outcome) {
    case Outcome::verified: return "verified";
    case Outcome::differs: return "differs";
    case Outcome::failed: break;
    }
    return "failed";
}

std::string headerLine() {
    std::string line;
    for (const auto column : kLogColumns) {
        if (!line.empty()) line += kDelimiter;
        line += column;
    }
    return line + std::string(kTextLineEnd);
}

std::string logLine(const Entry& entry) {
    std::string differing;
    for (const auto& key : entry.differing) differing += (differing.empty() ? "" : " ") + key;
    // The time is cut to whole seconds: the log records when, not how fast.
    std::string time = isoLocalTime(entry.time);
    // Removes the point and three digits but keeps the offset behind them: "10:20:30.250+02:00"
    // becomes "10:20:30+02:00".
    if (const auto point = time.find('.'); point != std::string::npos) time.erase(point, 4);
    // The order must follow kLogColumns, which names the columns in the header line. The views
    // point into entry and the local strings, so these must outlive the loop.
    const std::string_view fields[] = {time,
                                       entry.project,
                                       entry.radio,
                                       entry.model,
                                       entry.port,
                                       entry.bootloaderVersion,
                                       entry.firmwareVersion,
                                       outcomeName(entry.outcome),
                                       differing,
                                       entry.sha256};
    std::string line;
    // A flag instead of a test for an empty line, so that an empty first field would still get its
    // comma.
    bool first = true;
    for (const auto field : fields) {
        if (!first) line += kDelimiter;
        appendCsvField(line, field, kDelimiter);
        first = false;
    }
    return line + std::string(kTextLineEnd);
}

std::filesystem::path defaultLogPath(const std::filesystem::path& project) {
    std::filesystem::path log = project;
    // Only the last extension is dropped: "plant.v2.cfg" gives "plant.v2.commissioning.csv".
    log.replace_filename(project.stem().string() + ".commissioning.csv");
    return log;
}

Result<AppendFile> openLog(const std::filesystem::path& log) { return AppendFile::open(log, kMaxLogBytes); }

ondaris::Outcome appendEntry(AppendFile& log, const Entry& entry) { return log.append(headerLine(), logLine(entry)); }

ondaris::Outcome appendEntry(const std::filesystem::path& log, const Entry& entry) {
    auto opened = openLog(log);
    if (!opened) return ondaris::Outcome::failure(opened.error);
    return appendEntry(*opened, entry);
}

ondaris::Outcome stampAndAppend(AppendFile& log, Entry& entry) {
    entry.time = LocalTimestamp::now();
    return appendEntry(log, entry);
}

std::string writtenSha256(const commands& link, const ParameterSet& sent) {
    const EncodeResult block = link.DictToString(sent);
    if (!block.ok()) return {};
    // Two updates hash the same as one over the joined bytes, so the order, block before routing
    // rows, is part of the fingerprint.
    return Sha256().update(block.block).update(RoutingTableToString(commands::writtenRoutingRows(sent))).finishHex();
}

Entry entryFor(std::string project, const ProjectRadio& radio, std::string port) {
    Entry entry;
    entry.project = std::move(project);
    entry.radio = radio.name;
    entry.model = std::string(displayCode(radio.model));
    entry.port = std::move(port);
    return entry;
}

void addModem(Entry& entry, const commands& link, const RadioInformationRecord& versions, const ParameterSet& sent) {
    entry.bootloaderVersion = versions.bootloaderVer.value_or("");
    entry.firmwareVersion = versions.firmwareVer.value_or("");
    entry.sha256 = writtenSha256(link, sent);
}

void addProof(Entry& entry, const WriteProof& proof) {
    // Keys from an earlier proof must not stay in an entry whose new outcome is verified or
    // failed.
    entry.differing.clear();
    switch (proof.outcome) {
    case WriteProof::Outcome::verified: entry.outcome = Outcome::verified; return;
    case WriteProof::Outcome::differs:
        entry.outcome = Outcome::differs;
        entry.differing = proof.differingKeys;
        return;
    // Named one by one so that a new kind of proof is not silently counted as failed without a
    // compiler having a chance to warn.
    case WriteProof::Outcome::readBackFailed:
    case WriteProof::Outcome::writeFailed:
    case WriteProof::Outcome::stopped:
    case WriteProof::Outcome::refused:
    case WriteProof::Outcome::written: break;
    }
    entry.outcome = Outcome::failed;
}

}  // namespace ondaris::commissioning
