// The fast evaluation against the plain one it replaced, bit for bit (NaNs aside, see
// bits_up_to_nan): value, sigma, the sum of squares and every entry of the residual array, on many random models (orders 0 to 6, with and
// without trend, coefficients that include signed zeros, NaN, infinities and tiny and huge
// values). The plain evaluation below is the straightforward transcription of the model's
// order of operations, one loop per sum, kept here as the independent computation.
#include "bit_pattern.h"
#include "model/cr_log.h"
#include "model/evaluation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

using armafit_test::bits;

namespace
{
    using armafit::coefficients;
    using armafit::evaluation;

    evaluation plain_evaluate(int64_t p, int64_t q, const double* y, int64_t n,
                              const coefficients& k, double* e)
    {
        double phi_sum = 0.0;
        for (int64_t j = 0; j < p; ++j)
            phi_sum = phi_sum + k.phi[j];
        const double c = (1.0 - phi_sum) * k.mu;
        const int64_t M = q > p ? q - p : 0;
        for (int64_t t = 0; t < n + M; ++t)
            e[t] = 0.0;
        for (int64_t t = p + M; t < n + M; ++t)
        {
            const int64_t s = t - M;
            const double td = static_cast<double>(t);
            double r = y[s] - td * k.delta;
            r = r - (td * k.gamma) * td;
            r = r - c;
            if (p > 0)
            {
                double ar = k.phi[p - 1] * y[s - p];
                for (int64_t j = p - 1; j >= 1; --j)
                    ar = ar + k.phi[j - 1] * y[s - j];
                r = r - ar;
            }
            if (q > 0)
            {
                double ma = k.theta[q - 1] * e[t - q];
                for (int64_t j = q - 1; j >= 1; --j)
                    ma = ma + k.theta[j - 1] * e[t - j];
                r = r - ma;
            }
            e[t] = r;
        }
        double S = 0.0;
        for (int64_t s = 0; s < n; ++s)
            S = S + e[s + M] * e[s + M];
        const double sigma = std::sqrt(S * (1.0 / (static_cast<double>(n) - 1.0)));
        const double v = sigma * sigma + 1e-9;
        const double h = static_cast<double>(n) * 0.5;
        const double a = -(1.8378770664093453 * h);
        const double b = a - armafit::cr_log(v) * h;
        const double w = (1.0 / v) * 0.5;
        return evaluation{-(b - w * S), sigma, S};
    }

    // The bits, except that every NaN reads the same: which NaN operand an addition or a
    // multiplication passes on is not fixed by C++ (the compiler may swap the operands of
    // a commutative operation), so no order of operations in the source can fix it.
    uint64_t bits_up_to_nan(double x)
    {
        return std::isnan(x) ? 0x7ff8000000000000u : bits(x);
    }

    // A coefficient: mostly ordinary, sometimes a value that tests an exactness argument.
    double coefficient(std::mt19937_64& engine)
    {
        const double specials[] = {0.0, -0.0, std::numeric_limits<double>::quiet_NaN(),
                                   HUGE_VAL, -HUGE_VAL, 1e-310, -1e300, 1.0, -1.0};
        std::uniform_int_distribution<int> pick(0, 39);
        const int which = pick(engine);
        if (which < 9)
            return specials[which];
        return std::uniform_real_distribution<double>(-1.2, 1.2)(engine);
    }

    struct model_case
    {
        int64_t p, q, n;
        bool with_trend;
        bool special_coefficients;
        std::vector<double> phi, theta, y;
        double mu, delta, gamma;
    };

    model_case random_case(std::mt19937_64& engine)
    {
        std::uniform_int_distribution<int64_t> order(0, 6);
        const int64_t lengths[] = {1, 2, 3, 4, 5, 7, 10, 33, 200, 1000};
        model_case m;
        m.p = order(engine);
        m.q = order(engine);
        m.n = lengths[std::uniform_int_distribution<int>(0, 9)(engine)];
        m.with_trend = std::uniform_int_distribution<int>(0, 2)(engine) == 0;
        m.special_coefficients = std::uniform_int_distribution<int>(0, 3)(engine) == 0;
        std::uniform_real_distribution<double> small(-0.6, 0.6);
        auto draw = [&]() { return m.special_coefficients ? coefficient(engine) : small(engine); };
        for (int64_t j = 0; j < m.p; ++j)
            m.phi.push_back(draw() / static_cast<double>(m.p));
        for (int64_t j = 0; j < m.q; ++j)
            m.theta.push_back(draw() / static_cast<double>(m.q));
        m.mu = m.special_coefficients ? coefficient(engine) : small(engine) * 20.0;
        m.delta = m.with_trend ? draw() * 0.01 : 0.0;
        m.gamma = m.with_trend ? draw() * 1e-4 : 0.0;
        std::normal_distribution<double> noise(5.0, 2.0);
        for (int64_t s = 0; s < m.n; ++s)
            m.y.push_back(noise(engine));
        // Now and then an observation that is itself special.
        if (std::uniform_int_distribution<int>(0, 9)(engine) == 0)
            m.y[std::uniform_int_distribution<std::size_t>(0, m.y.size() - 1)(engine)] =
                coefficient(engine);
        return m;
    }

    std::string describe(const model_case& m, int index)
    {
        return "case " + std::to_string(index) + ": p=" + std::to_string(m.p) +
               " q=" + std::to_string(m.q) + " n=" + std::to_string(m.n) +
               (m.with_trend ? " trend" : "") + (m.special_coefficients ? " special" : "");
    }

    TEST(FastEvaluation, MatchesThePlainRecursionBitForBitOnRandomModels)
    {
        std::mt19937_64 engine(20261222);
        for (int index = 0; index < 4000; ++index)
        {
            const model_case m = random_case(engine);
            const coefficients k{m.phi.data(), m.theta.data(), m.mu, m.delta, m.gamma};
            const int64_t count = armafit::residual_count(m.p, m.q, m.n);
            // Both arrays start as garbage, so the zeroed entries below p+M are checked too.
            std::vector<double> fast_e(count, std::nan("7")), plain_e(count, -3.5);
            const evaluation fast = armafit::evaluate(m.p, m.q, m.y.data(), m.n, k, fast_e.data());
            const evaluation plain = plain_evaluate(m.p, m.q, m.y.data(), m.n, k, plain_e.data());
            SCOPED_TRACE(describe(m, index));
            for (int64_t t = 0; t < count; ++t)
                ASSERT_EQ(bits_up_to_nan(fast_e[t]), bits_up_to_nan(plain_e[t]))
                    << "residual " << t;
            ASSERT_EQ(bits_up_to_nan(fast.sigma), bits_up_to_nan(plain.sigma));
            ASSERT_EQ(bits_up_to_nan(fast.sum_of_squares), bits_up_to_nan(plain.sum_of_squares));
            ASSERT_EQ(bits_up_to_nan(fast.value), bits_up_to_nan(plain.value));
        }
    }

    // The trend terms are skipped only for +0.0; -0.0 must keep them, since y - (-0.0)
    // turns a -0.0 observation into +0.0.
    TEST(FastEvaluation, NegativeZeroTrendKeepsTheSignOfZeroResiduals)
    {
        const double y[] = {-0.0, -0.0, 1.0};
        for (const double delta : {0.0, -0.0})
        {
            const coefficients k{nullptr, nullptr, 0.0, delta, 0.0};
            double e[3], plain[3];
            armafit::evaluate(0, 0, y, 3, k, e);
            plain_evaluate(0, 0, y, 3, k, plain);
            for (int t = 0; t < 3; ++t)
                EXPECT_EQ(bits(e[t]), bits(plain[t])) << "delta " << delta << " residual " << t;
            // -0.0 - (0 * delta): +0.0 subtracted leaves -0.0, -0.0 subtracted gives +0.0.
            EXPECT_EQ(std::signbit(e[0]), !std::signbit(delta));
        }
    }
}
