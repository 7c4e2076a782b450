#ifndef ARMAFIT_ANALYSIS_CHOICE_RESIDUAL_DERIVATIVES_H
#define ARMAFIT_ANALYSIS_CHOICE_RESIDUAL_DERIVATIVES_H

#include "analysis/model_spec.h"

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // The derivatives of the one-step residuals of m on y[0 .. n-1] at x, in slot order,
        // by the residuals' own recursion: for t from p + M on, with M = residual_offset,
        // s = t - M and c = (1 - phi_1 - ... - phi_p) mu,
        //   e_t = y_s - delta t - gamma t^2 - c - sum_j phi_j y_(s-j) - sum_j theta_j e_(t-j),
        // so each derivative d_t = u_t - sum_j theta_j d_(t-j), zero before p + M, with u_t
        // -y_(s-j) + mu for phi_j, -e_(t-j) for theta_j, -(1 - sum phi) for mu, -t for delta
        // and -t^2 for gamma. The recursions of all the slots run side by side, one t at a
        // time; theta_j's is theta_1's started j - 1 rows later, so its column is a copy.
        //   requires: x holds free_parameters(m) values; e holds residual_count(m.p, m.q, n)
        //             residuals of m at x, as evaluate gives them; J has room for
        //             n * free_parameters(m) values
        //   ensures:  column i of J (slot i) at J[i * n .. i * n + n - 1], row r the
        //             residual e[M + r]
        void residual_derivatives(const model_spec& m, const double* y, int64_t n,
                                  const std::vector<double>& x, const double* e, double* J);
    }
}

#endif
