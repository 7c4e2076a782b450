#ifndef ARMAFIT_PYTHON_MANY_SERIES_H
#define ARMAFIT_PYTHON_MANY_SERIES_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

namespace armafit_python
{
    // Analyses many series at once on a pool of worker threads, one series per job, with
    // the same request for each: series i is values[offsets[i] .. offsets[i+1]), read in
    // place. The interpreter lock is released while the pool works.
    //   requires: the interpreter lock is held; values C-contiguous float64 (not copied);
    //             offsets non-decreasing from 0 to len(values); threads >= 0 (0: every core
    //             the process may use)
    //   ensures:  one item per series in order: the record of result_record (without
    //             residuals and fitted values), or the error text of that series alone
    pybind11::list analyse_many(const pybind11::array_t<double, pybind11::array::c_style>& values,
                                const pybind11::array_t<int64_t, pybind11::array::c_style>& offsets,
                                const pybind11::dict& options, int threads);
}

#endif
