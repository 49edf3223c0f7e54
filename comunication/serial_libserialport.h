// libserialport backend: real serial ports (on-board UARTs, USB adapters) on
// every platform the library knows. See serial_backend.h.
#pragma once

#include "comunication/serial_backend.h"

namespace ondaris::detail {

/// The library's text for its last failure (the platform's message where there is one).
std::string libserialportError();
/// The kind of the library's last failure: by errno where the system refused,
/// `other` where the library itself did.
PortRefusal libserialportRefusal();

}  // namespace ondaris::detail
