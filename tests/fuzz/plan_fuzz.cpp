// Any text taken as the plan of a project: a project or problems, never a
// crash. A project's radios have distinct names and values a write accepts,
// one per plan line in order; problems name real lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "files/config_checks.h"
#include "files/project_plan.h"
#include "files/routing_csv.h"
#include "listaModelli/listaModelli.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ondaris;
    if (size == 0) return 0;
    // The first byte picks the template's family.
    const int model = (data[0] & 1) ? K88_A : K85_A;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    SingleRadioDocument templateRadio;
    templateRadio.configurazione = defaultParameters(model);
    templateRadio.model = model;
    templateRadio.modello = {modelDisplayText(model), model};

    const PlanResult result = projectFromPlan(text, templateRadio, "P");
    const std::size_t lineCount = splitTextLines(text).size();
    if (result.planned) {
        if (!result.problems.empty()) std::abort();
        const auto& radios = result.planned->project.radios;
        if (radios.empty() || radios.size() != result.planned->lines.size()) std::abort();
        std::set<std::string> names;
        std::size_t previous = 0;
        for (std::size_t i = 0; i < radios.size(); ++i) {
            if (radios[i].name.empty() || !names.insert(radios[i].name).second) std::abort();
            if (!checkConfigurationValues(radios[i].configurazione, model).empty()) std::abort();
            const std::size_t line = result.planned->lines[i];
            if (line <= previous || line > lineCount) std::abort();
            previous = line;
        }
    } else {
        if (result.problems.empty()) std::abort();
        for (const auto& problem : result.problems)
            if (problem.line == 0 || problem.line > std::max<std::size_t>(lineCount, 1)) std::abort();
    }
    return 0;
}
