#ifndef ARMAFIT_PYTHON_MANY_SERIES_H
#define ARMAFIT_PYTHON_MANY_SERIES_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

namespace armafit_python
{
    // Analyses many series at once on a pool of worker threads (the batch runner), one
    // series per job, with the same request for each: series i is
    // values[offsets[i] .. offsets[i+1]). The pool works on a copy of values and offsets,
    // without the interpreter lock, and Ctrl-C stops it (see interruptible_call).
    // With options' "exog" names, series i's regressors are xreg[:, offsets[i] ..
    // offsets[i+1]) and its rows ahead future[:, future_offsets[i] .. future_offsets[i+1])
    // (see read_many_regressors), their coefficients columns of "params" after the model's.
    //   requires: the interpreter lock is held; values C-contiguous float64;
    //             offsets non-decreasing from 0 to len(values); threads >= 0 (0: every core
    //             the process may use)
    //   ensures:  a dict of columns, one entry per series in order: "model" and "error"
    //             (lists, None where they do not apply), "p", "d", "q", "refits" and
    //             "admissible" (int64, -1 for a series that failed), "sigma",
    //             "neg_log_likelihood", "aic", "bic", "aicc" (float64, NaN for a failed
    //             one), "missing" (int64, the gaps; -1 for a failed one), "method" (the
    //             request's name, one for all),
    //             "params" (float64, one row per series, one column per name of
    //             "parameter_names", those of the largest model any series can get, NaN
    //             where a series' model has no such parameter); "warnings" and
    //             "warning_kinds" (a list per series); with forecasts, "forecast":
    //             a dict of long columns "series", "h", "mean" and "bands" (level, lower,
    //             upper per level)
    pybind11::dict analyse_many(const pybind11::array_t<double, pybind11::array::c_style>& values,
                                const pybind11::array_t<int64_t, pybind11::array::c_style>& offsets,
                                const pybind11::dict& options, int threads,
                                pybind11::handle xreg, pybind11::handle future,
                                pybind11::handle future_offsets);
}

#endif
