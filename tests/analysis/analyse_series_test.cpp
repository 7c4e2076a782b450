// The single-series pipeline: what it promises the tool, the Python module and the batch.
#include "analysis/analyse_series.h"
#include "analysis/analysis_error.h"
#include "analysis/default_start.h"
#include "armafit.h"
#include "series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace armafit::analysis;

namespace
{
    // Both the kind and the text must match within the same warning; a warning of the right kind
    // with other wording does not count.
    bool has_warning(const analysis_result& a, warning_kind kind, const std::string& part)
    {
        for (const analysis_warning& w : a.warnings)
            if (w.kind == kind && w.text.find(part) != std::string::npos)
                return true;
        return false;
    }

    TEST(analyse_series, without_scaling_or_polish_is_one_min_wrapper_call)
    {
        const std::vector<double> y = analysis_test::arma11(analysis_test::lcg(200, 5), 0.6, 0.3, 1e4);
        analysis_request r;
        r.model.p = 1;
        r.model.q = 1;
        r.model.mean = true;
        r.scale = false;
        r.polish = false;
        const analysis_result a = analyse_series(y, r);
        // The start holds three values: the AR and MA coefficients and the mean. The two slots
        // added by the resize are where min_wrapper leaves sigma, at index 3, and the objective,
        // at index 4.
        std::vector<double> params = default_start(r.model, y.data(), 200);
        params.resize(5);
        ASSERT_EQ(min_wrapper(1, 1, 0, y.data(), 200, params.data(), 1, 0, 0), 1.0);
        // Compared exactly, not within a tolerance: with scaling and polish off, the pipeline must
        // add no arithmetic of its own to the direct call's numbers.
        EXPECT_EQ(a.fit.params, std::vector<double>(params.begin(), params.begin() + 3));
        EXPECT_EQ(a.fit.sigma, params[3]);
        EXPECT_EQ(a.fit.neg_log_likelihood, params[4]);
        EXPECT_EQ(a.fit.refits, 0);
        EXPECT_TRUE(a.fit.searched);
        EXPECT_EQ(a.scale_exponent, 0);
    }

    TEST(analyse_series, says_when_the_start_is_not_searched_from)
    {
        const std::vector<double> y = analysis_test::lcg(60, 11);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Each start lies outside the accepted range in its own way: too large, too small, not a
        // number, infinite. The start must come back unchanged as the parameter, so a caller can
        // see what was refused.
        for (double start : {1e103, -1e103, nan, std::numeric_limits<double>::infinity()})
        {
            SCOPED_TRACE(start);
            analysis_request r;
            r.model.p = 1;
            r.start = {start};
            const analysis_result a = analyse_series(y, r);
            EXPECT_FALSE(a.fit.searched);
            // The count of refits is 1 although nothing was searched, so it cannot serve to tell
            // whether a search ran; the searched flag does that.
            EXPECT_EQ(a.fit.refits, 1);
            if (std::isnan(start))
                EXPECT_TRUE(std::isnan(a.fit.params[0]));
            else
                EXPECT_EQ(a.fit.params[0], start);
            EXPECT_TRUE(has_warning(a, warning_kind::start_not_searched,
                                    "the start of ar1 is not a number or outside [-1e102, 1e102], "
                                    "so no search ran"));
            // Curvature at a start that was never searched from is no standard error.
            EXPECT_FALSE(a.se.available);
            EXPECT_TRUE(has_warning(a, warning_kind::no_standard_errors,
                                    "no standard errors: the start is not an estimate"));
        }
        analysis_request r;
        r.model.p = 1;
        // The limit itself is accepted, so the range is closed.
        r.start = {1e102};
        EXPECT_TRUE(analyse_series(y, r).fit.searched);
    }

    // A request that must be refused on a series of n values. The message is compared whole, so
    // any change of wording in the pipeline has to be made here too.
    struct refusal
    {
        const char* name;
        analysis_request request;
        int n;
        const char* message;
    };

    // A selection over AR orders up to P and MA orders up to Q, with everything else left at its
    // default.
    analysis_request selection(int32_t P, int32_t Q, bool mean)
    {
        analysis_request r;
        r.select = true;
        r.max_p = P;
        r.max_q = Q;
        r.model.mean = mean;
        return r;
    }

    TEST(analyse_series, refuses_what_it_cannot_do_before_fitting)
    {
        std::vector<refusal> cases;
        // The count is 60 + 0 coefficients and sigma, 61, against 60 observations.
        cases.push_back({"orders that no series of 60 can estimate", selection(60, 0, false), 60,
                         "order selection up to ARMA(60,0): its largest candidate has 61 parameters "
                         "with sigma, too many for 60 observations (n must exceed them)"});
        cases.push_back({"ARMA(50,50) on 60", selection(50, 50, false), 60,
                         "order selection up to ARMA(50,50): its largest candidate has 101 "
                         "parameters with sigma, too many for 60 observations (n must exceed them)"});
        // The candidates are compared on the residuals that all of them have, which start at the
        // largest order: 60 - 20 = 40. The largest candidate has 20 + 20 coefficients, a mean and
        // sigma, 42 in all. That is below 60, so only the rule on the common sample can refuse
        // this case.
        cases.push_back({"a common sample too short", selection(20, 20, true), 60,
                         "order selection up to ARMA(20,20) with mean: the common sample "
                         "(observations 20 .. 59) has 40 residuals, too few for the largest "
                         "candidate's 42 parameters with sigma"});
        analysis_request r;
        r.diff = 3;
        cases.push_back({"difference order 3", r, 10, "difference order 3: expected 0, 1 or 2"});
        // The same request is edited from case to case and copied into the list by each push_back.
        // It is set back to a fresh one where a leftover setting would trigger another refusal.
        r.diff = 2;
        cases.push_back({"differencing the whole series away", r, 2,
                         "differencing 2 times needs more than 2 observations, not 2"});
        r = analysis_request();
        r.levels = {95.0, 100.0};
        cases.push_back({"a level of 100", r, 10,
                         "interval level 100: expected a percentage between 0 and 100"});
        r = analysis_request();
        r.model.p = 1;
        r.start = {0.1, 0.2};
        cases.push_back({"the wrong number of starting values", r, 10,
                         "2 starting values given, ARMA(1,0) has 1"});
        r = selection(1, 1, false);
        r.start = {0.1};
        cases.push_back({"starting values with a selection", r, 10,
                         "order selection starts every candidate from its default start; no "
                         "starting values can be given"});
        cases.push_back({"no observations", analysis_request(), 0, "no observations"});
        // A model needs more observations than its parameters and sigma: an exact fit of
        // ARMA(2,0) with mean to 4 values would give sigma 0 and intervals of no width.
        r = analysis_request();
        // Two coefficients, the mean and sigma make 4, and n must be greater than that, so 4
        // values are one too few.
        r.model.p = 2;
        r.model.mean = true;
        cases.push_back({"ARMA(2,0) with mean on 4", r, 4,
                         "n = 4 is too short for ARMA(2,0) with mean (4 parameters with sigma "
                         "need n > 4)"});
        // Without the mean and with one AR term there are 2 parameters. Differencing once leaves 3
        // - 1 = 2 values, so the rule is applied to the length after differencing.
        r.model.mean = false;
        r.model.p = 1;
        r.diff = 1;
        cases.push_back({"ARIMA(1,1,0) on 3", r, 3,
                         "n = 3 is too short for ARIMA(1,1,0) (2 parameters with sigma need "
                         "n - 1 > 2)"});
        r = analysis_request();
        // One step past the limit, so the test also fixes that the limit counts as the longest
        // horizon allowed.
        r.horizon = max_horizon + 1;
        cases.push_back({"a horizon beyond the longest", r, 10,
                         "forecast horizon 1000001: at most 1000000 steps"});
        for (const refusal& c : cases)
        {
            SCOPED_TRACE(c.name);
            const std::vector<double> y = analysis_test::lcg(c.n, 1);
            try
            {
                // The result is dropped, as the call has to throw. The line after it is reached
                // only when the request was accepted.
                analyse_series(y.data(), c.n, c.request);
                ADD_FAILURE() << "not refused";
            }
            catch (const analysis_error& e)
            {
                EXPECT_EQ(std::string(e.what()), c.message);
            }
        }
        std::vector<double> y = analysis_test::lcg(10, 1);
        // A single infinite value among ten is enough for a refusal. Only the type of the error is
        // checked here, not its text.
        y[4] = std::numeric_limits<double>::infinity();
        EXPECT_THROW(analyse_series(y, analysis_request()), analysis_error);
    }

    TEST(analyse_series, ranks_the_admissible_candidates_first_and_marks_the_best)
    {
        // Over-differenced white noise: its MA(1) has theta = -1, a unit root.
        analysis_request r = selection(2, 2, false);
        r.diff = 1;
        const std::vector<double> y = analysis_test::lcg(400, 21);
        const analysis_result a = analyse_series(y, r);
        // Orders 0 to 2 on both sides give 3 * 3 = 9 candidates, and all are listed, including
        // those that are not ranked.
        ASSERT_EQ(a.candidates.size(), 9u);
        // Stays true until the first unranked candidate and never turns back, so a ranked one
        // further down fails the comparison. Ranks must run 1, 2, 3 without gaps, and unranked
        // candidates carry 0.
        bool ranked_part = true;
        int64_t rank = 0;
        for (const candidate& c : a.candidates)
        {
            if (!c.ranked)
                ranked_part = false;
            EXPECT_EQ(c.ranked, ranked_part) << "a ranked candidate after an unranked one";
            EXPECT_EQ(c.ranked, admissible(c.fit.roots));
            if (c.ranked)
                EXPECT_EQ(c.rank, ++rank);
            else
                EXPECT_EQ(c.rank, 0);
        }
        // The fit reported for the whole analysis is the first candidate of the list, which is why
        // the order of the list matters and not just the rank numbers.
        EXPECT_EQ(a.fit.params, a.candidates.front().fit.params);
        EXPECT_TRUE(admissible(a.fit.roots));
        // With this set, admissibility no longer keeps a candidate out of the ranking, so each
        // position in the list has its rank, from 1 up.
        r.allow_inadmissible = true;
        const analysis_result all = analyse_series(y, r);
        for (size_t i = 0; i < all.candidates.size(); ++i)
            EXPECT_EQ(all.candidates[i].rank, static_cast<int64_t>(i + 1));
    }

    // Each warning carries the kind that its text names: a batch counts the kinds alone.
    TEST(analyse_series, gives_each_warning_its_kind)
    {
        // The position in this table matters: the first four kinds can come from a single fit and
        // must all be seen at the end, while the last two need a selection.
        const std::vector<std::pair<warning_kind, std::string>> says = {
            {warning_kind::start_not_searched, "so no search ran"},
            {warning_kind::not_stationary, " is not stationary: an AR root has modulus "},
            {warning_kind::not_invertible, " is not invertible: an MA root has modulus "},
            {warning_kind::no_standard_errors, "no standard errors: "},
            {warning_kind::none_admissible, "no candidate is admissible"},
            {warning_kind::candidate_not_estimable, " could not be estimated"},
        };
        analysis_request arma11, ar1;
        arma11.model.p = arma11.model.q = 1;
        arma11.model.mean = true;
        ar1.model.p = 1;
        // An infinite start stops the search, so this one request gives both the warning about the
        // start and the one about missing standard errors.
        ar1.start = {std::numeric_limits<double>::infinity()};
        // Short white noise fitted as ARMA(1,1) comes out not invertible or not stationary
        // now and then. A series too short for its model is refused (refuses_what_it_cannot_do_before_fitting),
        // so too_short is no longer given.
        std::vector<analysis_result> results{analyse_series(analysis_test::lcg(30, 4), ar1)};
        for (uint64_t seed = 1; seed <= 40; ++seed)
            results.push_back(analyse_series(analysis_test::lcg(25, seed), arma11));
        std::vector<bool> seen(says.size(), false);
        for (const analysis_result& a : results)
            for (const analysis_warning& w : a.warnings)
                for (size_t k = 0; k < says.size(); ++k)
                    if (w.kind == says[k].first)
                    {
                        // Checked for every warning of every result, so a text filed under the
                        // wrong kind fails even if that kind was seen properly elsewhere.
                        EXPECT_NE(w.text.find(says[k].second), std::string::npos) << w.text;
                        seen[k] = true;
                    }
        // The kinds of one fit; those of a selection are not reached here.
        for (size_t k = 0; k < 4; ++k)
            EXPECT_TRUE(seen[k]) << says[k].second;
    }

    TEST(analyse_series, keeps_the_residuals_that_it_forecasts_from)
    {
        const std::vector<double> y = analysis_test::arma11(analysis_test::lcg(100, 8), 0.5, 0.4, 3.0);
        analysis_request r;
        r.model.p = 2;
        r.model.q = 1;
        r.model.mean = true;
        r.diff = 1;
        r.keep_residuals = true;
        const analysis_result a = analyse_series(y, r);
        // Differencing once turns 100 observations into 99, and the residuals are counted on that
        // scale. With two AR terms the first residual that can be computed has index 2; the two
        // before it are held as 0, so they add nothing to the sum of squares below.
        ASSERT_EQ(a.residuals.size(), 99u);
        EXPECT_EQ(a.first_residual, 2);
        EXPECT_EQ(a.residuals[0], 0.0);
        EXPECT_EQ(a.residuals[1], 0.0);
        // The objective's sigma is sqrt(S / (n - 1)) of these residuals.
        double S = 0.0;
        for (double e : a.residuals)
            S = S + e * e;
        // The divisor is 99 - 1 = 98, from the differenced length, not from the 97 residuals that
        // were computed. The tolerance is relative to sigma.
        EXPECT_NEAR(a.fit.sigma, std::sqrt(S / 98.0), 1e-14 * a.fit.sigma);
        EXPECT_TRUE(analyse_series(y, analysis_request()).residuals.empty());
    }

    TEST(analyse_series, on_several_threads_gives_the_serial_results)
    {
        std::vector<std::vector<double>> series;
        // The four series differ in seed and in level, from 0 up to 3000, so a result that leaked
        // from one thread into another would show.
        for (int i = 0; i < 4; ++i)
            series.push_back(analysis_test::arma11(analysis_test::lcg(300, 100 + i), 0.5, 0.2, i * 1e3));
        analysis_request r;
        r.model.p = 1;
        r.model.q = 1;
        r.model.mean = true;
        r.horizon = 3;
        // The parallel results have their full size before any thread starts. Each thread then
        // assigns its own element and the vector never grows; appending from the threads would be
        // a data race.
        std::vector<analysis_result> serial, parallel(4);
        for (const std::vector<double>& y : series)
            serial.push_back(analyse_series(y, r));
        std::vector<std::thread> threads;
        // The index is captured by value because the loop changes it while the threads run. The
        // series and the request are shared by reference and only read.
        for (int i = 0; i < 4; ++i)
            threads.emplace_back([&, i] { parallel[i] = analyse_series(series[i], r); });
        // Every thread must be joined before its result is read, and before the vector of threads
        // is destroyed, since destroying a joinable thread ends the program.
        for (std::thread& t : threads)
            t.join();
        for (int i = 0; i < 4; ++i)
        {
            // Exact equality is meant: running side by side may not change even the last bit of
            // the parameters, standard errors or forecasts.
            EXPECT_EQ(parallel[i].fit.params, serial[i].fit.params);
            EXPECT_EQ(parallel[i].se.values, serial[i].se.values);
            EXPECT_EQ(parallel[i].forecast, serial[i].forecast);
        }
    }
}
