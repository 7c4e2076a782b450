/*
 * Wraps parallel_for on a given pool as an analysis runner.
 */
#include "pool_runner.h"

namespace armafit
{
    namespace batch
    {
        analysis::index_runner pool_runner(worker_pool* pool)
        {
            if (!pool)
                return analysis::index_runner();
            // body may stay a reference: parallel_for keeps its address only until all indices
            // finish.
            return [pool](int64_t count, const std::function<void(int64_t)>& body) {
                parallel_for(*pool, count, body);
            };
        }
    }
}
