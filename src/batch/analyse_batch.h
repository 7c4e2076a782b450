#ifndef ARMAFIT_BATCH_ANALYSE_BATCH_H
#define ARMAFIT_BATCH_ANALYSE_BATCH_H

#include "worker_pool.h"

#include "analysis/analyse_series.h"

#include <cstdint>
#include <functional>
#include <string>

namespace armafit
{
    namespace batch
    {
        // What became of one series of a batch.
        struct batch_outcome
        {
            int64_t n = 0;                     // the series' observations
            std::string error;                 // one line; "" when the series was analysed
            analysis::analysis_result result;  // when error is empty
        };

        // One series through analysis::analyse_series, exactly as it would be analysed
        // alone, with the candidates of a selection spread over pool's threads (none: one
        // after another). Nothing is thrown: a series with no more observations (after
        // differencing) than the largest model's parameters and sigma, a request that the
        // analysis refuses (a value that is not finite, ...) or memory running out become
        // error, and the other series of a batch go on.
        //   requires: y holds n doubles
        batch_outcome analyse_one(const double* y, int64_t n, const analysis::analysis_request& request,
                                  worker_pool* pool);

        // The series of a batch, by index: its first value and length, and its own
        // regressors, when it has them.
        struct series_view
        {
            const double* y = nullptr;
            int64_t n = 0;
            const analysis::regressors* xreg = nullptr;   // nullptr: the request's
            const analysis::regressors* future = nullptr; // nullptr: the request's
        };

        // The request for series s: request with s's regressors in place of its own, and
        // with s's future rows in place of its own and as its horizon.
        analysis::analysis_request request_for(const series_view& s,
                                               const analysis::analysis_request& request);

        // Analyses series(i) for every i in [0, count) with request on the threads of pool
        // and calls deliver(i, outcome) on the calling thread for i = 0, 1, ... in that
        // order, each as soon as it and every series before it are done, so results can
        // stream out in input order. An outcome is freed once delivered. prepare(i, outcome),
        // when given, runs on the worker right after the analysis, so that work on the
        // outcome (formatting it, say) spreads over the threads too. waiting is called on
        // the calling thread about every interval_ms with the series done so far.
        // series(i) and prepare(i) are called on a worker thread and may touch only what
        // belongs to series i, or what is safe to share; series(i) stays valid until
        // deliver(i).
        //   ensures: the same outcomes whatever the number of threads
        //   throws:  what deliver or waiting throws, after the running analyses finished
        //            (the exception of prepare for the first series whose prepare threw)
        void analyse_batch(worker_pool& pool, int64_t count,
                           const std::function<series_view(int64_t)>& series,
                           const analysis::analysis_request& request,
                           const std::function<void(int64_t, batch_outcome&)>& deliver,
                           const wait_callback& waiting = wait_callback(), int interval_ms = 100,
                           const std::function<void(int64_t, batch_outcome&)>& prepare =
                               std::function<void(int64_t, batch_outcome&)>());
    }
}

#endif
