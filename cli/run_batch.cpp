#include "run_batch.h"

#include "read/quoted.h"
#include "report/batch_report.h"
#include "report/write_error.h"
#include "run_keys.h"

#include "batch/analyse_batch.h"
#include "batch/available_cores.h"
#include "batch/worker_pool.h"

#include <algorithm>
#include <cstdio>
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

        // A key's text, and its forecasts for the table.
        struct fit_text : key_text
        {
            std::vector<std::vector<std::string>> forecast_cells;
        };

        // The text of one key: its row (a table's cells), its forecasts, its warnings and
        // what goes to standard error as it is delivered.
        fit_text key_text_of(const options& o, const batch_columns& columns, const std::string& key,
                             const batch_outcome& out, bool forecast_to_file)
        {
            fit_text text;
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
            add_verbose_warnings(text, key, o.verbose);
            return text;
        }
    }

    int run_batch(const options& o)
    {
        // The threads that read the file fit its keys afterwards.
        armafit::batch::worker_pool pool(o.jobs > 0 ? o.jobs : armafit::batch::available_cores());
        armafit::grouped_series keys = read_keys(o, pool);
        const key_regressors regressors = read_key_regressors(o, keys);
        // Only now: until the first file is opened, an interrupt has nothing to leave whole,
        // and the reading is not held up.
        catch_interrupts();
        output_file forecast_file;
        if (!o.forecast_file.empty())
            open_output(forecast_file, "--forecast-file", o.forecast_file);
        const bool to_file = forecast_file.file != nullptr;

        const analysis::analysis_request request = analysis_request_of(o);
        const bool forecasts = o.horizon > 0 || !o.future_file.empty();
        const batch_columns columns{largest_model(o), forecasts ? o.levels : std::vector<double>(),
                                    analysis::is_exact(o.method), o.xreg};
        key_run run = start_key_run(o, keys, to_file ? &forecast_file : nullptr);
        std::vector<std::vector<std::string>> forecast_rows;
        switch (o.format)
        {
        case output_format::table:
            run.table_rows.push_back(batch_header(columns));
            run.table_rows.back().pop_back(); // warnings: see key_text_of
            forecast_rows.push_back(forecast_header(columns));
            break;
        case output_format::csv:
            emit(run, csv_line(batch_header(columns)));
            break;
        case output_format::jsonl:
            break;
        }
        if (to_file)
            write_output(forecast_file, csv_line(forecast_header(columns)));

        run_keys<fit_text>(
            run, fits_per_series(o),
            [&](auto deliver, auto waiting, int interval_ms, auto prepare) {
                armafit::batch::analyse_batch(pool, run.total, series_of_keys(keys, &regressors), request, deliver,
                                              waiting, interval_ms, prepare);
            },
            [&](const std::string& key, const batch_outcome& out) {
                return key_text_of(o, columns, key, out, to_file);
            },
            [&](fit_text& text) {
                for (std::vector<std::string>& row : text.forecast_cells)
                    forecast_rows.push_back(std::move(row));
            });
        if (o.format == output_format::table)
            write_all(stdout, table_text(run.table_rows, forecast_rows), "standard output");
        // Standard output is whole before the forecast file takes its place: a failure to
        // write it leaves the old forecasts.
        release_output(run.rows, run.progress, true);
        if (to_file)
            commit_output(forecast_file);
        return finish_key_run(run, std::string("their rows") + (to_file ? " and forecasts" : ""));
    }
}
