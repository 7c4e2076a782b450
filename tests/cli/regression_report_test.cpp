// The coefficients of a regression as the single-series table and JSON print them: the
// ARMA's, then the regressors' in the result's order, each with its standard error and t.
#include "report/report.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace armafit_cli;
namespace analysis = armafit::analysis;

namespace
{
    // An AR(1) with two regressors, numbers chosen so that every t is exact by hand:
    // 0.5 / 0.125 = 4, 100 / 2.5 = 40, -6 / 0.75 = -8.
    analysis::analysis_result regression_result()
    {
        analysis::analysis_result r;
        r.n = 40;
        r.fitted_n = 40;
        r.fit.model.p = 1;
        r.fit.params = {0.5};
        r.fit.sigma = 1.0;
        r.fit.method = analysis::estimation_method::ml;
        // This flag and the values below cover the ARMA parameters only, in the order of
        // fit.params. Each regressor carries its own standard error as the last member of its
        // entry.
        r.se.available = true;
        r.se.values = {0.125};
        r.regression = {{"mean", 100.0, 2.5}, {"promo", -6.0, 0.75}};
        return r;
    }

    // Finds the first line that begins with start and returns it without its line end. The leading
    // line feed keeps a match from starting mid-line, so the very first line of the text is never
    // found. No match gives an empty string.
    std::string line_of(const std::string& text, const std::string& start)
    {
        const size_t at = text.find("\n" + start);
        if (at == std::string::npos)
            return std::string();
        return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    }
}

TEST(RegressionReport, TableRowsGiveEstimateStandardErrorAndT)
{
    non_finite_list non_finite;
    const std::string table = result_table(regression_result(), non_finite);
    // Four blanks pick out the heading row, whose name column is empty.
    EXPECT_EQ(line_of(table, "    "), "                    estimate  std_error  t");
    EXPECT_EQ(line_of(table, "ar1"), "ar1                 0.5       0.125      4");
    EXPECT_EQ(line_of(table, "mean"), "mean                100       2.5        40");
    EXPECT_EQ(line_of(table, "promo"), "promo               -6        0.75       -8");
    EXPECT_TRUE(non_finite.empty());
}

TEST(RegressionReport, JsonMembersNameEachCoefficient)
{
    non_finite_list non_finite;
    const std::string json = result_json(regression_result(), non_finite);
    // Matching from the member's name to its closing brace also fixes the order and rules out
    // extra coefficients.
    EXPECT_NE(json.find("\"parameters\": {\"ar1\": 0.5, \"mean\": 100, \"promo\": -6},\n"),
              std::string::npos) << json;
    EXPECT_NE(json.find("\"standard_errors\": {\"ar1\": 0.125, \"mean\": 2.5, \"promo\": 0.75},\n"),
              std::string::npos) << json;
    EXPECT_NE(json.find("\"t_values\": {\"ar1\": 4, \"mean\": 40, \"promo\": -8},\n"),
              std::string::npos) << json;
}

TEST(RegressionReport, WithoutStandardErrorsTheirCellsAreNull)
{
    analysis::analysis_result r = regression_result();
    // The two ways of lacking a standard error are tried together: the flag turns off ar1 although
    // 0.125 is still stored, and the NaN below affects promo alone. The mean keeps 2.5 and its t
    // of 40.
    r.se.available = false;
    r.regression[1].se = std::numeric_limits<double>::quiet_NaN();
    non_finite_list non_finite;
    const std::string json = result_json(r, non_finite);
    EXPECT_NE(json.find("\"standard_errors\": {\"ar1\": null, \"mean\": 2.5, \"promo\": null},\n"),
              std::string::npos) << json;
    EXPECT_NE(json.find("\"t_values\": {\"ar1\": null, \"mean\": 40, \"promo\": null},\n"),
              std::string::npos) << json;
}
