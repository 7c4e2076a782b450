/*
 * Sizes the parameter vector from the two orders and three switches.
 */
#include "parameter_layout.h"

namespace armafit
{
    int64_t param_count(int32_t ar_order, int32_t ma_order, unsigned char has_mean,
                        unsigned char has_drift, unsigned char has_quadratic)
    {
        // Orders 2 and 1 with switch bytes 1, 0 and 7 give 2 + 1 + 1 + 0 + 1 = 5.
        return int64_t{ar_order} + int64_t{ma_order} + (has_mean != 0) + (has_drift != 0) +
               (has_quadratic != 0);
    }
}
