/*
 * Chooses the orders of a regression with ARMA errors in two stages. The first regresses the
 * series on its columns by least squares and runs the ordinary automatic search on the residuals,
 * which yields the difference order and a short list of p and q. The second fits the full
 * regression for those orders, with and without a constant where one can survive, and ranks the
 * fits by the requested criterion. Fits, scores and candidates are parallel lists until the
 * ranking, so an entry has to enter the three together.
 */
#include "regression_search.h"

#include "analysis_error.h"
#include "regression_analysis.h"
#include "likelihood/regression_start.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            // e: b less its least-squares fit on a constant and the regressors, NaN at gaps,
            // which estimates eta without knowing its correlation; the constant keeps the
            // level out of the KPSS tests, as the regressors' mean would not.
            std::vector<double> least_squares_residuals(const double* b, int64_t n,
                                                        const regressors& extra,
                                                        const analysis_request& request)
            {
                constant_columns level;
                level.mean = true;
                const regressors x = regression_columns(level, request.xreg, extra, 0, n);
                // No difference is taken at either lag, so the residuals keep the series' own time
                // and the search can still test them for d.
                return ordinary_residuals(regression_design_of(b, n, x, 0, 1, 0));
            }

            // The orders of the residual search's best candidates, best first, each once.
            std::vector<model_spec> best_orders(const std::vector<candidate>& ranked)
            {
                std::vector<model_spec> out;
                for (const candidate& c : ranked)
                {
                    // Skips candidates without a rank or an estimate and stops adding at
                    // regression_orders; the cap counts distinct orders, not candidates read.
                    if (!c.ranked || !c.estimable ||
                        static_cast<int64_t>(out.size()) >= regression_orders)
                        continue;
                    // Entries that share p and q collapse into one, since search_regression tries
                    // the constant again for each order.
                    const bool seen = std::any_of(out.begin(), out.end(), [&c](const model_spec& m) {
                        return m.p == c.fit.model.p && m.q == c.fit.model.q;
                    });
                    if (!seen)
                    {
                        model_spec m;
                        m.p = c.fit.model.p;
                        m.q = c.fit.model.q;
                        out.push_back(m);
                    }
                }
                return out;
            }

            double score_of(const fitted_model& f, criterion rank_by)
            {
                return rank_by == criterion::aic ? f.aic : rank_by == criterion::aicc ? f.aicc : f.bic;
            }
        }

        regression_search_result search_regression(const double* b, int64_t n,
                                                   const seasonal_treatment& s,
                                                   const regressors& extra,
                                                   const analysis_request& request,
                                                   const progress_callback& progress,
                                                   const index_runner& run_each)
        {
            const std::vector<double> e = least_squares_residuals(b, n, extra, request);
            analysis_request on_residuals = arma_part_of(request);
            // The log, where one was asked for, is already in b, and residuals can be negative, so
            // none may be taken here. Forecasts and kept residuals of this run would go unread.
            on_residuals.log = false;
            on_residuals.horizon = 0;
            on_residuals.keep_residuals = false;
            const analysis_result searched =
                analyse_series(e.data(), n, on_residuals, progress, run_each);
            regression_search_result out;
            out.choice = searched.choice;
            out.max_p = searched.max_p;
            out.max_q = searched.max_q;
            const int32_t d = searched.diff;
            // A constant is a mean at 0 differences and a drift at 1; at 2, such as d = 1 with one
            // seasonal difference, there is none to try.
            const int32_t differences = d + s.seasonal_diff;
            // The residuals have no level left to judge a constant by, so each order is
            // fitted both ways where a constant survives the differences.
            out.choice.constant_tried = differences <= 1;
            std::vector<regression_outcome> fits;
            std::vector<double> scores;
            std::string first_error;
            for (const model_spec& order : best_orders(searched.candidates))
                for (bool constant : {false, true})
                {
                    if (constant && differences > 1)
                        continue;
                    model_spec m = order;
                    m.mean = constant && differences == 0;
                    m.drift = constant && differences == 1;
                    // Stands outside the try, so a cancellation ends the search instead of being
                    // recorded as a failed order.
                    check_cancel();
                    try
                    {
                        // A throw here adds nothing to fits, and the continue below skips the
                        // candidate and score as well, which keeps the indices aligned.
                        fits.push_back(fit_regression_model(b, n, m, d, s, extra, request));
                    }
                    catch (const analysis_error& error)
                    {
                        // A larger order may leave too few observations: it is not a candidate.
                        first_error = first_error.empty() ? error.what() : first_error;
                        continue;
                    }
                    candidate c;
                    c.fit = fitted_of(fits.back(), request.method);
                    c.score = score_of(c.fit, request.rank_by);
                    c.estimable = !std::isnan(c.score);
                    c.ranked = true;
                    // The common figures are not computed for these fits, and NaN marks them as
                    // absent.
                    const double nan = std::numeric_limits<double>::quiet_NaN();
                    c.common.sum_of_squares = c.common.sigma = c.common.log_likelihood = nan;
                    c.common.aic = c.common.aicc = c.common.bic = nan;
                    out.candidates.push_back(c);
                    scores.push_back(c.score);
                }
            if (fits.empty())
                throw analysis_error(first_error);
            // Ranked by the criterion, a NaN last, ties in the order fitted.
            std::vector<size_t> order(fits.size());
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            // Sorts indices, not fits: scores 12, NaN and 10 give the order 2, 0, 1. Testing for
            // NaN explicitly keeps this a valid ordering, which a bare < would not be.
            std::stable_sort(order.begin(), order.end(), [&scores](size_t a, size_t b) {
                return !std::isnan(scores[a]) && (std::isnan(scores[b]) || scores[a] < scores[b]);
            });
            std::vector<candidate> ranked;
            for (size_t i = 0; i < order.size(); ++i)
            {
                ranked.push_back(out.candidates[order[i]]);
                ranked.back().rank = static_cast<int64_t>(i) + 1;
            }
            out.candidates = std::move(ranked);
            out.best = std::move(fits[order.front()]);
            out.choice.constant_kept = out.best.constants.mean || out.best.constants.drift;
            return out;
        }
    }
}
