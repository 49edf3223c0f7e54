// The wall-clock time of this machine's time zone, and its distance from UTC,
// for the time stamps of logs and traces.
#pragma once

#include <ctime>

namespace ondaris {

struct LocalTime {
    std::tm fields{};           ///< year, month, day, hour ... in local time
    int utcOffsetMinutes = 0;   ///< local time minus UTC
    bool known = false;         ///< false when the system could not convert the time
};

/// The local time of a moment in seconds since 1970.
LocalTime localTime(std::time_t seconds);

}  // namespace ondaris
