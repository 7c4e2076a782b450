#ifndef ARMAFIT_CLI_PROGRESS_LINE_H
#define ARMAFIT_CLI_PROGRESS_LINE_H

#include <chrono>
#include <cstdint>
#include <string>

namespace armafit_cli
{
    // A line on standard error that long work redraws as it goes: "done / total UNIT, fits
    // per second, time left". Only when standard error is a terminal, and only once the
    // work has taken a second, so quick runs and redirected runs stay silent. It never
    // takes more than the terminal's width (less is said instead), so it never wraps.
    struct progress_line
    {
        bool terminal = false;
        std::string unit; // what is counted: "keys", "fits"
        std::chrono::steady_clock::time_point started;
        bool shown = false;
        size_t width = 0; // of the text last drawn
    };

    // A line counting unit ("keys"), started now.
    progress_line start_progress(const std::string& unit);

    // Draws done / total with the rate so far (fits_per_unit fits each) and the time left at
    // that rate, shortened to the terminal's current width.
    void show_progress(progress_line& line, int64_t done, int64_t total, int64_t fits_per_unit);

    // Wipes the line, before other output reaches the terminal or at the end.
    void clear_progress(progress_line& line);

    // Standard output beside a progress line, for text that may reach the same terminal.
    // Written to the terminal itself, text goes out at once, the line wiped first. Written
    // to a pipe, whose reader may print it there at any moment, text is held and let out
    // once a second with the line wiped (at every tick in the first second, before any line
    // is drawn), and the line is not drawn for 200 ms after, so the reader prints on a clean
    // line. Elsewhere (a file) it goes out as it comes.
    struct output_beside_progress
    {
        bool terminal = false;
        bool pipe = false;
        std::string held;
        std::chrono::steady_clock::time_point released; // when held text last went out
        bool any_released = false;
    };

    // What standard output is, now.
    output_beside_progress stdout_beside_progress();

    // Writes text to standard output, or holds it (see output_beside_progress).
    //   throws: write_error
    void put_output(output_beside_progress& out, progress_line& line, const std::string& text);

    // Once a tick: lets held text out when a second has passed since the last time, or when
    // all is set (at the end), and flushes standard output.
    //   returns: whether the line must not be drawn this tick, as text went out just now
    //   throws:  write_error
    bool release_output(output_beside_progress& out, progress_line& line, bool all);

    // The text of the line for a terminal of columns columns: the first of "armafit: D / T
    // UNIT, R fits/s, M:SS left", the same without the rate, then without "armafit: ", then
    // "D / T UNIT", then "D / T" that fits in columns - 1 (the last column would make some
    // terminals wrap), else "".
    std::string progress_text(int64_t done, int64_t total, const std::string& unit, double seconds,
                              int64_t fits_per_unit, size_t columns);
}

#endif
