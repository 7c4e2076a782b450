/*
 * Lets Python's signal handlers run while a fit works without the interpreter lock. The
 * constructor records the fitting thread; poll, reached through the callback from check, runs the
 * handlers on it and sets a flag that makes later polls on other threads throw too. The caller
 * then turns the pending exception into a C++ one with raise_pending.
 */
#include "interrupt_watch.h"

namespace py = pybind11;
namespace an = armafit::analysis;

namespace armafit_python
{
    interrupt_watch::interrupt_watch()
        : fitting_thread(std::this_thread::get_id()), last_poll(std::chrono::steady_clock::now())
    {
        py::object threading = py::module_::import("threading");
        on_main_thread = threading.attr("current_thread")().is(threading.attr("main_thread")());
    }

    void interrupt_watch::poll()
    {
        if (stopped)
            throw an::analysis_cancelled("interrupted");
        // Beyond this test only the fitting thread goes on, so last_poll needs no lock of its own.
        if (!on_main_thread || std::this_thread::get_id() != fitting_thread)
            return;
        // Taking the lock costs a thread switch when Python code runs elsewhere: not after
        // every one of many short fits.
        const auto now = std::chrono::steady_clock::now();
        if (now - last_poll < std::chrono::milliseconds(20))
            return;
        last_poll = now;
        py::gil_scoped_acquire locked;
        if (PyErr_CheckSignals() != 0)
        {
            stopped = true;
            throw an::analysis_cancelled("interrupted");
        }
    }

    an::cancel_check interrupt_watch::check()
    {
        return [this] { poll(); };
    }

    void interrupt_watch::raise_pending() const
    {
        if (PyErr_Occurred())
            throw py::error_already_set();
        throw py::value_error("the analysis was stopped");
    }
}
