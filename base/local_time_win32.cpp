#include "base/local_time.h"

namespace ondaris {

LocalTime localTime(std::time_t seconds) {
    LocalTime local;
    std::tm utc{};
    if (::localtime_s(&local.fields, &seconds) == 0 && ::gmtime_s(&utc, &seconds) == 0) {
        local.known = true;
        // Windows' tm has no offset field: the difference of the two readings of
        // the same moment, with UTC read as if it were local (no daylight saving).
        utc.tm_isdst = 0;
        std::tm localCopy = local.fields;
        localCopy.tm_isdst = 0;
        local.utcOffsetMinutes = static_cast<int>(std::difftime(std::mktime(&localCopy), std::mktime(&utc)) / 60);
    }
    return local;
}

}  // namespace ondaris
