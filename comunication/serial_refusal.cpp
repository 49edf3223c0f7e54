// What a refused port means to the user: one sentence per kind of refusal,
// with what to do about it. The backends sort their refusals into the kinds;
// the sentences are worded once here for the window and ondaris-cli.
#include <algorithm>
#include <cerrno>

#include "comunication/parameter_schema.h"  // N_
#include "comunication/serial_port.h"

namespace ondaris {

namespace {

/// How much a kind tells the user, for choosing among several backends' refusals.
int weight(PortRefusal kind) {
    switch (kind) {
    case PortRefusal::inUse: return 4;
    case PortRefusal::noPermission: return 3;
    // Something is there: a backend that found no port under the name
    // looked for it in its own way.
    case PortRefusal::notSerial: return 2;
    case PortRefusal::notFound: return 1;
    case PortRefusal::other: return 0;
    }
    return 0;
}

/// `format` with its %s filled in order; a translation that lost one keeps what it has.
std::string filled(std::string text, std::initializer_list<std::string_view> values) {
    std::size_t from = 0;
    for (const std::string_view value : values) {
        const std::size_t at = text.find("%s", from);
        if (at == std::string::npos) break;
        text.replace(at, 2, value);
        from = at + value.size();
    }
    return text;
}

}  // namespace

const char* portRefusalFormat(PortRefusal kind) {
    switch (kind) {
    case PortRefusal::inUse: return N_("'%s' is in use by another program: close that program, then connect again.");
    case PortRefusal::noPermission:
        return N_("You are not allowed to use '%s': add yourself to the dialout group with "
                  "'sudo usermod -aG dialout $USER', then log out and in again.");
    case PortRefusal::notFound:
        return N_("There is no serial port '%s': check that the adapter is plugged in and that the name is right.");
    case PortRefusal::notSerial: return N_("'%s' is not a serial port: choose the port the modem is connected to.");
    case PortRefusal::other: break;
    }
    return N_("'%s' cannot be opened: %s.");
}

std::string portRefusalText(PortRefusal kind, const std::string& port, const std::string& detail,
                            std::string_view format) {
    const std::string text = format.empty() ? std::string(portRefusalFormat(kind)) : std::string(format);
    if (kind != PortRefusal::other) return filled(text, {port});
    return filled(text, {port, detail.empty() ? std::string_view("no reason given") : std::string_view(detail)});
}

PortRefusal mostTellingRefusal(std::span<const PortRefusal> refusals) {
    PortRefusal best = PortRefusal::other;
    for (const PortRefusal kind : refusals)
        if (weight(kind) > weight(best)) best = kind;
    return best;
}

PortRefusal refusalForErrno(int error) {
    switch (error) {
    case EACCES:
    case EPERM: return PortRefusal::noPermission;
    case EBUSY: return PortRefusal::inUse;
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV: return PortRefusal::notFound;
    case ENOTTY:
    case EISDIR: return PortRefusal::notSerial;
    default: return PortRefusal::other;
    }
}

}  // namespace ondaris
