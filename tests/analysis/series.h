#ifndef ARMAFIT_TESTS_ANALYSIS_SERIES_H
#define ARMAFIT_TESTS_ANALYSIS_SERIES_H

// Reproducible test series, the same bits on every platform: a linear congruential
// generator's values in [-0.5, 0.5) and an AR(1) recursion on them.
#include <cstdint>
#include <vector>

namespace analysis_test
{
    inline std::vector<double> lcg(int n, uint64_t seed)
    {
        std::vector<double> out;
        uint64_t x = seed;
        for (int i = 0; i < n; ++i)
        {
            x = (1664525 * x + 1013904223) % 4294967296u;
            out.push_back(static_cast<double>(x) / 4294967296.0 - 0.5);
        }
        return out;
    }

    // y[t] = mu + phi (y[t-1] - mu) + u[t] + theta u[t-1], from y[-1] = mu, u[-1] = 0.
    inline std::vector<double> arma11(const std::vector<double>& u, double phi, double theta,
                                      double mu)
    {
        std::vector<double> y;
        double previous = mu, shock = 0.0;
        for (double v : u)
        {
            previous = mu + phi * (previous - mu) + v + theta * shock;
            shock = v;
            y.push_back(previous);
        }
        return y;
    }
}

#endif
