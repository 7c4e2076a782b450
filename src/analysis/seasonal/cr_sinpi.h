#ifndef ARMAFIT_ANALYSIS_SEASONAL_CR_SINPI_H
#define ARMAFIT_ANALYSIS_SEASONAL_CR_SINPI_H

namespace armafit
{
    namespace analysis
    {
        // sin(pi x), correctly rounded to nearest for every double, in plain double and
        // integer arithmetic (no math library), so that every IEEE platform returns the
        // same bits.
        //   ensures: exactly +-0 at the integers (the sign of x), exactly +-1 at the
        //            half-integers; NaN for NaN and +-inf; sinpi(-x) == -sinpi(x)
        double cr_sinpi(double x);

        // cos(pi x), correctly rounded to nearest for every double, as cr_sinpi.
        //   ensures: exactly +0 at the half-integers, exactly +-1 at the integers; NaN for
        //            NaN and +-inf; cospi(-x) == cospi(x)
        double cr_cospi(double x);
    }
}

#endif
