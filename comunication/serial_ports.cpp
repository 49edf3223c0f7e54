#include "comunication/serial_ports.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <system_error>

#include "base/bounded_file.h"
#include "comunication/serial_backend.h"
#include "comunication/serial_port.h"

namespace fs = std::filesystem;

namespace ondaris {

namespace {

/// A sysfs attribute is a line of text; a longer file is not one.
constexpr std::uintmax_t kAttributeLimit = 4096;
/// USB devices sit a few levels above a tty (interface, port); a tree that
/// leads further up holds none.
constexpr int kLevelsUp = 6;

/// `name` as a path under `root` ("/dev/ttyUSB0" under "/tmp/x" is "/tmp/x/dev/ttyUSB0").
fs::path underRoot(const fs::path& root, const std::string& name) {
    const fs::path path(name);
    return path.is_absolute() ? root / path.relative_path() : root / path;
}

/// `path` under `root` as the running system names it ("/tmp/x/dev/a" is "/dev/a").
std::string asSystemName(const fs::path& root, const fs::path& path) {
    const fs::path relative = path.lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..") return path.generic_string();
    return (fs::path("/") / relative).generic_string();
}

fs::path resolved(const fs::path& path) {
    std::error_code error;
    fs::path target = fs::weakly_canonical(path, error);
    return error ? path : target;
}

std::string attribute(const fs::path& file) {
    const FileBytes bytes = readFileBounded(file, kAttributeLimit);
    if (!bytes) return {};
    std::string text = *bytes;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

std::optional<std::uint16_t> hexAttribute(const fs::path& file) {
    const std::string text = attribute(file);
    unsigned int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value > 0xFFFF)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

/// The by-id links under `root`, each with the device it leads to, sorted by link name.
std::vector<std::pair<fs::path, fs::path>> byIdLinks(const fs::path& root) {
    std::vector<std::pair<fs::path, fs::path>> links;
    std::error_code error;
    for (fs::directory_iterator it(root / "dev/serial/by-id", error), end; !error && it != end; it.increment(error))
        links.emplace_back(it->path(), resolved(it->path()));
    std::sort(links.begin(), links.end());
    return links;
}

/// Fills the USB facts from the first folder above the tty's device that holds them.
void describeUsbDevice(const fs::path& root, const std::string& kernelName, PortDescription& port) {
    std::error_code error;
    const fs::path device = root / "sys/class/tty" / kernelName / "device";
    if (!fs::exists(device, error)) return;
    fs::path folder = resolved(device);
    const fs::path top = resolved(root / "sys/devices");
    for (int level = 0; level < kLevelsUp && folder.has_relative_path(); ++level, folder = folder.parent_path()) {
        if (folder == top) return;
        if (!fs::exists(folder / "idVendor", error)) continue;
        port.usbVendorId = hexAttribute(folder / "idVendor");
        port.usbProductId = hexAttribute(folder / "idProduct");
        port.description = attribute(folder / "product");
        port.manufacturer = attribute(folder / "manufacturer");
        port.serialNumber = attribute(folder / "serial");
        return;
    }
}

}  // namespace

std::vector<PortDescription> describePortsUnder(const fs::path& root, const std::vector<std::string>& names) {
    const auto links = byIdLinks(root);
    const fs::path byIdFolder = root / "dev/serial/by-id";
    std::vector<PortDescription> ports;
    ports.reserve(names.size());
    for (const std::string& name : names) {
        PortDescription port;
        port.name = name;
        const fs::path given = underRoot(root, name);
        const fs::path device = resolved(given);
        if (given.parent_path().lexically_normal() == byIdFolder.lexically_normal()) {
            port.byId = name;
        } else {
            for (const auto& [link, target] : links)
                if (target == device) {
                    port.byId = asSystemName(root, link);
                    break;
                }
        }
        if (!device.filename().empty()) describeUsbDevice(root, device.filename().string(), port);
        ports.push_back(std::move(port));
    }
    return ports;
}

std::vector<PortDescription> describeSerialPorts() { return detail::describeSystemPorts(SerialList()); }

std::string usbIdText(const PortDescription& port) {
    if (!port.usbVendorId || !port.usbProductId) return {};
    char text[10];
    std::snprintf(text, sizeof text, "%04x:%04x", *port.usbVendorId, *port.usbProductId);
    return text;
}

}  // namespace ondaris
