// Reads one file with the armafit tool's reader and prints the observations, the wall time
// and the process's peak resident memory, beside the size of the doubles themselves.
//     read_bench FILE [COLUMN [KEY [JOBS]]]   with KEY: the long-format reader, grouping by
//     KEY, on JOBS threads (default 1; the pool is started before the clock)
#include "read/read_long_format.h"
#include "read/read_series.h"

#include "batch/worker_pool.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 5)
    {
        std::fprintf(stderr, "usage: read_bench FILE [COLUMN [KEY [JOBS]]]\n");
        return 2;
    }
    armafit_cli::column_choice column;
    if (argc >= 3)
    {
        column.given = true;
        column.name = argv[2];
    }
    try
    {
        armafit::batch::worker_pool pool(argc == 5 ? std::stoi(argv[4]) : 1);
        const auto start = std::chrono::steady_clock::now();
        size_t n = 0, keys = 1;
        if (argc >= 4)
        {
            armafit_cli::long_format_layout layout;
            layout.value = column;
            layout.key.given = true;
            layout.key.name = argv[3];
            const armafit::grouped_series series =
                armafit_cli::read_long_format(argv[1], layout, &pool);
            keys = key_count(series);
            n = series.starts[keys];
        }
        else
            n = armafit_cli::read_series(argv[1], column).size();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // ru_maxrss is in KiB on Linux.
        const double peak_mb = usage.ru_maxrss * 1024.0 / 1e6;
        const double doubles_mb = n * sizeof(double) / 1e6;
        std::printf("%zu observations  %.3f s  %.1f million/s  peak %.1f MB  doubles %.1f MB  "
                    "peak/doubles %.2f  keys %zu\n",
                    n, took.count(), n / took.count() / 1e6, peak_mb, doubles_mb,
                    peak_mb / doubles_mb, keys);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "read_bench: %s\n", e.what());
        return 2;
    }
    return 0;
}
