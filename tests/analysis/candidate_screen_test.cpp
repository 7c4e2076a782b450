// The fast automatic search: which candidates the screen sends to a full fit, and that the
// search then ranks those fits alone.
#include "series.h"

#include "analysis/analyse_series.h"
#include "analysis/choice/candidate_screen.h"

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

    TEST(candidate_screen, sends_the_best_few_their_neighbours_and_the_smallest_to_a_fit)
    {
        const std::vector<double> y = plain_series();
        const order_limits limits{3, 3, 4};
        for (int64_t keep : {0, 1, 3})
        {
            const std::vector<screened_candidate> s = screen_candidates(
                {with_mean(false), with_mean(true)}, limits, y.data(), 200, 0, criterion::aicc, keep);
            ASSERT_EQ(static_cast<int64_t>(s.size()), 2 * candidate_count(limits));
            // The screen's ranking, found here by a plain search over its scores.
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
            std::set<order_key> expected;
            for (int64_t i = 0; i < keep; ++i)
                expected.insert(key_of(s[ranked[static_cast<size_t>(i)]].model));
            const model_spec& best = s[ranked.front()].model;
            for (const screened_candidate& c : s)
            {
                const int32_t step = std::abs(c.model.p - best.p) + std::abs(c.model.q - best.q);
                if ((c.model.mean == best.mean && step == 1) ||
                    (c.model.mean != best.mean && step == 0) || c.model.p + c.model.q <= 1)
                    expected.insert(key_of(c.model));
            }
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
            // The series' mean is 4, far from zero: the screen's best has one.
            EXPECT_TRUE(best.mean);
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

namespace
{
    using namespace armafit::analysis;

    // Around ARMA(2,1) with mean in p, q <= 3: the eight orders next to it, worked by hand,
    // and ARMA(2,1) without; one of them already marked stays so and is not counted again.
    TEST(candidate_screen, widens_around_the_best_fit_to_its_unfitted_neighbours)
    {
        std::vector<screened_candidate> screen;
        for (bool mean : {false, true})
            for (int32_t p = 0; p <= 3; ++p)
                for (int32_t q = 0; q <= 3; ++q)
                {
                    screened_candidate s;
                    s.model.mean = mean;
                    s.model.p = p;
                    s.model.q = q;
                    screen.push_back(s);
                }
        std::vector<char> fit_only(screen.size(), 0);
        model_spec best;
        best.mean = true;
        best.p = 2;
        best.q = 1;
        const size_t already = 16 + 1 * 4 + 1; // ARMA(1,1) with mean
        fit_only[already] = 1;
        EXPECT_TRUE(widen_around(best, screen, fit_only));
        std::set<std::tuple<int32_t, int32_t, bool>> marked;
        for (size_t i = 0; i < screen.size(); ++i)
        {
            if (fit_only[i])
                marked.insert(std::make_tuple(screen[i].model.p, screen[i].model.q, screen[i].model.mean));
            EXPECT_EQ(screen[i].fitted, fit_only[i] && i != already) << i;
        }
        const std::set<std::tuple<int32_t, int32_t, bool>> expected{
            {1, 0, true}, {1, 1, true}, {1, 2, true}, {2, 0, true}, {2, 2, true},
            {3, 0, true}, {3, 1, true}, {3, 2, true}, {2, 1, false}};
        EXPECT_EQ(marked, expected);
        // Asked again, nothing is left to mark.
        EXPECT_FALSE(widen_around(best, screen, fit_only));
    }
}
