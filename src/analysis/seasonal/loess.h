#ifndef ARMAFIT_ANALYSIS_SEASONAL_LOESS_H
#define ARMAFIT_ANALYSIS_SEASONAL_LOESS_H

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // The loess fit at position x of values v[0 .. m-1] taken at positions 0 .. m-1: a
        // weighted least-squares line (degree 1) or mean (degree 0) over the span nearest
        // positions, each weighted by the tricube of its distance over the distance to the
        // farthest of them. A span above m takes all m positions and stretches that distance
        // by span / m, so the neighbourhood widens as the span grows. robustness, when not
        // null, holds m weights that multiply into the neighbourhood weights.
        //   requires: m >= 1, span >= 2, degree 0 or 1, -1 <= x <= m; robustness null or
        //             m values in [0, 1]
        //   ensures:  false, fit untouched, when every weight of the neighbourhood is 0;
        //             otherwise true with the fitted value in fit
        bool loess_at(const double* v, int64_t m, int64_t span, int32_t degree,
                      const double* robustness, int64_t x, double& fit);

        // Row x of the loess as a linear smoother: for each i in the neighbourhood of x,
        // first .. first + weights.size() - 1, the fit at x of the unit vector at i, bit for
        // bit what loess_at gives for it (a sum of zeros and one term is that term). Every
        // other position's weight is 0. One pass over the neighbourhood, where loess_at on
        // each unit vector takes one per position.
        //   requires: m >= 1, span >= 2, degree 0 or 1, 0 <= x < m
        //   ensures:  false, weights empty, when every weight of the neighbourhood is 0
        bool loess_row(int64_t m, int64_t span, int32_t degree, int64_t x, int64_t& first,
                       std::vector<double>& weights);

        // The loess fit at every position 0 .. m-1 into out; where every weight of the
        // neighbourhood is 0 the value itself, since nothing near it says otherwise. Every
        // position is fitted: no fits are interpolated between skipped ones.
        //   requires: as loess_at; out holds m values and does not overlap v
        void loess_smooth(const double* v, int64_t m, int64_t span, int32_t degree,
                          const double* robustness, double* out);
    }
}

#endif
