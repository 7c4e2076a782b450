#ifndef ARMAFIT_BENCH_SIMULATED_SERIES_H
#define ARMAFIT_BENCH_SIMULATED_SERIES_H

#include <cstdint>
#include <random>
#include <vector>

namespace armafit_bench
{
    // A stationary ARMA series with mean mu and unit shocks, after a burn-in, reproducible
    // from seed: y_t = mu + sum phi_j (y_(t-j) - mu) + e_t + sum theta_j e_(t-j).
    //   requires: phi, theta describe a stationary, invertible model
    inline std::vector<double> simulated_series(const std::vector<double>& phi,
                                                const std::vector<double>& theta, double mu,
                                                int64_t n, uint64_t seed)
    {
        std::mt19937_64 engine(seed);
        std::normal_distribution<double> shock(0.0, 1.0);
        const int64_t burn_in = 500;
        std::vector<double> x, e;
        for (int64_t t = 0; t < n + burn_in; ++t)
        {
            const double et = shock(engine);
            double value = et;
            for (std::size_t j = 1; j <= phi.size() && j <= x.size(); ++j)
                value += phi[j - 1] * x[x.size() - j];
            for (std::size_t j = 1; j <= theta.size() && j <= e.size(); ++j)
                value += theta[j - 1] * e[e.size() - j];
            x.push_back(value);
            e.push_back(et);
        }
        std::vector<double> y(x.begin() + burn_in, x.end());
        for (double& v : y)
            v += mu;
        return y;
    }
}

#endif
