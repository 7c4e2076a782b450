#ifndef ARMAFIT_PYTHON_BACKTEST_RECORD_H
#define ARMAFIT_PYTHON_BACKTEST_RECORD_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>

namespace armafit_python
{
    // The backtest of one series (analysis::backtest) with the request that options make
    // (see read_request), h steps from each of origins origins, step apart, run without the
    // interpreter lock and stopped by Ctrl-C (see interruptible_call); a selection's or an
    // automatic search's candidates on every core. With options' "exog" names, xreg holds
    // those columns over all of y (see read_regressors), each origin fitted on their rows
    // up to it.
    //   requires: the interpreter lock is held
    //   ensures:  a dict: "train_n" (int64, one per origin, oldest first), "model" (list),
    //             "scale", "actual" and "forecast" (float64, origins x h), "bands" (a list
    //             of dicts level, lower, upper, each origins x h), "by_horizon" and
    //             "pooled" (measure columns, see measure_columns), "warnings" and
    //             "warning_kinds" (lists, each warning prefixed with its origin)
    //   throws:   pybind11::value_error for a series too short for the origins, before any
    //             fit; KeyboardInterrupt
    pybind11::dict backtest_record(pybind11::handle y, const pybind11::dict& options, int64_t h,
                                   int64_t origins, int64_t step, pybind11::handle xreg);

    // The backtests of many series, series i = values[offsets[i] .. offsets[i+1]), on a pool
    // of threads (0: every core), with the same request for each; with options' "exog"
    // names, each series' regressors are its slice of xreg, as analyse_many splits them.
    //   requires: as analyse_many
    //   ensures:  a dict: "model" and "error" (lists, None where they do not apply),
    //             "measures" (measure columns, one entry per series, NaN and -1 for a series
    //             that failed), "warnings" (a list per series) and "forecast" (long
    //             columns series, train_n, h, actual, mean and "bands")
    pybind11::dict backtest_many(const pybind11::array_t<double, pybind11::array::c_style>& values,
                                 const pybind11::array_t<int64_t, pybind11::array::c_style>& offsets,
                                 const pybind11::dict& options, int64_t h, int64_t origins,
                                 int64_t step, int threads, pybind11::handle xreg);

    // The summary over many series of their measures, given as the columns that
    // backtest_many returns (a count below 0 marks a series that failed, left out):
    // analysis::summarise_accuracy of the rest, in order.
    //   requires: the interpreter lock is held
    //   ensures:  a list of dicts measure, level (None but for coverage and winkler), keys,
    //             mean, median, pooled (NaN but for coverage)
    //   throws:   pybind11::value_error for columns of different lengths
    pybind11::list summarise_accuracy(const pybind11::dict& measures);
}

#endif
