// Reads one file with the armafit tool's reader and prints the observations, the wall time
// and the process's peak resident memory, beside the size of the doubles themselves.
//     read_bench FILE [COLUMN]
#include "read_series.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        std::fprintf(stderr, "usage: read_bench FILE [COLUMN]\n");
        return 2;
    }
    armafit_cli::column_choice column;
    if (argc == 3)
    {
        column.given = true;
        column.name = argv[2];
    }
    try
    {
        const auto start = std::chrono::steady_clock::now();
        const std::vector<double> y = armafit_cli::read_series(argv[1], column);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // ru_maxrss is in KiB on Linux.
        const double peak_mb = usage.ru_maxrss * 1024.0 / 1e6;
        const double doubles_mb = y.size() * sizeof(double) / 1e6;
        std::printf("%zu observations  %.3f s  %.1f million/s  peak %.1f MB  doubles %.1f MB  "
                    "peak/doubles %.2f\n",
                    y.size(), took.count(), y.size() / took.count() / 1e6, peak_mb, doubles_mb,
                    peak_mb / doubles_mb);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "read_bench: %s\n", e.what());
        return 2;
    }
    return 0;
}
