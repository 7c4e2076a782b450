#ifndef ARMAFIT_ANALYSIS_CHOICE_LEAST_SQUARES_REFINE_H
#define ARMAFIT_ANALYSIS_CHOICE_LEAST_SQUARES_REFINE_H

#include "analysis/model_spec.h"

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // The most Levenberg-Marquardt iterations of least_squares_refine.
        const int max_least_squares_iterations = 20;

        // A point of the objective and its value there.
        struct refined_point
        {
            std::vector<double> params;
            double value = 0.0; // the objective (the evaluation's negative log-likelihood)
            int iterations = 0; // Levenberg-Marquardt steps taken
        };

        // x moved downhill on the conditional sum of squares of m on y[0 .. n-1], which the
        // objective increases with, by Levenberg-Marquardt steps: the residuals' Jacobian
        // from their own recursion (residual_derivatives), its normal equations summed in
        // index order and damped by lambda times their diagonal, solved by dlib's Cholesky
        // decomposition. A step is kept only where the objective is lower; it stops when a
        // kept step lowers the sum of squares by less than 1e-7 relative, when the damping
        // grows past 1e10, or after most_steps (max_least_squares_iterations unless given).
        // Far cheaper than a search to 1e-8, and accurate enough to rank candidates and to
        // start one.
        //   requires: x holds free_parameters(m) values, n >= 1, most_steps >= 0
        //   ensures:  value is the objective at params and never above its value at x; a
        //             start where the objective is not finite comes back as it is
        refined_point least_squares_refine(const model_spec& m, const double* y, int64_t n,
                                           const std::vector<double>& x,
                                           int most_steps = max_least_squares_iterations);
    }
}

#endif
