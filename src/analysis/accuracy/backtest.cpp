#include "backtest.h"

#include "analysis/analysis_error.h"
#include "analysis/series_length.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace armafit
{
    namespace analysis
    {
        backtest_plan plan_for(const analysis_request& request, int64_t horizon, int64_t origins,
                               int64_t step)
        {
            backtest_plan plan;
            plan.horizon = horizon;
            plan.origins = origins;
            plan.step = step;
            plan.period = request.period > 1 ? request.period : 1;
            return plan;
        }

        std::vector<int64_t> training_lengths(int64_t n, const backtest_plan& plan)
        {
            std::vector<int64_t> out;
            for (int64_t k = plan.origins - 1; k >= 0; --k)
                out.push_back(n - plan.horizon - k * plan.step);
            return out;
        }

        namespace
        {
            std::string plan_text(const backtest_plan& plan)
            {
                return "a backtest of " + std::to_string(plan.origins) +
                       (plan.origins == 1 ? " origin" : " origins") + " with horizon " +
                       std::to_string(plan.horizon) + " and step " + std::to_string(plan.step);
            }
        }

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
            if (room < 1 || (plan.origins - 1) > (room - 1) / plan.step)
            {
                const bool fits = plan.origins - 1 <= (INT64_MAX - plan.horizon) / plan.step;
                const std::string least =
                    fits ? std::to_string(plan.horizon + (plan.origins - 1) * plan.step) + " "
                         : std::string();
                throw analysis_error(plan_text(plan) + " needs more than " + least +
                                     (plan.origins > 1 ? "(H + (K - 1) S)" : "(H)") +
                                     " observations, not " + std::to_string(n));
            }
            const int64_t first = room - (plan.origins - 1) * plan.step;
            const std::string leaves = plan_text(plan) + " leaves the first origin " +
                                       std::to_string(first) + " of " + std::to_string(n) +
                                       " observations: ";
            if (first <= plan.period)
                throw analysis_error(leaves + "the naive forecast that scales MASE needs more than " +
                                     std::to_string(plan.period));
            if (request.automatic && first < 4)
                throw analysis_error(leaves + "the automatic search needs at least 4");
            if (!request.automatic)
            {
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
            void add_origin(accuracy_sums& s, const backtest_origin& o, size_t h)
            {
                std::vector<double> lower, upper;
                for (const interval_band& band : o.analysis.intervals)
                {
                    lower.push_back(band.lower[h]);
                    upper.push_back(band.upper[h]);
                }
                add_forecast(s, o.actual[h], o.analysis.forecast[h], o.scale, lower.data(),
                             upper.data());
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
            analysis_request r = request;
            r.horizon = plan.horizon;
            backtest_result out;
            out.n = n;
            out.plan = plan;
            // Each origin is fitted on its own, so they run through run_each side by side
            // and land in their places: the same origins, in order, on any thread count.
            // Where a request fails for length, the shortest training part, the first,
            // fails, and its exception is the one thrown.
            const std::vector<int64_t> lengths = training_lengths(n, plan);
            out.origins.resize(lengths.size());
            const std::function<void(int64_t)> fit_origin = [&](int64_t k) {
                backtest_origin& o = out.origins[static_cast<size_t>(k)];
                o.train_n = lengths[static_cast<size_t>(k)];
                o.actual.assign(y + o.train_n, y + o.train_n + plan.horizon);
                o.scale = naive_scale(y, o.train_n, plan.period);
                o.analysis = analyse_series(y, o.train_n, r, progress_callback(), run_each);
            };
            const int64_t K = static_cast<int64_t>(lengths.size());
            if (run_each)
                run_each(K, fit_origin);
            else
                for (int64_t k = 0; k < K; ++k)
                    fit_origin(k);
            const size_t H = static_cast<size_t>(plan.horizon);
            accuracy_sums pooled = empty_sums(r.levels);
            for (const backtest_origin& o : out.origins)
                for (size_t h = 0; h < H; ++h)
                    add_origin(pooled, o, h);
            out.pooled = measures_of(pooled);
            for (size_t h = 0; h < H; ++h)
            {
                accuracy_sums at_h = empty_sums(r.levels);
                for (const backtest_origin& o : out.origins)
                    add_origin(at_h, o, h);
                out.by_horizon.push_back(measures_of(at_h));
            }
            return out;
        }
    }
}
