#ifndef ARMAFIT_ANALYSIS_LIKELIHOOD_LEAST_SQUARES_H
#define ARMAFIT_ANALYSIS_LIKELIHOOD_LEAST_SQUARES_H

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // A column whose part outside the span of the columns before it is under this
        // fraction of its length makes the design rank-deficient: its coefficient would
        // keep fewer than 7 of a double's 16 digits, and columns equal but for rounding
        // (a few 1e-16 relative) are caught with a wide margin.
        const double rank_tolerance = 1e-9;

        struct least_squares_solution
        {
            std::vector<double> beta;     // m values
            std::vector<double> unscaled; // the diagonal of (A'A)^-1, m values
            double residual = 0.0;        // |y - A beta|^2
            int64_t deficient = -1;       // the first column that makes A rank-deficient
                                          // (the rest unspecified then), else -1
        };

        // min |y - A beta| over beta, A held column-major N x m, by Householder reflections
        // applied column by column in a fixed order, every sum taken in ascending index.
        //   requires: A holds N m values, y N values, all finite
        //   ensures:  deficient is the first column j whose norm outside the span of columns
        //             0 .. j-1 is not above rank_tolerance times its own (a zero column too)
        least_squares_solution least_squares(std::vector<double> A, std::vector<double> y,
                                             int64_t N, int64_t m);
    }
}

#endif
