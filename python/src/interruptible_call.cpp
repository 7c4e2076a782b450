/*
 * Runs a piece of work on a second thread so that the calling thread stays free to answer signals.
 * The caller waits on a condition variable, with the interpreter lock released, until the worker
 * marks its shared state as ended or a signal handler raises. In the first case the worker is
 * joined and its exception, if there is one, is rethrown; in the second it is told to stop,
 * detached and left to end.
 */
#include "interruptible_call.h"

#include <pybind11/pybind11.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace py = pybind11;
namespace an = armafit::analysis;

namespace armafit_python
{
    namespace
    {
        // What the worker hands back; shared, so a detached worker outlives the call safely.
        struct call_state
        {
            std::mutex lock;
            std::condition_variable ended_signal;
            // Written by the worker under lock; the predicate reads it, so an end that comes
            // before the wait starts is not missed.
            bool ended = false;
            std::exception_ptr error;
        };

        bool on_main_thread()
        {
            py::object threading = py::module_::import("threading");
            return threading.attr("current_thread")().is(threading.attr("main_thread")());
        }

        // Waits, without the lock, until the worker ends or a signal handler raised.
        //   returns: true when a handler raised (its exception is pending)
        bool wait_for_worker(call_state& state, bool poll_signals)
        {
            py::gil_scoped_release unlocked;
            std::unique_lock<std::mutex> held(state.lock);
            if (!poll_signals)
            {
                state.ended_signal.wait(held, [&state] { return state.ended; });
                return false;
            }
            while (!state.ended_signal.wait_for(held, std::chrono::milliseconds(50),
                                                [&state] { return state.ended; }))
            {
                // The mutex is given up before the interpreter lock is asked for, so a worker that
                // finishes while this thread queues for the interpreter can still record its end.
                held.unlock();
                bool raised = false;
                {
                    py::gil_scoped_acquire locked;
                    raised = PyErr_CheckSignals() != 0;
                }
                if (raised)
                    return true;
                held.lock();
            }
            return false;
        }
    }

    void run_interruptibly(std::function<void(const an::cancel_check& stop)> work)
    {
        auto state = std::make_shared<call_state>();
        auto stopped = std::make_shared<std::atomic<bool>>(false);
        an::cancel_check stop = [stopped] {
            if (*stopped)
                throw an::analysis_cancelled("interrupted");
        };
        // Signals reach the handlers only on the main thread: elsewhere the lock is left alone.
        const bool poll_signals = on_main_thread();
        // The captures are copies and shared pointers, because a detached thread goes on after
        // this frame is gone.
        std::thread worker([state, work = std::move(work), stop]() mutable {
            std::exception_ptr error;
            try
            {
                work(stop);
            }
            catch (...)
            {
                // An exception that left the thread function would terminate the process, so it is
                // carried over to the caller.
                error = std::current_exception();
            }
            std::lock_guard<std::mutex> held(state->lock);
            state->error = error;
            state->ended = true;
            state->ended_signal.notify_all();
        });
        if (wait_for_worker(*state, poll_signals))
        {
            *stopped = true;
            worker.detach();
            throw py::error_already_set();
        }
        worker.join();
        // The join has ended the worker's writes, so error is read without the mutex.
        if (state->error)
            std::rethrow_exception(state->error);
    }
}
