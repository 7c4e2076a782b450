#ifndef ARMAFIT_TESTS_ANALYSIS_LIKELIHOOD_GAUSSIAN_SERIES_H
#define ARMAFIT_TESTS_ANALYSIS_LIKELIHOOD_GAUSSIAN_SERIES_H

// Reproducible ARMA series for the likelihood tests: a 64-bit linear congruential generator,
// Box-Muller normals, and the ARMA recursion after a burn-in. The reference and the code
// under test read the same doubles, so the bits need not match across platforms.
#include <cmath>
#include <cstdint>
#include <vector>

namespace likelihood_test
{
    inline std::vector<double> normals(int64_t n, uint64_t seed)
    {
        uint64_t x = seed;
        auto uniform = [&x]() {
            x = 6364136223846793005ULL * x + 1442695040888963407ULL;
            // The top 53 bits, shifted off zero so the logarithm is finite.
            return (static_cast<double>(x >> 11) + 0.5) / 9007199254740992.0;
        };
        std::vector<double> out;
        while (static_cast<int64_t>(out.size()) < n)
        {
            const double u = uniform(), v = uniform();
            const double radius = std::sqrt(-2.0 * std::log(u));
            out.push_back(radius * std::cos(6.283185307179586 * v));
            out.push_back(radius * std::sin(6.283185307179586 * v));
        }
        out.resize(n);
        return out;
    }

    // n values of mu + x_t, x the ARMA driven by normals(n + 100, seed) times scale, the
    // first 100 values dropped so the start is near stationarity.
    inline std::vector<double> arma_series(const std::vector<double>& phi,
                                           const std::vector<double>& theta, double mu,
                                           double scale, int64_t n, uint64_t seed)
    {
        const int64_t burn_in = 100;
        const std::vector<double> e = normals(n + burn_in, seed);
        std::vector<double> x(n + burn_in, 0.0);
        for (int64_t t = 0; t < n + burn_in; ++t)
        {
            double v = scale * e[t];
            for (size_t j = 1; j <= phi.size() && static_cast<int64_t>(j) <= t; ++j)
                v += phi[j - 1] * x[t - j];
            for (size_t j = 1; j <= theta.size() && static_cast<int64_t>(j) <= t; ++j)
                v += theta[j - 1] * scale * e[t - j];
            x[t] = v;
        }
        std::vector<double> out;
        for (int64_t t = burn_in; t < n + burn_in; ++t)
            out.push_back(mu + x[t]);
        return out;
    }

    // The partial sums b_0 = start, b_t = b_(t-1) + w_(t-1): levels whose difference is w.
    inline std::vector<double> integrated(const std::vector<double>& w, double start)
    {
        std::vector<double> b{start};
        for (double v : w)
            b.push_back(b.back() + v);
        return b;
    }
}

#endif
