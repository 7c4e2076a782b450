#ifndef ARMAFIT_ANALYSIS_OBJECTIVE_DIFFERENCES_H
#define ARMAFIT_ANALYSIS_OBJECTIVE_DIFFERENCES_H

#include "model_spec.h"
#include "likelihood/regression_terms.h"

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // The objective (the negative log-likelihood of the evaluation, sigma concentrated
        // out; with exact, the exact likelihood's; with a design, the regression's exact
        // likelihood with beta concentrated out too, +inf where its design is singular) as a
        // function of the ARMA and trend parameters alone, on one series; one residual array
        // reused by every call.
        struct objective_at
        {
            objective_at(const model_spec& m, const double* y, int64_t n, bool exact = false);
            //   requires: m has no mean, drift or quadratic term; design outlives this
            objective_at(const model_spec& m, const regression_design& design);
            double operator()(const std::vector<double>& x);

            model_spec m;
            const double* y;
            int64_t n;
            std::vector<double> e;
            bool exact;
            const regression_design* design = nullptr;
            std::vector<double> rows; // design_rows of the design, formed once
        };

        // The steps of the finite differences at x: relative * max(|x_i|, u_i), with
        // u_i = 1 for AR, MA and the mean, 1 / T for the drift and 1 / T^2 for the
        // quadratic term (T = n + M, the largest time index), so a trend's step is
        // relative to its effect on the series. Each is the distance that x_i + step
        // really lies from x_i.
        std::vector<double> difference_steps(const model_spec& m, int64_t n,
                                             const std::vector<double>& x, double relative);

        // The central-difference gradient of f at x with steps h.
        std::vector<double> central_gradient(objective_at& f, const std::vector<double>& x,
                                             const std::vector<double>& h);

        // The central-difference Hessian of f at x with steps h; f0 = f(x).
        std::vector<std::vector<double>> central_hessian(objective_at& f, const std::vector<double>& x,
                                                         const std::vector<double>& h, double f0);
    }
}

#endif
