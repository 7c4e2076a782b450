#ifndef ARMAFIT_PYTHON_INTERRUPTIBLE_CALL_H
#define ARMAFIT_PYTHON_INTERRUPTIBLE_CALL_H

#include "analysis/cancellation.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace armafit_python
{
    // Ctrl-C during an analysis. Python runs its signal handlers on the main thread only, and
    // one min_wrapper call cannot be stopped, so the analysis runs on a thread of its own
    // while the calling thread waits without the interpreter lock and, on the main thread,
    // takes the lock every 50 ms to run the handlers (PyErr_CheckSignals).
    //   requires: the interpreter lock is held; work touches no Python object and owns (by
    //             value or shared_ptr) everything it reads, since it may outlive the call;
    //             work hands stop to the analysis as its cancel check
    //   ensures:  work has ended on its thread (an analysis gives the same bits on any
    //             thread: the fit state is per thread)
    //   throws:   what work threw, rethrown here; pybind11::error_already_set (the
    //             handler's exception, KeyboardInterrupt for Ctrl-C) when a handler raised:
    //             then stop throws analysis_cancelled from then on, work is left to end at
    //             its next check on its own thread, and nothing it leaves is read
    void run_interruptibly(std::function<void(const armafit::analysis::cancel_check& stop)> work);

    // run_interruptibly for work that gives back a value: its value.
    //   requires, throws: as run_interruptibly; work(stop) returns a movable value
    template <typename work_type>
    auto interruptible_call(work_type work) -> decltype(work(armafit::analysis::cancel_check()))
    {
        typedef decltype(work(armafit::analysis::cancel_check())) result_type;
        // Shared, so that a worker left running still has somewhere to write.
        auto result = std::make_shared<std::optional<result_type>>();
        run_interruptibly([result, work](const armafit::analysis::cancel_check& stop) mutable {
            result->emplace(work(stop));
        });
        return std::move(**result);
    }
}

#endif
