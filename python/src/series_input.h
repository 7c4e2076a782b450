#ifndef ARMAFIT_PYTHON_SERIES_INPUT_H
#define ARMAFIT_PYTHON_SERIES_INPUT_H

#include <pybind11/numpy.h>

#include <cstdint>

namespace armafit_python
{
    // A series as the fits read it: n finite doubles in one contiguous block.
    struct series_view
    {
        // Keeps the block alive: the caller's own array when it already was contiguous
        // float64, else the one converted copy.
        pybind11::array_t<double, pybind11::array::c_style | pybind11::array::forcecast> owner;
        const double* data = nullptr;
        int64_t n = 0;
    };

    // The observations of y (a NumPy array, a pandas Series, a list or any other
    // one-dimensional sequence of real numbers), first in time first.
    //   requires: the interpreter lock is held
    //   ensures:  a C-contiguous float64 array is read in place, never copied; anything
    //             else is converted to float64 once
    //   ensures:  with gaps, a missing value (NaN, None, pandas' NA) is a gap, NaN; an
    //             object array that holds one is converted with NaN in its place
    //   throws:   pybind11::type_error naming `name` when y is None or not real numbers;
    //             pybind11::value_error naming `name` when y is not one-dimensional, is
    //             empty, or holds a value that is missing (None, pandas' NA; without gaps)
    //             or not finite ("y at position i is nan; ...", the first such position,
    //             from 0)
    series_view read_series(pybind11::handle y, const char* name, bool gaps = false);
}

#endif
