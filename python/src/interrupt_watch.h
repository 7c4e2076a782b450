#ifndef ARMAFIT_PYTHON_INTERRUPT_WATCH_H
#define ARMAFIT_PYTHON_INTERRUPT_WATCH_H

#include "analysis/cancellation.h"

#include <pybind11/pybind11.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace armafit_python
{
    // Ctrl-C during a fit that runs without the interpreter lock. Python runs its signal
    // handlers on the main thread only, so the thread that started the fit, when it is the
    // main thread, takes the lock briefly between fits (at most every 20 ms) and runs them
    // (PyErr_CheckSignals); once one raised, every thread of the fit stops at its next
    // check, and the pending exception (KeyboardInterrupt) is what the caller raises.
    struct interrupt_watch
    {
        // requires: the interpreter lock is held, on the thread that will run the fit
        interrupt_watch();

        // The check for analysis_request::cancel; valid while the watch lives.
        //   throws (when called): analysis::analysis_cancelled once a handler raised
        armafit::analysis::cancel_check check();

        // On the fit's own thread without the lock: runs the handlers now and then.
        //   throws: analysis::analysis_cancelled when one raised (its exception pending)
        void poll();

        // The pending exception that stopped the fit as a C++ exception to throw.
        //   requires: the interpreter lock is held; a check threw
        [[noreturn]] void raise_pending() const;

        std::atomic<bool> stopped{false};
        bool on_main_thread = false;
        std::thread::id fitting_thread;
        std::chrono::steady_clock::time_point last_poll;
    };
}

#endif
