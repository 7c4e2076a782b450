// The summary of many series' measures: means and medians over the series with a value,
// and the coverage pooled over every forecast.
#include "analysis/accuracy/accuracy_summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace armafit::analysis;

namespace
{
    // Gives every measure but MAPE the same value, so checking the summary of one stands for a
    // known input in the others. The count must not be 0, as the coverage is divided by it.
    accuracy_measures series_with(int64_t count, double mae, double mape, int64_t covered)
    {
        accuracy_measures m;
        m.count = count;
        m.mae = m.rmse = m.smape = m.mase = m.bias = mae;
        m.mape = mape;
        interval_accuracy a;
        a.level = 90.0;
        a.covered = covered;
        a.coverage = static_cast<double>(covered) / static_cast<double>(count);
        // Tied to the MAE, so a median MAE of 3 must come with a median Winkler score of 6.
        a.winkler = 2.0 * mae;
        m.intervals.push_back(a);
        return m;
    }

    TEST(accuracy_summary, odd_count_median_is_the_middle_value)
    {
        // The MAEs 1, 8, 3 are given out of order: taking the middle one without sorting would
        // give 8, not 3.
        const accuracy_summary s = summarise_accuracy(
            {series_with(4, 1.0, 10.0, 4), series_with(4, 8.0, NAN, 1), series_with(8, 3.0, 30.0, 3)},
            {90.0});
        EXPECT_EQ(s.series, 3);
        EXPECT_EQ(s.count, 16);
        EXPECT_EQ(s.mae.series, 3);
        EXPECT_EQ(s.mae.mean, 12.0 / 3.0);
        EXPECT_EQ(s.mae.median, 3.0);
        // The series whose MAPE is NaN (every actual 0) is left out of MAPE's summary.
        EXPECT_EQ(s.mape.series, 2);
        EXPECT_EQ(s.mape.mean, 20.0);
        EXPECT_EQ(s.mape.median, 20.0);
        ASSERT_EQ(s.intervals.size(), 1u);
        EXPECT_EQ(s.intervals[0].level, 90.0);
        // Pooling adds the covered counts, 4 + 1 + 3 = 8, over all 16 forecasts, so the series
        // with 8 forecasts weighs twice as much as each of the others.
        EXPECT_EQ(s.intervals[0].pooled_coverage, 8.0 / 16.0); // not the mean of 1, 1/4, 3/8
        EXPECT_EQ(s.intervals[0].coverage.mean, (1.0 + 0.25 + 0.375) / 3.0);
        EXPECT_EQ(s.intervals[0].coverage.median, 0.375);
        EXPECT_EQ(s.intervals[0].winkler.median, 6.0);
    }

    TEST(accuracy_summary, even_count_median_is_the_mean_of_the_middle_two)
    {
        // Sorted, the MAEs are 1, 2, 5, 9, with 2 and 5 in the middle. In the order given the
        // middle two are 1 and 2, which would make the median 1.5.
        const accuracy_summary s = summarise_accuracy(
            {series_with(2, 5.0, 1.0, 0), series_with(2, 1.0, 2.0, 1), series_with(2, 2.0, 3.0, 2),
             series_with(2, 9.0, 4.0, 2)},
            {90.0});
        EXPECT_EQ(s.mae.median, (2.0 + 5.0) / 2.0);
        EXPECT_EQ(s.mae.mean, 17.0 / 4.0);
        EXPECT_EQ(s.intervals[0].pooled_coverage, 5.0 / 8.0);
    }

    TEST(accuracy_summary, no_series_give_nan)
    {
        // The interval entries follow the list of levels and not the series, so the 80 level is
        // present even here, with a NaN coverage.
        const accuracy_summary s = summarise_accuracy({}, {80.0});
        EXPECT_EQ(s.series, 0);
        EXPECT_TRUE(std::isnan(s.mae.mean));
        EXPECT_TRUE(std::isnan(s.mae.median));
        EXPECT_TRUE(std::isnan(s.intervals[0].pooled_coverage));
    }
}
