#include "run_backtest.h"

#include "read/input_error.h"
#include "read/quoted.h"
#include "read/read_long_format.h"
#include "read/read_series.h"
#include "read/warning.h"
#include "report/backtest_report.h"
#include "report/batch_report.h"
#include "report/interrupt.h"
#include "report/output_file.h"
#include "report/progress_line.h"
#include "report/same_file.h"
#include "report/warning_summary.h"
#include "report/write_error.h"
#include "run_batch.h"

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
        analysis::backtest_plan plan_of(const options& o)
        {
            return analysis::plan_for(analysis_request_of(o), o.backtest, o.origins, o.step);
        }

        int thread_count(const options& o)
        {
            return o.jobs > 0 ? o.jobs : armafit::batch::available_cores();
        }

        // One key's output, made on the worker that backtested it.
        struct key_text
        {
            std::string messages; // for standard error
            bool failed = false;
            std::vector<key_warning> warnings;
            std::string row;                 // csv or jsonl
            std::vector<std::string> cells;  // table
            std::string forecast_lines;      // for --forecast-file
            analysis::accuracy_measures pooled;
        };

        key_text key_text_of(const options& o, const std::string& key, const backtest_outcome& out,
                             bool forecast_to_file)
        {
            key_text text;
            if (!out.error.empty())
            {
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
                text.cells.back() = joined_texts(text.warnings);
                text.row = csv_line(text.cells);
                break;
            case output_format::jsonl:
                text.row = row_start + batch_json_end(text.warnings);
                break;
            }
            if (o.verbose)
                for (const key_warning& w : text.warnings)
                    text.messages += "armafit: warning: key " + quoted(key) + ": " + w.text + "\n";
            return text;
        }
    }

    std::string run_backtest(const options& o, non_finite_list& non_finite)
    {
        const int threads = thread_count(o);
        std::unique_ptr<armafit::batch::worker_pool> pool;
        if (threads > 1)
            pool.reset(new armafit::batch::worker_pool(threads - 1));
        const std::vector<double> y = read_series(o.file, o.column, o.separator, pool.get(), 0,
                                                  analysis::is_exact(o.method));
        // The origins, and the candidates of each, spread over this thread and the pool's.
        const analysis::index_runner run_each = armafit::batch::pool_runner(pool.get());
        analysis::backtest_result b;
        try
        {
            b = analysis::backtest(y.data(), static_cast<int64_t>(y.size()), analysis_request_of(o),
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
        refuse_same_file(o.file, output_paths(o));
        long_format_layout layout;
        layout.key = o.by;
        layout.value = o.column;
        layout.time = o.time;
        layout.separator = o.separator;
        layout.gaps = analysis::is_exact(o.method);
        armafit::batch::worker_pool pool(thread_count(o));
        const armafit::grouped_series keys = read_long_format(o.file, layout, &pool);
        const int64_t total = static_cast<int64_t>(key_count(keys));

        catch_interrupts();
        output_file accuracy_file;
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
        const int64_t fits_per_key =
            o.origins * (o.select      ? (int64_t{o.select_p} + 1) * (int64_t{o.select_q} + 1)
                         : o.automatic ? 2 * analysis::candidate_count(o.max_order)
                                       : 1);
        progress_line progress = start_progress("keys");
        output_beside_progress rows = stdout_beside_progress();
        auto emit = [&](const std::string& text) { put_output(rows, progress, text); };
        std::vector<std::vector<std::string>> table_rows;
        std::vector<std::string> header = backtest_header(o.levels);
        if (o.format == output_format::table)
        {
            header.pop_back();
            table_rows.push_back(header);
        }
        else if (o.format == output_format::csv)
            emit(csv_line(header));

        int64_t failed = 0, delivered = 0;
        int caught = 0;
        warning_summary summary;
        std::vector<analysis::accuracy_measures> scored;
        std::vector<std::unique_ptr<key_text>> texts(key_count(keys));
        try
        {
            armafit::batch::backtest_batch(
                pool, total, series_of_keys(keys), request, plan_of(o),
                [&](int64_t i, backtest_outcome&) {
                    if (const int signal = interrupt_signal())
                        throw interrupted(signal);
                    const std::unique_ptr<key_text> text = std::move(texts[static_cast<size_t>(i)]);
                    if (!text->messages.empty())
                        clear_progress(progress);
                    write_all(stderr, text->messages, "standard error");
                    count_warnings(summary, std::string(key_of(keys, static_cast<size_t>(i))),
                                   text->warnings);
                    if (text->failed)
                        ++failed;
                    else
                        scored.push_back(text->pooled);
                    if (o.format == output_format::table)
                        table_rows.push_back(std::move(text->cells));
                    else
                        emit(text->row);
                    if (forecasts_to_file)
                        write_output(forecast_file, text->forecast_lines);
                    ++delivered;
                },
                [&](int64_t finished, int64_t) {
                    if (const int signal = interrupt_signal())
                        throw interrupted(signal);
                    if (!release_output(rows, progress, false))
                        show_progress(progress, finished, total, fits_per_key);
                },
                100,
                [&](int64_t i, backtest_outcome& out) {
                    const size_t k = static_cast<size_t>(i);
                    if (const armafit::key_error* e = error_of(keys, k))
                    {
                        out.error = e->text;
                        out.n = static_cast<int64_t>(size_of(keys, k));
                    }
                    texts[k].reset(new key_text(
                        key_text_of(o, std::string(key_of(keys, k)), out, forecasts_to_file)));
                    out = backtest_outcome();
                });
        }
        catch (const interrupted& e)
        {
            caught = e.signal;
        }
        clear_progress(progress);
        const analysis::accuracy_summary over_keys = analysis::summarise_accuracy(scored, o.levels);
        if (o.format == output_format::table)
            write_all(stdout, aligned_table(table_rows) +
                                  (to_file ? std::string() : "\n" + summary_table(over_keys, failed)),
                      "standard output");
        else if (o.format == output_format::jsonl && !to_file)
            emit(summary_json(over_keys, failed));
        release_output(rows, progress, true);
        if (o.format == output_format::csv && !to_file && !caught)
            write_all(stderr, summary_table(over_keys, failed), "standard error");
        if (forecasts_to_file)
            commit_output(forecast_file);
        if (to_file)
        {
            write_output(accuracy_file, summary_csv(over_keys));
            commit_output(accuracy_file);
        }
        if (caught)
        {
            write_all(stderr, std::string("armafit: interrupted by ") + signal_name(caught) + " after " +
                                  std::to_string(delivered) + " of " + std::to_string(total) +
                                  " keys: their rows" + (forecasts_to_file ? ", forecasts" : "") +
                                  " and summary are written, no others\n",
                      "standard error");
            return interrupted_status(caught);
        }
        if (!o.verbose)
            write_all(stderr, summary_lines(summary), "standard error");
        return failed > 0 ? some_keys_failed : 0;
    }
}
