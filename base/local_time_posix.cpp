#include "base/local_time.h"

namespace ondaris {

LocalTime localTime(std::time_t seconds) {
    LocalTime local;
    if (::localtime_r(&seconds, &local.fields)) {
        local.known = true;
        local.utcOffsetMinutes = static_cast<int>(local.fields.tm_gmtoff / 60);
    }
    return local;
}

}  // namespace ondaris
