#ifndef ARMAFIT_ANALYSIS_CHOICE_RUN_AFTER_NESTED_H
#define ARMAFIT_ANALYSIS_CHOICE_RUN_AFTER_NESTED_H

#include "select_order.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // body(i, wait) for every i in [0, count) through run_each at once; wait() returns
        // once the indices before(i) (each below i) have ended, however they ended. run_each
        // starts indices in ascending order, so whatever a body waits for has started on a
        // thread of its own and ends; a body waits only where it calls wait(). While it
        // waits it calls check_cancel every 10 ms, since an index whose cancel check threw
        // before its body began is never marked as ended.
        //   requires: every index of before(i) below i
        //   throws:   what run_each throws (the lowest index's exception, with the pool's)
        void run_after_nested(int64_t count, const std::function<std::vector<int64_t>(int64_t)>& before,
                              const std::function<void(int64_t, const std::function<void()>&)>& body,
                              const index_runner& run_each);
    }
}

#endif
