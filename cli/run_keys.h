#ifndef ARMAFIT_CLI_RUN_KEYS_H
#define ARMAFIT_CLI_RUN_KEYS_H

#include "options.h"
#include "read/read_regressors.h"
#include "report/interrupt.h"
#include "report/output_file.h"
#include "report/progress_line.h"
#include "report/warning_summary.h"

#include "batch/analyse_batch.h"
#include "batch/grouped_series.h"
#include "batch/worker_pool.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace armafit_cli
{
    // The exit status of a batch in which some keys could not be fitted: their rows carry
    // the error, every other key was fitted and printed.
    const int some_keys_failed = 3;

    // What every batch makes of one key, on the worker that analysed it, so that
    // formatting spreads over the threads; the calling thread only writes it out in order.
    struct key_text
    {
        std::string messages; // for standard error: its error (with --verbose, warnings)
        bool failed = false;
        std::vector<key_warning> warnings;
        std::string row;                // its CSV or JSON line
        std::vector<std::string> cells; // its table row
        std::string forecast_lines;     // for --forecast-file
    };

    // A batch under way (--by): the keys, and the outputs its keys are delivered to, in
    // order of first appearance, each key whole.
    struct key_run
    {
        const options& o;
        const armafit::grouped_series& keys;
        int64_t total;
        output_file* forecast_file; // nullptr: the forecasts go elsewhere
        progress_line progress;
        output_beside_progress rows;
        std::vector<std::vector<std::string>> table_rows; // with a table, printed at the end
        warning_summary summary;
        int64_t failed = 0, delivered = 0;
        int caught = 0; // the signal that stopped the work
    };

    // Reads the long-format file of o (o.by given) on pool, once no output names it.
    //   throws: input_error for a malformed file or an output that is the input
    armafit::grouped_series read_keys(const options& o, armafit::batch::worker_pool& pool);

    // The regressors of every key of a batch and their future rows; empty without --xreg.
    struct key_regressors
    {
        keyed_regressors xreg;
        keyed_regressors future; // empty without --future
    };

    // Reads the --xreg columns of o's file for every key of keys and, with --future, their
    // rows over the horizon. A key whose regressors cannot be used, that has no future
    // rows, or whose future rows are not the --forecast horizon, gets that as its error in
    // keys (after an error of its values, which stays the one it gets).
    //   throws: input_error for a fault of either file as a whole (see read_keyed_future)
    key_regressors read_key_regressors(const options& o, armafit::grouped_series& keys);

    // The series of key i of keys, for the batch runners, with its regressors in
    // regressors when given; none for a key whose file rows already failed (a value that is
    // not finite), which is then not analysed.
    //   requires: keys and regressors outlive the function returned
    std::function<armafit::batch::series_view(int64_t)> series_of_keys(
        const armafit::grouped_series& keys, const key_regressors* regressors = nullptr);

    // The fits one key's analysis runs, for the progress line's fits per second.
    int64_t fits_per_series(const options& o);

    // A run over keys whose progress line starts now.
    //   requires: keys and o outlive the run
    key_run start_key_run(const options& o, const armafit::grouped_series& keys,
                          output_file* forecast_file);

    // A CSV or JSON line to standard output, beside the progress line.
    void emit(key_run& run, const std::string& text);

    // With verbose, one line on standard error for each of text's warnings.
    void add_verbose_warnings(key_text& text, const std::string& key, bool verbose);

    // Key i's text to its outputs: standard error, the warning summary, its row (in the
    // table or on standard output) and its forecasts.
    //   throws: write_error when writing fails
    void deliver_key(key_run& run, int64_t i, key_text& text);

    // While the keys are worked on: rows held back go out, and the progress line moves.
    void wait_for_keys(key_run& run, int64_t finished, int64_t fits_per_key);

    // "armafit: interrupted by SIGINT after D of N keys: WRITTEN are written, no others".
    std::string interrupted_line(const key_run& run, const std::string& written);

    // The exit status once the outputs are whole: after a signal, the line that says how
    // many keys are written; else the summary of the warnings (unless --verbose gave each).
    //   throws: write_error when standard error cannot be written
    int finish_key_run(const key_run& run, const std::string& written);

    // Where work stops for SIGINT or SIGTERM: between two keys, each written whole.
    void stop_if_interrupted();

    // Every key of run through analyse (analyse_batch or backtest_batch, bound to all but
    // its callbacks): make_text(key, outcome) on the worker, then on this thread, in order,
    // deliver_key and on_key(text) for the text's own parts. A signal stops it between two
    // keys, with run.caught set; the progress line is cleared at the end.
    //   throws: write_error when writing fails
    template <typename text_type, typename analyse_fn, typename make_text_fn, typename on_key_fn>
    void run_keys(key_run& run, int64_t fits_per_key, analyse_fn analyse, make_text_fn make_text,
                  on_key_fn on_key)
    {
        std::vector<std::unique_ptr<text_type>> texts(static_cast<size_t>(run.total));
        try
        {
            analyse(
                [&](int64_t i, auto&) {
                    // A key goes out whole, to standard output and the forecast file, or not.
                    stop_if_interrupted();
                    const std::unique_ptr<text_type> text = std::move(texts[static_cast<size_t>(i)]);
                    deliver_key(run, i, *text);
                    on_key(*text);
                    if (run.forecast_file)
                        write_output(*run.forecast_file, text->forecast_lines);
                    ++run.delivered;
                },
                [&](int64_t finished, int64_t) { wait_for_keys(run, finished, fits_per_key); },
                100,
                [&](int64_t i, auto& out) {
                    const size_t k = static_cast<size_t>(i);
                    if (const armafit::key_error* e = error_of(run.keys, k))
                    {
                        out.error = e->text;
                        out.n = static_cast<int64_t>(size_of(run.keys, k));
                    }
                    texts[k].reset(new text_type(make_text(std::string(key_of(run.keys, k)), out)));
                    // The analysis is not needed again: only its text waits for delivery.
                    out = std::decay_t<decltype(out)>();
                });
        }
        catch (const interrupted& e)
        {
            // The keys delivered so far are whole in every output; the rest are dropped.
            run.caught = e.signal;
        }
        clear_progress(run.progress);
    }
}

#endif
