/*
 * Does the work that fitting and backtesting by key have in common: reading the keys, handing
 * their series to the batch runners and getting the results out. Reading comes first and settles
 * the errors of the keys, because the series views and the run both refer to that one set of keys
 * afterwards. While the work goes on, delivery and waiting share the output and the progress line
 * held in key_run. A signal leaves the work as an exception, and finish_key_run turns the state
 * left behind into the closing lines and the exit status.
 */
#include "run_keys.h"

#include "read/quoted.h"
#include "read/read_long_format.h"
#include "report/batch_report.h"
#include "report/same_file.h"
#include "report/write_error.h"

#include <algorithm>
#include <cstdio>

namespace armafit_cli
{
    armafit::grouped_series read_keys(const options& o, armafit::batch::worker_pool& pool)
    {
        // Checked before anything is read or opened, since opening an output that is also the
        // input could destroy the data.
        refuse_same_file(o.file, output_paths(o));
        long_format_layout layout;
        layout.key = o.by;
        layout.value = o.column;
        layout.time = o.time;
        layout.separator = o.separator;
        layout.gaps = armafit::analysis::is_exact(o.method);
        return read_long_format(o.file, layout, &pool);
    }

    namespace
    {
        // Key k's error where it has none yet.
        void add_key_error(armafit::grouped_series& keys, size_t k, const std::string& text)
        {
            // The first error of a key wins, so the order of the calls decides which one is
            // reported.
            if (text.empty() || error_of(keys, k))
                return;
            // The list is sorted by key and must stay so. The new entry is appended and merged
            // into place: with errors at keys 1, 4 and 7, adding 5 gives 1, 4, 7, 5 and then 1, 4,
            // 5, 7.
            keys.errors.push_back(armafit::key_error{k, 0, text});
            // error_of looks keys up by place.
            std::inplace_merge(keys.errors.begin(), keys.errors.end() - 1, keys.errors.end(),
                               [](const armafit::key_error& a, const armafit::key_error& b) {
                                   return a.key < b.key;
                               });
        }
    }

    key_regressors read_key_regressors(const options& o, armafit::grouped_series& keys)
    {
        key_regressors r;
        if (o.xreg.empty())
            return r;
        r.xreg = read_keyed_regressors(o.file, o.separator, o.by, o.xreg, keys);
        if (!o.future_file.empty())
        {
            refuse_same_file(o.future_file, output_paths(o));
            r.future = read_keyed_future(o.future_file, o.separator, o.by, o.xreg, keys);
        }
        // Errors are added in order of precedence: the key's own values, its regressors, its
        // future rows, then their number. With --forecast 12 and a single future row the key gets
        // "--future gives 1 row for --forecast 12".
        for (size_t k = 0; k < key_count(keys); ++k)
        {
            add_key_error(keys, k, r.xreg.errors[k]);
            if (o.future_file.empty())
                continue;
            add_key_error(keys, k, r.future.errors[k]);
            const int64_t rows = r.future.of_key[k].rows;
            if (o.horizon > 0 && r.future.errors[k].empty() && rows != o.horizon)
                add_key_error(keys, k, "--future gives " + std::to_string(rows) +
                                           (rows == 1 ? " row" : " rows") + " for --forecast " +
                                           std::to_string(o.horizon));
        }
        return r;
    }

    std::function<armafit::batch::series_view(int64_t)> series_of_keys(
        const armafit::grouped_series& keys, const key_regressors* regressors)
    {
        // The views point into keys and regressors without copying, so neither may be changed or
        // moved while a runner uses them.
        return [&keys, regressors](int64_t i) {
            // Static, so that the pointer in an empty view is not null and stays valid after the
            // call returns.
            static const double no_value = 0.0;
            const size_t k = static_cast<size_t>(i);
            if (error_of(keys, k))
                return armafit::batch::series_view{&no_value, 0};
            armafit::batch::series_view s{values_of(keys, k), static_cast<int64_t>(size_of(keys, k))};
            // of_key is empty without --xreg and must not be indexed then; the same holds for the
            // future rows below.
            if (regressors && !regressors->xreg.of_key.empty())
                s.xreg = &regressors->xreg.of_key[k];
            if (regressors && !regressors->future.of_key.empty())
                s.future = &regressors->future.of_key[k];
            return s;
        };
    }

    int64_t fits_per_series(const options& o)
    {
        // Orders start at 0, so --select with 2 and 1 tries 3 * 2 = 6 models. Widening to 64 bits
        // before adding keeps large orders from overflowing an int.
        return o.select      ? (int64_t{o.select_p} + 1) * (int64_t{o.select_q} + 1)
               : o.automatic ? 2 * armafit::analysis::candidate_count(o.max_order)
                             : 1;
    }

    key_run start_key_run(const options& o, const armafit::grouped_series& keys,
                          output_file* forecast_file)
    {
        // The values follow the order of key_run's fields, so a field added there must be matched
        // here. The counters and the signal keep their initial zeros.
        return key_run{o, keys, static_cast<int64_t>(key_count(keys)), forecast_file,
                       start_progress("keys"), stdout_beside_progress(), {}, {}};
    }

    void emit(key_run& run, const std::string& text)
    {
        put_output(run.rows, run.progress, text);
    }

    void add_verbose_warnings(key_text& text, const std::string& key, bool verbose)
    {
        if (verbose)
            for (const key_warning& w : text.warnings)
                text.messages += "armafit: warning: key " + quoted(key) + ": " + w.text + "\n";
    }

    // Writes all but the forecasts, which run_keys sends to their file afterwards. It moves the
    // cells out of text, so a later step must not rely on them.
    void deliver_key(key_run& run, int64_t i, key_text& text)
    {
        // The progress line is wiped first, or the message would be written onto the end of it.
        if (!text.messages.empty())
            clear_progress(run.progress);
        write_all(stderr, text.messages, "standard error");
        count_warnings(run.summary, std::string(key_of(run.keys, static_cast<size_t>(i))),
                       text.warnings);
        run.failed += text.failed ? 1 : 0;
        if (run.o.format == output_format::table)
            run.table_rows.push_back(std::move(text.cells));
        else
            emit(run, text.row);
    }

    void wait_for_keys(key_run& run, int64_t finished, int64_t fits_per_key)
    {
        // Checked here as well as at each delivery, so a signal is noticed even while a slow key
        // holds up the next delivery.
        stop_if_interrupted();
        // Lines already written reach a reader downstream within the interval (a second
        // while a pipe shares the terminal with the progress line), even while a slow key
        // holds up the ones after it.
        if (!release_output(run.rows, run.progress, false))
            show_progress(run.progress, finished, run.total, fits_per_key);
    }

    std::string interrupted_line(const key_run& run, const std::string& written)
    {
        return std::string("armafit: interrupted by ") + signal_name(run.caught) + " after " +
               std::to_string(run.delivered) + " of " + std::to_string(run.total) + " keys: " +
               written + " are written, no others\n";
    }

    int finish_key_run(const key_run& run, const std::string& written)
    {
        // A signal takes precedence over failed keys in the exit status, and the summary of
        // warnings is then left out.
        if (run.caught)
        {
            write_all(stderr, interrupted_line(run, written), "standard error");
            return interrupted_status(run.caught);
        }
        // After the results, so that the few lines that sum up a batch are the last seen.
        if (!run.o.verbose)
            write_all(stderr, summary_lines(run.summary), "standard error");
        return run.failed > 0 ? some_keys_failed : 0;
    }

    void stop_if_interrupted()
    {
        // The exception unwinds through the batch runner to run_keys, which records the signal in
        // run.caught; a call made outside run_keys needs its own handler.
        if (const int signal = interrupt_signal())
            throw interrupted(signal);
    }
}
