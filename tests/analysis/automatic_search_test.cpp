// The automatic search's choices on series whose answer is plain, and the starts of a
// selection rescuing fits where the default start stalls.
#include "series.h"

#include "analysis/analyse_series.h"
#include "analysis/choice/hannan_rissanen.h"
#include "analysis/choice/select_order.h"
#include "analysis/default_start.h"
#include "analysis/fit_model.h"
#include "analysis/series_length.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace armafit::analysis;

    std::vector<double> walk(const std::vector<double>& steps, double drift)
    {
        std::vector<double> y;
        double level = 0.0;
        for (double u : steps)
            y.push_back(level = level + drift + u);
        return y;
    }

    // The automatic search as the tool runs it; orders up to p + q <= 2 where the test is
    // about d and the constant, to keep it fast.
    analysis_request automatic(int32_t max_order = 5)
    {
        analysis_request r;
        r.automatic = true;
        r.rank_by = criterion::aicc;
        r.max_order = order_limits{max_order, max_order, max_order};
        return r;
    }

    bool warns(const analysis_result& r, warning_kind kind)
    {
        for (const analysis_warning& w : r.warnings)
            if (w.kind == kind)
                return true;
        return false;
    }

    // Steps uniform on [-0.5, 0.5) (standard deviation 0.29): a drift of 0.5 a step is a
    // t-ratio near 24 over 200 steps. Without a drift, the steps of seed 1 have a sample
    // mean of t = -0.11; those of seed 11 one of t = -1.78 (by a short Python loop over
    // the same generator), which AICc keeps, so the warning about a weak drift must come.
    TEST(automatic_search, drift_left_out_of_a_random_walk_and_kept_with_a_strong_one)
    {
        struct
        {
            uint64_t seed;
            double drift;
            bool kept, weak;
        } cases[] = {{1, 0.0, false, false}, {1, 0.5, true, false}, {11, 0.0, true, true}};
        for (const auto& c : cases)
            for (search_kind search : {search_kind::exhaustive, search_kind::fast})
            {
                analysis_request request = automatic(2);
                request.search = search;
                const analysis_result r =
                    analyse_series(walk(analysis_test::lcg(200, c.seed), c.drift), request);
                const std::string which = std::to_string(c.seed) + ", drift " + std::to_string(c.drift) +
                                          ", " + search_kind_name(search);
                EXPECT_TRUE(r.automatic);
                EXPECT_EQ(r.diff, 1) << which;
                EXPECT_TRUE(r.choice.constant_tried);
                EXPECT_EQ(r.fit.model.mean, c.kept) << which;
                EXPECT_EQ(r.choice.constant_kept, c.kept);
                EXPECT_EQ(warns(r, warning_kind::weak_drift), c.weak) << which;
                // Both constant choices of every order up to p + q <= 2 were fitted, or screened.
                EXPECT_EQ(search == search_kind::fast ? r.choice.screen.size() : r.candidates.size(), 12u);
                EXPECT_EQ(r.rank_by, criterion::aicc);
            }
    }

    // A line 1 .. 30 with neighbours swapped at a few places: its differences swing between
    // 0, 1 and 2, which an AR(2) with roots of modulus 1.04 takes up (found by the tool on
    // this series), close enough to one to warn. The walk of seed 1 keeps no root at all.
    TEST(automatic_search, warns_of_a_chosen_root_near_one)
    {
        const std::vector<double> swapped{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 12, 13, 15, 14, 16,
                                          18, 17, 19, 21, 20, 22, 24, 23, 25, 27, 26, 28, 30, 29, 31};
        const analysis_result near = analyse_series(swapped, automatic());
        EXPECT_LT(near.fit.roots.ar_modulus, near_unit_root_modulus);
        EXPECT_TRUE(warns(near, warning_kind::near_unit_root));
        const analysis_result walk_fit = analyse_series(walk(analysis_test::lcg(200, 1), 0.0), automatic(2));
        EXPECT_FALSE(warns(walk_fit, warning_kind::near_unit_root));
    }

    // A short series is not refused as too short for a model: the search cuts its orders
    // until every candidate, constant and sigma included, leaves observations over, so
    // each one passes the refusal that a plain fit of it would meet.
    TEST(automatic_search, a_short_series_searches_only_what_its_length_allows)
    {
        for (int n = 4; n <= 12; ++n)
            for (bool trending : {false, true})
            {
                const std::vector<double> u = analysis_test::lcg(n, 7);
                const std::vector<double> y = trending ? walk(u, 0.5) : u;
                SCOPED_TRACE("n = " + std::to_string(n) + (trending ? ", a walk" : ", noise"));
                const analysis_result r = analyse_series(y, automatic());
                EXPECT_LE(r.choice.searched.max_total, 5);
                for (const candidate& c : r.candidates)
                    EXPECT_EQ(too_short_for(c.fit.model, r.diff, n), "") << model_name(c.fit.model);
                model_spec plain = r.fit.model;
                analysis_request again;
                again.model = plain;
                again.diff = r.diff;
                EXPECT_NO_THROW(analyse_series(y, again)) << "a plain fit of the choice";
            }
    }

    // The orders searched are cut to p + q <= trunc(10 log10 n) before the length rule:
    // log10 3000 = 3.477 gives 34, log10 60 = 1.778 gives 17, log10 100 = 2 exactly gives
    // 20 and log10 99 = 1.9956 gives 19 (all by hand). Where that cut binds, max_p and
    // max_q come down to it; where it does not, the orders are as the length rule leaves
    // them (for n = 20 the common sample binds first: 2 P + 2 < 20 at P = p + q = 8).
    TEST(automatic_search, orders_are_cut_to_ten_log10_n)
    {
        struct
        {
            const char* name;
            order_limits wanted;
            int64_t n;
            order_limits searched;
        } cases[] = {
            {"1000 on n = 3000", {1000, 1000, 1000}, 3000, {34, 34, 34}},
            {"50 on n = 3000", {50, 50, 50}, 3000, {34, 34, 34}},
            {"p up to 3, q up to 60", {3, 60, 60}, 3000, {3, 34, 34}},
            {"34 on n = 3000 stays", {34, 34, 34}, 3000, {34, 34, 34}},
            {"a total below the cut keeps p and q", {50, 50, 30}, 3000, {50, 50, 30}},
            {"20 on n = 100 stays", {20, 20, 20}, 100, {20, 20, 20}},
            {"20 on n = 99", {20, 20, 20}, 99, {19, 19, 19}},
            {"1000 on n = 60", {1000, 1000, 1000}, 60, {17, 17, 17}},
            {"the default on n = 20", {5, 5, 5}, 20, {5, 5, 5}},
            {"13 on n = 20, the length rule first", {13, 13, 13}, 20, {8, 8, 8}},
        };
        for (const auto& c : cases)
        {
            const order_limits l = limits_for_length(c.wanted, true, c.n);
            EXPECT_EQ(l.max_p, c.searched.max_p) << c.name;
            EXPECT_EQ(l.max_q, c.searched.max_q) << c.name;
            EXPECT_EQ(l.max_total, c.searched.max_total) << c.name;
        }
    }

    // The search as a caller meets it: --max-order 1000 on 60 values of noise (d = 0,
    // so the constant is tried) searches p + q <= 17 and says so.
    TEST(automatic_search, a_huge_max_order_is_cut_where_the_series_ends_it)
    {
        analysis_request r = automatic(1000);
        r.method = estimation_method::css;
        const analysis_result a = analyse_series(analysis_test::lcg(60, 3), r);
        ASSERT_EQ(a.diff, 0);
        EXPECT_EQ(a.choice.wanted.max_total, 1000);
        EXPECT_EQ(a.choice.searched.max_p, 17);
        EXPECT_EQ(a.choice.searched.max_q, 17);
        EXPECT_EQ(a.choice.searched.max_total, 17);
        // Both constant choices of every p + q <= 17: 2 (18 * 19 / 2).
        EXPECT_EQ(a.choice.screen.size(), 342u);
    }

    // The fast search fits in rounds; its count of fits must still only go up, end at the
    // number of candidates fitted, and never pass its total.
    TEST(automatic_search, counts_its_fits_upwards_across_the_rounds)
    {
        const std::vector<double> y = analysis_test::arma11(analysis_test::lcg(200, 3), 0.6, 0.3, 2.0);
        std::vector<int64_t> done, total;
        const analysis_result r = analyse_series(y, automatic(), [&](int64_t d, int64_t t) {
            done.push_back(d);
            total.push_back(t);
        });
        int64_t fitted = 0;
        for (const screened_candidate& s : r.choice.screen)
            fitted += s.fitted ? 1 : 0;
        ASSERT_FALSE(done.empty());
        EXPECT_LT(fitted, static_cast<int64_t>(r.choice.screen.size())) << "a fast search, not all";
        for (size_t i = 0; i < done.size(); ++i)
        {
            EXPECT_LE(done[i], total[i]);
            if (i > 0)
            {
                EXPECT_GT(done[i], done[i - 1]) << "call " << i;
            }
        }
        EXPECT_EQ(done.back(), fitted);
        EXPECT_EQ(total.back(), fitted);
    }

    // Two fixtures are an ARMA(1,1) with phi = 0.9, theta = -0.8 (nearly cancelling, so the
    // objective has a long flat valley) from analysis_test::lcg: the default start stops in
    // the valley, -2 log L worse by more than 15 than the start that rescues it. The other
    // is an AR(1) of phi = 0.9 read as an MA(1), whose lowest objective lies outside the
    // unit circle, where the searches from the default, the regression and the nested start
    // stop short (-2 log L worse by more than 10) and the least-squares steps do not. The
    // optima lie outside the admissible region, so each is kept where every candidate is
    // ranked.
    struct rescue_case
    {
        std::string name;
        int n;
        uint64_t seed;
        double phi, theta, mu;
        int32_t p, q;
        start_kind rescuer;
        int starts; // default, regression, least squares, and nested where there is one,
                    // each unless it repeats an earlier one
    };

    class rescued_start : public ::testing::TestWithParam<rescue_case>
    {
    };

    TEST_P(rescued_start, beats_the_stalled_default_start)
    {
        const rescue_case& c = GetParam();
        const std::vector<double> y =
            analysis_test::arma11(analysis_test::lcg(c.n, c.seed), c.phi, c.theta, c.mu);
        model_spec m;
        m.p = c.p;
        m.q = c.q;
        m.mean = true;
        const fit_result stalled = fit_model(m, y.data(), c.n, default_start(m, y.data(), c.n), true);
        model_spec terms;
        terms.mean = true;
        order_limits limits;
        limits.max_p = c.p;
        limits.max_q = c.q;
        std::vector<analysis_warning> warnings;
        const std::vector<candidate> all = select_order({terms}, limits, y.data(), c.n, 0, true,
                                                        criterion::bic, true, warnings,
                                                        progress_callback());
        bool found = false;
        for (const candidate& k : all)
            if (k.fit.model.p == c.p && k.fit.model.q == c.q)
            {
                found = true;
                EXPECT_EQ(start_kind_name(k.fit.start), std::string(start_kind_name(c.rescuer)));
                EXPECT_EQ(k.fit.starts, c.starts);
                EXPECT_LT(k.fit.neg_log_likelihood, stalled.value - 5.0);
            }
        EXPECT_TRUE(found);
    }

    // The regression start alone against the default one, as every candidate's fit from its
    // starts takes them: it rescues the first fixture, where the least-squares steps from it
    // (a start of their own) would go further still.
    TEST(rescued_start, the_regression_start_beats_the_stalled_default_start)
    {
        const std::vector<double> y = analysis_test::arma11(analysis_test::lcg(24, 2), 0.9, -0.8, 0.0);
        model_spec m;
        m.p = 1;
        m.q = 1;
        m.mean = true;
        const std::vector<double> plain = default_start(m, y.data(), 24);
        const fit_result stalled = fit_model(m, y.data(), 24, plain, true);
        const std::vector<labelled_start> starts{
            {start_kind::default_start, plain},
            {start_kind::hannan_rissanen, hannan_rissanen_start(m, y.data(), 24)}};
        const fit_result f = fit_from_starts(m, y.data(), 24, starts, true);
        EXPECT_EQ(f.start, start_kind::hannan_rissanen);
        EXPECT_EQ(f.starts, 2);
        EXPECT_LT(f.value, stalled.value - 7.5);
    }

    INSTANTIATE_TEST_SUITE_P(
        fixtures, rescued_start,
        ::testing::Values(rescue_case{"nested", 40, 10, 0.9, -0.8, 0.0, 1, 2, start_kind::nested, 4},
                          // The mean alone is fitted at the sample mean, the default
                          // start's: widened by a zero, it repeats that start.
                          rescue_case{"least_squares", 40, 2, 0.9, 0.5, 1.0, 0, 1,
                                      start_kind::least_squares, 3}),
        [](const ::testing::TestParamInfo<rescue_case>& info) { return info.param.name; });
}
