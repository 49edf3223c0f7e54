// The serial backends on Linux: libserialport for real ports, termios for the
// paths the library refuses (pseudo-terminals and symlinks to them).
#include "comunication/serial_backend.h"

namespace ondaris::detail {

std::vector<const SerialBackend*> systemBackends() { return {&libserialportBackend(), &termiosBackend()}; }

std::vector<std::string> systemPortNames() { return libserialportPortNames(); }

// The kernel's own tree says it all, and the same reading can be pointed at a
// copy of it.
std::vector<PortDescription> describeSystemPorts(const std::vector<std::string>& names) {
    return describePortsUnder("/", names);
}

}  // namespace ondaris::detail
