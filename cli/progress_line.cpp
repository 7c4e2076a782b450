/*
 * Keeps one status line up to date in place on standard error, each write starting with a carriage
 * return and ending without a newline. The caller holds the progress_line from start_progress and
 * passes it to the later calls, which share its record of what is on screen.
 */
#include "progress_line.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace armafit_cli
{
    namespace
    {
        std::string duration_text(double seconds)
        {
            // Rounding comes first, so 59.6 prints as 1:00 and 3725 as 1:02:05.
            const long long s = static_cast<long long>(seconds + 0.5);
            char text[32];
            if (s >= 3600)
                std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
            else
                std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
            return text;
        }
    }

    progress_line start_progress(int64_t)
    {
        progress_line line;
        line.terminal = isatty(STDERR_FILENO) != 0;
        line.started = std::chrono::steady_clock::now();
        return line;
    }

    void show_progress(progress_line& line, int64_t done, int64_t total, int64_t fits_per_key)
    {
        if (!line.terminal)
            return;
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - line.started).count();
        // The wait applies only until the first draw, and it keeps elapsed at one second or more
        // for the division below.
        if (!line.shown && elapsed < 1.0)
            return;
        std::string text = "armafit: " + std::to_string(done) + " / " + std::to_string(total) + " keys";
        if (done > 0)
        {
            // 50 of 200 keys in 10 s make 5 keys per second, so the other 150 show as 0:30 left.
            const double keys_per_second = static_cast<double>(done) / elapsed;
            char rate[48];
            std::snprintf(rate, sizeof rate, ", %.0f fits/s",
                          keys_per_second * static_cast<double>(fits_per_key));
            text += rate;
            text += ", " + duration_text(static_cast<double>(total - done) / keys_per_second) + " left";
        }
        // Spaces cover the tail of a longer previous text; width leaves them out.
        const size_t drawn = text.size();
        if (drawn < line.width)
            text += std::string(line.width - drawn, ' ');
        std::fprintf(stderr, "\r%s", text.c_str());
        std::fflush(stderr);
        line.width = drawn;
        line.shown = true;
    }

    void clear_progress(progress_line& line)
    {
        if (!line.shown)
            return;
        // The second carriage return puts the cursor back at the start for whatever prints next.
        std::fprintf(stderr, "\r%s\r", std::string(line.width, ' ').c_str());
        std::fflush(stderr);
        line.shown = false;
        line.width = 0;
    }
}
