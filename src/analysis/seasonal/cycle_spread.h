#ifndef ARMAFIT_ANALYSIS_SEASONAL_CYCLE_SPREAD_H
#define ARMAFIT_ANALYSIS_SEASONAL_CYCLE_SPREAD_H

#include <cstdint>

namespace armafit
{
    namespace analysis
    {
        // Whether a series' seasonal swing grows with its level, measured as Guerrero
        // (1993) chooses a power transform: over the whole cycles, the spread of each
        // cycle's standard deviation s_i (what a model of y needs constant) against the
        // spread of s_i / m_i, m_i the cycle's mean (what a model of log y needs constant),
        // each spread a coefficient of variation across the cycles.
        struct cycle_spread
        {
            bool measured = false;  // false: fewer than three whole cycles, a value <= 0,
                                    // or no spread to compare (every s_i zero)
            int64_t cycles = 0;     // the whole cycles measured, the last ones of y
            double level_cv = 0.0;  // sd(s_i) / mean(s_i)
            double log_cv = 0.0;    // sd(s_i / m_i) / mean(s_i / m_i)
        };

        // The cycle spread of y over its last floor(n / S) cycles of S values (a first
        // n mod S values left out), standard deviations with divisor S - 1 within a cycle
        // and cycles - 1 across them, every sum in index order.
        //   requires: y holds n finite doubles; S >= 2
        //   ensures:  measured, cycles, level_cv, log_cv as above; nothing else read
        cycle_spread spread_of_cycles(const double* y, int64_t n, int32_t S);
    }
}

#endif
