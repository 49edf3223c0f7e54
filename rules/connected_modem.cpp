#include "rules/connected_modem.h"

#include "comunication/protocol.h"
#include "listaModelli/listaModelli.h"

namespace ondaris {

namespace {

/// Bytes of one routing row after an old-firmware VHF block.
constexpr std::int64_t kOldRoutingRowLength = 11;

}  // namespace

BoardKind boardKind(const VersionRecord& version) {
    if (version.boardType == wire::kRtuBoardType) return BoardKind::rtu;
    if (version.boardType == wire::kEthernetBoardType) return BoardKind::ethernet;
    return BoardKind::rmRd;
}

const char* boardKindName(BoardKind kind) {
    switch (kind) {
    case BoardKind::rtu: return "RTU";
    case BoardKind::ethernet: return "ETH";
    case BoardKind::rmRd: break;
    }
    return "RM/RD";
}

std::string radioKindText(const VersionRecord& version) {
    return std::string("Radio: ") + boardKindName(boardKind(version)) +
           (version.frequencyRadioType == 0 ? "-VHF" : "-UHF");
}

bool modelFamilyMismatch(int model, int radioType) {
    return (isVhfModel(model) && radioType == 1) || (isUhfModel(model) && radioType == 0);
}

std::optional<ParameterSet> readConfigurationWithRetry(commands& link) {
    if (auto configuration = link.GetConfiguration()) return configuration;
    // A port that went away answers no second time either.
    if (link.PortGone()) return std::nullopt;
    link.wait(std::chrono::milliseconds(100));
    return link.GetConfiguration();
}

CounterReadBack readCounterBack(commands& link,
                                const std::function<std::optional<ParameterSet>()>& readConfiguration) {
    CounterReadBack result;
    const CounterReading reading = link.GetCounterValue();
    if (reading.ok()) return {CounterReadBack::Problem::none, reading.value};
    if (reading.status == CounterReading::Status::failed) return result;
    const auto parameters = readConfiguration();
    if (!parameters) {
        result.problem = CounterReadBack::Problem::configurationUnreadable;
        return result;
    }
    const std::int64_t counter = parameters->intOr("counter", -1);
    if (counter < 0 || counter > 0xFFFFFFFFLL) {
        result.problem = CounterReadBack::Problem::noCounter;
        return result;
    }
    return {CounterReadBack::Problem::none, static_cast<std::uint32_t>(counter)};
}

bool configurationFitsModel(const ParameterSet& read, int model, bool newFirmware) {
    const std::int64_t length = read.intOr("lenDataConf", 0);
    if (isUhfModel(model)) return read.intOr("bandInUse", 0) != -1 && (newFirmware || length >= LEN_CONF_UHF);
    if (isVhfModel(model) && !newFirmware) {
        const Value* table = read.find("modBus_routingTable");
        const std::int64_t rows =
            table && table->isRoutingTable() ? static_cast<std::int64_t>(table->routingTable().size()) : 0;
        return length == LEN_CONF_VHF + kOldRoutingRowLength * rows;
    }
    return true;
}

}  // namespace ondaris
