#ifndef ARMAFIT_ANALYSIS_SEASONAL_FOURIER_TERMS_H
#define ARMAFIT_ANALYSIS_SEASONAL_FOURIER_TERMS_H

#include "analysis/likelihood/regression_terms.h"

#include <cstdint>
#include <string>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // K sine and cosine pairs of period P, as regressors: a cycle of any real length
        // above 2 observations, such as 52.18 weeks or 365.25 days.
        struct fourier_term
        {
            double period = 0.0; // P > 2
            int32_t pairs = 0;   // K >= 1, with 2 K <= P
        };

        // A period in its shortest form that reads back as the same double (52.18, 24).
        std::string period_text(double period);

        // An empty string, or why terms cannot be used (a period not above 2 or not finite,
        // K below 1, 2 K above P, the same period twice).
        std::string fourier_fault(const std::vector<fourier_term>& terms);

        // The column names, term by term and k = 1 .. K: "S<k>-<P>" then "C<k>-<P>", P
        // written in its shortest form (52.18, 24). Where 2 K = P the K-th sine, sin(pi t),
        // is zero at every t and is left out (as R's forecast::fourier does), so that a
        // period of 4 with 2 pairs gives S1-4, C1-4, C2-4. A pair whose frequency k / P is
        // that of a pair of an earlier term is the same wave again and is left out whole:
        // 24:3 with 168:10 gives no S7-168 or C7-168, the first pair of 24.
        std::vector<std::string> fourier_names(const std::vector<fourier_term>& terms);

        // The columns at times t = first .. first + rows - 1 (t = 0 is the series' first
        // observation): sin(2 pi k t / P) and cos(2 pi k t / P) in fourier_names' order, with
        // the same bits on every platform, so a forecast's rows continue the fit's exactly.
        // k t is reduced modulo P exactly, so a late t loses nothing; each value is the
        // correctly rounded sine or cosine of 2 pi u for the phase u = (k t mod P) / P as a
        // double (rounded once for an integer P), hence exact 0, +-1 where they are due.
        //   requires: fourier_fault(terms) empty; first >= 0, rows >= 0, and
        //             K (first + rows) < 2^53 for every term
        //   throws:   std::bad_alloc
        regressors fourier_regressors(const std::vector<fourier_term>& terms, int64_t first,
                                      int64_t rows);
    }
}

#endif
