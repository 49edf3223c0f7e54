// Projects made from a plan: the radios carry their lines' values over the
// template's, in the kinds the template holds them in; every problem names its
// line and column, and a plan with a problem gives no project.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/project_plan.h"
#include "listaModelli/listaModelli.h"

using namespace ondaris;

namespace {

SingleRadioDocument templateOf(int model) {
    SingleRadioDocument radio;
    radio.configurazione = defaultParameters(model);
    radio.model = model;
    // The text names the 868 MHz radio whatever the model, yet the K85_A plan below expects a
    // message about "a K85-A": the number decides, not this spelling.
    radio.modello = {"k88-a [ rm - 868 mhz ]", model};  // as a hand-written file may spell it
    return radio;
}

}  // namespace

TEST(ProjectPlan, RadiosTakeTheirLinesValuesOverTheTemplate) {
    const SingleRadioDocument base = templateOf(K88_A);
    // A byte order mark, CR LF, a blank line, blanks around fields, a quoted name
    // with the delimiter in it, an empty field (the template's value), a decimal
    // comma with the ';' delimiter.
    const std::string plan =
        "\xEF\xBB\xBFname; systemCode ;deviceAddress;digipeater_1;AES;AES_KEY;freq_A_rx\r\n"
        "\r\n"
        "\"pump; north\";7; 1 ;;true;ABCDEFGHIJKLMNOP;869,4625\r\n"
        "hub;7;2;1;0;;\r\n";
    const PlanResult result = projectFromPlan(plan, base, "Plant");
    // The lines below dereference planned, which is empty when the plan has a problem, so the test
    // must stop here; the first problem is printed as the reason.
    ASSERT_TRUE(result.planned) << (result.problems.empty() ? "" : describePlanProblem("p", result.problems[0]));
    const ProjectDocument& project = result.planned->project;
    EXPECT_EQ(project.projectName, "Plant");
    EXPECT_EQ(result.planned->lines, (std::vector<std::size_t>{3, 4}));
    ASSERT_EQ(project.radios.size(), 2u);

    const ProjectRadio& pump = project.radios[0];
    EXPECT_EQ(pump.name, "pump; north");
    EXPECT_EQ(pump.model, K88_A);
    // The record is made anew from the model number; the template's own spelling is not carried
    // over.
    EXPECT_EQ(pump.modello, (RadioModelRecord{modelDisplayText(K88_A), K88_A}));
    // Starting from the template's set keeps the keys in their places. digipeater_1 is not set
    // below, because its field in the pump's line is empty.
    ParameterSet expected = base.configurazione;
    expected.set("systemCode", 7);
    expected.set("deviceAddress", 1);
    expected.set("AES", true);  // a flag the template holds as true/false stays one
    expected.set("AES_KEY", "ABCDEFGHIJKLMNOP");
    expected.set("freq_A_rx", 869.4625);
    EXPECT_EQ(pump.configurazione, expected);  // same keys, same places, same kinds

    const ParameterSet& hub = project.radios[1].configurazione;
    EXPECT_EQ(*hub.find("digipeater_1"), Value(1));
    // The field 0 becomes false and not a number, because the template holds AES as a flag;
    // digipeater_1 is held as a number, so its 1 stays one.
    EXPECT_EQ(*hub.find("AES"), Value(false));
    EXPECT_EQ(*hub.find("AES_KEY"), *base.configurazione.find("AES_KEY"));
    EXPECT_EQ(*hub.find("freq_A_rx"), *base.configurazione.find("freq_A_rx"));
}

TEST(ProjectPlan, AKeyTheTemplateLacksIsAddedInTheKindOfItsDefault) {
    SingleRadioDocument base = templateOf(K88_A);
    // With the keys gone the template cannot tell their kind, so the model's defaults do: the
    // field 1 becomes true for LBT, while 9 stays a number for digipeater_3.
    base.configurazione.erase("digipeater_3");
    base.configurazione.erase("LBT");
    const PlanResult result = projectFromPlan("name,digipeater_3,LBT\na,9,1\n", base, "P");
    ASSERT_TRUE(result.planned);
    const ParameterSet& set = result.planned->project.radios[0].configurazione;
    EXPECT_EQ(*set.find("digipeater_3"), Value(9));
    EXPECT_EQ(*set.find("LBT"), Value(true));
    // Both keys come back once each, and the name column adds no parameter.
    EXPECT_EQ(set.size(), base.configurazione.size() + 2);
}

TEST(ProjectPlan, EveryProblemNamesItsLineAndColumnAndGivesNoProject) {
    struct Case {
        const char* plan;
        int model;
        // The full list in order, so a plan must report these problems and no others. Columns
        // count from 1; column 0, with an empty key, stands for the line as a whole.
        std::vector<PlanProblem> problems;
    };
    const Case cases[] = {
        {"", K88_A, {{1, 0, "", "the plan is empty; its first line names the columns, e.g. name,deviceAddress"}}},
        {"deviceAddress\n1\n", K88_A,
         {{1, 0, "", "no column 'name'; the first line names the columns, e.g. name,deviceAddress"}}},
        {"name\n", K88_A, {{1, 0, "", "the plan has no radio; each line after the header is one radio"}}},
        {"name,frob,,name,modBus_routingTable,radioVhfUhf\n", K88_A,
         {{1, 2, "frob", "not a parameter key (the columns are name and parameter keys such as deviceAddress)"},
          {1, 3, "", "the column has no name"},
          {1, 4, "name", "the column is already column 1"},
          {1, 5, "modBus_routingTable", "this key cannot be given in a plan"},
          {1, 6, "radioVhfUhf", "this key cannot be given in a plan"}}},
        {"name,freq_A_rx\n", K85_A, {{1, 2, "freq_A_rx", "a K85-A has no such setting"}}},
        {"name,deviceAddress,targetAddress\na,300,2\nb,1\n\"c,2,3\nd,x,-1\n", K88_A,
         {{2, 2, "deviceAddress", "300 is not a whole number from 0 to 255"},
          {3, 0, "", "2 fields; the header has 3"},
          {4, 1, "name", "a quote is not closed where the field ends"},
          {5, 2, "deviceAddress", "'x' is not a whole number"},
          {5, 3, "targetAddress", "-1 is not a whole number from 0 to 255"}}},
        {"name,AES,canalization,freq_A_tx,AES_KEY\na,2,2,869.4,short\n", K88_A,
         {{2, 2, "AES", "'2' is not true, false, 0 or 1"},
          {2, 3, "canalization", "2 is not one of the choices 0 to 1"},
          {2, 5, "AES_KEY", "the key has 5 characters; it needs 16, or none"}}},
        // A decimal comma only with the ';' delimiter, where it cannot be a delimiter.
        {"name,freq_A_rx\na,\"869,4\"\n", K88_A, {{2, 2, "freq_A_rx", "'869,4' is not a frequency in MHz"}}},
        {"name,deviceAddress\na,1\n\nb,2\na,3\n", K88_A, {{5, 1, "name", "'a' is already the radio of line 2"}}},
        {"name\n\"\"\nok\n\xff\n", K88_A, {{4, 0, "", "the line is not UTF-8 text"}}},
        {"name\n\"\"\n", K88_A, {{2, 1, "name", "the radio has no name"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plan);
        const PlanResult result = projectFromPlan(c.plan, templateOf(c.model), "P");
        EXPECT_FALSE(result.planned);
        EXPECT_EQ(result.problems, c.problems);
    }
}

TEST(ProjectPlan, AProblemIsDescribedWithFileLineColumnAndKey) {
    EXPECT_EQ(describePlanProblem("plan.csv", {3, 2, "deviceAddress", "300 is not a whole number from 0 to 255"}),
              "plan.csv:3:2: deviceAddress: 300 is not a whole number from 0 to 255");
    // Column 0 drops both the column and the key from the text, leaving file, line and problem.
    EXPECT_EQ(describePlanProblem("plan.csv", {4, 0, "", "2 fields; the header has 3"}),
              "plan.csv:4: 2 fields; the header has 3");
}
