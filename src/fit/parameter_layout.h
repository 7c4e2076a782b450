#ifndef ARMAFIT_PARAMETER_LAYOUT_H
#define ARMAFIT_PARAMETER_LAYOUT_H

#include <dlib/matrix.h>

#include <cstdint>

namespace armafit
{
    // The parameter vector: ar1 .. arp, ma1 .. maq, then mean, drift and quadratic for
    // each switch that is on, without gaps.
    typedef dlib::matrix<double, 0, 1> column_vector;

    // k, the number of free parameters; any nonzero switch byte adds exactly one slot.
    // In 64 bits because two 32-bit orders and three switches can exceed 32 bits.
    int64_t param_count(int32_t ar_order, int32_t ma_order, unsigned char has_mean,
                        unsigned char has_drift, unsigned char has_quadratic);
}

#endif
