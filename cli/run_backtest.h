#ifndef ARMAFIT_CLI_RUN_BACKTEST_H
#define ARMAFIT_CLI_RUN_BACKTEST_H

#include "options.h"
#include "report/report.h"

#include <string>

namespace armafit_cli
{
    // --holdout or --backtest on one series: reads o.file, backtests it with the options
    // given and returns the table or JSON; each origin's warnings go to standard error.
    //   requires: o.backtest > 0, o.by not given
    //   ensures:  non_finite names the printed values that are not finite
    //   throws:   input_error for a file that cannot be read or a series too short for the
    //             origins (nothing fitted); what read_series throws
    std::string run_backtest(const options& o, non_finite_list& non_finite);

    // The same for every key of a long-format file (--by): one row of pooled measures per
    // key, in order of first appearance, a key that cannot be scored getting its error row
    // while the others go on; then the summary over the keys scored, to --accuracy-file
    // when given (else after a table, as the last line of jsonl, or on standard error
    // after csv rows), and with --forecast-file every origin's forecasts in long format.
    // Interrupts stop it between two keys, as run_batch does.
    //   requires: o.backtest > 0, o.by given
    //   returns:  0 when every key was scored, else some_keys_failed; after a signal,
    //             interrupted_status
    //   throws:   as run_batch
    int run_backtest_batch(const options& o);
}

#endif
