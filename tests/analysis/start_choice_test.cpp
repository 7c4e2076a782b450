// How a candidate's starts are run and which fit it keeps: the polish split from the first
// call, and the automatic search's rule of admissible fits first.
#include "models.h"
#include "series.h"

#include "analysis/choice/fit_from_starts.h"
#include "analysis/choice/select_order.h"
#include "analysis/choice/hannan_rissanen.h"
#include "analysis/analyse_series.h"
#include "analysis/cancellation.h"
#include "analysis/default_start.h"
#include "analysis/fit_model.h"
#include "analysis/roots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
    using namespace armafit::analysis;

    using analysis_test::arma;

    // The polish of a first fit is the polish that fit_model runs, to the bit, whatever the
    // model: the automatic search looks at a fit between the two.
    TEST(start_choice, polish_of_a_first_fit_is_the_polish_of_fit_model)
    {
        const std::vector<double> y = analysis_test::arma11(analysis_test::lcg(80, 5), 0.6, 0.3, 3.0);
        const int64_t n = static_cast<int64_t>(y.size());
        const double nan = std::numeric_limits<double>::quiet_NaN();
        struct
        {
            model_spec m;
            std::vector<double> start; // empty: the default start
        } cases[] = {{arma(0, 0, false), {}},   {arma(0, 0, true), {}},   {arma(1, 0, true), {}},
                     {arma(1, 1, true), {}},    {arma(2, 2, false), {}},  {arma(0, 3, true), {}},
                     {arma(1, 1, true), {0.5, nan, 3.0}}};
        for (const auto& c : cases)
        {
            const std::vector<double> start = c.start.empty() ? default_start(c.m, y.data(), n) : c.start;
            SCOPED_TRACE(model_name(c.m));
            const fit_result whole = fit_model(c.m, y.data(), n, start, true);
            const fit_result split = polish_fit(c.m, y.data(), n, fit_model_once(c.m, y.data(), n, start));
            EXPECT_EQ(split.refits, whole.refits);
            EXPECT_EQ(split.newton_steps, whole.newton_steps);
            EXPECT_EQ(split.searched, whole.searched);
            EXPECT_EQ(split.start_values.size(), whole.start_values.size());
            ASSERT_EQ(split.params.size(), whole.params.size());
            for (size_t i = 0; i < whole.params.size(); ++i)
                EXPECT_TRUE(split.params[i] == whole.params[i] ||
                            (std::isnan(split.params[i]) && std::isnan(whole.params[i])));
            EXPECT_TRUE(split.value == whole.value || (std::isnan(split.value) && std::isnan(whole.value)));
            EXPECT_TRUE(split.sigma == whole.sigma || (std::isnan(split.sigma) && std::isnan(whole.sigma)));
        }
    }

    // Noise of seed 7, 60 values, ARMA(1,1) with mean (found by a scan of seeds 1 .. 60):
    // from the default start the fit is admissible; from the Hannan-Rissanen start the
    // first call ends at an MA root of modulus 0.84, -2 log L lower by more than 20.
    TEST(start_choice, an_admissible_fit_beats_a_lower_one_outside_the_circle)
    {
        const std::vector<double> y = analysis_test::lcg(60, 7);
        const int64_t n = 60;
        const model_spec m = arma(1, 1, true);
        const std::vector<labelled_start> starts{
            {start_kind::default_start, default_start(m, y.data(), n)},
            {start_kind::hannan_rissanen, hannan_rissanen_start(m, y.data(), n)}};
        ASSERT_FALSE(starts[1].values.empty());
        const fit_result outside = fit_model_once(m, y.data(), n, starts[1].values);
        ASSERT_LT(check_roots(m, outside.params).ma_modulus, 1.0) << "the fixture's premise";

        const fit_result lowest = fit_from_starts(m, y.data(), n, starts, true);
        EXPECT_EQ(lowest.start, start_kind::hannan_rissanen);
        EXPECT_FALSE(admissible(check_roots(m, lowest.params)));

        const fit_result kept = fit_from_starts(m, y.data(), n, starts, true, start_choice::admissible_first);
        EXPECT_EQ(kept.start, start_kind::default_start);
        EXPECT_TRUE(admissible(check_roots(m, kept.params)));
        EXPECT_GT(kept.value, lowest.value);
        EXPECT_EQ(kept.value, fit_model(m, y.data(), n, starts[0].values, true).value);
        EXPECT_EQ(kept.starts, 2);

        // Alone, the start that leaves the circle keeps its first call, unpolished.
        const fit_result alone =
            fit_from_starts(m, y.data(), n, {starts[1]}, true, start_choice::admissible_first);
        EXPECT_EQ(alone.value, outside.value);
        EXPECT_EQ(alone.params, outside.params);
        EXPECT_EQ(alone.refits, 0);
    }

    // The same series through --select 1,1 --mean: only admissible candidates are ranked, so
    // ARMA(1,1) keeps the admissible fit of its default start and is ranked; with
    // --allow-inadmissible every candidate is ranked and it keeps a lower objective outside.
    TEST(start_choice, select_keeps_an_admissible_fit_unless_it_ranks_them_all)
    {
        const std::vector<double> y = analysis_test::lcg(60, 7);
        analysis_request r;
        r.model.mean = true;
        r.select = true;
        r.max_p = 1;
        r.max_q = 1;
        r.scale = false; // the fits above, on the series as it is
        std::vector<fitted_model> kept;
        for (bool allow : {false, true})
        {
            r.allow_inadmissible = allow;
            const analysis_result a = analyse_series(y, r);
            for (const candidate& c : a.candidates)
                if (c.fit.model.p == 1 && c.fit.model.q == 1)
                {
                    EXPECT_TRUE(c.ranked);
                    kept.push_back(c.fit);
                }
        }
        ASSERT_EQ(kept.size(), 2u);
        EXPECT_TRUE(admissible(kept[0].roots));
        EXPECT_EQ(kept[0].start, start_kind::default_start);
        EXPECT_FALSE(admissible(kept[1].roots));
        EXPECT_LT(kept[1].neg_log_likelihood, kept[0].neg_log_likelihood);
    }

    // An AR(1) with mean and the model that fits it, with its default and Hannan-Rissanen
    // starts.
    struct ar1_fixture
    {
        std::vector<double> y = analysis_test::arma11(analysis_test::lcg(120, 3), 0.5, 0.0, 2.0);
        int64_t n = static_cast<int64_t>(y.size());
        model_spec m = arma(1, 0, true);
        std::vector<labelled_start> starts{{start_kind::default_start, default_start(m, y.data(), n)},
                                           {start_kind::hannan_rissanen, hannan_rissanen_start(m, y.data(), n)}};
    };

    // An AR(1) with mean, fitted as one: the default and Hannan-Rissanen starts end at one
    // optimum, so under admissible_first a third start never runs; later starts are asked
    // for only when the given ones do not settle it.
    TEST(start_choice, two_agreeing_admissible_fits_end_the_starts)
    {
        const ar1_fixture f;
        const std::vector<double>& y = f.y;
        const int64_t n = f.n;
        const model_spec& m = f.m;
        const std::vector<labelled_start>& starts = f.starts;
        const double a = fit_model(m, y.data(), n, starts[0].values, true).value;
        const double b = fit_model(m, y.data(), n, starts[1].values, true).value;
        ASSERT_LE(std::fabs(a - b), 1e-10 * std::fabs(a)) << "the fixture's premise";
        int asked = 0;
        const later_starts third = [&asked]() {
            ++asked;
            return std::vector<labelled_start>{{start_kind::nested, {0.3, 1.0}}};
        };
        const fit_result settled = fit_from_starts(m, y.data(), n, starts, true, start_choice::admissible_first, third);
        EXPECT_EQ(settled.starts, 2);
        EXPECT_EQ(asked, 0);
        const fit_result all = fit_from_starts(m, y.data(), n, starts, true, start_choice::lowest_objective, third);
        EXPECT_EQ(all.starts, 3);
        EXPECT_EQ(asked, 1);
    }

    // The same AR(1): the Hannan-Rissanen start's first call already ends at the polished
    // default fit's objective, so under admissible_first_unpruned it is not polished. The
    // polish is seen through the cancel checks it makes before each refit and the Newton
    // steps: the two starts make those of the default's polish and the one before the
    // second start. admissible_first and the lowest objective polish both.
    TEST(start_choice, a_first_call_at_the_kept_optimum_is_not_polished)
    {
        const ar1_fixture f;
        const std::vector<double>& y = f.y;
        const int64_t n = f.n;
        const model_spec& m = f.m;
        const std::vector<labelled_start>& starts = f.starts;
        int checks = 0;
        const cancel_check count = [&checks] { ++checks; };
        const scoped_cancel_check counted(&count);

        const fit_result polished = fit_model(m, y.data(), n, starts[0].values, true);
        const int polish_checks = checks;
        ASSERT_GE(polish_checks, 2) << "the fixture's premise: a refit and the Newton steps";
        const fit_result second = fit_model_once(m, y.data(), n, starts[1].values);
        ASSERT_TRUE(admissible(check_roots(m, second.params)));
        ASSERT_LE(std::fabs(second.value - polished.value), 1e-10 * std::fabs(polished.value))
            << "the fixture's premise";

        checks = 0;
        const fit_result kept =
            fit_from_starts(m, y.data(), n, starts, true, start_choice::admissible_first_unpruned);
        EXPECT_EQ(checks, polish_checks + 1);
        EXPECT_EQ(kept.starts, 2);
        EXPECT_EQ(kept.start, start_kind::default_start);
        EXPECT_EQ(kept.params, polished.params);
        EXPECT_EQ(kept.value, polished.value);
        EXPECT_EQ(kept.refits, polished.refits);

        for (start_choice choice : {start_choice::admissible_first, start_choice::lowest_objective})
        {
            checks = 0;
            fit_from_starts(m, y.data(), n, starts, true, choice);
            EXPECT_GE(checks, 2 * polish_checks + 1);
        }
    }

    // Noise of seed 22, 40 values, as ARMA(0,2) with mean: the Hannan-Rissanen estimate is
    // not invertible and the default start's fit is admissible. The automatic search's rule
    // skips that start (one start ran); --select's runs it, to the same fit kept.
    TEST(start_choice, an_inadmissible_regression_start_is_skipped_after_an_admissible_fit)
    {
        const std::vector<double> y = analysis_test::lcg(40, 22);
        const model_spec m = arma(0, 2, true);
        const std::vector<double> hr = hannan_rissanen_start(m, y.data(), 40);
        ASSERT_FALSE(hr.empty());
        ASSERT_FALSE(admissible(check_roots(m, hr))) << "the fixture's premise";
        const std::vector<labelled_start> given{{start_kind::default_start, default_start(m, y.data(), 40)}};
        int asked = 0;
        const later_starts later = [&]() {
            ++asked;
            return std::vector<labelled_start>{{start_kind::hannan_rissanen, hr}};
        };
        const fit_result skipped = fit_from_starts(m, y.data(), 40, given, true, start_choice::admissible_first, later);
        ASSERT_TRUE(admissible(check_roots(m, skipped.params))) << "the fixture's premise";
        EXPECT_EQ(skipped.starts, 1);
        EXPECT_EQ(asked, 1);
        const fit_result ran = fit_from_starts(m, y.data(), 40, given, true, start_choice::admissible_first_unpruned, later);
        EXPECT_EQ(ran.starts, 2);
        EXPECT_EQ(ran.start, start_kind::default_start);
        EXPECT_EQ(ran.value, skipped.value);
        EXPECT_EQ(ran.params, skipped.params);
        // Without an admissible fit in hand the same start runs.
        const std::vector<labelled_start> only{{start_kind::hannan_rissanen, hr}};
        EXPECT_EQ(fit_from_starts(m, y.data(), 40, only, true, start_choice::admissible_first).starts, 1);
        EXPECT_EQ(fit_from_starts(m, y.data(), 40, only, true, start_choice::admissible_first).start,
                  start_kind::hannan_rissanen);
    }

    // Noise of seed 3, 40 values around 2, fitted without a mean, so that the AR roots run
    // to one and most of the larger fits leave the unit circle or come close: in
    // the automatic search's selection a candidate of p + q >= 2 none of whose smaller fits
    // (one AR or one MA order fewer) is admissible runs the default start alone; one with
    // an admissible smaller fit runs more. --select's rule (admissible_first_unpruned) and the
    // one that keeps the lowest objective (--select's with --allow-inadmissible) run more
    // than one start regardless.
    TEST(start_choice, a_candidate_without_an_admissible_smaller_fit_keeps_the_default_start)
    {
        std::vector<double> y = analysis_test::lcg(40, 3);
        for (double& v : y)
            v += 2.0;
        const order_limits limits{3, 3, 3};
        for (start_choice choice : {start_choice::admissible_first, start_choice::admissible_first_unpruned,
                                    start_choice::lowest_objective})
        {
            std::vector<analysis_warning> warnings;
            const std::vector<candidate> all =
                select_order({arma(0, 0, false)}, limits, y.data(), 40, 0, true, criterion::aicc,
                             false, warnings, progress_callback(), index_runner(), choice);
            auto find = [&all](int32_t p, int32_t q) -> const candidate* {
                for (const candidate& c : all)
                    if (c.fit.model.p == p && c.fit.model.q == q)
                        return &c;
                return nullptr;
            };
            int alone = 0, helped = 0;
            for (const candidate& c : all)
            {
                const int32_t p = c.fit.model.p, q = c.fit.model.q;
                if (p + q < 2)
                    continue;
                bool lender = false;
                for (const candidate* s : {find(p - 1, q), find(p, q - 1)})
                    lender = lender || (s && admissible(s->fit.roots));
                SCOPED_TRACE(model_name(c.fit.model));
                if (choice != start_choice::admissible_first)
                    EXPECT_GE(c.fit.starts, 2);
                else if (!lender)
                {
                    EXPECT_EQ(c.fit.starts, 1);
                    EXPECT_EQ(c.fit.start, start_kind::default_start);
                    ++alone;
                }
                else
                {
                    EXPECT_GE(c.fit.starts, 2);
                    ++helped;
                }
            }
            if (choice == start_choice::admissible_first)
            {
                EXPECT_GT(alone, 0) << "the fixture's premise";
                EXPECT_GT(helped, 0) << "the fixture's premise";
            }
        }
    }
}

namespace
{
    using namespace armafit::analysis;

    // A model without parameters has one start, of no values: nothing made it but the
    // default, whatever the search labels the starts of the other candidates.
    TEST(start_choice, a_model_without_parameters_reports_its_one_default_start)
    {
        std::vector<double> y = analysis_test::lcg(60, 7);
        const int64_t n = static_cast<int64_t>(y.size());
        struct
        {
            const char* name;
            bool automatic;
            search_kind search;
            bool select;
            bool allow_inadmissible; // a selection's four starts per candidate
            estimation_method method;
        } cases[] = {
            {"fast css", true, search_kind::fast, false, false, estimation_method::css},
            {"fast css-ml", true, search_kind::fast, false, false, estimation_method::css_ml},
            {"fast ml", true, search_kind::fast, false, false, estimation_method::ml},
            {"exhaustive css", true, search_kind::exhaustive, false, false, estimation_method::css},
            {"exhaustive css-ml", true, search_kind::exhaustive, false, false, estimation_method::css_ml},
            {"select, lowest objective", false, search_kind::fast, true, true, estimation_method::css},
            {"select css-ml", false, search_kind::fast, true, false, estimation_method::css_ml},
            {"fit css", false, search_kind::fast, false, false, estimation_method::css},
            {"fit css-ml", false, search_kind::fast, false, false, estimation_method::css_ml},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            analysis_request request;
            request.method = c.method;
            if (c.automatic)
            {
                // d = 0 and orders 0: the candidates are ARMA(0,0) with and without a mean.
                request.automatic = true;
                request.max_diff = 0;
                request.max_order = {0, 0, 0};
                request.search = c.search;
            }
            else if (c.select)
            {
                request.select = true;
                request.max_p = 1;
                request.allow_inadmissible = c.allow_inadmissible;
            }
            const analysis_result r = analyse_series(y.data(), n, request);
            const fitted_model* bare = nullptr;
            if (r.candidates.empty())
                bare = &r.fit;
            for (const candidate& k : r.candidates)
                if (free_parameters(k.fit.model) == 0)
                    bare = &k.fit;
            ASSERT_NE(bare, nullptr) << "the fixture's premise: a candidate without parameters";
            EXPECT_EQ(bare->starts, 1);
            EXPECT_EQ(start_kind_name(bare->start), std::string("default"));
        }
    }
}
