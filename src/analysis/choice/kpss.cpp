/*
 * Computes the KPSS test of one series in a single pass of kpss, then turns the statistic into a
 * p-value and a decision. The deviations from the mean feed both halves of the ratio: their
 * partial sums give the numerator, their weighted autocovariances the long-run variance.
 * set_p_value reads the finished statistic, so it runs only after the constant series has been
 * sent back.
 */
#include "kpss.h"

#include <cmath>
#include <limits>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            // Kwiatkowski, Phillips, Schmidt and Shin (1992), table 1, the level case.
            const double critical_value[] = {0.347, 0.463, 0.574, 0.739};
            const double tail_probability[] = {0.10, 0.05, 0.025, 0.01};
            const int table_size = 4;

            // Clamps at both ends of the table and interpolates between them. A statistic exactly
            // on an end value gets that end's p-value with neither flag set, since the flags use
            // strict comparisons.
            void set_p_value(kpss_test& t)
            {
                const double s = t.statistic;
                if (!(s > critical_value[0]))
                {
                    t.p_value = tail_probability[0];
                    t.p_above_table = s < critical_value[0];
                    return;
                }
                if (s >= critical_value[table_size - 1])
                {
                    t.p_value = tail_probability[table_size - 1];
                    t.p_below_table = s > critical_value[table_size - 1];
                    return;
                }
                // The two returns above leave s strictly between the first and last critical
                // values, so this search stops inside the table. For s = 0.5 it stops at i = 2,
                // and p = 0.05 - 0.025 * 0.037 / 0.111, about 0.042.
                int i = 1;
                while (s > critical_value[i])
                    ++i;
                const double x0 = critical_value[i - 1], x1 = critical_value[i];
                const double p0 = tail_probability[i - 1], p1 = tail_probability[i];
                t.p_value = p0 + (p1 - p0) * (s - x0) / (x1 - x0);
            }
        }

        kpss_test kpss(const double* y, int64_t n)
        {
            kpss_test t;
            t.n = n;
            // trunc(4 (n/100)^(1/4)), the largest l with 100 l^4 <= 256 n, in integers so that
            // no libm's pow decides it.
            t.lags = 0;
            while (100 * (t.lags + 1) * (t.lags + 1) * (t.lags + 1) * (t.lags + 1) <= 256 * n)
                ++t.lags;
            if (t.lags > n - 1)
                t.lags = n - 1;
            double sum = 0.0;
            for (int64_t i = 0; i < n; ++i)
                sum = sum + y[i];
            const double mean = sum / static_cast<double>(n);
            std::vector<double> e(static_cast<size_t>(n));
            for (int64_t i = 0; i < n; ++i)
                e[static_cast<size_t>(i)] = y[i] - mean;

            // The deviations sum to zero but for rounding, so the partial sums return to about
            // zero at the last row.
            double partial = 0.0, eta = 0.0;
            for (int64_t i = 0; i < n; ++i)
            {
                partial = partial + e[static_cast<size_t>(i)];
                eta = eta + partial * partial;
            }
            double gamma0 = 0.0;
            for (int64_t i = 0; i < n; ++i)
                gamma0 = gamma0 + e[static_cast<size_t>(i)] * e[static_cast<size_t>(i)];
            double long_run = gamma0;
            for (int64_t s = 1; s <= t.lags; ++s)
            {
                double gamma = 0.0;
                for (int64_t i = s; i < n; ++i)
                    gamma = gamma + e[static_cast<size_t>(i)] * e[static_cast<size_t>(i - s)];
                // The weights fall linearly, for 4 lags 0.8, 0.6, 0.4 and 0.2, which keeps the
                // weighted sum from going negative except by rounding.
                const double weight = 1.0 - static_cast<double>(s) / static_cast<double>(t.lags + 1);
                long_run = long_run + 2.0 * weight * gamma;
            }
            const double nn = static_cast<double>(n);
            const double s2 = long_run / nn;
            if (!(s2 > 0.0))
            {
                // A constant series: no deviation from its level to test.
                t.statistic = std::numeric_limits<double>::quiet_NaN();
                // This return comes before the decision below, so stationary keeps its default of
                // true.
                t.p_value = tail_probability[0];
                t.p_above_table = true;
                return t;
            }
            // For y = 1, 2, 3 the partial sums are -1, -1, 0 and eta is 2; one lag adds nothing,
            // s2 is 2/3, and the statistic is (2/9) / (2/3) = 1/3.
            t.statistic = eta / (nn * nn) / s2;
            set_p_value(t);
            t.stationary = !(t.p_value < kpss_level);
            return t;
        }
    }
}
