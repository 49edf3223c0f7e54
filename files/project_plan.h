// A project made from a plan: one single-radio file as the template and a
// delimited text with one line per radio. The header line names the columns:
// `name` (the radio's name in the project) and any parameter keys whose values
// the radio gets instead of the template's (deviceAddress, targetAddress,
// systemCode, digipeater_1..8, frequencies in MHz, ...). Every radio is the
// template's parameter set with its line's values, value-checked as a write
// would check it; a problem names the line and the column it is in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "files/config_document.h"

namespace ondaris {

/// One thing wrong with a plan.
struct PlanProblem {
    std::size_t line = 0;    ///< 1-based line of the plan text
    std::size_t column = 0;  ///< 1-based field of that line; 0 when the whole line is meant
    std::string columnName;  ///< the header's name of that column, empty when unknown or none
    std::string message;     ///< English

    bool operator==(const PlanProblem&) const = default;
};

/// "FILE:LINE:COLUMN: NAME: message" (": NAME" only when the column has a name;
/// ":COLUMN" only when the problem is in one column).
std::string describePlanProblem(std::string_view file, const PlanProblem& problem);

/// A project made from a plan, with the plan line of each radio.
struct PlannedProject {
    ProjectDocument project;
    std::vector<std::size_t> lines;  ///< lines[i]: the plan line of project.radios[i]
};

struct PlanResult {
    std::optional<PlannedProject> planned;  ///< empty when there is a problem
    std::vector<PlanProblem> problems;      ///< in line order, then column order
};

/// Makes the project from a plan text and a single-radio template.
///
/// - A UTF-8 byte order mark at the start is passed over; lines end with LF, CR LF or CR;
///   blank lines are passed over.
/// - The first line that is not blank is the header. Its delimiter is ';' when it holds
///   a ';', otherwise ',' (a header of one column has none). With ';' a real may also be
///   written with a decimal comma ("869,4125"), as a spreadsheet of such a locale does.
/// - A field may be quoted ("a, b"; "" stands for one quote); blanks around a field
///   that is not quoted are dropped.
/// - Columns: `name` once, then parameter keys of the parameter schema that the
///   template's model holds, each once; not the routing table, which has its own file.
/// - Each further line is one radio: as many fields as the header, a name not empty
///   and not used by an earlier line. An empty field keeps the template's value.
///   Whole numbers and choices are decimal, flags true/false/0/1, frequencies MHz,
///   the AES key its 16 characters. A value keeps the kind the template holds it in
///   (a flag stored as true/false stays so).
/// - Each radio's parameter set passes the value checks of files/config_checks.h;
///   a problem of an overridden key is reported at its field, one of a key that
///   the template gave at the radio's line with the key named.
/// The radios' model record is the template's model as the model list shows it.
PlanResult projectFromPlan(std::string_view planText, const SingleRadioDocument& templateRadio,
                           std::string projectName);

}  // namespace ondaris
