#ifndef ARMAFIT_ANALYSIS_SCALING_H
#define ARMAFIT_ANALYSIS_SCALING_H

#include "model_spec.h"

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // e such that y * 2^-e has a spread (standard deviation about its mean) in [1, 2);
        // a constant series (a spread below 2^-48 of its largest magnitude, which is the
        // mean's rounding) gets its largest magnitude there instead, an all-zero or
        // non-finite one e = 0. Chosen from the series scaled by its largest power of two,
        // so y * 2^k gives exactly e + k and the scaled copies are the same bits.
        //   requires: n >= 1
        int scale_exponent(const double* y, int64_t n);

        // scale_exponent(y, n) where scales_exactly holds for it, else 0: a scale for
        // computations that must give an ordinary series' unscaled bits.
        //   requires: n >= 1
        int exact_scale_exponent(const double* y, int64_t n);

        // scaled_series(y, n, exact_scale_exponent(y, n)): y at the fit's scale, for a
        // statistic that is a ratio and must not over- or underflow in its squares.
        //   requires: n >= 1
        std::vector<double> exactly_scaled(const double* y, int64_t n);

        // y[i] * 2^-e for every i, exact unless it under- or overflows.
        std::vector<double> scaled_series(const double* y, int64_t n, int e);

        // Whether y * 2^-e is exact for every value, so that scaling back by 2^e gives y
        // bit for bit: no nonzero value leaves the normal doubles on the way down, none
        // overflows on the way up. (A subnormal value scaled down is taken as inexact.)
        bool scales_exactly(const double* y, int64_t n, int e);

        // y[i] = y[i] * 2^-e in place: the same bits as scaled_series gives.
        void scale_in_place(double* y, int64_t n, int e);

        // Multiplies the mean, drift and quadratic slots of params by 2^e, in place; the AR
        // and MA coefficients do not depend on the series' unit.
        //   requires: params holds free_parameters(m) values
        void scale_terms(const model_spec& m, std::vector<double>& params, int e);

        // The shift of a Gaussian log-likelihood of count residuals when the series is
        // multiplied by 2^-e: count * e * ln 2, the logarithm being the library's own.
        double log_scale_shift(int64_t count, int e);
    }
}

#endif
