// The floors for the tool's batch throughput, on the keys of a long-format file (columns key,
// value) already read into memory, in a loop on one thread:
//   batch_baseline FILE min_wrapper P Q MEAN   one min_wrapper call per key from the tool's
//                                              default start (zeros and the sample mean)
//   batch_baseline FILE analyse P Q MEAN       analyse_series per key with what the tool's
//                                              --no-polish --no-scale asks: that call plus
//                                              the standard errors and diagnostics
//   batch_baseline FILE batchJ P Q MEAN        analyse_batch on J threads with the tool's
//                                              default steps: the batch layer's own scaling
// Reading the file is not timed. Prints "fits F seconds S cpu_seconds C checksum X".
#include "read/read_long_format.h"

#include "armafit.h"
#include "analysis/analyse_series.h"
#include "batch/analyse_batch.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 6)
    {
        std::fprintf(stderr, "usage: batch_baseline FILE min_wrapper|analyse|batchJ P Q MEAN\n");
        return 2;
    }
    armafit_cli::long_format_layout layout;
    layout.key.given = layout.value.given = true;
    layout.key.name = "key";
    layout.value.name = "value";
    // Each key's series in an array of its own, as a loop over the keys would hold them.
    std::vector<std::vector<double>> keys;
    {
        const armafit::grouped_series g = armafit_cli::read_long_format(argv[1], layout);
        for (size_t i = 0; i < key_count(g); ++i)
            keys.emplace_back(values_of(g, i), values_of(g, i) + size_of(g, i));
    }
    const std::string mode = argv[2];
    const bool analyse = mode == "analyse";
    const int batch_threads = mode.compare(0, 5, "batch") == 0 ? std::atoi(mode.c_str() + 5) : 0;
    const int32_t p = std::atoi(argv[3]), q = std::atoi(argv[4]);
    const unsigned char mean = static_cast<unsigned char>(std::atoi(argv[5]));
    const size_t k = static_cast<size_t>(p + q + (mean ? 1 : 0));
    armafit::analysis::analysis_request request;
    request.model.p = p;
    request.model.q = q;
    request.model.mean = mean != 0;
    request.polish = false;
    request.scale = false;
    std::vector<double> params(k + 2);
    double checksum = 0.0;
    std::unique_ptr<armafit::batch::worker_pool> pool;
    if (batch_threads > 0)
    {
        pool.reset(new armafit::batch::worker_pool(batch_threads));
        request.polish = request.scale = true;
    }
    const std::clock_t cpu_start = std::clock();
    const auto start = std::chrono::steady_clock::now();
    if (pool)
        armafit::batch::analyse_batch(
            *pool, static_cast<int64_t>(keys.size()),
            [&](int64_t i) {
                const std::vector<double>& y = keys[static_cast<size_t>(i)];
                return armafit::batch::series_view{y.data(), static_cast<int64_t>(y.size())};
            },
            request,
            [&](int64_t, armafit::batch::batch_outcome& out) {
                checksum += out.result.fit.neg_log_likelihood;
            });
    else
    for (const std::vector<double>& y : keys)
    {
        if (analyse)
        {
            checksum += armafit::analysis::analyse_series(y, request).fit.neg_log_likelihood;
            continue;
        }
        std::fill(params.begin(), params.end(), 0.0);
        if (mean)
        {
            double sum = 0.0;
            for (double v : y)
                sum = sum + v;
            params[k - 1] = sum / static_cast<double>(y.size());
        }
        min_wrapper(p, q, 0, y.data(), static_cast<int32_t>(y.size()), params.data(),
                    mean, 0, 0);
        checksum += params[k + 1];
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    std::printf("fits %zu seconds %.6f cpu_seconds %.6f checksum %.17g\n", keys.size(), seconds, cpu,
                checksum);
    return 0;
}
