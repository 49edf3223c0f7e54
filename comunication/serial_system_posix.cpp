// The serial backends on Linux: libserialport for real ports, termios for the
// paths the library refuses (pseudo-terminals and symlinks to them).
#include "comunication/serial_backend.h"

namespace ondaris::detail {

std::vector<const SerialBackend*> systemBackends() { return {&libserialportBackend(), &termiosBackend()}; }

std::vector<std::string> systemPortNames() { return libserialportPortNames(); }

}  // namespace ondaris::detail
