// The serial ports as a user recognises them: beside the kernel's name, the
// adapter's description, its USB vendor and product, its serial number and the
// stable name under /dev/serial/by-id/ that does not change when adapters are
// plugged in another order. The window's serial dialog and `ondaris-cli ports`
// both show this list.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ondaris {

struct PortDescription {
    std::string name;          ///< as SerialList() gives it (/dev/ttyUSB0, COM3, an extra path)
    std::string byId;          ///< the stable link to the port under /dev/serial/by-id/; empty when none
    std::string description;   ///< the adapter's product text ("FT232R USB UART"); empty when unknown
    std::string manufacturer;  ///< its maker ("FTDI"); empty when unknown
    std::string serialNumber;  ///< the adapter's serial number; empty when it has none
    std::optional<std::uint16_t> usbVendorId;
    std::optional<std::uint16_t> usbProductId;

    bool operator==(const PortDescription&) const = default;
};

/// Every port of SerialList(), in its order, with what this system knows of it
/// (on Linux the device tree below; on Windows SetupAPI, which has no by-id names).
std::vector<PortDescription> describeSerialPorts();

/// What the Linux device tree under `root` ("/" for the running system) says
/// of each named port: the USB device above its /sys/class/tty entry, and the
/// /dev/serial/by-id/ link that leads to the same device. A name that is itself
/// such a link keeps itself as its stable name. Ports that are no USB adapter
/// keep only their name (and a by-id link, should one exist).
std::vector<PortDescription> describePortsUnder(const std::filesystem::path& root,
                                                const std::vector<std::string>& names);

/// "0403:6001" (four hex digits each, lower case), or empty without USB ids.
std::string usbIdText(const PortDescription& port);

}  // namespace ondaris
