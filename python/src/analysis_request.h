#ifndef ARMAFIT_PYTHON_ANALYSIS_REQUEST_H
#define ARMAFIT_PYTHON_ANALYSIS_REQUEST_H

#include "analysis/analyse_series.h"

#include <pybind11/pybind11.h>

#include <vector>

namespace armafit_python
{
    // The request that the armafit package built as a dict (keys p, d, q, mean, drift,
    // quadratic, start, polish, scale, select, max_p, max_q, criterion,
    // allow_inadmissible, h, level; method, "css", "ml" or "css-ml", when given; fourier,
    // (period, pairs) pairs, when given), as the analysis layer takes it; the regressors
    // and their future rows are the caller's to add. The package has checked
    // each value's type and range; what depends on the model is checked here.
    //   requires: the interpreter lock is held
    //   throws:   pybind11::value_error naming `start` when it has the wrong number of
    //             values or one that is not finite
    armafit::analysis::analysis_request read_request(const pybind11::dict& options);

    // The Fourier terms of options (key fourier, (period, pairs) pairs; none without it).
    //   requires: the interpreter lock is held
    std::vector<armafit::analysis::fourier_term> read_fourier(const pybind11::dict& options);
}

#endif
