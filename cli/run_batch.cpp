#include "run_batch.h"

#include "read/input_error.h"
#include "read/quoted.h"
#include "read/read_long_format.h"
#include "report/batch_report.h"
#include "report/interrupt.h"
#include "report/output_file.h"
#include "report/progress_line.h"
#include "report/same_file.h"
#include "report/warning_summary.h"
#include "report/write_error.h"

#include "batch/analyse_batch.h"
#include "batch/available_cores.h"
#include "batch/worker_pool.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace armafit_cli
{
    namespace analysis = armafit::analysis;

    namespace
    {
        // The largest model any key can get: its columns are the batch's.
        analysis::model_spec largest_model(const options& o)
        {
            analysis::model_spec m = o.model;
            if (o.select)
            {
                m.p = o.select_p;
                m.q = o.select_q;
            }
            if (o.automatic)
            {
                m.p = std::min(o.max_order.max_p, o.max_order.max_total);
                m.q = std::min(o.max_order.max_q, o.max_order.max_total);
                m.mean = true; // a mean at d = 0, a drift at d = 1
            }
            return m;
        }

        // The table of a batch, with the forecasts after it when they are in the table.
        std::string table_text(const std::vector<std::vector<std::string>>& rows,
                               const std::vector<std::vector<std::string>>& forecast_rows)
        {
            std::string text = aligned_table(rows);
            if (forecast_rows.size() > 1)
                text += "\n" + aligned_table(forecast_rows);
            return text;
        }

        std::string interrupted_line(int signal, int64_t done, int64_t total, bool forecast_file)
        {
            return std::string("armafit: interrupted by ") + signal_name(signal) + " after " +
                   std::to_string(done) + " of " + std::to_string(total) + " keys: their rows" +
                   (forecast_file ? " and forecasts" : "") + " are written, no others\n";
        }

        // Where work stops for SIGINT or SIGTERM: between two keys, each written whole.
        void stop_if_interrupted()
        {
            if (const int signal = interrupt_signal())
                throw interrupted(signal);
        }

        // The warning about a key's values that are not finite, or "": as the key's series
        // alone gets it.
        std::string non_finite_text(const std::string& key, const non_finite_list& names,
                                    bool json)
        {
            if (names.empty())
                return std::string();
            std::string list;
            const size_t shown = 5;
            const size_t prefix = key.size() + 2; // each name starts with "KEY: "
            for (size_t i = 0; i < names.size() && i < shown; ++i)
                list += (i ? ", " : "") + names[i].substr(prefix);
            if (names.size() > shown)
                list += " and " + std::to_string(names.size() - shown) + " more";
            return std::string(names.size() == 1 ? "a value is" : "values are") + " not finite (" +
                   list + ")" + (json ? "; printed as null" : "");
        }

        // A key's warnings: those of its analysis in their order, then the one about its
        // values that are not finite.
        std::vector<key_warning> warnings_of(const armafit::batch::batch_outcome& out,
                                             const std::string& key, const non_finite_list& names,
                                             bool json)
        {
            std::vector<key_warning> warnings;
            for (const analysis::analysis_warning& w : out.result.warnings)
                warnings.push_back({false, w.kind, w.text});
            const std::string text = non_finite_text(key, names, json);
            if (!text.empty())
                warnings.push_back({true, analysis::warning_kind{}, text});
            return warnings;
        }

        // One key's output, made on the worker that analysed it, so that formatting spreads
        // over the threads; the calling thread only writes it out in order.
        struct key_text
        {
            std::string messages;  // for standard error: its error (with --verbose, warnings)
            bool failed = false;
            std::vector<key_warning> warnings;
            std::string row;       // its CSV or JSON line
            std::vector<std::string> cells;                       // its table row
            std::string forecast_lines;                           // for --forecast-file
            std::vector<std::vector<std::string>> forecast_cells; // for the table
        };

        // The text of one key: its row (a table's cells), its forecasts, its warnings and
        // what goes to standard error as it is delivered.
        key_text key_text_of(const options& o, const batch_columns& columns, const std::string& key,
                             const batch_outcome& out, bool forecast_to_file)
        {
            key_text text;
            if (!out.error.empty())
            {
                text.failed = true;
                text.messages += "armafit: key " + quoted(key) + ": " + out.error + "\n";
            }
            non_finite_list non_finite;
            std::string row_start;              // jsonl, until its warnings are known
            std::vector<std::string> csv_cells; // likewise
            switch (o.format)
            {
            case output_format::table:
                text.cells = batch_cells(columns, key, out, non_finite);
                // The table keeps its width: its warnings go to standard error only.
                text.cells.pop_back();
                // A table goes to a terminal: no byte of a key may move the cursor.
                text.cells[0] = printable(key);
                break;
            case output_format::csv:
                csv_cells = batch_cells(columns, key, out, non_finite);
                break;
            case output_format::jsonl:
                row_start = batch_json_start(key, out, non_finite);
                break;
            }
            // The JSON object holds the forecasts too: their values are warned about once.
            non_finite_list in_json;
            if (forecast_to_file || o.format == output_format::table)
                for (std::vector<std::string>& row :
                     forecast_cells(key, out, o.format == output_format::jsonl ? in_json : non_finite))
                {
                    if (forecast_to_file)
                        text.forecast_lines += csv_line(row);
                    else
                    {
                        row[0] = printable(key);
                        text.forecast_cells.push_back(std::move(row));
                    }
                }
            // Only now is every value of the key formatted, and its warnings known.
            text.warnings = warnings_of(out, key, non_finite, o.format == output_format::jsonl);
            if (o.format == output_format::csv)
            {
                csv_cells.back() = joined_texts(text.warnings);
                text.row = csv_line(csv_cells);
            }
            else if (o.format == output_format::jsonl)
                text.row = row_start + batch_json_end(text.warnings);
            if (o.verbose)
                for (const key_warning& w : text.warnings)
                    text.messages += "armafit: warning: key " + quoted(key) + ": " + w.text + "\n";
            return text;
        }

    }

    int run_batch(const options& o)
    {
        refuse_same_file(o.file, output_paths(o));
        long_format_layout layout;
        layout.key = o.by;
        layout.value = o.column;
        layout.time = o.time;
        layout.separator = o.separator;
        layout.gaps = analysis::is_exact(o.method);
        // The threads that read the file fit its keys afterwards.
        const int threads = o.jobs > 0 ? o.jobs : armafit::batch::available_cores();
        armafit::batch::worker_pool pool(threads);
        const armafit::grouped_series keys = read_long_format(o.file, layout, &pool);
        const int64_t total = static_cast<int64_t>(key_count(keys));

        // Only now: until the first file is opened, an interrupt has nothing to leave whole,
        // and the reading is not held up.
        catch_interrupts();
        output_file forecast_file;
        if (!o.forecast_file.empty())
            open_output(forecast_file, "--forecast-file", o.forecast_file);
        const bool to_file = forecast_file.file != nullptr;

        const analysis::analysis_request request = analysis_request_of(o);
        const batch_columns columns{largest_model(o), o.horizon > 0 ? o.levels : std::vector<double>(),
                                    analysis::is_exact(o.method)};
        const int64_t fits_per_key =
            o.select      ? (int64_t{o.select_p} + 1) * (int64_t{o.select_q} + 1)
            : o.automatic ? 2 * analysis::candidate_count(o.max_order)
                          : 1;
        progress_line progress = start_progress("keys");
        output_beside_progress rows = stdout_beside_progress();
        std::vector<std::vector<std::string>> table_rows, forecast_rows;
        auto emit = [&](const std::string& text) { put_output(rows, progress, text); };
        switch (o.format)
        {
        case output_format::table:
            table_rows.push_back(batch_header(columns));
            table_rows.back().pop_back(); // warnings: see key_text_of
            forecast_rows.push_back(forecast_header(columns));
            break;
        case output_format::csv:
            emit(csv_line(batch_header(columns)));
            break;
        case output_format::jsonl:
            break;
        }
        if (to_file)
            write_output(forecast_file, csv_line(forecast_header(columns)));

        int64_t failed = 0, delivered = 0;
        int caught = 0; // the signal that stopped the work
        warning_summary summary;
        std::vector<std::unique_ptr<key_text>> texts(key_count(keys));
        try
        {
            armafit::batch::analyse_batch(
                pool, total, series_of_keys(keys), request,
                [&](int64_t i, batch_outcome&) {
                    // A key goes out whole, to standard output and the forecast file, or not.
                    stop_if_interrupted();
                    const std::unique_ptr<key_text> text = std::move(texts[static_cast<size_t>(i)]);
                    if (!text->messages.empty())
                        clear_progress(progress);
                    failed += text->failed ? 1 : 0;
                    write_all(stderr, text->messages, "standard error");
                    count_warnings(summary, std::string(key_of(keys, static_cast<size_t>(i))),
                                   text->warnings);
                    if (o.format == output_format::table)
                    {
                        table_rows.push_back(std::move(text->cells));
                        for (std::vector<std::string>& row : text->forecast_cells)
                            forecast_rows.push_back(std::move(row));
                    }
                    else
                        emit(text->row);
                    if (to_file)
                        write_output(forecast_file, text->forecast_lines);
                    ++delivered;
                },
                [&](int64_t finished, int64_t) {
                    stop_if_interrupted();
                    // Lines already written reach a reader downstream within the interval
                    // (a second while a pipe shares the terminal with the progress line),
                    // even while a slow key holds up the ones after it.
                    if (!release_output(rows, progress, false))
                        show_progress(progress, finished, total, fits_per_key);
                },
                100,
                [&](int64_t i, batch_outcome& out) {
                    const size_t k = static_cast<size_t>(i);
                    const std::string key(key_of(keys, k));
                    if (const armafit::key_error* e = error_of(keys, k))
                    {
                        out.error = e->text;
                        out.n = static_cast<int64_t>(size_of(keys, k));
                    }
                    std::unique_ptr<key_text> text(
                        new key_text(key_text_of(o, columns, key, out, to_file)));
                    // The analysis is not needed again: only its text waits for delivery.
                    out = batch_outcome();
                    texts[static_cast<size_t>(i)] = std::move(text);
                });
        }
        catch (const interrupted& e)
        {
            // The keys delivered so far are whole in every output; the rest are dropped.
            caught = e.signal;
        }
        clear_progress(progress);
        if (o.format == output_format::table)
            write_all(stdout, table_text(table_rows, forecast_rows), "standard output");
        // Standard output is whole before the forecast file takes its place: a failure to
        // write it leaves the old forecasts.
        release_output(rows, progress, true);
        if (to_file)
            commit_output(forecast_file);
        if (caught)
        {
            write_all(stderr, interrupted_line(caught, delivered, total, to_file), "standard error");
            return interrupted_status(caught);
        }
        // After the results, so that the few lines that sum up a batch are the last seen.
        if (!o.verbose)
            write_all(stderr, summary_lines(summary), "standard error");
        return failed > 0 ? some_keys_failed : 0;
    }

    std::function<armafit::batch::series_view(int64_t)> series_of_keys(const armafit::grouped_series& keys)
    {
        return [&keys](int64_t i) {
            static const double no_value = 0.0;
            const size_t k = static_cast<size_t>(i);
            if (error_of(keys, k))
                return armafit::batch::series_view{&no_value, 0};
            return armafit::batch::series_view{values_of(keys, k), static_cast<int64_t>(size_of(keys, k))};
        };
    }
}
