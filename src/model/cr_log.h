#ifndef ARMAFIT_CR_LOG_H
#define ARMAFIT_CR_LOG_H

namespace armafit
{
    // Natural logarithm, correctly rounded to nearest for every double, computed in plain
    // double arithmetic so that every IEEE platform returns the same bits.
    //   ensures: +inf for +inf, -inf for +-0, NaN for NaN and for negative arguments.
    double cr_log(double x);

    // cr_log(6.283185307179586), ln(2 pi) as the likelihoods use it; the log test checks it.
    constexpr double log_two_pi = 1.8378770664093453;
}

#endif
