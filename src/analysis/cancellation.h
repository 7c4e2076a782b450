#ifndef ARMAFIT_ANALYSIS_CANCELLATION_H
#define ARMAFIT_ANALYSIS_CANCELLATION_H

#include <functional>
#include <stdexcept>
#include <string>

namespace armafit
{
    namespace analysis
    {
        // A front end's way to stop a long analysis: called between fits (before each
        // candidate of a selection, each refit, the Newton steps and the standard errors),
        // never inside min_wrapper, it throws to stop and the analysis lets the exception
        // through. It may be called on any thread that works for the analysis.
        typedef std::function<void()> cancel_check;

        // What a cancel_check may throw when it has nothing better.
        struct analysis_cancelled : std::runtime_error
        {
            explicit analysis_cancelled(const std::string& why) : std::runtime_error(why) {}
        };

        // Calls the check that this thread runs under (scoped_cancel_check), if any.
        //   throws: what the check throws
        void check_cancel();

        // While it lives, check_cancel on this thread calls *check (nullptr or an empty
        // check: none); the previous one is restored when it ends.
        //   requires: *check outlives it
        struct scoped_cancel_check
        {
            explicit scoped_cancel_check(const cancel_check* check);
            ~scoped_cancel_check();
            scoped_cancel_check(const scoped_cancel_check&) = delete;
            scoped_cancel_check& operator=(const scoped_cancel_check&) = delete;

            const cancel_check* previous;
        };
    }
}

#endif
