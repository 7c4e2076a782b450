#ifndef ARMAFIT_PYTHON_MANY_INPUT_H
#define ARMAFIT_PYTHON_MANY_INPUT_H

#include "batch/analyse_batch.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace armafit_python
{
    // The series of a batch as the worker pool reads them, series i values[offsets[i] ..
    // offsets[i+1]), in copies of the caller's arrays: after Ctrl-C a worker may run on
    // while the arrays are freed.
    struct many_input
    {
        std::shared_ptr<const std::vector<double>> values;
        std::shared_ptr<const std::vector<int64_t>> offsets;
        // Each series' own regressors and their rows ahead; empty: none.
        std::shared_ptr<const std::vector<armafit::analysis::regressors>> xreg, future;
        int64_t count = 0;
        int workers = 1; // the pool's threads: at most one per series

        // requires: 0 <= i < count
        armafit::batch::series_view series(int64_t i) const;
    };

    // The input of a batch of series run on threads threads (0: every core the process
    // may use).
    //   requires: threads >= 0
    //   ensures:  count = len(offsets) - 1; workers at least 1
    //   throws:   pybind11::value_error unless offsets are non-decreasing from 0 to
    //             len(values)
    many_input read_many_input(const pybind11::array_t<double, pybind11::array::c_style>& values,
                               const pybind11::array_t<int64_t, pybind11::array::c_style>& offsets,
                               int threads);

    // input with regressors: series i's columns names are columns[:, offsets[i] ..
    // offsets[i+1]) (shape (len(names), len(values))), its rows ahead future[:,
    // future_offsets[i] .. future_offsets[i+1]) (None: the request's, none).
    //   requires: the interpreter lock is held
    //   throws:   pybind11::value_error when the shapes or future_offsets do not match
    void read_many_regressors(many_input& input, pybind11::handle columns,
                              pybind11::handle future, pybind11::handle future_offsets,
                              const std::vector<std::string>& names);
}

#endif
