#ifndef ARMAFIT_ANALYSIS_LIKELIHOOD_DIFFERENCED_SERIES_H
#define ARMAFIT_ANALYSIS_LIKELIHOOD_DIFFERENCED_SERIES_H

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // The series that the model describes, w = (1 - B)^d (1 - B^S)^D b: the seasonal
        // differences, then the ordinary ones, in the order the analysis takes them. A gap
        // gives NaN wherever a level it needs is one.
        //   requires: d >= 0; D in {0, 1}, S >= 1 when D = 1; nb > d + S D
        //   ensures:  nb - d - S D values, w[j] at the time j + d + S D of b
        //   throws:   analysis_error when a difference of finite values overflows
        std::vector<double> differenced_series(const double* b, int64_t nb, int32_t d, int32_t S,
                                               int32_t D);
    }
}

#endif
