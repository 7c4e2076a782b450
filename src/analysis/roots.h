#ifndef ARMAFIT_ANALYSIS_ROOTS_H
#define ARMAFIT_ANALYSIS_ROOTS_H

#include "model_spec.h"

#include <vector>

namespace armafit
{
    namespace analysis
    {
        // A root modulus below this marks a fit as non-stationary (AR) or non-invertible
        // (MA): at 1.01 the process is already too close to a unit root to trust.
        const double admissible_root_modulus = 1.01;

        // The smallest modulus of the roots of 1 + c_1 z + ... + c_m z^m, from the
        // eigenvalues (dlib) of its companion matrix, whose eigenvalues are the reciprocal
        // roots. +inf when there is no root (m = 0 or every c_i zero); NaN when a
        // coefficient is not finite.
        double smallest_root_modulus(const std::vector<double>& c);

        // What the roots say of one fit.
        struct root_check
        {
            double ar_modulus = 0.0; // smallest root modulus of 1 - phi_1 z - ... - phi_p z^p
            double ma_modulus = 0.0; // of 1 + theta_1 z + ... + theta_q z^q
            bool stationary = true;  // ar_modulus >= admissible_root_modulus
            bool invertible = true;  // ma_modulus >= admissible_root_modulus
        };

        // The root check of the AR and MA coefficients in params.
        //   requires: params holds free_parameters(m) values
        root_check check_roots(const model_spec& m, const std::vector<double>& params);

        // stationary and invertible.
        bool admissible(const root_check& r);
    }
}

#endif
