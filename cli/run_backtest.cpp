/*
 * Scores forecasts against later values of the data, for one series or for each key of a
 * long-format file. The single-series path reads, runs the backtest and returns its report as a
 * string, printing nothing itself but warnings. The batch path turns each key's outcome into text
 * on a worker, while the calling thread delivers those texts in key order and collects the pooled
 * measures for the summary. Both take their plan and thread count from the same helpers. Batch
 * outputs are completed in a fixed order: standard output, then the forecast file, then the
 * accuracy file.
 */
#include "run_backtest.h"

#include "read/input_error.h"
#include "read/quoted.h"
#include "read/read_series.h"
#include "read/warning.h"
#include "report/backtest_report.h"
#include "report/batch_report.h"
#include "report/interrupt.h"
#include "report/output_file.h"
#include "report/write_error.h"
#include "request_regressors.h"
#include "run_keys.h"

#include "analysis/accuracy/accuracy_summary.h"
#include "analysis/analysis_error.h"
#include "batch/available_cores.h"
#include "batch/backtest_batch.h"
#include "batch/pool_runner.h"
#include "batch/worker_pool.h"

#include <cstdio>
#include <memory>

namespace armafit_cli
{
    namespace analysis = armafit::analysis;

    namespace
    {
        // The plan comes from the options alone, not from a series, so the same plan serves every
        // key of a batch whatever its length.
        analysis::backtest_plan plan_of(const options& o)
        {
            return analysis::plan_for(analysis_request_of(o), o.backtest, o.origins, o.step);
        }

        int thread_count(const options& o)
        {
            return o.jobs > 0 ? o.jobs : armafit::batch::available_cores();
        }

        // A key's text, and its pooled measures for the summary over keys.
        struct backtest_text : key_text
        {
            // Stays at its default for a failed key, which run_backtest_batch therefore keeps out
            // of the summary.
            analysis::accuracy_measures pooled;
        };

        // The order of steps matters: formatting the cells and forecasts fills non_finite, so the
        // warnings can be listed, and the row closed, only after both.
        backtest_text key_text_of(const options& o, const std::string& key,
                                  const backtest_outcome& out, bool forecast_to_file)
        {
            backtest_text text;
            if (!out.error.empty())
            {
                // A failed key does not return early: it goes through the formatting below, so
                // that its row carries the error.
                text.failed = true;
                text.messages = "armafit: key " + quoted(key) + ": " + out.error + "\n";
            }
            else
                text.pooled = out.result.pooled;
            non_finite_list non_finite;
            std::string row_start;
            if (o.format == output_format::jsonl)
                row_start = backtest_json_start(key, out, non_finite);
            else
                text.cells = backtest_cells(o.levels, key, out, non_finite);
            if (forecast_to_file)
                for (const std::vector<std::string>& row : backtest_forecast_cells(key, out, non_finite))
                    text.forecast_lines += csv_line(row);
            if (out.error.empty())
                for (const analysis::analysis_warning& w : backtest_warnings(out.result))
                    text.warnings.push_back({false, w.kind, w.text});
            if (!non_finite.empty())
            {
                // Each name must start with the key and ": ", which is cut off because the row or
                // message names the key already: for key "ab" the first 4 characters go. At most
                // five names are listed.
                std::string list;
                for (size_t i = 0; i < non_finite.size() && i < 5; ++i)
                    list += (i ? ", " : "") + non_finite[i].substr(key.size() + 2);
                text.warnings.push_back({true, analysis::warning_kind{},
                                         std::string("values are not finite (") + list + ")"});
            }
            switch (o.format)
            {
            case output_format::table:
                text.cells.pop_back(); // warnings go to standard error only
                text.cells[0] = printable(key);
                break;
            case output_format::csv:
                // The last cell is the place of the warnings, which were not yet known when the
                // cells were made.
                text.cells.back() = joined_texts(text.warnings);
                text.row = csv_line(text.cells);
                break;
            case output_format::jsonl:
                text.row = row_start + batch_json_end(text.warnings);
                break;
            }
            add_verbose_warnings(text, key, o.verbose);
            return text;
        }
    }

    std::string run_backtest(const options& o, non_finite_list& non_finite)
    {
        const int threads = thread_count(o);
        std::unique_ptr<armafit::batch::worker_pool> pool;
        // The calling thread takes a share of the work, so the pool holds one thread fewer: 8 jobs
        // make 7 workers, and 1 job makes no pool.
        if (threads > 1)
            pool.reset(new armafit::batch::worker_pool(threads - 1));
        const std::vector<double> y = read_series(o.file, o.column, o.separator, pool.get(), 0,
                                                  analysis::is_exact(o.method));
        // The origins, and the candidates of each, spread over this thread and the pool's.
        const analysis::index_runner run_each = armafit::batch::pool_runner(pool.get());
        analysis::backtest_result b;
        try
        {
            // The request and the plan are built inside the try too, so an analysis_error from
            // either becomes an input_error just as one from the backtest does.
            b = analysis::backtest(y.data(), static_cast<int64_t>(y.size()), request_with_regressors(o, y),
                                   plan_of(o), run_each);
        }
        catch (const analysis::analysis_error& e)
        {
            throw input_error(e.what());
        }
        for (const analysis::analysis_warning& w : backtest_warnings(b))
            warn(w.text);
        return o.json ? backtest_json(b, non_finite) : backtest_table(b, non_finite);
    }

    int run_backtest_batch(const options& o)
    {
        // Here the pool gets the full count, since the calling thread is kept for delivering and
        // writing.
        armafit::batch::worker_pool pool(thread_count(o));
        armafit::grouped_series keys = read_keys(o, pool);
        // Comes before start_key_run because it adds errors to keys, which the run then reads by
        // reference.
        const key_regressors regressors = read_key_regressors(o, keys);
        catch_interrupts();
        output_file accuracy_file;
        // Both files are opened before the first fit, so that a path that cannot be opened stops
        // the run before any work is spent on the keys.
        if (!o.accuracy_file.empty())
            open_output(accuracy_file, "--accuracy-file", o.accuracy_file);
        const bool to_file = accuracy_file.file != nullptr;
        output_file forecast_file;
        if (!o.forecast_file.empty())
        {
            open_output(forecast_file, "--forecast-file", o.forecast_file);
            write_output(forecast_file, csv_line(backtest_forecast_header(o.levels)));
        }
        const bool forecasts_to_file = forecast_file.file != nullptr;

        const analysis::analysis_request request = analysis_request_of(o);
        key_run run = start_key_run(o, keys, forecasts_to_file ? &forecast_file : nullptr);
        std::vector<std::string> header = backtest_header(o.levels);
        if (o.format == output_format::table)
        {
            // The warnings column goes, as key_text_of removes that cell from each table row:
            // header and rows must keep the same width.
            header.pop_back();
            run.table_rows.push_back(header);
        }
        else if (o.format == output_format::csv)
            emit(run, csv_line(header));

        std::vector<analysis::accuracy_measures> scored;
        // Each origin repeats the whole choice of model, so the fits multiply: 10 origins with
        // --select orders up to 2 and 1 count as 10 * 6 = 60 fits per key.
        run_keys<backtest_text>(
            run, o.origins * fits_per_series(o),
            [&](auto deliver, auto waiting, int interval_ms, auto prepare) {
                armafit::batch::backtest_batch(pool, run.total, series_of_keys(keys, &regressors), request,
                                               plan_of(o), deliver, waiting, interval_ms, prepare);
            },
            [&](const std::string& key, const backtest_outcome& out) {
                return key_text_of(o, key, out, forecasts_to_file);
            },
            [&](const backtest_text& text) {
                // Runs at delivery, in key order, so scored needs no lock and its order does not
                // depend on the number of threads.
                if (!text.failed)
                    scored.push_back(text.pooled);
            });
        // After a signal this covers just the keys delivered before it.
        const analysis::accuracy_summary over_keys = analysis::summarise_accuracy(scored, o.levels);
        if (o.format == output_format::table)
            write_all(stdout, aligned_table(run.table_rows) +
                                  (to_file ? std::string() : "\n" + summary_table(over_keys, run.failed)),
                      "standard output");
        else if (o.format == output_format::jsonl && !to_file)
            emit(run, summary_json(over_keys, run.failed));
        // Rows still held back go out before either file is committed, so a failure to write them
        // leaves the earlier files in place.
        release_output(run.rows, run.progress, true);
        // The csv summary would not fit the columns of the rows, so it goes to standard error.
        // After a signal it is left out, whereas a table or jsonl output still gets its summary.
        if (o.format == output_format::csv && !to_file && !run.caught)
            write_all(stderr, summary_table(over_keys, run.failed), "standard error");
        if (forecasts_to_file)
            commit_output(forecast_file);
        if (to_file)
        {
            write_output(accuracy_file, summary_csv(over_keys));
            commit_output(accuracy_file);
        }
        return finish_key_run(run, std::string("their rows") + (forecasts_to_file ? ", forecasts" : "") +
                                       " and summary");
    }
}
