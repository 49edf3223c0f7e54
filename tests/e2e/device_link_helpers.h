// Small helpers shared by the end-to-end tests of the device link.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "comunication/commands.h"
#include "listaModelli/listaModelli.h"
#include "sim_fixture.h"

namespace ondaris::e2e {

/// Model number of a display code ("K88-A").
inline int modelNumber(const std::string& code) { return modelFromDisplayText(code).value_or(-1); }

/// Connects new firmware first, without the configuration break (the
/// simulator needs none), as the window does for the RTU models.
inline SearchOutcome connectQuickly(commands& link, const std::string& port, const std::string& model,
                                    int baud = 115200) {
    return link.OpenConnectionNewOld(port, baud, 1, modelNumber(model), false);
}

/// The application version text as the modem's version bytes spell it.
inline std::string appVersionOf(const sim::MemoryImage& memory) {
    return std::to_string(memory.configFlash[1]) + "." + std::to_string(memory.configFlash[0]) + "." +
           std::to_string(memory.configFlash[2]);
}

inline Bytes slice(const std::vector<std::uint8_t>& memory, std::size_t from, std::size_t count) {
    return Bytes(memory.begin() + static_cast<std::ptrdiff_t>(from),
                 memory.begin() + static_cast<std::ptrdiff_t>(from + count));
}

}  // namespace ondaris::e2e
