// The one-cell name of a fit: the model, then its seasonal transforms after "; ".
#include "analysis/model_label.h"

#include <gtest/gtest.h>

namespace
{
    using namespace armafit::analysis;

    // The table below fills this by position, so a field added or moved here shifts every row:
    // test name, model, ordinary difference, seasonal treatment, expected text.
    struct label_case
    {
        const char* name;
        model_spec model;
        int32_t diff;
        seasonal_treatment season;
        const char* label; // written out by hand
    };

    class model_label_test : public ::testing::TestWithParam<label_case>
    {
    };

    TEST_P(model_label_test, names_the_model_then_its_seasonal_steps)
    {
        const label_case& c = GetParam();
        // Only these three parts of the result are set and the rest keep their defaults, so a
        // label that came to draw on another field would need it filled in here.
        analysis_result r;
        r.fit.model = c.model;
        r.diff = c.diff;
        r.seasonal = c.season;
        EXPECT_EQ(model_label(r), c.label);
    }

    // In the season's braces come the period, the seasonal difference, the method, the log flag
    // and the list of several periods. An ordinary difference turns the name from ARMA(p,q) into
    // ARIMA(p,d,q): {0, 1} with diff 1 reads ARIMA(0,1,1). A single MSTL period sits in the first
    // field with the list left empty.
    const label_case cases[] = {
        {"no_season", {1, 1, true, false, false}, 0, {}, "ARMA(1,1) with mean"},
        // A period alone, for --auto to choose from, transforms nothing.
        {"period_without_a_step", {2, 0, true, false, false}, 0, {12, 0, deseason_method::none, false, {}},
         "ARMA(2,0) with mean"},
        {"log_and_seasonal_difference", {2, 0, true, false, false}, 0,
         {12, 1, deseason_method::none, true, {}}, "ARMA(2,0) with mean; log, seasonal difference at lag 12"},
        {"log_and_adjustment_then_d", {0, 1, true, false, false}, 1, {12, 0, deseason_method::stl, true, {}},
         "ARIMA(0,1,1) with mean; log, STL seasonal adjustment, period 12"},
        {"seasonal_difference_no_terms", {0, 0, false, false, false}, 1, {4, 1, deseason_method::none, false, {}},
         "ARIMA(0,1,0); seasonal difference at lag 4"},
        {"mstl_at_two_periods", {1, 0, true, false, false}, 0, {0, 0, deseason_method::mstl, false, {48, 336}},
         "ARMA(1,0) with mean; MSTL adjustment at periods 48, 336"},
        {"log_and_mstl_at_one_period", {1, 0, true, false, false}, 0, {24, 0, deseason_method::mstl, true, {}},
         "ARMA(1,0) with mean; log, MSTL adjustment at period 24"},
    };

    INSTANTIATE_TEST_SUITE_P(labels, model_label_test, ::testing::ValuesIn(cases),
                             [](const ::testing::TestParamInfo<label_case>& info) {
                                 // GoogleTest needs these names unique and made of letters, digits
                                 // and underscores.
                                 return std::string(info.param.name);
                             });
}
