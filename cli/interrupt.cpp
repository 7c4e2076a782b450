#include "interrupt.h"

#include <atomic>
#include <csignal>

namespace armafit_cli
{
    namespace
    {
        // The handler may run on any thread, the work checks on another: an atomic, which a
        // handler may touch when it is lock-free.
        static_assert(ATOMIC_INT_LOCK_FREE == 2, "a signal handler needs a lock-free atomic");
        std::atomic<int> caught{0};

        // Only what is async-signal-safe: one atomic exchange.
        extern "C" void note_signal(int signal)
        {
            int none = 0;
            caught.compare_exchange_strong(none, signal);
        }

        void set_handler(void (*handler)(int), int flags)
        {
            struct sigaction action = {};
            action.sa_handler = handler;
            sigemptyset(&action.sa_mask);
            // SA_RESTART: a write in progress completes, so no record is cut short.
            action.sa_flags = flags;
            sigaction(SIGINT, &action, nullptr);
            sigaction(SIGTERM, &action, nullptr);
        }
    }

    void catch_interrupts() { set_handler(note_signal, SA_RESTART | SA_RESETHAND); }

    void release_interrupts() { set_handler(SIG_DFL, 0); }

    int interrupt_signal() { return caught.load(); }

    int interrupted_status(int signal) { return 128 + signal; }

    const char* signal_name(int signal) { return signal == SIGINT ? "SIGINT" : "SIGTERM"; }
}
