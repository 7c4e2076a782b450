// The automatic search and the order selection by the exact likelihood: candidates ranked by
// its criterion, only admissible exact estimates chosen, and every screened candidate fitted
// when the screen's picks all reach the unit circle.
#include "analysis/analyse_series.h"
#include "analysis/analysis_error.h"
#include "analysis/choice/automatic_search.h"
#include "analysis/likelihood/exact_likelihood.h"
#include "analysis/roots.h"

#include "../series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace armafit::analysis;
using analysis_test::lcg;

namespace
{
    analysis_request automatic(estimation_method method, int32_t max_diff)
    {
        analysis_request r;
        r.automatic = true;
        r.max_diff = max_diff;
        r.rank_by = criterion::aicc;
        r.method = method;
        return r;
    }

    // Differenced white noise: an MA(1) with theta = -1, whose exact estimate of any MA part
    // goes to the unit circle while its conditional fits stay inside.
    std::vector<double> over_differenced(int n)
    {
        const std::vector<double> e = lcg(n + 1, 11);
        std::vector<double> w;
        for (int t = 1; t <= n; ++t)
            w.push_back(e[static_cast<size_t>(t)] - e[static_cast<size_t>(t - 1)]);
        return w;
    }

    TEST(exact_search, ranks_by_the_exact_criterion_and_chooses_an_admissible_estimate)
    {
        const std::vector<double> w = over_differenced(1000);
        const analysis_result a = analyse_series(w, automatic(estimation_method::css_ml, 0));
        EXPECT_EQ(a.fit.method, estimation_method::css_ml);
        EXPECT_TRUE(admissible(a.fit.roots));
        // The screen's first picks all went to the circle, so the next ones in its ranking
        // were fitted, screen_keep at a time, until one was admissible: those it marks.
        ASSERT_FALSE(a.choice.screen.empty());
        EXPECT_GT(a.candidates.size(), static_cast<size_t>(screen_keep));
        EXPECT_LT(a.candidates.size(), a.choice.screen.size());
        size_t marked = 0;
        for (const screened_candidate& s : a.choice.screen)
            marked += s.fitted ? 1 : 0;
        EXPECT_EQ(a.candidates.size(), marked);
        // Every candidate left unfitted comes after every fitted one in the screen's ranking
        // (admissible estimates first, then by score), but for those of p + q <= 1 that the
        // screen sends on whenever few of its estimates are admissible.
        for (const screened_candidate& f : a.choice.screen)
            for (const screened_candidate& u : a.choice.screen)
                if (f.fitted && !u.fitted && f.model.p + f.model.q > 1)
                {
                    EXPECT_TRUE(f.admissible > u.admissible ||
                                (f.admissible == u.admissible && !(u.score < f.score)))
                        << model_name(f.model) << " before " << model_name(u.model);
                }
        double previous = -HUGE_VAL;
        for (const candidate& c : a.candidates)
        {
            EXPECT_EQ(c.fit.method, estimation_method::css_ml);
            if (!c.ranked)
                continue;
            EXPECT_TRUE(admissible(c.fit.roots)) << model_name(c.fit.model);
            EXPECT_EQ(c.score, c.fit.aicc) << model_name(c.fit.model);
            EXPECT_GE(c.score, previous);
            previous = c.score;
        }
        // The chosen fit's objective is the exact likelihood at its estimate, on the scale
        // 2^-e it was fitted at, shifted by n e ln 2 to the series' own.
        std::vector<double> scaled(w);
        for (double& v : scaled)
            v = std::ldexp(v, -a.scale_exponent);
        const std::vector<double> params = fitted_scale_params(a.fit, a.scale_exponent);
        const exact_evaluation at = exact_likelihood(a.fit.model, params.data(), scaled.data(), 1000);
        // The shift is formed and added in a different order here: 1e-12 relative covers it.
        EXPECT_NEAR(at.value + 1000.0 * a.scale_exponent * std::log(2.0), a.fit.neg_log_likelihood,
                    1e-12 * std::fabs(a.fit.neg_log_likelihood));
    }

    TEST(exact_search, by_the_conditional_likelihood_keeps_its_own_ranking)
    {
        const std::vector<double> w = over_differenced(1000);
        const analysis_result a = analyse_series(w, automatic(estimation_method::css, 0));
        EXPECT_EQ(a.fit.method, estimation_method::css);
        for (const candidate& c : a.candidates)
        {
            if (c.ranked)
            {
                EXPECT_EQ(c.score, c.common.aicc) << model_name(c.fit.model);
            }
        }
    }

    TEST(exact_search, selects_orders_by_the_exact_criterion_and_refuses_gaps)
    {
        analysis_request r;
        r.select = true;
        r.max_p = 1;
        r.max_q = 1;
        r.model.mean = true;
        r.method = estimation_method::css_ml;
        const analysis_result a = analyse_series(over_differenced(100), r);
        ASSERT_EQ(a.candidates.size(), 4u);
        for (const candidate& c : a.candidates)
        {
            EXPECT_EQ(c.fit.method, estimation_method::css_ml);
            EXPECT_EQ(c.score, c.fit.bic) << model_name(c.fit.model);
        }
        std::vector<double> w = over_differenced(100);
        w[10] = std::nan("");
        EXPECT_THROW(analyse_series(w, r), analysis_error);
    }

    // With gaps the search chooses d and screens on the longest stretch without one, and
    // fits by the exact likelihood on every value; the conditional searches refuse.
    TEST(exact_search, of_a_series_with_gaps_screens_its_longest_complete_stretch)
    {
        std::vector<double> y = lcg(120, 5);
        for (double& v : y)
            v += 3.0;
        y[20] = y[21] = y[90] = std::nan("");
        const analysis_result a = analyse_series(y, automatic(estimation_method::css_ml, 1));
        EXPECT_EQ(a.missing, 3);
        ASSERT_FALSE(a.choice.kpss.empty());
        EXPECT_EQ(a.choice.kpss.front().n, 68); // observations 22 .. 89
        EXPECT_EQ(a.fit.observed, a.diff == 0 ? 117 : 114); // a difference has 5 gaps
        EXPECT_TRUE(admissible(a.fit.roots));
        for (double f : analyse_series(y, [] {
                 analysis_request r = automatic(estimation_method::css_ml, 1);
                 r.horizon = 3;
                 return r;
             }()).forecast)
            EXPECT_TRUE(std::isfinite(f));
        analysis_request exhaustive = automatic(estimation_method::css_ml, 1);
        exhaustive.search = search_kind::exhaustive;
        EXPECT_THROW(analyse_series(y, exhaustive), analysis_error);
        EXPECT_THROW(analyse_series(y, automatic(estimation_method::css, 1)), analysis_error);
    }
}
