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

std::vector<std::pair<std::string_view, std::string>> linkTestSiteFields(const LinkTestSite& site) {
    const std::pair<std::string_view, const std::string*> named[] = {
        {"port", &site.port},
        {"model", &site.model},
        {"system code", &site.systemCode},
        {"local address", &site.localAddress},
        {"target address", &site.targetAddress},
    };
    std::vector<std::pair<std::string_view, std::string>> fields;
    for (const auto& [name, value] : named)
        if (!value->empty()) fields.emplace_back(name, *value);
    return fields;
}

std::string linkTestCsvText(const LinkTestSite& site, const std::vector<LinkTestTick>& ticks, char delimiter,
                            std::string_view lineEnd) {
    std::string out;
    const auto comment = [&](std::string_view text) {
        out += "# ";
        appendWithoutControls(out, text);
        out += lineEnd;
    };
    comment("Ondaris link test");
    comment("saved: " + isoLocalTime(site.savedAt));
    for (const auto& [name, value] : linkTestSiteFields(site)) comment(std::string(name) + ": " + value);
    for (const auto& line : linkTestSummaryLines(linkTestStatistics(ticks), decimalPointForDelimiter(delimiter)))
        comment(line);
    return out + linkTestCsvText(ticks, delimiter, lineEnd);
}

FileWriteResult saveLinkTestCsv(const std::filesystem::path& path, const LinkTestSite& site,
                                const std::vector<LinkTestTick>& ticks, char delimiter) {
    return writeFileAtomically(path, linkTestCsvText(site, ticks, delimiter));
}

}  // namespace ondaris
