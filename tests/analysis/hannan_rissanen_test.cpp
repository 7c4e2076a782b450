// The regression start: against the same two regressions done here independently (long
// double, modified Gram-Schmidt, which squares no condition number), on a well-conditioned
// series and on one whose lags all but coincide; and starts from regressions shared between
// candidates: a long autoregression kept from one candidate must give every later one the
// very start it would have computed alone.
#include "series.h"

#include "analysis/choice/hannan_rissanen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
    using namespace armafit::analysis;

    std::vector<model_spec> candidates()
    {
        std::vector<model_spec> out;
        for (int terms = 0; terms < 3; ++terms)
            for (int32_t p = 0; p <= 5; ++p)
                for (int32_t q = 0; p + q <= 5; ++q)
                {
                    model_spec m;
                    m.p = p;
                    m.q = q;
                    m.mean = terms == 1;
                    m.drift = terms == 2;
                    out.push_back(m);
                }
        return out;
    }

    typedef std::vector<std::vector<long double>> columns;

    // The least-squares coefficients of target on the columns, by modified Gram-Schmidt in
    // long double and back substitution.
    std::vector<long double> gram_schmidt_fit(columns x, std::vector<long double> target)
    {
        const size_t k = x.size(), rows = target.size();
        std::vector<std::vector<long double>> R(k, std::vector<long double>(k, 0.0L));
        std::vector<long double> z(k);
        for (size_t j = 0; j < k; ++j)
        {
            for (size_t i = 0; i < j; ++i)
            {
                long double d = 0.0L;
                for (size_t r = 0; r < rows; ++r)
                    d += x[i][r] * x[j][r];
                R[i][j] = d;
                for (size_t r = 0; r < rows; ++r)
                    x[j][r] -= d * x[i][r];
            }
            long double norm = 0.0L;
            for (size_t r = 0; r < rows; ++r)
                norm += x[j][r] * x[j][r];
            R[j][j] = std::sqrt(norm);
            for (size_t r = 0; r < rows; ++r)
                x[j][r] /= R[j][j];
            long double d = 0.0L;
            for (size_t r = 0; r < rows; ++r)
                d += x[j][r] * target[r];
            z[j] = d;
            for (size_t r = 0; r < rows; ++r)
                target[r] -= d * x[j][r];
        }
        std::vector<long double> b(k);
        for (size_t j = k; j-- > 0;)
        {
            long double v = z[j];
            for (size_t i = j + 1; i < k; ++i)
                v -= R[j][i] * b[i];
            b[j] = v / R[j][j];
        }
        return b;
    }

    // The regression of y_s on its p lags, q lags of e and a constant (with_mean), s from
    // first; the residuals into residual when given.
    std::vector<long double> lag_regression(const std::vector<double>& y, const std::vector<long double>& e,
                                            int p, int q, bool with_mean, int first,
                                            std::vector<long double>* residual)
    {
        columns x;
        std::vector<long double> target;
        for (size_t s = static_cast<size_t>(first); s < y.size(); ++s)
            target.push_back(y[s]);
        const auto lagged = [&](const auto& v, int lag) {
            std::vector<long double> c;
            for (size_t s = static_cast<size_t>(first); s < y.size(); ++s)
                c.push_back(v[s - static_cast<size_t>(lag)]);
            return c;
        };
        for (int i = 1; i <= p; ++i)
            x.push_back(lagged(y, i));
        for (int i = 1; i <= q; ++i)
            x.push_back(lagged(e, i));
        if (with_mean)
            x.push_back(std::vector<long double>(target.size(), 1.0L));
        const std::vector<long double> b = gram_schmidt_fit(x, target);
        if (residual)
        {
            residual->assign(y.size(), 0.0L);
            for (size_t r = 0; r < target.size(); ++r)
            {
                long double fitted = 0.0L;
                for (size_t j = 0; j < x.size(); ++j)
                    fitted += x[j][r] * b[j];
                (*residual)[r + static_cast<size_t>(first)] = target[r] - fitted;
            }
        }
        return b;
    }

    // The regression start as defined: a long autoregression of order L (with the mean)
    // for the residuals, then the ARMA regression from observation max(p, L + q); the
    // intercept turned into the mean.
    std::vector<long double> independent_start(const std::vector<double>& y, int p, int q, bool with_mean)
    {
        const int n = static_cast<int>(y.size());
        std::vector<long double> e(y.size(), 0.0L);
        int first = p;
        if (q > 0)
        {
            int L = std::max(static_cast<int>(std::trunc(10.0 * std::log10(static_cast<double>(n)))), p + q);
            L = std::min(L, (n - 2 * (p + q + 3) - q) / 2);
            lag_regression(y, e, L, 0, with_mean, L, &e);
            first = std::max(p, L + q);
        }
        std::vector<long double> b = lag_regression(y, e, p, q, with_mean, first, nullptr);
        if (with_mean)
        {
            long double phi_sum = 0.0L;
            for (int j = 0; j < p; ++j)
                phi_sum += b[static_cast<size_t>(j)];
            b[static_cast<size_t>(p + q)] /= 1.0L - phi_sum;
        }
        return b;
    }

    struct regression_case
    {
        const char* name;
        int p, q;
        bool mean;
        double level;     // added to the series
        double tolerance; // relative to the largest coefficient
    };

    // ARMA(1,1) noise (phi 0.6, theta 0.3, unit-width shocks), n = 300, on a level. Far
    // above the noise the lags all but coincide: squaring their condition would leave no
    // digit at 1e9, where only an orthogonal factorisation keeps eight.
    TEST(hannan_rissanen_start, equals_the_regressions_done_independently)
    {
        const regression_case cases[] = {
            {"ARMA(1,1) with mean", 1, 1, true, 0.0, 1e-12},
            {"ARMA(2,2) with mean", 2, 2, true, 10.0, 1e-11},
            {"ARMA(0,3)", 0, 3, false, 0.0, 1e-12},
            {"AR(3) with mean", 3, 0, true, 5.0, 1e-12},
            {"AR(2) on a level of 1e5", 2, 0, false, 1e5, 1e-9},
            {"AR(2) on a level of 1e6", 2, 0, false, 1e6, 1e-9},
            {"AR(2) on a level of 1e9", 2, 0, false, 1e9, 1e-6},
            {"ARMA(1,1) with mean on a level of 1000", 1, 1, true, 1e3, 1e-9},
        };
        for (const regression_case& c : cases)
        {
            std::vector<double> y = analysis_test::arma11(analysis_test::lcg(300, 11), 0.6, 0.3, 0.0);
            for (double& v : y)
                v = v + c.level;
            model_spec m;
            m.p = c.p;
            m.q = c.q;
            m.mean = c.mean;
            const std::vector<double> got = hannan_rissanen_start(m, y.data(), 300);
            const std::vector<long double> want = independent_start(y, c.p, c.q, c.mean);
            ASSERT_EQ(got.size(), want.size()) << c.name;
            long double largest = 0.0L;
            for (long double v : want)
                largest = std::max(largest, std::fabs(v));
            for (size_t i = 0; i < got.size(); ++i)
                EXPECT_LE(std::fabs(static_cast<long double>(got[i]) - want[i]), c.tolerance * largest)
                    << c.name << ", coefficient " << i << ": " << got[i] << " against "
                    << static_cast<double>(want[i]);
        }
    }

    TEST(hannan_rissanen_start, shared_long_regressions_give_the_same_bits)
    {
        // n = 30: the long order depends on p + q and the rows left, so few are shared;
        // n = 1000: one per set of deterministic terms and, with a drift, offset.
        for (int64_t n : {30, 1000})
        {
            const std::vector<double> y = analysis_test::arma11(analysis_test::lcg(n, 5), 0.6, 0.3, 1.0);
            long_autoregressions shared;
            for (int pass = 0; pass < 2; ++pass)
                for (const model_spec& m : candidates())
                {
                    const std::string name = "n = " + std::to_string(n) + ", ARMA(" + std::to_string(m.p) +
                                             "," + std::to_string(m.q) + ")" + (m.mean ? " mean" : "") +
                                             (m.drift ? " drift" : "");
                    const std::vector<double> alone = hannan_rissanen_start(m, y.data(), n);
                    const std::vector<double> kept = hannan_rissanen_start(m, y.data(), n, shared);
                    EXPECT_EQ(kept, alone) << name << ", pass " << pass;
                    if (m.q > 0 && n == 1000)
                    {
                        EXPECT_FALSE(alone.empty()) << name;
                    }
                }
            // With a drift the time index starts at max(0, q - p), 0 .. 5 for q > 0.
            if (n == 1000)
            {
                EXPECT_EQ(shared.done.size(), 2u + 6u) << "one long regression per set of terms";
            }
        }
    }

    TEST(hannan_rissanen_start, a_rank_deficient_long_regression_is_kept_as_such)
    {
        // A constant series: its lags and the mean's column are the same column.
        const std::vector<double> y(200, 3.0);
        model_spec m;
        m.p = 1;
        m.q = 1;
        m.mean = true;
        long_autoregressions shared;
        for (int pass = 0; pass < 2; ++pass)
            EXPECT_TRUE(hannan_rissanen_start(m, y.data(), 200, shared).empty()) << pass;
        ASSERT_EQ(shared.done.size(), 1u);
        EXPECT_FALSE(shared.done[0].full_rank);
    }
}
