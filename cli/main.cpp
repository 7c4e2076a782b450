// armafit: fits a series from a file through the analysis layer (which calls min_wrapper as
// a host application would) and prints the fit, the choice of order, the diagnostics and a
// forecast with intervals as a table or JSON.
#include "option_help.h"
#include "options.h"
#include "read/input_error.h"
#include "read/quoted.h"
#include "read/read_series.h"
#include "read/warning.h"
#include "report/interrupt.h"
#include "report/output_file.h"
#include "report/progress_line.h"
#include "report/report.h"
#include "report/same_file.h"
#include "report/write_error.h"
#include "run_backtest.h"
#include "request_regressors.h"
#include "run_batch.h"

#include "analysis/analyse_series.h"
#include "analysis/analysis_error.h"
#include "batch/available_cores.h"
#include "batch/pool_runner.h"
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

    // The residuals file, written whole or not at all. A signal while it is written leaves
    // the old file (the new one, when it came after the file was in place) and ends the run
    // with nothing printed.
    void write_residuals(const std::string& path, const analysis::analysis_result& r,
                         const std::vector<double>& y)
    {
        catch_interrupts();
        output_file file;
        open_output(file, "--residuals", path);
        if (!write_residuals_csv(file.file, r, y))
            throw write_error("--residuals: " + quoted(path) + ": cannot write: " +
                              std::strerror(errno));
        if (!interrupt_signal())
            commit_output(file);
        release_interrupts();
        if (const int signal = interrupt_signal())
            throw interrupted(signal);
    }

    // The whole output, built before anything is printed.
    std::string run(const options& o)
    {
        refuse_same_file(o.file, output_paths(o));
        // A long file's parts and the candidates of a selection or of the automatic
        // search (its screen too) spread over --jobs threads: this one and the pool's.
        const int threads = o.jobs > 0 ? o.jobs : armafit::batch::available_cores();
        std::unique_ptr<armafit::batch::worker_pool> pool;
        if (threads > 1)
            pool.reset(new armafit::batch::worker_pool(threads - 1));
        // Not const: the analysis may scale it in place for the fit, and gives it back.
        std::vector<double> y = read_series(o.file, o.column, o.separator, pool.get(), 0,
                                            analysis::is_exact(o.method));
        const analysis::analysis_request request = request_with_regressors(o, y);
        const analysis::index_runner run_each = armafit::batch::pool_runner(pool.get());
        progress_line bar = start_progress("fits");
        analysis::analysis_result r;
        try
        {
            r = analysis::analyse_series_in_place(
                y.data(), static_cast<int64_t>(y.size()), request,
                [&bar](int64_t done, int64_t total) { show_progress(bar, done, total, 1); }, run_each);
        }
        catch (const analysis::analysis_error& e)
        {
            clear_progress(bar);
            throw input_error(e.what());
        }
        clear_progress(bar);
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
            status = o.backtest > 0 ? run_backtest_batch(o) : run_batch(o);
        else if (o.backtest > 0)
        {
            non_finite_list non_finite;
            out = run_backtest(o, non_finite);
            warn_non_finite(non_finite, o.json);
        }
        else
            out = run(o);
        std::fwrite(out.data(), 1, out.size(), stdout);
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
        {
            std::perror("armafit: standard output");
            return 2;
        }
        return status;
    }
    catch (const input_error& e)
    {
        std::fprintf(stderr, "armafit: %s\n", e.what());
        return 2;
    }
    catch (const write_error& e)
    {
        std::fprintf(stderr, "armafit: %s\n", e.what());
        return 2;
    }
    catch (const interrupted& e)
    {
        std::fprintf(stderr, "armafit: interrupted by %s\n", signal_name(e.signal));
        return interrupted_status(e.signal);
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
