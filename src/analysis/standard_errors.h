#ifndef ARMAFIT_ANALYSIS_STANDARD_ERRORS_H
#define ARMAFIT_ANALYSIS_STANDARD_ERRORS_H

#include "model_spec.h"
#include "likelihood/regression_terms.h"

#include <cstdint>
#include <string>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // The relative step of the numerical Hessian: about the fourth root of the double
        // epsilon, where the central difference's truncation error (of order step^2) and
        // its rounding error (of order epsilon / step^2) meet.
        const double hessian_step = 1e-4;

        struct standard_errors
        {
            bool available = false;
            std::vector<double> values; // one per parameter, slot order, when available
            std::string reason;         // why not, when not
        };

        // The central-difference Hessian of the objective (the negative log-likelihood of
        // the evaluation, sigma concentrated out) at params on y[0 .. n-1], with the steps
        // difference_steps(m, n, params, hessian_step): 1e-4 * max(|x_i|, u_i), u_i the
        // parameter's natural unit (1, or 1 / T and 1 / T^2 for the trends).
        //   requires: params holds free_parameters(m) values, n >= 1
        // With exact, of the exact likelihood, y then holding NaN at gaps.
        std::vector<std::vector<double>> objective_hessian(const model_spec& m, const double* y,
                                                           int64_t n,
                                                           const std::vector<double>& params,
                                                           bool exact = false);

        // Standard errors from the observed information: the square roots of the diagonal
        // of the inverse (dlib's Cholesky decomposition) of objective_hessian. A Hessian
        // that is not finite, not positive definite or singular within its own rounding
        // (an eigenvalue of its unit-diagonal form below 1e-8) gives none, with the reason.
        standard_errors fit_standard_errors(const model_spec& m, const double* y, int64_t n,
                                            const std::vector<double>& params,
                                            bool exact = false);

        // The same for the ARMA coefficients of a regression with ARMA errors: from the
        // Hessian of regression_likelihood (beta concentrated out) at params, so that they
        // are the ARMA's block of the inverse information of all the coefficients.
        //   requires: m has no mean, drift or quadratic term; params holds p + q values;
        //             x from regression_design_of
        standard_errors regression_standard_errors(const model_spec& m, const regression_design& x,
                                                   const std::vector<double>& params);
    }
}

#endif
