// POSIX termios backend: the way in for paths libserialport refuses, chiefly
// pseudo-terminals (the simulated modem, socat, tty0tty) and symlinks to them.
// See serial_backend.h; the rate table is shared with the simulated modem.
#pragma once

#include "comunication/serial_backend.h"

namespace ondaris::detail {

/// Standard POSIX rate constant for a rate in baud; 0 when the rate has none.
unsigned int termiosSpeedFor(int baud);
/// Rate in baud of a termios rate constant; 0 when unknown.
int baudForTermiosSpeed(unsigned int speed);

}  // namespace ondaris::detail
