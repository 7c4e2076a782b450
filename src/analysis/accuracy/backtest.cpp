/*
 * Measures forecast accuracy by refitting the requested model on a series of growing initial parts
 * and comparing each fit's forecasts with the values that follow. The plan is checked first,
 * because the later length arithmetic relies on its bounds, and is then turned into training
 * lengths, one per origin. The fits may run side by side, each writing only to its own slot; the
 * scoring afterwards is serial and reads those slots in order. Fits take the series in its own
 * units, while errors are summed on a copy scaled by a power of two and converted back at the end.
 */
#include "backtest.h"

#include "analysis/analysis_error.h"
#include "analysis/regression_columns.h"
#include "analysis/scaling.h"
#include "analysis/series_length.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace armafit
{
    namespace analysis
    {
        // The plan is not validated here: a horizon, origin count or step below 1 passes through
        // until check_backtest refuses it.
        backtest_plan plan_for(const analysis_request& request, int64_t horizon, int64_t origins,
                               int64_t step)
        {
            backtest_plan plan;
            plan.horizon = horizon;
            plan.origins = origins;
            plan.step = step;
            // A request period of 12 gives lag 12, while 0 or 1 gives lag 1, the plain last-value
            // forecast. Only the single period is looked at, not the request's list of periods.
            plan.period = request.period > 1 ? request.period : 1;
            return plan;
        }

        // With n = 100, H = 10, K = 3 and S = 5 the lengths are 80, 85 and 90, so the last
        // origin's forecasts end exactly at the last observation.
        std::vector<int64_t> training_lengths(int64_t n, const backtest_plan& plan)
        {
            std::vector<int64_t> out;
            // Counting k down puts the shortest training part first; backtest relies on this order
            // for its results and for which exception is thrown.
            for (int64_t k = plan.origins - 1; k >= 0; --k)
                out.push_back(n - plan.horizon - k * plan.step);
            return out;
        }

        namespace
        {
            // Why MASE divides by zero, or by nothing, when the scale it divides by is not
            // positive.
            void warn_about_scale(backtest_origin& o, double scale, int32_t period)
            {
                // Written as a test for positive so that a NaN scale, which compares false, falls
                // through to the warning as 0 does.
                if (scale > 0.0)
                    return;
                const std::string naive = "the naive forecast (lag " + std::to_string(period) + ")";
                // The scale is a mean of absolute changes, so what reaches this point is 0 or NaN,
                // and the two get different texts. The origin is still scored: its terms make the
                // MASE they enter infinite or NaN.
                o.warnings.push_back(
                    {warning_kind::mase_undefined,
                     scale == 0.0
                         ? "MASE is undefined: the in-sample errors of " + naive +
                               " on the training part are all 0, so its scale is 0"
                         : "MASE is undefined: " + naive +
                               " has no in-sample error on the training part, every pair of "
                               "values " + std::to_string(period) + " apart having a gap"});
            }

            std::string plan_text(const backtest_plan& plan)
            {
                return "a backtest of " + std::to_string(plan.origins) +
                       (plan.origins == 1 ? " origin" : " origins") + " with horizon " +
                       std::to_string(plan.horizon) + " and step " + std::to_string(plan.step);
            }
        }

        // The checks build on each other: the lower bounds come first since the step is a divisor
        // below, then the length check that makes the first training length at least 1, then the
        // checks that use that length.
        void check_backtest(int64_t n, const analysis_request& request, const backtest_plan& plan)
        {
            if (plan.horizon < 1 || plan.origins < 1 || plan.step < 1)
                throw analysis_error("a backtest needs a horizon, origins and a step of at least 1");
            if (plan.period < 1)
                throw analysis_error("the naive forecast's period must be at least 1");
            if (plan.horizon > max_horizon)
                throw analysis_error("forecast horizon " + std::to_string(plan.horizon) +
                                     ": at most " + std::to_string(max_horizon) + " steps");
            // (K - 1) S + H < n, written so that nothing overflows.
            const int64_t room = n - plan.horizon;
            // With n = 20, H = 10, K = 3 and S = 5, room is 10 and (10 - 1) / 5 = 1 is less than K
            // - 1 = 2, so the plan is refused. With n = 21, room is 11, the quotient is 2 and the
            // plan passes with one training observation.
            if (room < 1 || (plan.origins - 1) > (room - 1) / plan.step)
            {
                // The plan may be refused because its product is huge, so the bound quoted in the
                // message is computed only when it fits in 64 bits; otherwise the message gives
                // the formula alone.
                const bool fits = plan.origins - 1 <= (INT64_MAX - plan.horizon) / plan.step;
                const std::string least =
                    fits ? std::to_string(plan.horizon + (plan.origins - 1) * plan.step) + " "
                         : std::string();
                throw analysis_error(plan_text(plan) + " needs more than " + least +
                                     (plan.origins > 1 ? "(H + (K - 1) S)" : "(H)") +
                                     " observations, not " + std::to_string(n));
            }
            // The check above ensures that (K - 1) S is at most room - 1, so this cannot overflow
            // and is at least 1. It equals the first entry of training_lengths.
            const int64_t first = room - (plan.origins - 1) * plan.step;
            const std::string leaves = plan_text(plan) + " leaves the first origin " +
                                       std::to_string(first) + " of " + std::to_string(n) +
                                       " observations: ";
            // A lag of 12 needs 13 training values for a single pair, so a length equal to the
            // period is already too short. Later origins are longer and need no check of their
            // own.
            if (first <= plan.period)
                throw analysis_error(leaves + "the naive forecast that scales MASE needs more than " +
                                     std::to_string(plan.period));
            // Each origin's future regressors are the rows after its training part.
            const regressors& x = request.xreg;
            // The rows must cover the held-out part too, since each origin takes its future rows
            // from the same matrix.
            if (x.columns > 0 && x.rows != n)
                throw analysis_error("a backtest takes the regressors of every observation: " +
                                     std::to_string(x.rows) + " rows for " + std::to_string(n) +
                                     " observations");
            if (x.columns > 0 && (request.future.rows > 0 || request.future.columns > 0))
                throw analysis_error("a backtest's future regressors are the regressors' own "
                                     "later rows; no future rows are given");
            if (request.automatic && first < 4)
                throw analysis_error(leaves + "the automatic search needs at least 4");
            if (!request.automatic)
            {
                // With order selection the largest orders in the search decide the length needed,
                // not those in request.model; the other terms of the model are kept.
                model_spec largest = request.model;
                if (request.select)
                {
                    largest.p = request.max_p;
                    largest.q = request.max_q;
                }
                const std::string short_by = too_short_for(largest, request.diff, first);
                if (!short_by.empty())
                    throw analysis_error(leaves + short_by);
            }
        }

        namespace
        {
            // Forecast h of origin o scored at the scale 2^-e, z being the series there and
            // scale the origin's naive scale there.
            void add_origin(accuracy_sums& s, const backtest_origin& o, size_t h, const double* z,
                            double scale, int e)
            {
                // The bounds are gathered in the order of the origin's intervals, and add_forecast
                // pairs them with levels by index, so both must be in the same order.
                std::vector<double> lower, upper;
                for (const interval_band& band : o.analysis.intervals)
                {
                    lower.push_back(band.lower[h]);
                    upper.push_back(band.upper[h]);
                }
                // Scaled as a copy, so that the origin's stored analysis stays in y's units for
                // the caller. With e = 3 a forecast of 40 is scored as 5, against a z scaled
                // likewise.
                double forecast = o.analysis.forecast[h];
                scale_in_place(&forecast, 1, e);
                scale_in_place(lower.data(), static_cast<int64_t>(lower.size()), e);
                scale_in_place(upper.data(), static_cast<int64_t>(upper.size()), e);
                add_forecast(s, z[o.train_n + static_cast<int64_t>(h)], forecast, scale,
                             lower.data(), upper.data());
            }
        }

        backtest_result backtest(const double* y, int64_t n, const analysis_request& request,
                                 const backtest_plan& plan, const index_runner& run_each)
        {
            check_backtest(n, request, plan);
            // With an exact method a gap (NaN) is fitted across and not scored.
            for (int64_t i = 0; i < n; ++i)
                if (!std::isfinite(y[i]) && !(std::isnan(y[i]) && is_exact(request.method)))
                    throw analysis_error("observation " + std::to_string(i + 1) +
                                         " is not a finite number");
            // Only the horizon is replaced, so a horizon already in the request has no effect.
            analysis_request r = request;
            r.horizon = plan.horizon;
            backtest_result out;
            out.n = n;
            out.plan = plan;
            // Scored at the series' scale, as it is fitted, where no square or sum of the
            // errors over- or underflows; the scale is exact, so an ordinary series' measures
            // are the unscaled bits.
            const int e = exact_scale_exponent(y, n);
            // The exponent comes from all n values, held-out ones included, so every origin's
            // errors share one unit and can be added together.
            const std::vector<double> z = scaled_series(y, n, e);
            // Each origin is fitted on its own, so they run through run_each side by side
            // and land in their places: the same origins, in order, on any thread count.
            // Where a request fails for length, the shortest training part, the first,
            // fails, and its exception is the one thrown.
            const std::vector<int64_t> lengths = training_lengths(n, plan);
            // Sized before any fit starts: the bodies hold references into this vector, which must
            // not reallocate while they run.
            out.origins.resize(lengths.size());
            std::vector<double> scales(lengths.size()); // each origin's naive scale at e
            // Everything is captured by reference, but a body writes only to element i of origins
            // and of scales, so bodies on different threads need no lock.
            const std::function<void(int64_t)> fit_origin = [&](int64_t k) {
                const size_t i = static_cast<size_t>(k);
                backtest_origin& o = out.origins[i];
                o.train_n = lengths[i];
                o.actual.assign(y + o.train_n, y + o.train_n + plan.horizon);
                scales[i] = naive_scale(z.data(), o.train_n, plan.period);
                // The caller gets the scale in y's units, while scales keeps the value at 2^-e
                // that the scoring divides by. A NaN stays NaN.
                o.scale = std::ldexp(scales[i], e);
                if (request.xreg.columns > 0)
                {
                    // Each origin needs its own copy of the request because the regressor rows
                    // split at its training length; without regressors all origins share r.
                    analysis_request at = r;
                    at.xreg = regressor_rows(request.xreg, 0, o.train_n);
                    at.future = regressor_rows(request.xreg, o.train_n, plan.horizon);
                    o.analysis = analyse_series(y, o.train_n, at, progress_callback(), run_each);
                }
                else
                    o.analysis = analyse_series(y, o.train_n, r, progress_callback(), run_each);
                warn_about_scale(o, scales[i], plan.period);
            };
            const int64_t K = static_cast<int64_t>(lengths.size());
            // An empty runner means a plain loop on this thread. Either way every origin must be
            // finished before the scoring below reads it.
            if (run_each)
                run_each(K, fit_origin);
            else
                for (int64_t k = 0; k < K; ++k)
                    fit_origin(k);
            const size_t H = static_cast<size_t>(plan.horizon);
            // The pooled sums are built forecast by forecast instead of by adding up the
            // per-horizon sums: floating-point sums depend on order, and this one is by origin,
            // then by h.
            accuracy_sums pooled = empty_sums(r.levels);
            for (size_t k = 0; k < out.origins.size(); ++k)
                for (size_t h = 0; h < H; ++h)
                    add_origin(pooled, out.origins[k], h, z.data(), scales[k], e);
            out.pooled = measures_of(pooled, e);
            // Index h holds the forecasts h + 1 steps ahead, one per origin. A gap in the actuals
            // lowers the count of its horizon.
            for (size_t h = 0; h < H; ++h)
            {
                accuracy_sums at_h = empty_sums(r.levels);
                for (size_t k = 0; k < out.origins.size(); ++k)
                    add_origin(at_h, out.origins[k], h, z.data(), scales[k], e);
                out.by_horizon.push_back(measures_of(at_h, e));
            }
            return out;
        }
    }
}
