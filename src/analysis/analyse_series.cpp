#include "analyse_series.h"

#include "analysis_error.h"
#include "default_start.h"
#include "differencing.h"
#include "fit_model.h"
#include "fit_warnings.h"
#include "forecast_fit.h"
#include "likelihood/complete_run.h"
#include "likelihood/exact_likelihood.h"
#include "likelihood/ml_fit.h"
#include "regression_analysis.h"
#include "scaling.h"
#include "series_length.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            // An empty string, or why the request's cycle_periods cannot be chosen from.
            std::string cycle_periods_fault(const analysis_request& r)
            {
                if (!r.automatic || !r.choose_season || r.period != 0 || !r.periods.empty())
                    return "periods that are not whole are taken by Fourier terms, or chosen "
                           "from by the automatic search";
                if (!is_exact(r.method))
                    return "periods that are not whole are taken by Fourier terms, fitted by the "
                           "exact likelihood: method ml or css-ml, not css";
                long previous = 0;
                for (double P : r.cycle_periods)
                {
                    // Bounded so that its nearest whole period fits the season tests' int32.
                    if (!(P > 2.0) || !std::isfinite(P) || P > 1e9)
                        return "a period for Fourier terms is above 2 and finite, not " +
                               std::to_string(P);
                    // The season tests measure each at its nearest whole period.
                    if (std::lround(P) <= previous)
                        return "the periods are ascending, their nearest whole periods each once";
                    previous = std::lround(P);
                }
                return "";
            }

            // The seasonal part of check_request, for n_given observations of which gaps are
            // gaps.
            void check_season(const analysis_request& r, int64_t n_given, int64_t gaps)
            {
                if (gaps > 0 && r.automatic &&
                    (r.search == search_kind::exhaustive ||
                     (r.choose_season &&
                      (r.period > 0 || !r.periods.empty() || !r.cycle_periods.empty()))))
                    throw analysis_error("a series with gaps is searched only by the fast search "
                                         "and without choosing the season (give the seasonal "
                                         "transforms)");
                if (gaps > 0 && r.deseason == deseason_method::stl)
                    throw analysis_error("the STL adjustment needs every value; a series with "
                                         "gaps can take the seasonal difference instead");
                if (gaps > 0 && r.deseason == deseason_method::mstl)
                    throw analysis_error("the MSTL adjustment needs every value; a series with "
                                         "gaps can take Fourier terms for its seasons instead");
                std::vector<int32_t> dropped;
                std::string seasonal =
                    seasonal_fault(kept_periods(seasonal_of(r), n_given, dropped), n_given);
                if (r.automatic && r.choose_season && !r.periods.empty())
                {
                    // Only the list is checked: the choice itself leaves out what is too long.
                    seasonal_treatment listed = seasonal_of(r);
                    listed.deseason = deseason_method::mstl;
                    seasonal = seasonal_fault(listed, std::numeric_limits<int64_t>::max());
                }
                if (!r.cycle_periods.empty())
                    seasonal = cycle_periods_fault(r);
                if (!seasonal.empty())
                    throw analysis_error(seasonal);
            }

            void check_request(const double* y, int64_t n_given, const analysis_request& r)
            {
                if (n_given < 1)
                    throw analysis_error("no observations");
                const bool exact = is_exact(r.method);
                int64_t gaps = 0;
                for (int64_t i = 0; i < n_given; ++i)
                    if (exact && std::isnan(y[i]))
                        ++gaps;
                    else if (!std::isfinite(y[i]))
                        throw analysis_error("observation " + std::to_string(i + 1) +
                                             " is not a finite number");
                if (gaps == n_given)
                    throw analysis_error("no observed values: every one is a gap");
                if (gaps > 0 && r.select)
                    throw analysis_error("the order selection needs every value: a series with "
                                         "gaps is fitted one model at a time, or by --auto");
                check_season(r, n_given, gaps);
                // The checks below are of the series after the seasonal difference.
                const int64_t n = n_given - seasonal_lost(seasonal_of(r));
                if (r.model.p < 0 || r.model.q < 0 || r.max_p < 0 || r.max_q < 0)
                    throw analysis_error("negative order");
                if (r.diff < 0 || r.diff > max_diff)
                    throw analysis_error("difference order " + std::to_string(r.diff) +
                                         ": expected 0, 1 or 2");
                if (n <= r.diff)
                    throw analysis_error("differencing " + std::to_string(r.diff) +
                                         (r.diff == 1 ? " time" : " times") + " needs more than " +
                                         std::to_string(r.diff) + " observations, not " +
                                         std::to_string(n));
                if (n - r.diff > INT32_MAX)
                    throw analysis_error(std::to_string(n) +
                                         " observations, more than the library takes (2147483647)");
                // An automatic search cuts its orders to the series' length instead.
                if (!r.select && !r.automatic)
                {
                    const std::string short_by = too_short_for(r.model, r.diff, n - gaps);
                    if (!short_by.empty())
                        throw analysis_error(short_by);
                }
                if (r.horizon < 0)
                    throw analysis_error("negative forecast horizon");
                if (r.horizon > max_horizon)
                    throw analysis_error("forecast horizon " + std::to_string(r.horizon) +
                                         ": at most " + std::to_string(max_horizon) + " steps");
                for (double level : r.levels)
                    if (!(level > 0.0 && level < 100.0))
                        throw analysis_error("interval level " + short_number(level) +
                                             ": expected a percentage between 0 and 100");
                if (r.automatic && (r.select || !r.start.empty()))
                    throw analysis_error("the automatic search chooses the model itself: no "
                                         "order selection or starting values can be given");
                if (r.automatic && (r.max_diff < 0 || r.max_diff > max_diff))
                    throw analysis_error("most differences " + std::to_string(r.max_diff) +
                                         ": expected 0, 1 or 2");
                if (r.automatic && (r.max_order.max_p < 0 || r.max_order.max_q < 0 ||
                                    r.max_order.max_total < 0))
                    throw analysis_error("negative order");
                if (r.automatic && n < min_automatic_length)
                    throw analysis_error("the automatic search needs at least " +
                                         std::to_string(min_automatic_length) +
                                         " observations, not " + std::to_string(n));
                if (exact)
                    for (double v : r.start)
                        if (!std::isfinite(v))
                            throw analysis_error("the exact likelihood's search needs finite "
                                                 "starting values");
                if (r.select && !r.start.empty())
                    throw analysis_error("order selection starts every candidate from its "
                                         "default start; no starting values can be given");
                if (!r.select && !r.start.empty() &&
                    static_cast<int64_t>(r.start.size()) != free_parameters(r.model))
                    throw analysis_error(std::to_string(r.start.size()) + " starting values given, " +
                                         model_name(r.model) + " has " +
                                         std::to_string(free_parameters(r.model)));
                if (r.select)
                    check_selection_limits(r.model, r.max_p, r.max_q, n - r.diff);
            }

            // run_each with request's cancel check before each candidate, and installed on
            // whichever thread fits it.
            index_runner checked(const index_runner& run_each, const cancel_check& cancel)
            {
                // Without a cancel check there is nothing to add, and the caller's runner is
                // returned as it is, possibly empty. The wrapper built below captures both
                // arguments by reference, so it may be used only while the request and the runner
                // it was made from are alive.
                if (!cancel)
                    return run_each;
                return [&run_each, &cancel](int64_t count, const std::function<void(int64_t)>& body) {
                    const std::function<void(int64_t)> checked_body = [&cancel, &body](int64_t i) {
                        scoped_cancel_check here(&cancel);
                        // Called before the body, so that a candidate not yet begun costs no
                        // fitting after a cancel. Nothing is read back from the call, so a check
                        // stops the work by throwing.
                        cancel();
                        body(i);
                    };
                    // An empty runner means that the candidates are fitted one after another, in
                    // index order, on the calling thread.
                    if (run_each)
                        run_each(count, checked_body);
                    else
                        for (int64_t i = 0; i < count; ++i)
                            checked_body(i);
                };
            }

            // Undoes scale_in_place when its scope is left, however it is left; the scaling
            // was exact, so the values come back bit for bit.
            struct scaled_back
            {
                // A null y means that there is nothing to undo. That is the state from
                // construction until a scaling has been done, so the guard can be declared before
                // it is known whether one is needed.
                double* y = nullptr;
                int64_t n = 0;
                int e = 0;
                scaled_back() = default;
                // A copy would undo the same scaling a second time when it was destroyed, hence no
                // copying.
                scaled_back(const scaled_back&) = delete;
                scaled_back& operator=(const scaled_back&) = delete;
                ~scaled_back()
                {
                    if (y)
                        scale_in_place(y, n, -e);
                }
            };

            // Whether a fitted candidate has an admissible estimate, as the ranking asks.
            bool any_admissible(const std::vector<candidate>& all)
            {
                for (const candidate& c : all)
                    if (c.estimable && admissible(c.fit.roots))
                        return true;
                return false;
            }

            // Whether the one-step residuals of m are the fitted series itself: with no
            // term, each observation has +0.0 taken from it, which changes no double.
            bool residuals_are_series(const model_spec& m)
            {
                return m.p == 0 && m.q == 0 && !m.mean && !m.drift && !m.quadratic;
            }

            // The automatic search's candidates on ws (w * 2^-e, nw observations, w
            // differenced out.diff times): the orders within request.max_order that the
            // length allows, with each constant choice (fast: those screened in), ranked
            // into out.candidates; the best is out.fit on the scale of w.
            void search_automatically(const double* ws, int64_t nw, int e,
                                      const analysis_request& request,
                                      const progress_callback& progress,
                                      const index_runner& run_each, analysis_result& out)
            {
                automatic_choice& c = out.choice;
                const std::vector<model_spec> sets = constant_choices(out.diff);
                c.wanted = request.max_order;
                // With gaps the screen judges the candidates on the longest stretch without
                // one; the exact fits then take every value.
                const complete_run complete = longest_complete_run(ws, nw);
                c.searched = limits_for_length(request.max_order, sets.size() > 1, complete.length);
                c.constant_tried = sets.size() > 1;
                model_spec largest = sets.back();
                largest.p = c.searched.max_p;
                largest.q = std::min(c.searched.max_total, c.searched.max_p + c.searched.max_q) -
                            c.searched.max_p;
                check_selection_limits(largest, largest.p, largest.q, complete.length);
                out.selected = true;
                out.rank_by = request.rank_by;
                out.max_p = c.searched.max_p;
                out.max_q = c.searched.max_q;
                c.search = request.search;
                const index_runner run = checked(run_each, request.cancel);
                if (c.search == search_kind::exhaustive)
                    out.candidates = select_order(sets, c.searched, ws, nw, e, request.polish,
                                                  request.rank_by, false, out.warnings, progress,
                                                  run, start_choice::admissible_first, nullptr,
                                                  request.method);
                else
                {
                    c.screen = screen_candidates(sets, c.searched, ws + complete.start,
                                                 complete.length, e, request.rank_by, screen_keep,
                                                 run);
                    // Each candidate the screen sends to a fit is fitted from its estimate.
                    partial_selection partial;
                    for (const screened_candidate& s : c.screen)
                    {
                        partial.fit_only.push_back(s.fitted ? 1 : 0);
                        partial.screened.push_back(s.estimate);
                    }
                    out.candidates = fit_selection(sets, c.searched, ws, nw, e, request.polish,
                                                   request.rank_by, progress, run,
                                                   start_choice::admissible_first, &partial,
                                                   request.method);
                    // The screen judges the conditional fits; where the exact estimates of
                    // all it sent on reach the unit circle (an MA part of an over-differenced
                    // series as a rule), the next screen_keep in the screen's ranking are
                    // fitted from their screened estimates, until one is admissible.
                    while (is_exact(request.method) && !any_admissible(out.candidates))
                    {
                        const std::vector<size_t> next = mark_next(c.screen, screen_keep);
                        if (next.empty())
                            break;
                        partial.fit_only.assign(partial.fit_only.size(), 0);
                        for (size_t i : next)
                            partial.fit_only[i] = 1;
                        std::vector<candidate> more = fit_selection(
                            sets, c.searched, ws, nw, e, request.polish, request.rank_by,
                            progress, run, start_choice::admissible_first, &partial,
                            request.method);
                        for (candidate& m : more)
                            out.candidates.push_back(std::move(m));
                    }
                    rank_candidates(out.candidates, request.rank_by, false, out.warnings);
                }
                out.fit = out.candidates.front().fit;
                c.constant_kept = out.fit.model.mean;
            }

            // The exact-likelihood fit of m to ws (w * 2^-e, nw values, NaN at gaps) into
            // out.fit on the scale of w: from the given start, else with css-ml from the
            // polished conditional fit (the default start when there are gaps, which the
            // conditional fit cannot take), else from the default start.
            void fit_exactly(const double* ws, int64_t nw, int e, const analysis_request& request,
                             const model_spec& m, std::vector<double>& start,
                             analysis_result& out)
            {
                // A gap in y is one in its differences too.
                const bool gaps = out.missing > 0;
                start_kind kind = start_kind::default_start;
                if (!request.start.empty())
                {
                    start = request.start;
                    scale_terms(m, start, -e);
                    kind = start_kind::given;
                }
                else if (request.method == estimation_method::css_ml && !gaps)
                {
                    // The conditional search can stop far short (an MA root near the unit
                    // circle on a long series): then the default start is the better one.
                    start = default_start(m, ws, nw);
                    const std::vector<double> css = fit_model(m, ws, nw, start, request.polish).params;
                    if (!(exact_likelihood(m, start.data(), ws, nw).value <
                          exact_likelihood(m, css.data(), ws, nw).value))
                    {
                        start = css;
                        kind = start_kind::conditional;
                    }
                }
                else
                    start = observed_default_start(m, ws, nw);
                fit_result f = fit_exact(m, ws, nw, start);
                f.method = request.method;
                f.start = reported_start(m, kind);
                out.fit = on_original_scale(f, f.observed, e);
            }

            // The model fitted to ws (w * 2^-e, nw observations), or with select or automatic
            // the best candidate, into out.fit on the scale of w; m becomes the model fitted
            // and start is the start it was fitted from (empty for a selection).
            void fit_or_select(const double* ws, int64_t nw, int e, const analysis_request& request,
                               const progress_callback& progress, const index_runner& run_each,
                               model_spec& m, std::vector<double>& start, analysis_result& out)
            {
                if (request.automatic)
                {
                    search_automatically(ws, nw, e, request, progress, run_each, out);
                    m = out.fit.model;
                    return;
                }
                if (request.select)
                {
                    out.selected = true;
                    out.rank_by = request.rank_by;
                    out.max_p = request.max_p;
                    out.max_q = request.max_q;
                    order_limits limits;
                    limits.max_p = request.max_p;
                    limits.max_q = request.max_q;
                    // Only admissible candidates are ranked, so an admissible fit is what each
                    // should keep; ranking them all keeps the lowest objective whatever its roots.
                    // Every candidate keeps its starts: a larger model can have an admissible
                    // optimum where no smaller one has, and --select shows every candidate.
                    out.candidates = select_order({m}, limits, ws, nw, e, request.polish,
                                                  request.rank_by, request.allow_inadmissible,
                                                  out.warnings, progress,
                                                  checked(run_each, request.cancel),
                                                  request.allow_inadmissible
                                                      ? start_choice::lowest_objective
                                                      : start_choice::admissible_first_unpruned,
                                                  nullptr, request.method);
                    out.fit = out.candidates.front().fit;
                    m = out.fit.model;
                    return;
                }
                if (is_exact(request.method))
                {
                    fit_exactly(ws, nw, e, request, m, start, out);
                    return;
                }
                if (request.start.empty())
                    start = default_start(m, ws, nw);
                else
                {
                    start = request.start;
                    scale_terms(m, start, -e);
                }
                fit_result f = fit_model(m, ws, nw, start, request.polish);
                f.start = request.start.empty() ? start_kind::default_start : start_kind::given;
                out.fit = on_original_scale(f, nw, e);
            }

            // The standard errors of the fit of m to ws (w * 2^-e) into out.se, on the scale
            // of w, or the reason there are none.
            void find_standard_errors(const model_spec& m, const double* ws, int64_t nw, int e,
                                      const std::vector<double>& fitted_params,
                                      analysis_result& out)
            {
                const int64_t k = free_parameters(m);
                // A series no longer than the parameters with sigma never gets here
                // (check_request, check_selection_limits): an exact fit's curvature would say
                // nothing about the parameters' uncertainty.
                check_cancel();
                if (k > 0 && !out.fit.searched)
                    out.se.reason = "the start is not an estimate";
                else
                {
                    out.se = fit_standard_errors(m, ws, nw, fitted_params, is_exact(out.fit.method));
                    out.se.reason += out.se.available ? "" : " at the fit";
                }
                if (out.se.available)
                    scale_terms(m, out.se.values, e);
                else
                    out.warnings.push_back(
                        {warning_kind::no_standard_errors, "no standard errors: " + out.se.reason});
            }


            // The automatic search's d, chosen by KPSS tests on u (y after the seasonal
            // transforms, nu values), into out.choice and out.diff.
            void choose_diff(const double* u, int64_t nu, const analysis_request& request,
                             analysis_result& out)
            {
                out.automatic = true;
                // With gaps, d is chosen on the longest stretch without one.
                const complete_run run = longest_complete_run(u, nu);
                if (run.length < 4)
                    throw analysis_error("the automatic search needs at least 4 values "
                                         "without a gap between them, not " +
                                         std::to_string(run.length));
                out.choice = choose_differencing(u + run.start, run.length, request.max_diff,
                                                 seasonal_lost(out.seasonal) + run.start);
                out.diff = out.choice.diff;
            }

            // The one-step residuals of a fit on the scale it was fitted at.
            struct fit_residuals
            {
                std::vector<double> values;    // with the M leading zeros of the conditional layout
                std::vector<double> variances; // by the exact likelihood: of each innovation
                bool are_w = false;            // none made: they are w itself, in its units
            };

            // The fit of m to w (nw observations, writable either nullptr or w itself), or the
            // selection, scaled by 2^-e for it: out.fit, out.se and their warnings, m the
            // model fitted, and its residuals on the fitted scale.
            fit_residuals fit_scaled(const double* w, double* writable, int64_t nw, int e,
                                     const analysis_request& request,
                                     const progress_callback& progress,
                                     const index_runner& run_each, model_spec& m,
                                     analysis_result& out)
            {
                const bool exact = e == 0 || scales_exactly(w, nw, e);
                const bool by_ml = is_exact(request.method);
                fit_residuals residuals;
                // Scaled in place where that can be undone exactly, so that no copy of the
                // series stands beside min_wrapper's own.
                std::vector<double> scaled;
                scaled_back restore;
                const double* ws = w;
                if (e != 0 && exact && writable)
                {
                    scale_in_place(writable, nw, e);
                    restore.n = nw;
                    restore.e = e;
                    restore.y = writable;
                }
                else if (e != 0)
                {
                    scaled = scaled_series(w, nw, e);
                    ws = scaled.data();
                }
                std::vector<double> start;
                fit_or_select(ws, nw, e, request, progress, run_each, m, start, out);
                warn_about_fit(out.fit, start, out.diff, out.warnings);
                const std::vector<double> fitted_params = fitted_scale_params(out.fit, e);
                // Before the residuals, so that the Hessian's working array is released
                // before theirs is made.
                find_standard_errors(m, ws, nw, e, fitted_params, out);

                // The residuals, once: for the Ljung-Box test, the forecasts and the caller;
                // when they are w itself (back in its units) and not kept, no array of them.
                residuals.are_w =
                    residuals_are_series(m) && exact && !request.keep_residuals && !by_ml;
                if (residuals.are_w)
                    return residuals;
                residuals.values.resize(static_cast<size_t>(residual_count(m.p, m.q, nw)));
                if (by_ml)
                {
                    // The innovations, after the M leading zeros that the conditional layout
                    // has; the test takes them standardized.
                    residuals.variances.resize(static_cast<size_t>(nw));
                    exact_likelihood(m, fitted_params.data(), ws, nw,
                                     residuals.values.data() + residual_offset(m.p, m.q),
                                     residuals.variances.data());
                }
                else
                    evaluate(m.p, m.q, ws, nw, model_coefficients(m, fitted_params.data()),
                             residuals.values.data());
                return residuals;
            }

            // The Ljung-Box test of m's residuals r (nw of them after the M leading zeros,
            // each with its variance by the exact likelihood) into out.ljung_box.
            void test_residuals(const double* r, const fit_residuals& residuals, int64_t nw,
                                const model_spec& m, bool by_ml, analysis_result& out)
            {
                const int64_t M = residual_offset(m.p, m.q);
                if (by_ml)
                {
                    // Every value has an innovation; the test takes the observed ones.
                    out.ljung_box = standardized_ljung_box(r + M, residuals.variances.data(), nw,
                                                           int64_t{m.p} + m.q);
                }
                else
                {
                    const int64_t computed = nw > m.p ? nw - m.p : 0;
                    out.ljung_box =
                        ljung_box(computed > 0 ? r + M + m.p : r, computed, int64_t{m.p} + m.q);
                }
            }

            // The automatic search with the seasonal transforms chosen first, how in
            // result.season.
            analysis_result analyse_with_chosen_season(const double* y, double* writable, int64_t n,
                                                       const analysis_request& request,
                                                       const progress_callback& progress,
                                                       const index_runner& run_each);

            // analyse_series with writable either nullptr or y itself, which may then be
            // scaled in place for the fit.
            analysis_result analyse(const double* y, double* writable, int64_t n,
                                    const analysis_request& request,
                                    const progress_callback& progress,
                                    const index_runner& run_each)
            {
                if (has_regressors(request))
                {
                    check_regression_request(y, n, request);
                    check_request(y, n, arma_part_of(request));
                    const scoped_cancel_check on_this_thread(&request.cancel);
                    return analyse_regression(y, n, request, progress, run_each);
                }
                check_request(y, n, request);
                const scoped_cancel_check on_this_thread(&request.cancel);
                if (request.automatic && request.choose_season &&
                    (request.period > 0 || !request.periods.empty() ||
                     !request.cycle_periods.empty()))
                    return analyse_with_chosen_season(y, writable, n, request, progress, run_each);
                analysis_result out = unfitted_result(y, n, request);
                // u: y after the seasonal transforms, nu observations.
                adjusted_series adjusted = adjust(y, n, out.seasonal);
                const double* u = adjusted_of(adjusted, y);
                const int64_t nu = n - seasonal_lost(out.seasonal);
                if (transforms(out.seasonal))
                    writable = adjusted.series.empty() ? adjusted.logged.data()
                                                       : adjusted.series.data();
                out.last_cycle = adjusted.last_cycle;
                out.last_cycles = adjusted.last_cycles;
                if (request.automatic)
                    choose_diff(u, nu, request, out);
                const int32_t d = out.diff;

                // w: the series that the model describes; the fit takes w * 2^-e.
                std::vector<double> differenced;
                const double* w = u;
                const int64_t nw = nu - d;
                if (d > 0)
                {
                    differenced = difference(u, nu, d, seasonal_lost(out.seasonal));
                    w = writable = differenced.data();
                }
                out.fitted_n = nw;
                const int e = request.scale ? scale_exponent(w, nw) : 0;
                out.scale_exponent = e;

                model_spec m = request.model;
                const bool by_ml = is_exact(request.method);
                fit_residuals residuals =
                    fit_scaled(w, writable, nw, e, request, progress, run_each, m, out);
                if (out.automatic)
                    warn_about_choice(out, out.warnings);
                if (e != 0)
                    for (double& r : residuals.values)
                        r = std::ldexp(r, e);
                const double* r = residuals.are_w ? w : residuals.values.data();
                test_residuals(r, residuals, nw, m, by_ml, out);

                if (request.horizon > 0)
                {
                    forecast_block f = forecast_fit(out.fit, w, nw, r, y, n, d, out.seasonal,
                                                    adjusted, request.horizon, request.levels);
                    out.forecast = std::move(f.forecast);
                    out.psi = std::move(f.psi);
                    out.intervals = std::move(f.intervals);
                }
                if (request.keep_residuals)
                {
                    std::vector<double>& kept = residuals.values;
                    kept.erase(kept.begin(), kept.begin() + residual_offset(m.p, m.q));
                    out.residuals = std::move(kept);
                    out.first_residual = by_ml ? 0 : m.p;
                }
                return out;
            }
        }

        namespace
        {
            analysis_result analyse_with_chosen_season(const double* y, double* writable, int64_t n,
                                                       const analysis_request& request,
                                                       const progress_callback& progress,
                                                       const index_runner& run_each)
            {
                const bool several = !request.periods.empty() || !request.cycle_periods.empty();
                season_choice c = several ? choose_seasons(y, n, request, run_each)
                                          : choose_season(y, n, request, run_each);
                analysis_request chosen = request;
                chosen.choose_season = false;
                if (several)
                {
                    // The periods that passed, or none: several periods take nothing else.
                    chosen.period = c.chosen.period;
                    chosen.periods = c.chosen.periods;
                    chosen.cycle_periods.clear();
                    // Fourier terms: a regression with ARIMA errors, its orders searched, with the
                    // pairs of the training part; chosen again on the whole series they come out
                    // the same on the hourly and half-hourly examples, at a second search's cost.
                    chosen.fourier = c.fourier;
                }
                chosen.seasonal_diff = c.chosen.seasonal_diff;
                chosen.deseason = c.chosen.deseason;
                chosen.log = c.chosen.log;
                analysis_result out = analyse(y, writable, n, chosen, progress, run_each);
                out.season_chosen = true;
                out.season = std::move(c);
                return out;
            }
        }

        analysis_result unfitted_result(const double* y, int64_t n,
                                        const analysis_request& request)
        {
            analysis_result out;
            out.n = n;
            for (int64_t i = 0; i < n; ++i)
                out.missing += std::isnan(y[i]) ? 1 : 0;
            out.diff = request.diff;
            std::vector<int32_t> dropped;
            out.seasonal = kept_periods(seasonal_of(request), n, dropped);
            for (int32_t p : dropped)
                out.warnings.push_back(
                    {warning_kind::period_dropped,
                     "period " + std::to_string(p) + " left out of the MSTL adjustment: " +
                         std::to_string(n) + " observations hold fewer than three of its cycles"});
            return out;
        }

        seasonal_treatment seasonal_of(const analysis_request& request)
        {
            seasonal_treatment s;
            s.period = request.period;
            s.periods = request.periods;
            s.seasonal_diff = request.seasonal_diff;
            s.deseason = request.deseason;
            s.log = request.log;
            return s;
        }

        analysis_result analyse_series(const double* y, int64_t n, const analysis_request& request,
                                       const progress_callback& progress,
                                       const index_runner& run_each)
        {
            // The null pointer says that y may not be changed. If neither a transform nor a
            // difference makes a local copy, scaling then has to make one.
            return analyse(y, nullptr, n, request, progress, run_each);
        }

        analysis_result analyse_series_in_place(double* y, int64_t n,
                                                const analysis_request& request,
                                                const progress_callback& progress,
                                                const index_runner& run_each)
        {
            // Passing y twice lets the scaling happen in the caller's array, which saves a copy of
            // a long series. The array holds its first values again after a return or an
            // exception, but not during the call, so no other thread may read it meanwhile.
            return analyse(y, y, n, request, progress, run_each);
        }
    }
}
