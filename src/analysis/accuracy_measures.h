#ifndef ARMAFIT_ANALYSIS_ACCURACY_MEASURES_H
#define ARMAFIT_ANALYSIS_ACCURACY_MEASURES_H

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // Throughout, the error of a forecast f of an actual a is e = a - f: a positive bias
        // means the forecasts were too low.

        // The coverage and interval score of the prediction intervals at one level.
        struct interval_accuracy
        {
            double level = 0.0;    // percent
            int64_t covered = 0;   // actuals with lower <= a <= upper
            double coverage = 0.0; // their share, in [0, 1]
            // Mean of (upper - lower) + (2 / alpha) (lower - a) where a < lower, or
            // + (2 / alpha) (a - upper) where a > upper, alpha = 1 - level / 100.
            double winkler = 0.0;
        };

        // The standard accuracy measures of a set of forecasts.
        struct accuracy_measures
        {
            int64_t count = 0;      // forecasts scored
            double mae = 0.0;       // mean |e|
            double rmse = 0.0;      // sqrt(mean e^2)
            double mape = 0.0;      // mean 100 |e| / |a| over the actuals that are not 0
            int64_t mape_count = 0; // how many of them
            double smape = 0.0;     // mean 200 |e| / (|a| + |f|), 0 .. 200; a = f = 0 left out
            int64_t smape_count = 0;
            double mase = 0.0;      // mean |e| / scale, each error by its own training scale
            double bias = 0.0;      // mean e
            std::vector<interval_accuracy> intervals; // one per level, in the levels' order
        };

        // The running sums behind accuracy_measures, added to one forecast at a time so that
        // the same forecasts in the same order give the same bits, however they were made.
        struct accuracy_sums
        {
            int64_t count = 0;
            double abs_error = 0.0;
            double squared_error = 0.0;
            double error = 0.0;
            double scaled_abs_error = 0.0;
            int64_t mape_count = 0;
            double percentage_error = 0.0;
            int64_t smape_count = 0;
            double symmetric_error = 0.0;
            std::vector<double> levels;
            std::vector<int64_t> covered;
            std::vector<double> winkler;
        };

        // Sums of no forecasts, for intervals at these levels (percent).
        //   requires: each level in (0, 100)
        accuracy_sums empty_sums(const std::vector<double>& levels);

        // Adds one forecast: its actual, its value, the scale of its MASE, and one lower and
        // one upper bound per level of s (lower and upper may be null when s has no levels),
        // all in one unit: the series' own, or the series' times 2^-e for measures_of(s, e).
        //   requires: lower and upper hold s.levels.size() values each
        void add_forecast(accuracy_sums& s, double actual, double forecast, double scale,
                          const double* lower, const double* upper);

        // Adds every forecast of b to a, as if they had been added to a one by one after a's.
        //   requires: a and b have the same levels
        void add_sums(accuracy_sums& a, const accuracy_sums& b);

        // The measures of the forecasts added, which were the series' values times 2^-e, in
        // the series' units: MAE, RMSE, bias and the interval scores times 2^e, the ratios
        // (MAPE, sMAPE, MASE, coverage) as they are. Scored at a scale where the errors are
        // of order one, no square or sum over- or underflows, and an exact scale gives the
        // unscaled bits. Means of no terms (no forecasts, no actual that is not 0) are NaN;
        // a scale of 0 makes MASE infinite or NaN.
        accuracy_measures measures_of(const accuracy_sums& s, int e = 0);

        // The in-sample mean absolute error of the naive forecast of y, y_t - y_{t-period}
        // for t = period .. n - 1: with period 1 the last value, with a season's length the
        // value a season before. The denominator of MASE.
        //   requires: y holds n doubles; period >= 1
        //   ensures:  NaN when n <= period
        double naive_scale(const double* y, int64_t n, int32_t period = 1);
    }
}

#endif
