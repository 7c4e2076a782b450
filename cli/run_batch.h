#ifndef ARMAFIT_CLI_RUN_BATCH_H
#define ARMAFIT_CLI_RUN_BATCH_H

#include "options.h"
#include "run_keys.h"

namespace armafit_cli
{
    // Reads the long-format file of o (o.by given) once, fits every key on o.jobs threads
    // and writes one row (or JSON line) per key to standard output in order of first
    // appearance, streamed as keys finish in that order (the aligned table is written at
    // the end); forecasts go after the table or to o.forecast_file. A key that fails gets
    // its error in its row and one line on standard error. A key's warnings go in its
    // csv or jsonl row; standard error gets, after the results, one line per kind of
    // warning with its count of keys and the first of them (o.verbose: instead one line
    // per key and warning, as its row goes out). A progress line goes to standard error
    // when it is a terminal and the work takes over a second. The forecast file is written
    // beside its place and moved there when done (see output_file). SIGINT or SIGTERM
    // stops the work between two keys: the keys written so far stay whole in every output
    // (the table of them is printed, the forecast file holds theirs), and one line on
    // standard error says how many.
    //   ensures: the same bytes on standard output and error (the progress line aside)
    //            whatever o.jobs is
    //   returns: 0 when every key was fitted, else some_keys_failed; after a signal,
    //            interrupted_status of it
    //   throws:  input_error for a malformed file, a forecast file that is the input or
    //            cannot be written, before any output; write_error when writing fails,
    //            with the forecast file as it was before the run
    int run_batch(const options& o);
}

#endif
