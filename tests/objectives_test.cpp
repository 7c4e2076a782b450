// The two objectives through a loaded fit context: the layout of the parameter vector,
// the scalar twin, the switch bytes and the sigma they leave behind.

#include "bit_pattern.h"
#include "fit/fit_context.h"
#include "fit/parameter_layout.h"
#include "model/objectives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using armafit_test::same_double;

namespace
{
    const double not_a_number = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Written into the context before each call, so a call that leaves no sigma shows.
    const double stale_sigma = -777.25;

    const std::vector<double> full_series = {1.0, 2.5, 2.0, 3.5, 3.0, 4.2, 5.1, 4.8, 6.0, 6.3};
    const std::vector<double> one_parameter_series = {0.7, -1.3, 2.05, 0.4, 1.85,
                                                      -0.6, 3.1, 2.2, 0.95};

    // One row of the reference tables: a model, the point where it is evaluated, and the two
    // results expected there. In the rows sigma comes before value, the reverse of the order in
    // outcome.
    struct objective_case
    {
        const char* name;
        int32_t p;
        int32_t q;
        unsigned char has_mean;
        unsigned char has_drift;
        unsigned char has_quadratic;
        // Points to one of the series above, so rows share the data and do not copy it.
        const std::vector<double>* y;
        std::vector<double> x; // in the parameter layout, exactly param_count slots
        double sigma;
        double value;
    };

    // Made by `python3 tests/reference/evaluation_reference.py` (its objective table) and
    // pasted unchanged: the reference's own layout unpacking and evaluation, with a
    // correctly rounded decimal logarithm.
    const std::vector<objective_case> several_parameter_cases = {
        {"full_arma11_three_terms", 1, 1, 1, 1, 1, &full_series,
         {0.5, 0.2, 1.0, 0.1, 0.01}, 0x1.24c01458e1e62p+0, 0x1.e0fc686fac818p+3},
        {"full_arma13_mean_drift", 1, 3, 1, 1, 0, &full_series,
         {0.2, 0.1, 0.4, 0.3, 0.2, 1.0}, 0x1.4dc06f592b7b6p+1, 0x1.745e6fa6ad618p+4},
        {"arma21_quadratic", 2, 1, 0, 0, 1, &full_series,
         {0.3, -0.1, 0.45, 0.013}, 0x1.19b481d672230p+1, 0x1.593e389b330acp+4},
    };

    // One row without parameters, then five models with a single parameter, each at -0.6, 0.35 and
    // 1.3. These rows suit both objectives, since the scalar one takes a single number.
    const std::vector<objective_case> at_most_one_parameter_cases = {
        {"no_parameters", 0, 0, 0, 0, 0, &one_parameter_series,
         {}, 0x1.caa3ae5825886p+0, 0x1.184aa9598535cp+4},
        {"mean_only_x0", 0, 0, 1, 0, 0, &one_parameter_series,
         {-0.6}, 0x1.1eb54d83fb4cdp+1, 0x1.38742939e051cp+4},
        {"mean_only_x1", 0, 0, 1, 0, 0, &one_parameter_series,
         {0.35}, 0x1.9724834e597c4p+0, 0x1.0724226512df3p+4},
        {"mean_only_x2", 0, 0, 1, 0, 0, &one_parameter_series,
         {1.3}, 0x1.7083b13ab819bp+0, 0x1.f192c9b9a6fa1p+3},
        {"drift_only_x0", 0, 0, 0, 1, 0, &one_parameter_series,
         {-0.6}, 0x1.1d6d2088ffe49p+2, 0x1.9b9f2456c2295p+4},
        {"drift_only_x1", 0, 0, 0, 1, 0, &one_parameter_series,
         {0.35}, 0x1.6641d23f6625bp+0, 0x1.e9718698827e1p+3},
        {"drift_only_x2", 0, 0, 0, 1, 0, &one_parameter_series,
         {1.3}, 0x1.5edc9eac36bb9p+2, 0x1.b958308c2ff5cp+4},
        {"quadratic_only_x0", 0, 0, 0, 0, 1, &one_parameter_series,
         {-0.6}, 0x1.510b41d719616p+4, 0x1.3d97b1775ebf0p+5},
        {"quadratic_only_x1", 0, 0, 0, 0, 1, &one_parameter_series,
         {0.35}, 0x1.50dcf92a8382bp+3, 0x1.0ba5b6e8b19fep+5},
        {"quadratic_only_x2", 0, 0, 0, 0, 1, &one_parameter_series,
         {1.3}, 0x1.4f56ed5aeeb68p+5, 0x1.6f2255fdb3251p+5},
        {"ar1_only_x0", 1, 0, 0, 0, 0, &one_parameter_series,
         {-0.6}, 0x1.19f36077a22a6p+1, 0x1.360b527fca794p+4},
        {"ar1_only_x1", 1, 0, 0, 0, 0, &one_parameter_series,
         {0.35}, 0x1.c8d3a67f2036ep+0, 0x1.17b8ae1e4af0cp+4},
        {"ar1_only_x2", 1, 0, 0, 0, 0, &one_parameter_series,
         {1.3}, 0x1.553930aca8e8ep+1, 0x1.51852a3369e64p+4},
        {"ma1_only_x0", 0, 1, 0, 0, 0, &one_parameter_series,
         {-0.6}, 0x1.5c692101dff86p+1, 0x1.5485931b4410bp+4},
        {"ma1_only_x1", 0, 1, 0, 0, 0, &one_parameter_series,
         {0.35}, 0x1.ec9ef01a9de22p+0, 0x1.2295898a3e7e0p+4},
        {"ma1_only_x2", 0, 1, 0, 0, 0, &one_parameter_series,
         {1.3}, 0x1.127e95d1387bbp+4, 0x1.2ecfee25d7aecp+5},
    };

    // Failures name the case instead of dumping its bytes.
    void PrintTo(const objective_case& c, std::ostream* os)
    {
        *os << c.name;
    }

    // A one-parameter model: orders and switches; the series is chosen per test.
    struct model
    {
        const char* name;
        int32_t p;
        int32_t q;
        unsigned char has_mean;
        unsigned char has_drift;
        unsigned char has_quadratic;
    };

    // Replaces what the thread of tests left in the current fit context. The objectives take only
    // x, so the model and series reach them through this call, which must come first in each test.
    void load(int32_t p, int32_t q, const std::vector<double>& y, unsigned char has_mean,
              unsigned char has_drift, unsigned char has_quadratic)
    {
        armafit::load_fit_context(armafit::current_fit_context(), p, q, y.data(),
                                  static_cast<int32_t>(y.size()), has_mean, has_drift,
                                  has_quadratic);
    }

    // The case's model with every switch that is on set to the byte `on`.
    void load(const objective_case& c, unsigned char on = 1)
    {
        // Only switches that are on change: with on = 255, a row of 1, 0, 1 is loaded as 255, 0,
        // 255.
        load(c.p, c.q, *c.y, c.has_mean ? on : 0, c.has_drift ? on : 0,
             c.has_quadratic ? on : 0);
    }

    // x followed by `extra` NaN slots.
    armafit::column_vector vector_of(const std::vector<double>& x, long extra = 0)
    {
        const long size = static_cast<long>(x.size());
        armafit::column_vector v(size + extra);
        // For x = {0.35} and extra = 3 the vector is 0.35, NaN, NaN, NaN. A NaN carries through
        // arithmetic, so an objective that used a slot past the parameters would be likely to show
        // it in its result.
        for (long i = 0; i < size + extra; ++i)
            v(i) = i < size ? x[static_cast<std::size_t>(i)] : not_a_number;
        return v;
    }

    // What one evaluation produces: the returned value and the sigma it stores on the side. Both
    // are compared, because a caller of the library gets both.
    struct outcome
    {
        double value;
        double sigma; // as the call left it in the fit context
    };

    // Needs a model loaded beforehand, and x with at least as many slots as that model has
    // parameters.
    outcome vector_objective(const armafit::column_vector& x)
    {
        armafit::fit_context& ctx = armafit::current_fit_context();
        // Overwrites the sigma of the previous call. Without this, an evaluation that stored
        // nothing could pass on a correct value left by an earlier one.
        ctx.sigma = stale_sigma;
        const double value = armafit::neg_log_likelihood(x);
        return {value, ctx.sigma};
    }

    // Goes through the same steps as vector_objective, stale sigma included, so that the two
    // outcomes can be compared directly.
    outcome scalar_objective(double x)
    {
        armafit::fit_context& ctx = armafit::current_fit_context();
        ctx.sigma = stale_sigma;
        const double value = armafit::neg_log_likelihood_1d(x);
        return {value, ctx.sigma};
    }

    void expect_outcome(const outcome& actual, double value, double sigma)
    {
        // Both checks are non-fatal, so one failing run reports on value and sigma alike.
        EXPECT_TRUE(same_double(actual.value, value)) << "value";
        EXPECT_TRUE(same_double(actual.sigma, sigma)) << "sigma in the fit context";
    }

    // GoogleTest appends this to the test's name, so names must be unique within a table and hold
    // only letters, digits and underscores.
    std::string case_name(const ::testing::TestParamInfo<objective_case>& info)
    {
        return info.param.name;
    }

    // The fixture keeps no state. What the tests share is the global fit context, which each of
    // them loads afresh and so does not depend on the order of the tests.
    class objective_test : public ::testing::TestWithParam<objective_case>
    {
    };

    TEST_P(objective_test, vector_objective_matches_the_reference)
    {
        const objective_case& c = GetParam();
        load(c);
        expect_outcome(vector_objective(vector_of(c.x)), c.value, c.sigma);
    }

    // Expects exactly the results of the unpadded vector, with three NaN slots after the
    // parameters.
    TEST_P(objective_test, slots_beyond_param_count_are_never_read)
    {
        const objective_case& c = GetParam();
        load(c);
        expect_outcome(vector_objective(vector_of(c.x, 3)), c.value, c.sigma);
    }

    TEST_P(objective_test, any_nonzero_switch_byte_is_on)
    {
        const objective_case& c = GetParam();
        // Neither byte equals 1. 2 also has its lowest bit clear, so a test of that bit alone
        // would fail here, as would a comparison with 1.
        for (const unsigned char on : {2, 255})
        {
            SCOPED_TRACE(static_cast<int>(on));
            load(c, on);
            expect_outcome(vector_objective(vector_of(c.x)), c.value, c.sigma);
            // The scalar objective is tried only where x holds its one argument. Rows with several
            // parameters cannot be expressed through it, and the row without any has no x[0] to
            // read.
            if (c.x.size() == 1)
                expect_outcome(scalar_objective(c.x[0]), c.value, c.sigma);
        }
    }

    INSTANTIATE_TEST_SUITE_P(several, objective_test,
                             ::testing::ValuesIn(several_parameter_cases), case_name);
    INSTANTIATE_TEST_SUITE_P(at_most_one, objective_test,
                             ::testing::ValuesIn(at_most_one_parameter_cases), case_name);

    // Kept apart from objective_test because its suite is built from the second table alone; the
    // rows with several parameters have no scalar form.
    class scalar_objective_test : public ::testing::TestWithParam<objective_case>
    {
    };

    TEST_P(scalar_objective_test, matches_the_reference)
    {
        const objective_case& c = GetParam();
        load(c);
        // For one parameter the scalar must reproduce the reference row itself, not merely agree
        // with the vector objective.
        if (c.x.size() == 1)
            expect_outcome(scalar_objective(c.x[0]), c.value, c.sigma);
        else // no active coefficient: the argument does not matter, whatever it holds
            for (const double x : {-0.6, 0.35, 1.3, 1e102, -infinity, not_a_number})
            {
                SCOPED_TRACE(x);
                expect_outcome(scalar_objective(x), c.value, c.sigma);
            }
    }

    INSTANTIATE_TEST_SUITE_P(at_most_one, scalar_objective_test,
                             ::testing::ValuesIn(at_most_one_parameter_cases), case_name);

    // Reaches beyond the tables' three points: both signed zeros, the smallest subnormal, values
    // at and around 1, the magnitude 1e102 on both sides, infinities and NaN. No reference values
    // exist for these, so the tests below compare the two objectives with each other.
    const double sweep[] = {-1e102, -2.5, -1.0, -0.6, -0.0, 0.0, 5e-324, 0.35, 0.999,
                            1.0, 1.3, 7.25, 1e102, infinity, -infinity, not_a_number};

    TEST(objectives_agree, on_every_one_parameter_model_at_any_x)
    {
        // In every row the orders and switches add up to one parameter, so a one-slot vector fits
        // each model. With two series and 16 points, that makes 160 comparisons.
        const model models[] = {{"mean", 0, 0, 1, 0, 0}, {"drift", 0, 0, 0, 1, 0},
                                {"quadratic", 0, 0, 0, 0, 1}, {"ar1", 1, 0, 0, 0, 0},
                                {"ma1", 0, 1, 0, 0, 0}};
        for (const std::vector<double>* y : {&full_series, &one_parameter_series})
            for (const model& m : models)
            {
                // One load serves the whole sweep. This relies on an evaluation leaving the model
                // and series in the context as they were, so that both objectives see the same
                // problem at every x.
                load(m.p, m.q, *y, m.has_mean, m.has_drift, m.has_quadratic);
                for (const double x : sweep)
                {
                    // to_string prints six decimals, so 5e-324 appears as 0.000000, the same as
                    // 0.0.
                    SCOPED_TRACE(std::string(m.name) + " at " + std::to_string(x));
                    const outcome vector = vector_objective(vector_of({x}));
                    const outcome scalar = scalar_objective(x);
                    // The vector result stands in the place of the expected value here; its own
                    // correctness is checked against the reference tables above.
                    expect_outcome(scalar, vector.value, vector.sigma);
                }
            }
    }

    TEST(objectives_agree, without_parameters_the_scalar_equals_the_empty_vector)
    {
        load(0, 0, full_series, 0, 0, 0);
        // The empty braces make a vector of length zero, which is the full parameter set of this
        // model.
        const outcome empty = vector_objective(vector_of({}));
        // Requires a finite value before comparing, so that the loop cannot succeed merely because
        // both objectives return the same NaN or infinity. ASSERT ends the test here if it fails.
        ASSERT_TRUE(std::isfinite(empty.value));
        for (const double x : sweep)
        {
            SCOPED_TRACE(x);
            // The expected outcome is the same for every x, NaN and infinities included, since the
            // argument has no coefficient to stand for.
            expect_outcome(scalar_objective(x), empty.value, empty.sigma);
        }
    }
}
