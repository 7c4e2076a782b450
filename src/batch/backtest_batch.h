#ifndef ARMAFIT_BATCH_BACKTEST_BATCH_H
#define ARMAFIT_BATCH_BACKTEST_BATCH_H

#include "analyse_batch.h"
#include "worker_pool.h"

#include "analysis/accuracy/backtest.h"

#include <cstdint>
#include <functional>
#include <string>

namespace armafit
{
    namespace batch
    {
        // What became of the backtest of one series of a batch.
        struct backtest_outcome
        {
            int64_t n = 0;
            std::string error;                 // one line; "" when the series was scored
            analysis::backtest_result result;  // when error is empty
        };

        // One series through analysis::backtest, exactly as it would be backtested alone,
        // with its origins and the candidates of a selection spread over pool's threads
        // (none: one after another). Nothing is thrown: a series too short for the plan, a request that the
        // analysis refuses or memory running out become error.
        //   requires: y holds n doubles
        backtest_outcome backtest_one(const double* y, int64_t n,
                                      const analysis::analysis_request& request,
                                      const analysis::backtest_plan& plan, worker_pool* pool);

        // Backtests series(i) for every i in [0, count) on the threads of pool, as
        // analyse_batch analyses them: deliver(i, outcome) on the calling thread in index
        // order, prepare(i, outcome) on the worker right after the backtest, waiting on the
        // calling thread about every interval_ms.
        //   ensures: the same outcomes whatever the number of threads
        //   throws:  as analyse_batch
        void backtest_batch(worker_pool& pool, int64_t count,
                            const std::function<series_view(int64_t)>& series,
                            const analysis::analysis_request& request,
                            const analysis::backtest_plan& plan,
                            const std::function<void(int64_t, backtest_outcome&)>& deliver,
                            const wait_callback& waiting = wait_callback(), int interval_ms = 100,
                            const std::function<void(int64_t, backtest_outcome&)>& prepare =
                                std::function<void(int64_t, backtest_outcome&)>());
    }
}

#endif
