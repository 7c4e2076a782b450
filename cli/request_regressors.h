#ifndef ARMAFIT_CLI_REQUEST_REGRESSORS_H
#define ARMAFIT_CLI_REQUEST_REGRESSORS_H

#include "options.h"

#include "analysis/analyse_series.h"

#include <vector>

namespace armafit_cli
{
    // The request for the one series y of o's file: analysis_request_of(o) with the --xreg
    // columns beside y and, with --future, their rows over the horizon, which is then
    // their number of rows.
    //   throws: input_error from read_regressors and read_future; when --forecast H
    //           disagrees with the future rows; when the future file is an output
    armafit::analysis::analysis_request request_with_regressors(const options& o,
                                                                const std::vector<double>& y);
}

#endif
