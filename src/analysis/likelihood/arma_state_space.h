#ifndef ARMAFIT_ANALYSIS_LIKELIHOOD_ARMA_STATE_SPACE_H
#define ARMAFIT_ANALYSIS_LIKELIHOOD_ARMA_STATE_SPACE_H

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // An ARMA(p, q) in state-space form with r = max(p, q + 1) states:
        //   x_t = a_t[0],  a_(t+1) = T a_t + R e_(t+1),
        // T holding phi_1 .. phi_r (zeros past p) in its first column and ones just above
        // the diagonal, R = (1, theta_1, .., theta_(r-1)) (zeros past q). Variances are in
        // units of the innovations' variance sigma^2.
        struct arma_state_space
        {
            int64_t r = 1;
            std::vector<double> ar; // T's first column, r values
            std::vector<double> ma; // R, r values
        };

        //   requires: phi holds p >= 0 values, theta q >= 0 values
        arma_state_space arma_state_space_of(const double* phi, int64_t p, const double* theta,
                                             int64_t q);

        // The stationary covariance P of the state, P = T P T' + R R', row-major r x r. The
        // equations reduce to r unknowns, P's first row (each diagonal of P is a sum along
        // that diagonal of terms in the first row), solved by Gaussian elimination with
        // partial pivoting in a fixed order; the rest of P is then summed from it.
        //   ensures: false (P unspecified) when the AR part is not stationary as far as the
        //            solution shows: a singular system, or a P_00 that is not finite and > 0
        bool stationary_covariance(const arma_state_space& s, std::vector<double>& P);
    }
}

#endif
