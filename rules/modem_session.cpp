#include "rules/modem_session.h"

#include "rules/connected_modem.h"
#include "listaModelli/listaModelli.h"

namespace ondaris {

bool searchSendsBreak(int model) { return !isRtuModel(model); }

SearchOutcome ModemSession::connect(commands& link, const SearchRequest& request, const ConnectSteps& steps) {
    const bool sendBreak = searchSendsBreak(request.model);
    if (!sendBreak && steps.rtuReminder) steps.rtuReminder();

    SearchOutcome outcome;
    const auto search = [&] {
        outcome = request.newFirmwareFirst ? link.OpenConnectionNewOld(request.port, request.baudRate,
                                                                       request.serialType, request.model, sendBreak)
                                           : link.OpenConnectionOldNew(request.port, request.baudRate,
                                                                       request.serialType, request.model, sendBreak);
    };
    if (steps.aroundSearch)
        steps.aroundSearch(search);
    else
        search();

    outcome_ = outcome;
    connected_ = outcome.connected();
    return outcome;
}

RadioInformationRecord ModemSession::radioInformation() const {
    RadioInformationRecord info;
    if (const VersionRecord* version = outcome_.version()) {
        info.bootloaderVer = version->bootloaderVer;
        info.firmwareVer = version->appVer;
        info.radioType = version->frequencyRadioType;
    }
    return info;
}

bool ModemSession::familyMismatch(int model) const {
    const VersionRecord* version = outcome_.version();
    return version && modelFamilyMismatch(model, version->frequencyRadioType);
}

void ModemSession::disconnect(commands& link, int model) {
    if (connected_)
        leave(link, model);
    else
        link.CloseConnection();
    connected_ = false;
}

void ModemSession::leave(commands& link, int model) {
    // An RTU modem with new firmware stays in configuration mode until it is
    // reset; over a port that has gone nothing reaches it.
    if (isRtuModel(model) && link.connectedVersion() && !link.PortGone()) link.ResetDevice();
    link.CloseConnection();
}

}  // namespace ondaris
