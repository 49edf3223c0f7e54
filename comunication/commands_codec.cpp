// The configuration block codec as the device link offers it: the layout
// follows the connected model and the protocol in use.
#include "comunication/commands.h"

namespace ondaris {

CodecContext commands::codecContext() const {
    // Before any search there is no model; the codec lays such blocks out like the VHF family.
    return CodecContext{modelRadio_.value_or(0), oldFirmwareComunication_};
}

EncodeResult commands::DictToString(const ParameterSet& dizionarioParametri) const {
    // Byte 70 carries the radio type the modem reported, never the caller's value.
    return encodeConfigurationBlock(dizionarioParametri, codecContext(), parametriDict_.intOr("radioVhfUhf", 0));
}

std::optional<ParameterSet> commands::StringToDict(std::span<const std::uint8_t> data, std::optional<int> modbusNodes) {
    if (!decodeConfigurationBlock(data, modbusNodes, codecContext(), parametriDict_)) return std::nullopt;
    return parametriDict_;
}

double commands::FtoFvco(double frequenza) { return ::ondaris::FtoFvco(frequenza); }

double commands::FvcoToF(std::uint32_t valoreVCO) { return ::ondaris::FvcoToF(valoreVCO); }

Bytes commands::RoutingTableToString(const RoutingTable& routingTableDict) {
    return ::ondaris::RoutingTableToString(routingTableDict);
}

ParameterSet commands::GetDefaultConfiguration(int modelType) { return defaultParameters(modelType); }

}  // namespace ondaris
