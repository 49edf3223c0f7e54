#include "rules/link_test_csv.h"

#include "files/csv_field.h"

namespace ondaris {

char decimalPointForDelimiter(char delimiter) { return delimiter == ';' ? ',' : '.'; }

std::string linkTestCsvText(const std::vector<LinkTestTick>& ticks, char delimiter, std::string_view lineEnd) {
    const char point = decimalPointForDelimiter(delimiter);
    std::string out;
    bool first = true;
    for (const auto name : kLinkTestCsvHeader) {
        if (!first) out += delimiter;
        out += name;
        first = false;
    }
    out += lineEnd;
    for (const auto& tick : ticks) {
        out += isoLocalTime(tick.sentAt);
        out += delimiter;
        out += std::to_string(tick.number);
        out += delimiter;
        appendCsvField(out, tick.textSent, delimiter);
        out += delimiter;
        out += tick.answered ? "yes" : "no";
        out += delimiter;
        if (tick.answered && tick.roundTripMs) out += std::to_string(*tick.roundTripMs);
        out += delimiter;
        if (tick.answered && tick.localRssi16) out += tenthsText(rssiTenths(*tick.localRssi16), point);
        out += delimiter;
        if (tick.answered && tick.remoteRssi16) out += tenthsText(rssiTenths(*tick.remoteRssi16), point);
        out += delimiter;
        if (tick.answered) appendCsvField(out, tick.replyText, delimiter);
        out += lineEnd;
    }
    return out;
}

FileWriteResult saveLinkTestCsv(const std::filesystem::path& path, const std::vector<LinkTestTick>& ticks,
                                char delimiter) {
    return writeFileAtomically(path, linkTestCsvText(ticks, delimiter));
}

}  // namespace ondaris
