#include "cli/session.h"

#include "rules/connected_modem.h"
#include "listaModelli/listaModelli.h"

namespace ondaris::cli {

namespace {

std::string familyName(bool uhf) { return uhf ? "an 868 MHz (UHF)" : "a 169 MHz (VHF)"; }

}  // namespace

std::string modelText(int model) { return modelDisplayText(model); }

DeviceSession::DeviceSession(const CommonOptions& options) : options_(options), model_(options.model.value_or(0)) {}

DeviceSession::~DeviceSession() { disconnect(); }

bool DeviceSession::connect() {
    SearchRequest request;
    request.port = options_.port.value_or("");
    request.baudRate = options_.baud;
    request.serialType = options_.rs485 ? 0 : 1;
    request.model = model_;
    request.newFirmwareFirst = !options_.oldFirst;
    ConnectSteps steps;
    steps.rtuReminder = [this] {
        printNotice(options_, std::string(displayCode(model_)) +
                                  " is an RTU model: put the modem into configuration mode by hand; no configuration "
                                  "break is sent");
    };
    const SearchOutcome& outcome = modem_.connect(link_, request, steps);
    const std::string& port = request.port;
    if (outcome.error) {
        // The plain sentence; the backends' own words are outcome.error (and in the trace).
        printError(options_, outcome.refusalText(port));
        return false;
    }
    if (!outcome.connected()) {
        // The port may have been left open by the search; put it back.
        modem_.disconnect(link_, model_);
        printError(options_, "no modem answered on " + port +
                                 ": radiomodem not connected or wrong model selected (--model " +
                                 std::string(displayCode(model_)) + ")");
        return false;
    }
    return true;
}

void DeviceSession::disconnect() {
    if (!modem_.connected()) return;
    // Closing forgets that the port went away; the session remembers it for its report.
    portLost_ = portLost();
    modem_.disconnect(link_, model_);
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
    if (!modem_.familyMismatch(model_)) return std::nullopt;
    const bool modemUhf = modem_.outcome().version()->frequencyRadioType != 0;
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

std::string DeviceSession::radioKindText() const {
    const VersionRecord* version = modem_.outcome().version();
    return version ? ondaris::radioKindText(*version) : "Radio: Not available";
}

}  // namespace ondaris::cli
