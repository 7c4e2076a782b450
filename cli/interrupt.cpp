#include "interrupt.h"

#include <csignal>

namespace armafit_cli
{
    namespace
    {
        volatile std::sig_atomic_t caught = 0;

        // Only what is async-signal-safe: a store to a sig_atomic_t.
        extern "C" void note_signal(int signal)
        {
            if (caught == 0)
                caught = signal;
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

    int interrupt_signal() { return caught; }

    int interrupted_status(int signal) { return 128 + signal; }

    const char* signal_name(int signal) { return signal == SIGINT ? "SIGINT" : "SIGTERM"; }
}
