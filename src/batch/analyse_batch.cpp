/*
 * Analyses one series or a whole batch of them on a worker pool, turning standard exceptions from
 * an analysis into an error text in that series' outcome. analyse_batch leaves scheduling and
 * ordered delivery to outcomes_in_order; its worker body fetches the view of series i, merges in
 * the regressors that the series brings, and calls analyse_one. The same pool goes down into
 * analyse_one, where pool_runner offers it to the candidates of a selection.
 */
#include "analyse_batch.h"
#include "outcomes_in_order.h"
#include "pool_runner.h"

#include "analysis/analysis_error.h"
#include "analysis/series_length.h"

#include <new>

namespace armafit
{
    namespace batch
    {
        batch_outcome analyse_one(const double* y, int64_t n, const analysis::analysis_request& request,
                                  worker_pool* pool)
        {
            // n is set before anything can fail, so an outcome with an error still tells the
            // series' length.
            batch_outcome out;
            out.n = n;
            try
            {
                analysis::model_spec largest = request.model;
                if (request.select)
                {
                    largest.p = request.max_p;
                    largest.q = request.max_q;
                }
                // The largest model a selection may choose must fit too, so the key fails
                // before any candidate is fitted; the automatic search cuts its orders to the
                // series' length itself.
                // The seasonal difference's own refusal, where it leaves too little, comes
                // from the analysis.
                const int64_t lost = analysis::seasonal_lost(analysis::seasonal_of(request));
                // The length check works on what is left after the seasonal difference: 30
                // observations with 12 lost leave nu = 18, and request.diff is passed on
                // separately for too_short_for to count.
                const int64_t nu = n - lost;
                const std::string short_by = request.automatic || (lost > 0 && nu <= request.diff)
                                                 ? std::string()
                                                 : analysis::too_short_for(largest, request.diff, nu);
                // An empty series skips this message and goes on to analyse_series.
                if (n >= 1 && !short_by.empty())
                {
                    out.error = short_by;
                    return out;
                }
                out.result = analysis::analyse_series(y, n, request, analysis::progress_callback(),
                                                      pool_runner(pool));
            }
            catch (const std::bad_alloc&)
            {
                // std::bad_alloc derives from std::exception, so its handler must stand before the
                // general one to give this fixed text.
                out.error = "out of memory";
            }
            catch (const std::exception& e)
            {
                out.error = e.what();
            }
            return out;
        }

        analysis::analysis_request request_for(const series_view& s,
                                               const analysis::analysis_request& request)
        {
            // Works on a copy, as the request is shared by all series of the batch. A series with
            // future rows but no xreg keeps the request's xreg, and its row count replaces the
            // request's horizon.
            analysis::analysis_request r = request;
            if (s.xreg)
                r.xreg = *s.xreg;
            if (s.future)
            {
                r.future = *s.future;
                r.horizon = s.future->rows;
            }
            return r;
        }

        void analyse_batch(worker_pool& pool, int64_t count,
                           const std::function<series_view(int64_t)>& series,
                           const analysis::analysis_request& request,
                           const std::function<void(int64_t, batch_outcome&)>& deliver,
                           const wait_callback& waiting, int interval_ms,
                           const std::function<void(int64_t, batch_outcome&)>& prepare)
        {
            outcomes_in_order<batch_outcome>(
                pool, count,
                [&](int64_t i, batch_outcome& out) {
                    const series_view s = series(i);
                    // The request is copied just for a series with regressors of its own; the
                    // others use the shared one directly.
                    out = s.xreg || s.future ? analyse_one(s.y, s.n, request_for(s, request), &pool)
                                             : analyse_one(s.y, s.n, request, &pool);
                },
                deliver, waiting, interval_ms, prepare);
        }
    }
}
