// Configuration and pulse counter: the command sequences against the memory
// map of a new-firmware modem, or the old-firmware branches.
#include "comunication/commands.h"
#include "comunication/parameter_schema.h"
#include "comunication/protocol.h"

namespace ondaris {

namespace {

constexpr int kCounterLength = 4;

bool isModBus(const ParameterSet& set) { return set.intOr("deviceMode", -1) == modBus; }

// The first byte is the lowest: 0x10 0x27 0x00 0x00 gives 0x2710, which is 10000. Fewer than four
// bytes leave the high part zero. The cast before the shift matters, since a promoted int shifted
// by 24 could reach the sign bit.
std::uint32_t littleEndian32(std::span<const std::uint8_t> bytes) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4 && i < bytes.size(); ++i) value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    return value;
}

// The byte order must mirror nodeFromBytes. The node's own id is left out because it is stored
// separately in the internal EEPROM. Each cast keeps only the low 8 bits, so the table has to pass
// routingTableStorable first.
Bytes nodeDataBytes(const NodeRecord& node) {
    Bytes bytes;
    bytes.reserve(wire::kNodeDataLength);
    bytes.push_back(static_cast<std::uint8_t>(node.systemId));
    for (const auto digipeater : node.digipeater) bytes.push_back(static_cast<std::uint8_t>(digipeater));
    bytes.push_back(static_cast<std::uint8_t>(node.idTarget));
    return bytes;
}

// Indexes up to data[9] without a bounds check, so the caller must confirm the reply length before
// the call.
NodeRecord nodeFromBytes(std::uint8_t idNodo, std::span<const std::uint8_t> data) {
    NodeRecord node;
    node.idNodo = idNodo;
    node.systemId = data[0];
    for (std::size_t i = 0; i < node.digipeater.size(); ++i) node.digipeater[i] = data[1 + i];
    node.idTarget = data[9];
    return node;
}

}  // namespace

// Outside ModBus mode the result is empty even if the set still holds a table, so SetConfiguration
// then stores a node count of zero.
RoutingTable commands::writtenRoutingRows(const ParameterSet& dizionarioParametri) {
    return isModBus(dizionarioParametri) ? routingTableOf(dizionarioParametri) : RoutingTable{};
}

RoutingTable commands::routingTableOf(const ParameterSet& dizionarioParametri) {
    const Value* value = dizionarioParametri.find("modBus_routingTable");
    if (!value || !value->isRoutingTable()) return {};
    return value->routingTable();
}

// The node count and each node field are written as single bytes. A field of 256 would be stored
// as 0 and read back as a different node, hence the limit of 255 on both.
bool commands::routingTableStorable(const RoutingTable& table) {
    if (table.size() > 255) return false;
    const auto fits = [](std::int64_t v) { return v >= 0 && v <= 255; };
    for (const auto& [row, node] : table.rows) {
        (void)row;
        if (!fits(node.idNodo) || !fits(node.systemId) || !fits(node.idTarget)) return false;
        for (const auto digipeater : node.digipeater)
            if (!fits(digipeater)) return false;
    }
    return true;
}

// On new firmware the configuration block comes first, because its deviceMode decides whether node
// rows are read at all. parametriDict_ is replaced only after the block, the rows and the counter
// have all been read.
std::optional<ParameterSet> commands::GetConfiguration() {
    if (oldFirmwareComunication_) return getConfigurationOld();

    // Decoded into a copy: a read that fails half way leaves the device-side set as it was.
    ParameterSet read = parametriDict_;
    const auto block = SendCommand(wire::READ_INT_EEPROM, std::int64_t{wire::ADDRESS_CONFIGURATION_BLOCK},
                                   std::int64_t{wire::kConfigurationReadLength});
    if (!block.ok() || !decodeConfigurationBlock(block.data, std::nullopt, codecContext(), read)) return std::nullopt;

    if (isModBus(read)) {
        const auto count = SendCommand(wire::READ_INT_EEPROM,
                                       std::int64_t{wire::ADDRESS_INTERNAL_EEPROM_MODBUS_NODE_QUANTITY}, std::int64_t{1});
        if (!count.ok() || count.data.empty()) return std::nullopt;
        RoutingTable table;
        // The count is one byte, so the loop runs at most 255 times, with two exchanges per row:
        // the id from internal EEPROM, the other fields from external memory.
        for (int k = 0; k < count.data[0]; ++k) {
            const auto id = SendCommand(wire::READ_INT_EEPROM,
                                        std::int64_t{wire::ADDRESS_INTERNAL_EEPROM_MODBUS_NODE + k}, std::int64_t{1});
            if (!id.ok() || id.data.empty()) return std::nullopt;
            const auto node = SendCommand(wire::READ_I2C, std::int64_t{wire::externalNodeAddress(k)},
                                          std::int64_t{wire::kNodeDataLength}, std::monostate{},
                                          wire::I2C_EEPROM_READ, true);
            if (!node.ok() || node.data.size() < static_cast<std::size_t>(wire::kNodeDataLength)) return std::nullopt;
            table.rows.emplace_back(k, nodeFromBytes(id.data[0], node.data));
        }
        read.set("modBus_routingTable", std::move(table));
    }

    // The counter is read on its own here, and its failure discards the whole read.
    const auto counter = GetCounterValue();
    if (!counter.ok()) return std::nullopt;
    read.set("counter", static_cast<std::int64_t>(counter.value));

    parametriDict_ = std::move(read);
    return parametriDict_;
}

// On new firmware the order is block, node count, then id and data for each row: with 3 nodes, 8
// exchanges. False after the checks does not mean the modem is unchanged, since exchanges already
// made are not undone.
bool commands::SetConfiguration(const ParameterSet& dizionarioParametri, const StopCheck& stop) {
    if (oldFirmwareComunication_) return setConfigurationOld(dizionarioParametri);

    // Check everything that could make a write half-succeed before sending anything.
    const auto block = DictToString(dizionarioParametri);
    if (!block.ok()) return false;
    const RoutingTable table = writtenRoutingRows(dizionarioParametri);
    if (!routingTableStorable(table)) return false;

    // The write stops at the first exchange that goes unanswered: a modem that
    // stopped answering would otherwise hold the window for a second per row,
    // and the result is a failure either way. Each exchange after the first
    // also asks `stop` first; once stopped, nothing more is sent.
    bool allAnswered = true;
    bool stopped = false;
    bool first = true;
    const auto send = [&](auto&& exchange) {
        if (!allAnswered || stopped) return;
        if (!first && stop && stop()) {
            stopped = true;
            return;
        }
        first = false;
        allAnswered = exchange().ok();
    };

    send([&] {
        return SendCommand(wire::WRITE_INT_EEPROM, std::int64_t{wire::ADDRESS_CONFIGURATION_BLOCK},
                           std::int64_t{static_cast<std::int64_t>(block.block.size())}, block.block);
    });
    // The position in this list becomes the storage slot, and GetConfiguration later uses that
    // slot as the row key. The count is written even when it is zero, which replaces the count of
    // an earlier table.
    const auto nodes = rowsInStorageOrder(table);
    send([&] {
        return SendCommand(wire::WRITE_INT_EEPROM, std::int64_t{wire::ADDRESS_INTERNAL_EEPROM_MODBUS_NODE_QUANTITY},
                           std::int64_t{1}, static_cast<std::int64_t>(nodes.size()));
    });
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        const int index = static_cast<int>(k);
        send([&] {
            return SendCommand(wire::WRITE_INT_EEPROM,
                               std::int64_t{wire::ADDRESS_INTERNAL_EEPROM_MODBUS_NODE + index}, std::int64_t{1},
                               nodes[k].idNodo);
        });
        send([&] {
            return SendCommand(wire::WRITE_I2C, std::int64_t{wire::externalNodeAddress(index)},
                               std::int64_t{wire::kNodeDataLength}, nodeDataBytes(nodes[k]), wire::I2C_EEPROM_WRITE,
                               true);
        });
    }
    // stop is asked only before an exchange, so a stop requested during the last one still gives
    // true if it was answered.
    return allAnswered && !stopped;
}

CounterReading commands::GetCounterValue() {
    // Old firmware sends the counter inside the configuration block.
    if (oldFirmwareComunication_) return CounterReading{CounterReading::Status::notAvailable, 0};
    const auto reply =
        SendCommand(wire::READ_INT_EEPROM, std::int64_t{wire::ADDRESS_COUNTER}, std::int64_t{kCounterLength});
    if (!reply.ok() || reply.data.size() < static_cast<std::size_t>(kCounterLength)) return CounterReading{};
    return CounterReading{CounterReading::Status::ok, littleEndian32(reply.data)};
}

// On new firmware the bytes go out lowest first, matching littleEndian32 in GetCounterValue:
// 100000 is 0x000186A0 and is sent as A0 86 01 00.
bool commands::SetCounterValue(std::uint32_t nuovoValore) {
    if (oldFirmwareComunication_) return setCounterValueOld(nuovoValore);
    Bytes value(kCounterLength);
    for (int i = 0; i < kCounterLength; ++i) value[i] = static_cast<std::uint8_t>(nuovoValore >> (8 * i));
    return SendCommand(wire::WRITE_INT_EEPROM, std::int64_t{wire::ADDRESS_COUNTER}, std::int64_t{kCounterLength},
                       value)
        .ok();
}

}  // namespace ondaris
