#ifndef ARMAFIT_ANALYSIS_LIKELIHOOD_REGRESSION_LIKELIHOOD_H
#define ARMAFIT_ANALYSIS_LIKELIHOOD_REGRESSION_LIKELIHOOD_H

#include "analysis/model_spec.h"
#include "regression_terms.h"

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // One evaluation of the exact likelihood of a regression with ARMA errors, beta and
        // sigma^2 concentrated out.
        struct regression_evaluation
        {
            double value = 0.0;     // -log L = (N ln(S / N) + sum ln F_t + N (1 + ln 2 pi)) / 2
            double sigma = 0.0;     // sqrt(S / N), N the observed values
            int64_t observed = 0;   // N
            bool stationary = true; // false: no stationary covariance; value +inf, the rest NaN
            std::vector<double> beta;    // the generalised least-squares estimate, m values
            std::vector<double> beta_se; // sigma sqrt(diag (X~'X~)^-1), m values
        };

        // The exact Gaussian negative log-likelihood of x.w - X beta as the ARMA(p, q) of m
        // with the coefficients in params (ar then ma), at the beta that maximises it: the
        // Kalman filter's innovations are linear in the data, so one filter runs on w and all
        // the columns at once (kalman_filter_columns), every innovation is divided by
        // sqrt(F_t), and beta solves the least-squares problem of those standardised values
        // (least_squares). Gaps are those of w; S is the least-squares residual.
        //   requires: params holds p + q values; x from regression_design_of
        //   throws:   analysis_error when m has a mean, drift or quadratic term (they are
        //             regressors here), or when the standardised design is rank-deficient,
        //             naming the column
        regression_evaluation regression_likelihood(const model_spec& m, const double* params,
                                                    const regression_design& x);

        // w and the columns of x side by side, row t holding w_t, x_1t .. x_mt: the layout
        // the filter of all of them reads. It depends on the design alone, so a search forms
        // it once and passes it to every evaluation.
        //   ensures: (m + 1) n values
        std::vector<double> design_rows(const regression_design& x);

        // The same evaluation, bit for bit, on rows = design_rows(x).
        //   requires: as above; rows is design_rows(x)
        regression_evaluation regression_likelihood(const model_spec& m, const double* params,
                                                    const regression_design& x,
                                                    const std::vector<double>& rows);
    }
}

#endif
