#ifndef ARMAFIT_BATCH_OUTCOMES_IN_ORDER_H
#define ARMAFIT_BATCH_OUTCOMES_IN_ORDER_H

#include "worker_pool.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace armafit
{
    namespace batch
    {
        // run_in_order over whole outcomes: make(i, outcome) fills outcome i on a worker
        // (memory running out there becomes its error), prepare(i, outcome) follows it on
        // that worker, and deliver(i, outcome) gets it on the calling thread in index order.
        // Each outcome lives from its making to its delivery only.
        //   requires: outcome has a std::string member error; as run_in_order
        //   throws:   as run_in_order
        template <class outcome>
        void outcomes_in_order(worker_pool& pool, int64_t count,
                               const std::function<void(int64_t, outcome&)>& make,
                               const std::function<void(int64_t, outcome&)>& deliver,
                               const wait_callback& waiting, int interval_ms,
                               const std::function<void(int64_t, outcome&)>& prepare)
        {
            std::vector<std::unique_ptr<outcome>> outcomes(static_cast<size_t>(count > 0 ? count : 0));
            run_in_order(
                pool, count,
                [&](int64_t i) {
                    std::unique_ptr<outcome> out(new outcome);
                    try
                    {
                        make(i, *out);
                    }
                    catch (const std::bad_alloc&)
                    {
                        out->error = "out of memory";
                    }
                    if (prepare)
                        prepare(i, *out);
                    outcomes[static_cast<size_t>(i)] = std::move(out);
                },
                [&](int64_t i) {
                    const std::unique_ptr<outcome> out = std::move(outcomes[static_cast<size_t>(i)]);
                    deliver(i, *out);
                },
                waiting, interval_ms);
        }
    }
}

#endif
