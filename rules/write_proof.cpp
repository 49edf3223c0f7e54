#include "rules/write_proof.h"

#include "rules/configuration_comparison.h"
#include "rules/connected_modem.h"

namespace ondaris {

WriteProof writeAndProve(commands& link, const ParameterSet& set, int setModel, bool verify, const StopCheck& stop) {
    WriteProof proof;
    proof.sent = set;
    proof.context = CodecContext{link.modelRadio().value_or(setModel), link.oldFirmwareComunication()};
    proof.wrongModel = checkModelForLink(setModel, link);
    if (proof.wrongModel) {
        proof.outcome = WriteProof::Outcome::refused;
        return proof;
    }
    bool stopped = false;
    const bool written = link.SetConfiguration(set, [&stopped, &stop] {
        stopped = stop && stop();
        return stopped;
    });
    if (stopped) {
        proof.outcome = WriteProof::Outcome::stopped;
        return proof;
    }
    if (!written) {
        proof.outcome = WriteProof::Outcome::writeFailed;
        return proof;
    }
    if (!verify) {
        proof.outcome = WriteProof::Outcome::written;
        return proof;
    }
    proof.stored = readConfigurationWithRetry(link);
    if (!proof.stored) {
        proof.outcome = WriteProof::Outcome::readBackFailed;
        return proof;
    }
    const ConfigurationComparison comparison = compareConfigurations(set, *proof.stored, proof.context);
    if (!comparison.ok()) {
        proof.outcome = WriteProof::Outcome::readBackFailed;
        return proof;
    }
    proof.differingKeys = comparison.differingKeys;
    proof.outcome = comparison.equal() ? WriteProof::Outcome::verified : WriteProof::Outcome::differs;
    return proof;
}

}  // namespace ondaris
