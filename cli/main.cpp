// armafit: fits a series from a file through the analysis layer (which calls min_wrapper as
// a host application would) and prints the fit, the choice of order, the diagnostics and a
// forecast with intervals as a table or JSON.
#include "input_error.h"
#include "options.h"
#include "quoted.h"
#include "read_series.h"
#include "report.h"
#include "run_batch.h"
#include "warning.h"

#include "analysis/analyse_series.h"
#include "analysis/analysis_error.h"
#include "batch/available_cores.h"
#include "batch/worker_pool.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>

#ifndef ARMAFIT_VERSION
#define ARMAFIT_VERSION "unknown"
#endif

using namespace armafit_cli;
namespace analysis = armafit::analysis;

namespace
{
    void warn_non_finite(const non_finite_list& names, bool json)
    {
        if (names.empty())
            return;
        std::string list;
        const size_t shown = 5;
        for (size_t i = 0; i < names.size() && i < shown; ++i)
            list += (i ? ", " : "") + names[i];
        if (names.size() > shown)
            list += " and " + std::to_string(names.size() - shown) + " more";
        warn(std::string(names.size() == 1 ? "a value is" : "values are") + " not finite (" +
             list + ")" + (json ? "; printed as null" : ""));
    }

    // "fits done / total" on a terminal, only once the work has taken a second.
    struct progress_bar
    {
        bool terminal = isatty(STDERR_FILENO) != 0;
        std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
        bool shown = false;

        void operator()(int64_t done, int64_t total)
        {
            if (!terminal)
                return;
            if (!shown && std::chrono::steady_clock::now() - started < std::chrono::seconds(1))
                return;
            shown = true;
            std::fprintf(stderr, "\rarmafit: fits done %lld / %lld", static_cast<long long>(done),
                         static_cast<long long>(total));
            std::fflush(stderr);
        }

        void clear() const
        {
            if (shown)
                std::fprintf(stderr, "\r%60s\r", "");
        }
    };

    void write_residuals(const std::string& path, const analysis::analysis_result& r,
                         const std::vector<double>& y)
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            throw input_error("--residuals: " + quoted(path) + ": cannot write: " +
                              std::strerror(errno));
        const bool written = write_residuals_csv(file, r, y);
        const int error = errno;
        if (std::fclose(file) != 0 || !written)
            throw input_error("--residuals: " + quoted(path) + ": cannot write: " +
                              std::strerror(written ? errno : error));
    }

    // The whole output, built before anything is printed.
    std::string run(const options& o)
    {
        // A long file's parts and the candidates of a selection spread over --jobs
        // threads: this one and the pool's.
        const int threads = o.jobs > 0 ? o.jobs : armafit::batch::available_cores();
        std::unique_ptr<armafit::batch::worker_pool> pool;
        if (threads > 1)
            pool.reset(new armafit::batch::worker_pool(threads - 1));
        // Not const: the analysis may scale it in place for the fit, and gives it back.
        std::vector<double> y = read_series(o.file, o.column, o.separator, pool.get());
        analysis::index_runner run_each;
        if ((o.select || o.automatic) && pool)
        {
            run_each = [&pool](int64_t count, const std::function<void(int64_t)>& body) {
                armafit::batch::parallel_for(*pool, count, body);
            };
        }
        progress_bar bar;
        analysis::analysis_result r;
        try
        {
            r = analysis::analyse_series_in_place(
                y.data(), static_cast<int64_t>(y.size()), analysis_request_of(o),
                [&bar](int64_t done, int64_t total) { bar(done, total); }, run_each);
        }
        catch (const analysis::analysis_error& e)
        {
            bar.clear();
            throw input_error(e.what());
        }
        bar.clear();
        for (const analysis::analysis_warning& w : r.warnings)
            warn(w.text);
        if (!o.residuals_file.empty())
            write_residuals(o.residuals_file, r, y);
        non_finite_list non_finite;
        const std::string out = o.json ? result_json(r, non_finite) : result_table(r, non_finite);
        warn_non_finite(non_finite, o.json);
        return out;
    }
}

int main(int argc, char** argv)
{
    try
    {
        const options o = parse_options(argc, argv);
        int status = 0;
        std::string out;
        if (o.help)
            out = help_text();
        else if (o.version)
            out = std::string("armafit ") + ARMAFIT_VERSION + "\n";
        else if (o.by.given)
            status = run_batch(o);
        else
            out = run(o);
        std::fwrite(out.data(), 1, out.size(), stdout);
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
        {
            std::perror("armafit: standard output");
            return 1;
        }
        return status;
    }
    catch (const input_error& e)
    {
        std::fprintf(stderr, "armafit: %s\n", e.what());
        return 2;
    }
    catch (const std::bad_alloc&)
    {
        std::fprintf(stderr, "armafit: out of memory\n");
        return 1;
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "armafit: %s\n", e.what());
        return 1;
    }
}
