#ifndef ARMAFIT_CR_LOG_H
#define ARMAFIT_CR_LOG_H

namespace armafit
{
    // Natural logarithm, correctly rounded to nearest for every double, computed in plain
    // double arithmetic so that every IEEE platform returns the same bits.
    //   ensures: +inf for +inf, -inf for +-0, NaN for NaN and for negative arguments.
    double cr_log(double x);
}

#endif
