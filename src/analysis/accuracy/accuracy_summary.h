#ifndef ARMAFIT_ANALYSIS_ACCURACY_SUMMARY_H
#define ARMAFIT_ANALYSIS_ACCURACY_SUMMARY_H

#include "analysis/accuracy_measures.h"

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // One measure over many series: its mean and median over the series where it is
        // a number (MAPE is NaN for a series whose actuals are all 0, say).
        struct measure_summary
        {
            int64_t series = 0; // series with a value that is not NaN
            double mean = 0.0;  // NaN when series is 0
            double median = 0.0;
        };

        // The coverage and interval score of one level over many series.
        struct interval_summary
        {
            double level = 0.0;
            measure_summary coverage;
            measure_summary winkler;
            double pooled_coverage = 0.0; // all actuals covered over all forecasts scored
        };

        struct accuracy_summary
        {
            int64_t series = 0;
            int64_t count = 0; // forecasts scored over all series
            measure_summary mae, rmse, mape, smape, mase, bias;
            std::vector<interval_summary> intervals;
        };

        // The summary of the measures of many series, in the order given: the means are
        // sums in that order, so the same measures in the same order give the same bits.
        //   requires: every element has the same interval levels as levels
        accuracy_summary summarise_accuracy(const std::vector<accuracy_measures>& per_series,
                                            const std::vector<double>& levels);
    }
}

#endif
