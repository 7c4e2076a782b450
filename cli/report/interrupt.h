#ifndef ARMAFIT_CLI_INTERRUPT_H
#define ARMAFIT_CLI_INTERRUPT_H

#include <exception>
#include <string>

namespace armafit_cli
{
    // From now on SIGINT and SIGTERM only note that they came, so that the work can stop
    // between two records and leave its files whole; a second one ends the process at
    // once (the temporary file of remove_on_second_interrupt removed first), for a run
    // stuck writing to a reader that does not read.
    void catch_interrupts();

    // The temporary file that a second signal removes before it ends the process: one at a
    // time, "" for none.
    void remove_on_second_interrupt(const std::string& path);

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
