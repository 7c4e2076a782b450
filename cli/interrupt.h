#ifndef ARMAFIT_CLI_INTERRUPT_H
#define ARMAFIT_CLI_INTERRUPT_H

#include <exception>

namespace armafit_cli
{
    // From now on SIGINT and SIGTERM only note that they came, so that the work can stop
    // between two records and leave its files whole; a second one of the same kind ends
    // the process at once, for a run stuck writing to a reader that does not read.
    void catch_interrupts();

    // SIGINT and SIGTERM end the process again.
    void release_interrupts();

    // The signal caught since catch_interrupts (the first, if several), or 0.
    int interrupt_signal();

    // Thrown where work stops for a caught signal.
    struct interrupted : std::exception
    {
        int signal;
        explicit interrupted(int s) : signal(s) {}
        const char* what() const noexcept override { return "interrupted"; }
    };

    // The exit status of a run stopped by signal: 128 + its number, as a shell reports it
    // (130 for SIGINT, 143 for SIGTERM).
    int interrupted_status(int signal);

    // "SIGINT" or "SIGTERM".
    const char* signal_name(int signal);
}

#endif
