// The fast automatic search: which candidates the screen sends to a full fit, and that the
// search then ranks those fits alone.
#include "series.h"

#include "analysis/analyse_series.h"
#include "analysis/choice/candidate_screen.h"
#include "analysis/choice/least_squares_refine.h"
#include "analysis/default_start.h"
#include "model/evaluation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <tuple>
#include <vector>

namespace
{
    using namespace armafit::analysis;

    typedef std::tuple<int32_t, int32_t, bool> order_key; // p, q, constant

    order_key key_of(const model_spec& m)
    {
        return order_key(m.p, m.q, m.mean);
    }

    model_spec with_mean(bool mean)
    {
        model_spec m;
        m.mean = mean;
        return m;
    }

    // An ARMA(1,1) with mean 4, phi 0.6, theta 0.3.
    std::vector<double> plain_series()
    {
        return analysis_test::arma11(analysis_test::lcg(200, 5), 0.6, 0.3, 4.0);
    }

    // The screen's ranking, found here by a plain exchange sort over its judgements.
    std::vector<size_t> screen_ranking(const std::vector<screened_candidate>& s)
    {
        std::vector<size_t> ranked;
        for (size_t i = 0; i < s.size(); ++i)
            ranked.push_back(i);
        for (size_t a = 0; a < ranked.size(); ++a)
            for (size_t b = a + 1; b < ranked.size(); ++b)
            {
                const screened_candidate& x = s[ranked[a]];
                const screened_candidate& z = s[ranked[b]];
                if ((z.admissible && !x.admissible) ||
                    (z.admissible == x.admissible && z.score < x.score))
                    std::swap(ranked[a], ranked[b]);
            }
        return ranked;
    }

    TEST(candidate_screen, sends_the_best_few_to_a_fit_and_the_smallest_when_few_are_admissible)
    {
        const std::vector<double> y = plain_series();
        const order_limits limits{3, 3, 4};
        for (int64_t keep : {0, 1, 3, 40})
        {
            const std::vector<screened_candidate> s = screen_candidates(
                {with_mean(false), with_mean(true)}, limits, y.data(), 200, 0, criterion::aicc, keep);
            ASSERT_EQ(static_cast<int64_t>(s.size()), 2 * candidate_count(limits));
            const std::vector<size_t> ranked = screen_ranking(s);
            int64_t admissible = 0;
            for (const screened_candidate& c : s)
                admissible += c.admissible ? 1 : 0;
            // Most of these estimates are admissible, but not 40 of them.
            ASSERT_GE(admissible, 3);
            ASSERT_LT(admissible, 40);
            std::set<order_key> expected;
            for (int64_t i = 0; i < keep && i < static_cast<int64_t>(s.size()); ++i)
                expected.insert(key_of(s[ranked[static_cast<size_t>(i)]].model));
            for (const screened_candidate& c : s)
                if (admissible < keep && c.model.p + c.model.q <= 1)
                    expected.insert(key_of(c.model));
            std::set<order_key> fitted;
            size_t i = 0;
            for (bool mean : {false, true})
                for (int32_t p = 0; p <= 3; ++p)
                    for (int32_t q = 0; q <= 3; ++q)
                        if (p + q <= 4)
                        {
                            // In the order term set, p, then q, as the selection fits them.
                            EXPECT_EQ(key_of(s[i].model), order_key(p, q, mean));
                            EXPECT_FALSE(std::isnan(s[i].score));
                            if (s[i].fitted)
                                fitted.insert(key_of(s[i].model));
                            ++i;
                        }
            EXPECT_EQ(fitted, expected) << "keep " << keep;
            // The series is an ARMA(1,1) with mean 4, far from zero: the screen's best has
            // the mean and an order near the true one.
            const model_spec& best = s[ranked.front()].model;
            EXPECT_TRUE(best.mean);
            EXPECT_GE(best.p, 1);
            EXPECT_LE(best.p + best.q, 3);
        }
    }

    // The estimate is never worse than a start it refines: below the objective at the
    // default and the Hannan-Rissanen start of every candidate.
    TEST(candidate_screen, estimates_lie_below_their_starts)
    {
        const std::vector<double> y = plain_series();
        const order_limits limits{2, 2, 4};
        const std::vector<screened_candidate> s =
            screen_candidates({with_mean(true)}, limits, y.data(), 200, 0, criterion::aicc, 1);
        int64_t lower = 0;
        for (const screened_candidate& c : s)
        {
            std::vector<double> e(static_cast<size_t>(armafit::residual_count(c.model.p, c.model.q, 200)));
            auto value_at = [&](const std::vector<double>& x) {
                return armafit::evaluate(c.model.p, c.model.q, y.data(), 200,
                                         model_coefficients(c.model, x.data()), e.data()).value;
            };
            ASSERT_EQ(c.estimate.size(), static_cast<size_t>(free_parameters(c.model)));
            EXPECT_EQ(c.value, value_at(c.estimate));
            const double at_default = value_at(default_start(c.model, y.data(), 200));
            EXPECT_LE(c.value, at_default) << model_name(c.model);
            lower += c.value < at_default - 1.0 ? 1 : 0;
        }
        // The default start's zeros leave the ARMA(1,1) unexplained: far above every estimate.
        EXPECT_EQ(lower, static_cast<int64_t>(s.size()) - 1) << "all but the white noise";
    }

    // A pure autoregression with or without a mean takes its regression's point, which
    // is the least-squares one: its residuals orthogonal to every lag and to the constant
    // (summed here in long double), and no higher, beyond rounding, than all the steps from
    // the default start reach.
    TEST(candidate_screen, a_pure_autoregression_is_at_its_least_squares_point)
    {
        const std::vector<double> y = plain_series();
        const order_limits limits{4, 1, 5};
        for (bool mean : {false, true})
        {
            const std::vector<screened_candidate> s =
                screen_candidates({with_mean(mean)}, limits, y.data(), 200, 0, criterion::aicc, 1);
            int checked = 0;
            for (const screened_candidate& c : s)
            {
                if (c.model.q != 0 || c.model.p == 0)
                    continue;
                const int32_t p = c.model.p;
                std::vector<double> e(static_cast<size_t>(armafit::residual_count(p, 0, 200)));
                armafit::evaluate(p, 0, y.data(), 200, model_coefficients(c.model, c.estimate.data()), e.data());
                long double ee = 0.0L;
                for (size_t t = static_cast<size_t>(p); t < e.size(); ++t)
                    ee += static_cast<long double>(e[t]) * e[t];
                for (int32_t lag = 0; lag <= p; ++lag)
                {
                    if (lag == 0 && !mean)
                        continue;
                    long double dot = 0.0L, xx = 0.0L;
                    for (size_t t = static_cast<size_t>(p); t < e.size(); ++t)
                    {
                        const long double x = lag == 0 ? 1.0L : y[t - static_cast<size_t>(lag)];
                        dot += e[t] * x;
                        xx += x * x;
                    }
                    EXPECT_LE(std::fabs(dot), 1e-10L * std::sqrt(ee * xx)) << model_name(c.model) << ", lag " << lag;
                }
                const refined_point stepped =
                    least_squares_refine(c.model, y.data(), 200, default_start(c.model, y.data(), 200));
                // Both are the one minimum, so they differ by rounding alone.
                EXPECT_LE(c.value, stepped.value + 1e-12 * std::fabs(stepped.value)) << model_name(c.model);
                ++checked;
            }
            EXPECT_EQ(checked, 4);
        }
    }

    TEST(candidate_screen, the_fast_search_ranks_the_screened_fits_and_finds_the_plain_answer)
    {
        const std::vector<double> y = plain_series();
        analysis_request request;
        request.automatic = true;
        request.rank_by = criterion::aicc;
        request.max_diff = 0;
        request.search = search_kind::exhaustive;
        const analysis_result all = analyse_series(y, request);
        request.search = search_kind::fast;
        const analysis_result fast = analyse_series(y, request);
        EXPECT_TRUE(all.choice.screen.empty());
        std::set<order_key> marked, fitted;
        for (const screened_candidate& s : fast.choice.screen)
            if (s.fitted)
                marked.insert(key_of(s.model));
        for (const candidate& c : fast.candidates)
            fitted.insert(key_of(c.fit.model));
        EXPECT_EQ(fitted, marked);
        EXPECT_EQ(fast.candidates.size(), marked.size());
        EXPECT_LT(fast.candidates.size(), all.candidates.size());
        EXPECT_EQ(key_of(fast.fit.model), key_of(all.fit.model));
        ASSERT_EQ(fast.fit.params.size(), all.fit.params.size());
        // The two searches may reach the one optimum from different starts: equal to well
        // within the polish's agreement, not bit for bit.
        for (size_t i = 0; i < all.fit.params.size(); ++i)
            EXPECT_NEAR(fast.fit.params[i], all.fit.params[i], 1e-6 * (1.0 + std::fabs(all.fit.params[i])));
        for (size_t i = 1; i < fast.candidates.size(); ++i)
            EXPECT_LE(fast.candidates[i - 1].rank, fast.candidates[i].rank == 0 ? INT64_MAX : fast.candidates[i].rank);
    }
}
