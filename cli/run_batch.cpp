#include "run_batch.h"

#include "batch_report.h"
#include "input_error.h"
#include "progress_line.h"
#include "quoted.h"
#include "read_long_format.h"
#include "warning_summary.h"

#include "batch/analyse_batch.h"
#include "batch/available_cores.h"
#include "batch/worker_pool.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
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
            return m;
        }

        // Text to a stream, or a clear failure: a full disk must not pass for a batch done.
        void write_all(std::FILE* stream, const std::string& text, const std::string& name)
        {
            if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stream) != text.size())
                throw std::runtime_error(name + ": " + std::strerror(errno));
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

        struct closing_file
        {
            std::FILE* file = nullptr;
            ~closing_file()
            {
                if (file)
                    std::fclose(file);
            }
        };
    }

    int run_batch(const options& o)
    {
        long_format_layout layout;
        layout.key = o.by;
        layout.value = o.column;
        layout.time = o.time;
        layout.separator = o.separator;
        // The threads that read the file fit its keys afterwards.
        const int threads = o.jobs > 0 ? o.jobs : armafit::batch::available_cores();
        armafit::batch::worker_pool pool(threads);
        const armafit::grouped_series keys = read_long_format(o.file, layout, &pool);
        const int64_t total = static_cast<int64_t>(key_count(keys));

        closing_file forecast_file;
        if (!o.forecast_file.empty())
        {
            forecast_file.file = std::fopen(o.forecast_file.c_str(), "wb");
            if (!forecast_file.file)
                throw input_error("--forecast-file: " + quoted(o.forecast_file) +
                                  ": cannot write: " + std::strerror(errno));
        }

        const analysis::analysis_request request = analysis_request_of(o);
        const batch_columns columns{largest_model(o), o.horizon > 0 ? o.levels : std::vector<double>()};
        const int64_t fits_per_key =
            o.select ? (int64_t{o.select_p} + 1) * (int64_t{o.select_q} + 1) : 1;
        const bool stdout_terminal = isatty(STDOUT_FILENO) != 0;
        progress_line progress = start_progress(total);
        std::vector<std::vector<std::string>> table_rows, forecast_rows;
        // Whatever reaches a terminal that shows the progress line wipes it first.
        auto emit = [&](const std::string& text) {
            if (stdout_terminal)
                clear_progress(progress);
            write_all(stdout, text, "standard output");
        };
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
        if (forecast_file.file)
            write_all(forecast_file.file, csv_line(forecast_header(columns)), o.forecast_file);

        int64_t failed = 0;
        warning_summary summary;
        std::vector<std::unique_ptr<key_text>> texts(key_count(keys));
        // A key whose file rows already failed (a value that is not finite) is not analysed.
        static const double no_value = 0.0;
        armafit::batch::analyse_batch(
            pool, total,
            [&](int64_t i) {
                const size_t k = static_cast<size_t>(i);
                if (error_of(keys, k))
                    return armafit::batch::series_view{&no_value, 0};
                return armafit::batch::series_view{values_of(keys, k),
                                                   static_cast<int64_t>(size_of(keys, k))};
            },
            request,
            [&](int64_t i, batch_outcome&) {
                const std::unique_ptr<key_text> text = std::move(texts[static_cast<size_t>(i)]);
                if (stdout_terminal || !text->messages.empty())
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
                if (forecast_file.file)
                    write_all(forecast_file.file, text->forecast_lines, o.forecast_file);
            },
            [&](int64_t finished, int64_t) {
                // Lines already written reach a reader downstream within the interval, even
                // while a slow key holds up the ones after it.
                if (o.format != output_format::table)
                    std::fflush(stdout);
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
                    new key_text(key_text_of(o, columns, key, out, forecast_file.file != nullptr)));
                // The analysis is not needed again: only its text waits for delivery.
                out = batch_outcome();
                texts[static_cast<size_t>(i)] = std::move(text);
            });
        clear_progress(progress);

        if (o.format == output_format::table)
        {
            std::string text = aligned_table(table_rows);
            if (forecast_rows.size() > 1)
                text += "\n" + aligned_table(forecast_rows);
            write_all(stdout, text, "standard output");
        }
        // After the results, so that the few lines that sum up a batch are the last seen.
        if (!o.verbose)
            write_all(stderr, summary_lines(summary), "standard error");
        if (forecast_file.file)
        {
            std::FILE* f = forecast_file.file;
            forecast_file.file = nullptr;
            if (std::fclose(f) != 0)
                throw std::runtime_error(o.forecast_file + ": " + std::strerror(errno));
        }
        return failed > 0 ? some_keys_failed : 0;
    }
}
