#ifndef ARMAFIT_TESTS_SERIES_FIXTURES_H
#define ARMAFIT_TESTS_SERIES_FIXTURES_H

// Deterministic series for the fitting tests: a 64-bit xorshift generator, Box-Muller normals
// and an ARMA(1,1) simulator, written here so every run and every machine sees the same data.

#include <cmath>
#include <cstdint>
#include <vector>

namespace armafit_test
{
    // xorshift64* step; state must be nonzero.
    inline uint64_t next_bits(uint64_t& state)
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 2685821657736338717ULL;
    }

    // Uniform in the open interval (0, 1), so the logarithm below never sees 0.
    inline double next_uniform(uint64_t& state)
    {
        return (static_cast<double>(next_bits(state) >> 11) + 0.5) * 0x1.0p-53;
    }

    // One standard normal draw (the cosine half of Box-Muller; the sine half is dropped).
    inline double next_normal(uint64_t& state)
    {
        const double u = next_uniform(state);
        const double v = next_uniform(state);
        return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
    }

    // n observations of y_s = mu + phi (y_{s-1} - mu) + e_s + theta e_{s-1}, e_s ~ N(0, sigma^2),
    // after a burn-in long enough for |phi| <= 0.9 to forget the zero start.
    inline std::vector<double> simulate_arma11(int n, double phi, double theta, double mu,
                                               double sigma, uint64_t seed)
    {
        const int burn_in = 500;
        uint64_t state = seed;
        std::vector<double> y;
        double previous = mu;
        double previous_e = 0.0;
        for (int s = 0; s < burn_in + n; ++s)
        {
            const double e = sigma * next_normal(state);
            const double current = mu + phi * (previous - mu) + e + theta * previous_e;
            if (s >= burn_in)
                y.push_back(current);
            previous = current;
            previous_e = e;
        }
        return y;
    }

    // A random walk with drift: nonstationary data on which fits of many parameters work hard.
    inline std::vector<double> random_walk(int n, double drift, uint64_t seed)
    {
        uint64_t state = seed;
        std::vector<double> y;
        double level = 0.0;
        for (int s = 0; s < n; ++s)
        {
            level += drift + next_normal(state);
            y.push_back(level);
        }
        return y;
    }

    // A short series with a rising level, the same one the model's own examples use.
    inline std::vector<double> short_series()
    {
        return {1.0, 2.5, 2.0, 3.5, 3.0, 4.2, 5.1, 4.8, 6.0, 6.3};
    }
}

#endif
