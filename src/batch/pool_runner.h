#ifndef ARMAFIT_BATCH_POOL_RUNNER_H
#define ARMAFIT_BATCH_POOL_RUNNER_H

#include "worker_pool.h"

#include "analysis/choice/select_order.h"

namespace armafit
{
    namespace batch
    {
        // The runner through which an analysis spreads the candidates of a selection and
        // the origins of a backtest over pool's threads and the caller's (parallel_for,
        // which takes calls from inside its own bodies); with no pool, none, so they run
        // one after another on the caller.
        //   requires: pool, when given, outlives every use of the runner
        analysis::index_runner pool_runner(worker_pool* pool);
    }
}

#endif
