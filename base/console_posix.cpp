#include "base/console.h"

namespace ondaris {

// Terminals take the locale's encoding, UTF-8 on every system this runs on.
Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

}  // namespace ondaris
