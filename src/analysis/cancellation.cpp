#include "cancellation.h"

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            // Per thread, as each thread's fit context is: the candidates of one selection
            // run on several threads, each under the check of the analysis it works for.
            thread_local const cancel_check* current = nullptr;
        }

        void check_cancel()
        {
            if (current && *current)
                (*current)();
        }

        scoped_cancel_check::scoped_cancel_check(const cancel_check* check) : previous(current)
        {
            current = check;
        }

        scoped_cancel_check::~scoped_cancel_check()
        {
            current = previous;
        }
    }
}
