/*
 * Draws a progress line on standard error and keeps standard output from being printed over it.
 * The caller starts a line, then at each tick calls release_output, whose result says whether
 * show_progress should be skipped, and ends with clear_progress. progress_line remembers the width
 * last drawn, which is what lets a shorter text or a wipe cover the old one.
 * output_beside_progress holds text back when standard output is a pipe and a line may be drawn,
 * and lets it go in batches after wiping the line.
 */
#include "progress_line.h"

#include "write_error.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace armafit_cli
{
    namespace
    {
        std::string duration_text(double seconds)
        {
            // Rounded to the nearest second before splitting: 59.6 becomes 60 and prints "1:00",
            // 3725.4 prints "1:02:05".
            const long long s = static_cast<long long>(seconds + 0.5);
            char text[32];
            if (s >= 3600)
                std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
            else
                std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
            return text;
        }

        void write_stdout(const std::string& text)
        {
            write_all(stdout, text, "standard output");
        }

        // Asked at every draw, so that a resized window is followed; 80 when unknown.
        size_t terminal_columns()
        {
            struct winsize size = {};
            if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
                return size.ws_col;
            return 80;
        }
    }

    std::string progress_text(int64_t done, int64_t total, const std::string& unit, double seconds,
                              int64_t fits_per_unit, size_t columns)
    {
        const std::string count = std::to_string(done) + " / " + std::to_string(total);
        std::string rate, left;
        // Without work done or time passed there is no rate, and the division below would have no
        // meaning; both parts then stay empty.
        if (done > 0 && seconds > 0)
        {
            // 50 of 200 units in 10 s is 5 per second: at 3 fits per unit ", 15 fits/s", and 150 /
            // 5 = 30 s gives ", 0:30 left".
            const double per_second = static_cast<double>(done) / seconds;
            char text[48];
            std::snprintf(text, sizeof text, ", %.0f fits/s",
                          per_second * static_cast<double>(fits_per_unit));
            rate = text;
            left = ", " + duration_text(static_cast<double>(total - done) / per_second) + " left";
        }
        // What is left to wait matters more than the rate, the rate more than the name.
        const std::string head = "armafit: " + count + " " + unit;
        for (const std::string& text : {head + rate + left, head + left, count + " " + unit + left,
                                        count + " " + unit, count})
            if (text.size() < columns)
                return text;
        return std::string();
    }

    progress_line start_progress(const std::string& unit)
    {
        progress_line line;
        line.terminal = isatty(STDERR_FILENO) != 0;
        line.unit = unit;
        line.started = std::chrono::steady_clock::now();
        return line;
    }

    void show_progress(progress_line& line, int64_t done, int64_t total, int64_t fits_per_unit)
    {
        if (!line.terminal)
            return;
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - line.started).count();
        // Only the first drawing waits for the second to pass; a line already shown is redrawn at
        // each call.
        if (!line.shown && elapsed < 1.0)
            return;
        const size_t columns = terminal_columns();
        std::string text = progress_text(done, total, line.unit, elapsed, fits_per_unit, columns);
        // The width without the padding. progress_text returns fewer than columns characters, so
        // drawn is at most columns - 1 and the subtraction below cannot wrap around: after 50
        // characters, 40 in a window of 45 get 4 blanks.
        const size_t drawn = text.size();
        // Blanks over what is left of the longer text before, within the width.
        if (drawn < line.width)
            text += std::string(std::min(line.width, columns - 1) - drawn, ' ');
        std::fprintf(stderr, "\r%s", text.c_str());
        std::fflush(stderr);
        line.width = drawn;
        line.shown = true;
    }

    void clear_progress(progress_line& line)
    {
        if (!line.shown)
            return;
        std::fprintf(stderr, "\r%s\r", std::string(line.width, ' ').c_str());
        std::fflush(stderr);
        line.shown = false;
        line.width = 0;
    }

    output_beside_progress stdout_beside_progress()
    {
        output_beside_progress out;
        struct stat st;
        out.terminal = isatty(STDOUT_FILENO) != 0;
        out.pipe = !out.terminal && fstat(STDOUT_FILENO, &st) == 0 &&
                   (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
        out.released = std::chrono::steady_clock::now();
        return out;
    }

    void put_output(output_beside_progress& out, progress_line& line, const std::string& text)
    {
        // Held only if a line can be drawn at all; with standard error elsewhere there is nothing
        // to disturb and the text goes straight out.
        if (out.pipe && line.terminal)
        {
            out.held += text;
            return;
        }
        if (out.terminal)
            clear_progress(line);
        write_stdout(text);
    }

    bool release_output(output_beside_progress& out, progress_line& line, bool all)
    {
        using std::chrono::milliseconds;
        const auto now = std::chrono::steady_clock::now();
        // In the first second no line is drawn yet: text may go out at once.
        const bool no_line_yet = !line.shown && now - line.started < std::chrono::seconds(1);
        // held is cleared after the write, so a write_error leaves it in place. released starts as
        // the time of stdout_beside_progress, which makes the first wait count from there.
        if (!out.held.empty() && (all || no_line_yet || now - out.released >= std::chrono::seconds(1)))
        {
            clear_progress(line);
            write_stdout(out.held);
            out.held.clear();
            out.released = now;
            out.any_released = true;
        }
        // Flushed at every call, so text that put_output wrote directly also gets out once a tick
        // and a failed write shows here.
        if (std::fflush(stdout) != 0)
            throw write_error(std::string("standard output: ") + std::strerror(errno));
        // The pipe's reader prints what it got a moment later: no line drawn over it meanwhile.
        return out.any_released && now - out.released < milliseconds(200);
    }
}
