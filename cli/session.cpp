#include "cli/session.h"

#include "comunication/connected_modem.h"
#include "listaModelli/listaModelli.h"

namespace ondaris::cli {

namespace {

std::string familyName(bool uhf) { return uhf ? "an 868 MHz (UHF)" : "a 169 MHz (VHF)"; }

}  // namespace

std::string modelText(int model) { return modelDisplayText(model); }

DeviceSession::DeviceSession(const Options& options) : options_(options), model_(options.model.value_or(0)) {}

DeviceSession::~DeviceSession() { disconnect(); }

bool DeviceSession::connect() {
    const bool rtu = isRtuModel(model_);
    if (rtu)
        printNotice(options_, std::string(displayCode(model_)) +
                                  " is an RTU model: put the modem into configuration mode by hand; no configuration "
                                  "break is sent");
    const int serialType = options_.rs485 ? 0 : 1;
    const std::string port = options_.port.value_or("");
    outcome_ = options_.oldFirst ? link_.OpenConnectionOldNew(port, options_.baud, serialType, model_, !rtu)
                                 : link_.OpenConnectionNewOld(port, options_.baud, serialType, model_, !rtu);
    if (outcome_.error) {
        // The plain sentence; the backends' own words are outcome_.error (and in the trace).
        printError(options_, outcome_.refusalText(port));
        return false;
    }
    if (!outcome_.connected()) {
        // The port may have been left open by the search; put it back as the window would.
        link_.CloseConnection();
        printError(options_, "no modem answered on " + port +
                                 ": radiomodem not connected or wrong model selected (--model " +
                                 std::string(displayCode(model_)) + ")");
        return false;
    }
    connected_ = true;
    return true;
}

void DeviceSession::disconnect() {
    if (!connected_) return;
    connected_ = false;
    // Closing forgets that the port went away; the session remembers it for its report.
    portLost_ = portLost();
    // Over a port that has gone nothing reaches the modem.
    if (isRtuModel(model_) && newFirmware() && !portLost_) link_.ResetDevice();
    link_.CloseConnection();
}

void DeviceSession::reportFailure(std::string_view message) {
    if (!portLost()) {
        printError(options_, message);
        return;
    }
    if (lostReported_) return;
    lostReported_ = true;
    printError(options_, "the connection to " + options_.port.value_or("") + " was lost");
}

std::optional<std::string> DeviceSession::familyMismatch() const {
    const VersionRecord* version = outcome_.version();
    if (!version || !modelFamilyMismatch(model_, version->frequencyRadioType)) return std::nullopt;
    const bool modemUhf = version->frequencyRadioType != 0;
    return "the selected model does not match with the connected one: the modem is " + familyName(modemUhf) +
           " radio, --model " + std::string(displayCode(model_)) + " is " + familyName(!modemUhf) + " model";
}

bool DeviceSession::connectChecked() {
    if (!connect()) return false;
    if (auto mismatch = familyMismatch()) {
        printError(options_, *mismatch);
        disconnect();
        return false;
    }
    return true;
}

std::optional<ParameterSet> DeviceSession::readConfiguration() {
    auto parameters = readConfigurationWithRetry(link_);
    if (!parameters) {
        reportFailure("error while reading the configuration: the modem gave no valid answer");
        return std::nullopt;
    }
    if (!configurationFitsModel(*parameters, model_, newFirmware())) {
        printError(options_, "the selected model does not match with the connected one: the configuration read "
                             "does not fit " + std::string(displayCode(model_)));
        return std::nullopt;
    }
    return parameters;
}

RadioInformationRecord DeviceSession::radioInformation() const {
    RadioInformationRecord info;
    if (const VersionRecord* version = outcome_.version()) {
        info.bootloaderVer = version->bootloaderVer;
        info.firmwareVer = version->appVer;
        info.radioType = version->frequencyRadioType;
    }
    return info;
}

std::string DeviceSession::radioKindText() const {
    const VersionRecord* version = outcome_.version();
    return version ? ondaris::radioKindText(*version) : "Radio: Not available";
}

}  // namespace ondaris::cli
