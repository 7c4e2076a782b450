#include "interrupt.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace armafit_cli
{
    namespace
    {
        // The handler may run on any thread, the work checks on another: an atomic, which a
        // handler may touch when it is lock-free.
        static_assert(ATOMIC_INT_LOCK_FREE == 2, "a signal handler needs a lock-free atomic");
        std::atomic<int> caught{0};

        // The temporary file that a second signal removes; valid while doomed_set.
        char doomed[4096];
        std::atomic<bool> doomed_set{false};

        void set_handler(int signal, void (*handler)(int))
        {
            struct sigaction action = {};
            action.sa_handler = handler;
            sigemptyset(&action.sa_mask);
            // SA_RESTART: a write in progress completes, so no record is cut short.
            action.sa_flags = SA_RESTART;
            sigaction(signal, &action, nullptr);
        }

        // Only what is async-signal-safe: atomics, unlink, sigaction and raise.
        extern "C" void note_signal(int signal)
        {
            int none = 0;
            if (caught.compare_exchange_strong(none, signal))
                return;
            // A second signal: the run may be stuck (a reader that does not read); it ends
            // now, by the signal, with its temporary file gone. The signal is blocked until
            // this handler returns, and then takes its default course.
            if (doomed_set.load())
                unlink(doomed);
            set_handler(signal, SIG_DFL);
            raise(signal);
        }
    }

    void catch_interrupts()
    {
        set_handler(SIGINT, note_signal);
        set_handler(SIGTERM, note_signal);
    }

    void release_interrupts()
    {
        set_handler(SIGINT, SIG_DFL);
        set_handler(SIGTERM, SIG_DFL);
    }

    void remove_on_second_interrupt(const std::string& path)
    {
        doomed_set.store(false);
        if (path.empty() || path.size() >= sizeof doomed)
            return;
        std::memcpy(doomed, path.c_str(), path.size() + 1);
        doomed_set.store(true);
    }

    int interrupt_signal() { return caught.load(); }

    int interrupted_status(int signal) { return 128 + signal; }

    const char* signal_name(int signal) { return signal == SIGINT ? "SIGINT" : "SIGTERM"; }
}
