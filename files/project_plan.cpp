/*
 * Builds a project out of a plan text by laying each line's fields over a copy of the template
 * radio's parameters. The header is read first and turned into columns; each later line is then
 * split, converted field by field into the kind its parameter needs, and checked as a whole set.
 * Problems are gathered in one list rather than stopping at the first, but faults in the text or
 * the header end the work before a radio line is read. The project is handed out only when the
 * list is empty.
 */
#include "files/project_plan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>

#include "comunication/parameter_schema.h"
#include "files/config_checks.h"
#include "files/document.h"
#include "files/routing_csv.h"
#include "listaModelli/listaModelli.h"

namespace ondaris {

namespace {

// Matched exactly, so 'Name' is looked up as a parameter key instead.
constexpr std::string_view kNameColumn = "name";

std::string_view trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

/// The fields of one line: split at the delimiter outside quotes; a quoted field
/// loses its quotes ("" inside stands for one), a field that is not quoted its
/// surrounding blanks. Nothing, with the 1-based field at fault, for a quote that
/// is never closed or text after a closing quote.
std::optional<std::vector<std::string>> splitFields(std::string_view line, char delimiter, std::size_t& badField) {
    // Line ends are gone before this runs, so a quoted field cannot reach into the next line. A
    // delimiter at the very end gives a last empty field: 'a;' is two fields.
    std::vector<std::string> fields;
    std::size_t i = 0;
    while (true) {
        // Blanks before an opening quote belong to no field.
        std::size_t start = i;
        while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
        // A quote opens a quoted field only as its first character that is not blank; further in,
        // as in 5"x, it is ordinary text.
        if (start < line.size() && line[start] == '"') {
            std::string field;
            std::size_t j = start + 1;
            bool closed = false;
            while (j < line.size()) {
                if (line[j] == '"') {
                    // In "a""b" the second quote is followed by a third, so one is kept and both
                    // are stepped over; the last quote has no partner and closes the field, giving
                    // a"b.
                    if (j + 1 < line.size() && line[j + 1] == '"') {
                        field += '"';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                field += line[j++];
            }
            while (j < line.size() && (line[j] == ' ' || line[j] == '\t')) ++j;
            // After a closing quote only blanks may come before the delimiter, so "a" b fails
            // here. The fields stored so far are those before the bad one, hence the plus one.
            if (!closed || (j < line.size() && line[j] != delimiter)) {
                badField = fields.size() + 1;
                return std::nullopt;
            }
            fields.push_back(std::move(field));
            if (j == line.size()) return fields;
            i = j + 1;
        } else {
            const auto end = line.find(delimiter, i);
            fields.emplace_back(trimBlanks(line.substr(i, end == std::string_view::npos ? end : end - i)));
            if (end == std::string_view::npos) return fields;
            i = end + 1;
        }
    }
}

bool isBlank(std::string_view line) { return trimBlanks(line).empty(); }

/// A real as a person types it: decimal, optional sign and fraction; with
/// `decimalComma` a ',' may stand for the point.
std::optional<double> parseReal(std::string_view text, bool decimalComma) {
    std::string copy(trimBlanks(text));
    // Each comma is replaced, so '1.234,5' becomes '1.234.5' and fails below at the second point:
    // thousands separators are not read.
    if (decimalComma) std::replace(copy.begin(), copy.end(), ',', '.');
    if (copy.empty() || copy.front() == '+') return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(copy.data(), copy.data() + copy.size(), value, std::chars_format::fixed);
    // from_chars stops at the first character it cannot use, so the end must be reached: in fixed
    // format '8e2' stops at the e. It also accepts 'inf' and 'nan', which the finite test turns
    // away.
    if (ec != std::errc() || end != copy.data() + copy.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

/// The value of a field for a key, in the kind the template holds the key in
/// (or the kind of the key's default), or the reason it cannot be one.
Result<Value> fieldValue(const schema::Parameter& parameter, std::string_view field, const Value* templateValue,
                         bool decimalComma) {
    const std::string shown = "'" + std::string(field) + "'";
    switch (parameter.kind) {
        case schema::ValueKind::flag: {
            std::string lower(field);
            // tolower is undefined for a negative char, which bytes above 127 can be, hence the
            // unsigned parameter.
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            std::optional<bool> on;
            if (lower == "true" || lower == "1") on = true;
            if (lower == "false" || lower == "0") on = false;
            if (!on) return Result<Value>::failure(shown + " is not true, false, 0 or 1");
            // A template that holds 0 or 1 gets an integer again, one that holds true or false a
            // boolean; the default's type decides only when there is no template value.
            const bool asBool = templateValue ? templateValue->isBool()
                                              : parameter.byDefault.type == schema::Literal::Type::boolean;
            return Result<Value>::success(asBool ? Value(*on) : Value(std::int64_t{*on ? 1 : 0}));
        }
        case schema::ValueKind::whole:
        case schema::ValueKind::choice: {
            // Only the form is settled here, a decimal number that fits 64 bits. A leading plus is
            // allowed, unlike for a frequency.
            const auto number = parseWholeNumber(field);
            if (!number) return Result<Value>::failure(shown + " is not a whole number");
            return Result<Value>::success(Value(*number));
        }
        case schema::ValueKind::frequency: {
            const auto megahertz = parseReal(field, decimalComma);
            if (!megahertz) return Result<Value>::failure(shown + " is not a frequency in MHz");
            return Result<Value>::success(Value(*megahertz));
        }
        case schema::ValueKind::aesKey: {
            // The key's bytes are the characters of the field, as the window's text field takes them.
            auto bytes = utf8ToLatin1(field);
            if (!bytes) return Result<Value>::failure(shown + " holds a character above U+00FF");
            return Result<Value>::success(Value(std::move(*bytes)));
        }
        // projectFromPlan refuses such a column at the header, so none of its fields is converted.
        case schema::ValueKind::routingTable: break;
    }
    return Result<Value>::failure("this key cannot be given in a plan");
}

// Once the header is accepted, the radio lines tell the name column from the columns with values
// by its null parameter.
struct Column {
    std::string key;
    const schema::Parameter* parameter = nullptr;  ///< null for the name column
};

}  // namespace

std::string describePlanProblem(std::string_view file, const PlanProblem& problem) {
    std::string text = std::string(file) + ":" + std::to_string(problem.line);
    if (problem.column > 0) text += ":" + std::to_string(problem.column);
    text += ": ";
    if (!problem.columnName.empty()) text += problem.columnName + ": ";
    return text + problem.message;
}

PlanResult projectFromPlan(std::string_view planText, const SingleRadioDocument& templateRadio,
                           std::string projectName) {
    PlanResult result;
    auto& problems = result.problems;
    const auto problem = [&](std::size_t line, std::size_t column, std::string name, std::string message) {
        problems.push_back({line, column, std::move(name), std::move(message)});
    };

    // Removed before the header is split, or the mark would become part of the first column's
    // name.
    if (planText.starts_with("\xEF\xBB\xBF")) planText.remove_prefix(3);
    // Blank lines stay in the list, which is what makes index plus one the line number in the
    // plan.
    const std::vector<std::string_view> lines = splitTextLines(planText);
    std::size_t headerIndex = 0;
    while (headerIndex < lines.size() && isBlank(lines[headerIndex])) ++headerIndex;
    if (headerIndex == lines.size()) {
        problem(1, 0, {}, "the plan is empty; its first line names the columns, e.g. name,deviceAddress");
        return result;
    }
    const std::size_t headerLine = headerIndex + 1;
    const std::string_view header = lines[headerIndex];
    if (!isValidUtf8(planText)) {
        // The first line at fault is named (a line end is never part of a character).
        std::size_t line = 0;
        while (line < lines.size() && isValidUtf8(lines[line])) ++line;
        problem(line < lines.size() ? line + 1 : 1, 0, {}, "the line is not UTF-8 text");
        return result;
    }
    const char delimiter = header.find(';') != std::string_view::npos ? ';' : ',';
    // Tied to the semicolon: with a comma as delimiter, an unquoted 869,4125 would already be two
    // fields.
    const bool decimalComma = delimiter == ';';

    // The columns.
    const int model = templateRadio.model;
    const bool uhf = isUhfModel(model);
    std::size_t badField = 0;
    const auto headerFields = splitFields(header, delimiter, badField);
    if (!headerFields) {
        problem(headerLine, badField, {}, "a quote is not closed where the field ends");
        return result;
    }
    std::vector<Column> columns;
    // Refused names are entered too, so a repeat of one is reported as a repeat. Later it places
    // the findings of the value check.
    std::map<std::string, std::size_t> columnOf;  // key -> 1-based column
    std::size_t nameColumn = 0;
    for (std::size_t c = 0; c < headerFields->size(); ++c) {
        const std::string& key = (*headerFields)[c];
        Column column{key, nullptr};
        // The repeat test comes before the one for 'name', so a second 'name' is a problem and
        // cannot move nameColumn.
        if (key.empty()) {
            problem(headerLine, c + 1, {}, "the column has no name");
        } else if (const auto earlier = columnOf.find(key); earlier != columnOf.end()) {
            problem(headerLine, c + 1, key, "the column is already column " + std::to_string(earlier->second));
        } else if (key == kNameColumn) {
            nameColumn = c + 1;
        } else if (const schema::Parameter* parameter = schema::find(key);
                   !parameter || parameter->kind == schema::ValueKind::routingTable ||
                   parameter->coding == schema::Coding::deviceSide) {
            problem(headerLine, c + 1, key,
                    parameter ? "this key cannot be given in a plan"
                              : "not a parameter key (the columns are name and parameter keys such as deviceAddress)");
        } else if (!parameter->inFamily(uhf)) {
            problem(headerLine, c + 1, key, "a " + std::string(displayCode(model)) + " has no such setting");
        } else {
            column.parameter = parameter;
        }
        // emplace keeps the earlier entry: with a key in columns 2, 4 and 5, both repeats point to
        // column 2.
        if (!key.empty()) columnOf.emplace(key, c + 1);
        columns.push_back(std::move(column));
    }
    if (nameColumn == 0 && problems.empty())
        problem(headerLine, 0, {}, "no column 'name'; the first line names the columns, e.g. name,deviceAddress");
    // Past this point nameColumn is at least 1, which the subtraction in each radio line depends
    // on.
    if (!problems.empty()) return result;

    PlannedProject planned;
    planned.project.projectName = std::move(projectName);
    std::map<std::string, std::size_t> lineOfName;
    const RadioModelRecord modello{modelDisplayText(model), model};
    for (std::size_t i = headerIndex + 1; i < lines.size(); ++i) {
        // A line of delimiters alone is not blank: with three columns ';;' goes on and fails for
        // its empty name.
        if (isBlank(lines[i])) continue;
        const std::size_t lineNumber = i + 1;
        const auto fields = splitFields(lines[i], delimiter, badField);
        if (!fields) {
            // A broken line can have more fields than the header; the field number then has no
            // column to name.
            problem(lineNumber, badField, badField <= columns.size() ? columns[badField - 1].key : std::string(),
                    "a quote is not closed where the field ends");
            continue;
        }
        if (fields->size() != columns.size()) {
            problem(lineNumber, 0, {},
                    std::to_string(fields->size()) + (fields->size() == 1 ? " field" : " fields") + "; the header has " +
                        std::to_string(columns.size()));
            continue;
        }
        const std::string& name = (*fields)[nameColumn - 1];
        const std::size_t problemsBefore = problems.size();
        if (name.empty()) {
            problem(lineNumber, nameColumn, std::string(kNameColumn), "the radio has no name");
        } else if (const auto earlier = lineOfName.find(name); earlier != lineOfName.end()) {
            problem(lineNumber, nameColumn, std::string(kNameColumn),
                    "'" + name + "' is already the radio of line " + std::to_string(earlier->second));
        } else {
            // The name is taken even if the line turns out to have other problems, so a later line
            // that repeats it is still reported.
            lineOfName.emplace(name, lineNumber);
        }

        // A fresh copy per line, so a value set by one line does not carry over to the next.
        ParameterSet parameters = templateRadio.configurazione;
        std::vector<std::string> unreadable;  ///< keys whose field is already reported
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const Column& column = columns[c];
            const std::string& field = (*fields)[c];
            // A quoted empty field looks the same as a bare one here, so a plan cannot set a value
            // to empty text.
            if (!column.parameter || field.empty()) continue;  // the name, or the template's value
            // A key has one column at most, so find still sees the template's value, which decides
            // how a flag is stored.
            auto value = fieldValue(*column.parameter, field, parameters.find(column.key), decimalComma);
            if (!value) {
                problem(lineNumber, c + 1, column.key, value.error);
                unreadable.push_back(column.key);
                continue;
            }
            parameters.set(column.key, std::move(*value));
        }
        // Runs on the merged set. A key whose field was unreadable still holds the template's
        // value there, so findings about it would concern a value the line never gave; they are
        // skipped.
        for (const ValueProblem& valueProblem : checkConfigurationValues(parameters, model)) {
            if (std::find(unreadable.begin(), unreadable.end(), valueProblem.key) != unreadable.end()) continue;
            // A key without a column can only have its value from the template, so the problem
            // goes to the whole line and says so.
            const auto column = columnOf.find(valueProblem.key);
            if (column != columnOf.end())
                problem(lineNumber, column->second, valueProblem.key, valueProblem.message);
            else
                problem(lineNumber, 0, {}, "the template's " + describeProblem(valueProblem));
        }
        // Radio and line number are added together, which keeps lines[i] matched to radios[i].
        if (problems.size() == problemsBefore) {
            planned.project.radios.push_back({name, std::move(parameters), modello, model});
            planned.lines.push_back(lineNumber);
        }
    }
    // Said only if nothing else is wrong: a plan whose one radio line was refused needs no second
    // message.
    if (problems.empty() && planned.project.radios.empty())
        problem(headerLine, 0, {}, "the plan has no radio; each line after the header is one radio");
    if (problems.empty()) result.planned = std::move(planned);
    // The value check may name a column left of one reported earlier on the same line. Column 0
    // sorts first, and equal places keep the order they were found in.
    std::stable_sort(problems.begin(), problems.end(), [](const PlanProblem& a, const PlanProblem& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    return result;
}

}  // namespace ondaris
