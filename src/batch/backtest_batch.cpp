/*
 * Backtests one series or a batch of them on a worker pool, along the same path as the batch
 * analysis: outcomes_in_order runs the body for each index, the body picks the request for that
 * series, and backtest_one stores either a result or an error text. The plan is the same for every
 * series.
 */
#include "backtest_batch.h"
#include "outcomes_in_order.h"
#include "pool_runner.h"

#include <new>

namespace armafit
{
    namespace batch
    {
        backtest_outcome backtest_one(const double* y, int64_t n,
                                      const analysis::analysis_request& request,
                                      const analysis::backtest_plan& plan, worker_pool* pool)
        {
            backtest_outcome out;
            out.n = n;
            try
            {
                // No length check comes before this call: a refusal reaches the caller as the text
                // of the exception thrown here.
                out.result = analysis::backtest(y, n, request, plan, pool_runner(pool));
            }
            catch (const std::bad_alloc&)
            {
                out.error = "out of memory";
            }
            catch (const std::exception& e)
            {
                out.error = e.what();
            }
            return out;
        }

        void backtest_batch(worker_pool& pool, int64_t count,
                            const std::function<series_view(int64_t)>& series,
                            const analysis::analysis_request& request,
                            const analysis::backtest_plan& plan,
                            const std::function<void(int64_t, backtest_outcome&)>& deliver,
                            const wait_callback& waiting, int interval_ms,
                            const std::function<void(int64_t, backtest_outcome&)>& prepare)
        {
            outcomes_in_order<backtest_outcome>(
                pool, count,
                [&](int64_t i, backtest_outcome& out) {
                    const series_view s = series(i);
                    // request_for also sets the horizon to the number of the series' own future
                    // rows, so series of one batch can be backtested with different horizons under
                    // the same plan.
                    out = s.xreg || s.future
                              ? backtest_one(s.y, s.n, request_for(s, request), plan, &pool)
                              : backtest_one(s.y, s.n, request, plan, &pool);
                },
                deliver, waiting, interval_ms, prepare);
        }
    }
}
