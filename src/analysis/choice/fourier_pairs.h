#ifndef ARMAFIT_ANALYSIS_CHOICE_FOURIER_PAIRS_H
#define ARMAFIT_ANALYSIS_CHOICE_FOURIER_PAIRS_H

#include "analysis/seasonal/fourier_terms.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // The most sine and cosine pairs tried for one period: beyond ten a cycle of 336
        // half-hours is already followed to its hour, and each pair costs two coefficients.
        const int32_t max_fourier_pairs = 10;

        // The most pairs a period P may take: floor(P / 2) less one where P is even (the
        // sine of the last would be zero at every whole t), at most max_fourier_pairs.
        int32_t fourier_pairs_limit(double P);

        // One set of pairs tried and its criterion.
        struct fourier_trial
        {
            std::vector<int32_t> pairs; // K for each period, in the periods' order
            double criterion = 0.0;     // what score gave; +inf where the fit failed
        };

        // The pairs chosen, and every set tried on the way.
        struct fourier_choice
        {
            std::vector<fourier_term> chosen;
            double criterion = 0.0;
            std::vector<fourier_trial> trials;
        };

        // The pairs K_i for each period, chosen by a criterion (AICc as a rule): from one
        // pair for every period, each round tries one more pair for each period in turn
        // and keeps the single change that lowers the criterion most, until none does or
        // every period is at its limit. The criterion of a set comes from score, called
        // once per set, in the order tried; ties go to the earlier set, so the result is
        // the same on every run.
        //   requires: periods each above 2, none twice; score never throws for a set
        //             within the limits other than to cancel
        //   ensures:  trials in the order tried, the chosen set first tried among equals;
        //             chosen holds periods.size() terms with 1 <= K <= fourier_pairs_limit
        //   throws:   what score throws
        fourier_choice choose_fourier_pairs(
            const std::vector<double>& periods,
            const std::function<double(const std::vector<fourier_term>&)>& score);
    }
}

#endif
