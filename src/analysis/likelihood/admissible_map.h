#ifndef ARMAFIT_ANALYSIS_LIKELIHOOD_ADMISSIBLE_MAP_H
#define ARMAFIT_ANALYSIS_LIKELIHOOD_ADMISSIBLE_MAP_H

#include <vector>

namespace armafit
{
    namespace analysis
    {
        // The unconstrained values of the maximum-likelihood search are kept within
        // +-bound: u = 5 is a partial autocorrelation 3e-5 inside the unit interval, where
        // the search is at the boundary (an MA(1) root within 3e-5 of the circle; nothing
        // within 1.01 of it is chosen) and the likelihood is nearly flat; a search that ends
        // there is continued within a wider bound (see searched_parameters).
        const double admissible_bound = 5.0;

        // The AR coefficients phi_1 .. phi_p of the stationary polynomial whose partial
        // autocorrelations are kappa_k = z_k / sqrt(1 + z_k^2), z_k = u_k + u_k^3, from
        // u = z (the Durbin-Levinson recursion), so every u gives a stationary AR part. The
        // map takes only correctly rounded operations, so its bits are the same on every
        // platform, as tanh's would not be.
        std::vector<double> coefficients_of(const std::vector<double>& z);

        // The inverse: z with coefficients_of(z) = phi, by the recursion run backwards.
        //   ensures: false when phi is not stationary (a partial autocorrelation of modulus
        //            1 or more), z unspecified
        bool unconstrained_of(const std::vector<double>& phi, std::vector<double>& z);

        // phi with its roots moved out until it is stationary with every |u| within
        // 0.8 admissible_bound (partial autocorrelations 1.1e-4 or more inside the unit
        // interval): phi_j scaled by 0.9^j, which multiplies each root by 1 / 0.9, as often
        // as needed.
        std::vector<double> made_admissible(std::vector<double> phi);
    }
}

#endif
