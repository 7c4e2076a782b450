#ifndef ARMAFIT_CLI_PROGRESS_LINE_H
#define ARMAFIT_CLI_PROGRESS_LINE_H

#include <chrono>
#include <cstdint>

namespace armafit_cli
{
    // A line on standard error that a batch redraws as it goes: "keys done / total, fits
    // per second, time left". Only when standard error is a terminal, and only once the work
    // has taken a second, so quick runs and redirected runs stay silent.
    struct progress_line
    {
        bool terminal = false;
        std::chrono::steady_clock::time_point started;
        bool shown = false;
        size_t width = 0; // of the text last drawn
    };

    // A line for total keys of fits_per_key fits each, started now.
    progress_line start_progress(int64_t total);

    // Draws done / total with the rate so far and the time left at that rate.
    void show_progress(progress_line& line, int64_t done, int64_t total, int64_t fits_per_key);

    // Wipes the line, before other output reaches the terminal or at the end.
    void clear_progress(progress_line& line);
}

#endif
