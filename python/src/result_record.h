#ifndef ARMAFIT_PYTHON_RESULT_RECORD_H
#define ARMAFIT_PYTHON_RESULT_RECORD_H

#include "analysis/analyse_series.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <memory>
#include <string>
#include <vector>

namespace armafit_python
{
    // The analysis of one series as the dict that the armafit package reads: model, order,
    // n, missing (the gaps), names, params, bse, sigma, neg_log_likelihood, aic, bic, aicc,
    // method ("css", "ml" or "css-ml"), refits, roots,
    // admissible, ljung_box, resid, fitted, warnings, warning_kinds (one per warning, see
    // warning_kind_name), forecast (when forecasts were asked
    // for) and candidates (when the order was selected). With regressors, names, params
    // and bse are the ARMA's coefficients and then the regression's (r.regression). Arrays are NumPy arrays that take
    // over r's vectors, so nothing is copied twice; "analysis" keeps what forecast_record
    // needs (an analysis_result of the fit and its residuals).
    //   requires: the interpreter lock is held; y holds the r.n observations analysed;
    //             analysis_result is bound to Python (register_analysis)
    pybind11::dict result_record(armafit::analysis::analysis_result&& r, const double* y);

    // The coefficients of a fit as reported, in order, with their standard errors (NaN
    // without): the model's in slot order, or with regressors the ARMA's and then each
    // column's of r.regression (mean and drift among them).
    struct coefficient_table
    {
        std::vector<std::string> names;
        std::vector<double> values, se;
    };
    coefficient_table coefficients_of(const armafit::analysis::analysis_result& r);

    // Registers analysis_result, held by shared_ptr, as an opaque type of module m.
    void register_analysis(pybind11::module_& m);

    // The forecasts of the fit that result_record kept as analysis, with their intervals at
    // levels: the "forecast" entry that analyse gives with horizon h, bit for bit, without
    // fitting again.
    //   requires: the interpreter lock is held; y the series that was analysed; h >= 1;
    //             each level in (0, 100)
    pybind11::dict forecast_record(const std::shared_ptr<armafit::analysis::analysis_result>& analysis,
                                   const double* y, int64_t h, const std::vector<double>& levels);

    // The same for a fit with regressors: its forecasts over the h rows of future (xreg's
    // columns ahead; none with Fourier terms alone), with xreg and fourier those it was
    // fitted with; bit for bit the "forecast" entry of analyse with that future and horizon.
    //   requires: the interpreter lock is held; y the series that was analysed; h >= 1;
    //             each level in (0, 100)
    //   throws:   pybind11::value_error (from analysis_error) when future does not match
    pybind11::dict forecast_regression_record(
        const std::shared_ptr<armafit::analysis::analysis_result>& analysis, const double* y,
        armafit::analysis::regressors xreg, std::vector<armafit::analysis::fourier_term> fourier,
        armafit::analysis::regressors future, int64_t h, const std::vector<double>& levels);

    // The name of a warning's kind as the armafit package picks its warning class by it:
    // "start_not_searched", "too_short", "not_stationary", "not_invertible",
    // "no_standard_errors", "none_admissible", "candidate_not_estimable", "kpss_near_level",
    // "near_unit_root", "weak_drift", "mase_undefined".
    const char* warning_kind_name(armafit::analysis::warning_kind kind);

    // A NumPy array that owns v's storage.
    pybind11::array_t<double> owned_array(std::vector<double>&& v);
}

#endif
