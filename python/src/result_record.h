#ifndef ARMAFIT_PYTHON_RESULT_RECORD_H
#define ARMAFIT_PYTHON_RESULT_RECORD_H

#include "analysis/analyse_series.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <vector>

namespace armafit_python
{
    // The analysis of one series as the dict that the armafit package reads: model, order,
    // n, names, params, bse, sigma, neg_log_likelihood, aic, bic, refits, roots,
    // admissible, ljung_box, resid, fitted, warnings, forecast (when forecasts were asked
    // for) and candidates (when the order was selected). Arrays are NumPy arrays that take
    // over r's vectors, so nothing is copied twice.
    //   requires: the interpreter lock is held; y holds the r.n observations analysed
    pybind11::dict result_record(armafit::analysis::analysis_result&& r, const double* y);

    // A NumPy array that owns v's storage.
    pybind11::array_t<double> owned_array(std::vector<double>&& v);
}

#endif
