/*
 * Turns a series and its regressors into the differenced data that a regression with ARMA errors
 * is fitted to, and rejects data that cannot determine the coefficients. The checks build on one
 * another: the shapes come first, because the indexing j * nb + t holds only once they agree, then
 * the length against the differencing, then the count of observed rows, and last the rank, through
 * a least-squares solve. A design that is returned has passed all of them.
 */
#include "regression_terms.h"

#include "analysis/analysis_error.h"
#include "differenced_series.h"
#include "least_squares.h"

#include <cmath>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            // j counts from 0 and the message from 1, so j = 0 reads as column 1. The name must
            // exist, which check_regressors ensures by testing the shapes before it builds such a
            // message.
            std::string column_named(const regressors& x, int64_t j)
            {
                return "regressor '" + x.names[static_cast<size_t>(j)] + "' (column " +
                       std::to_string(j + 1) + ")";
            }
        }

        void check_regressors(const regressors& x, const double* y, int64_t nb)
        {
            // The signs are tested before the product: -2 rows and -3 columns would multiply to 6
            // and match six values.
            if (x.rows < 0 || x.columns < 0 ||
                x.values.size() != static_cast<size_t>(x.rows * x.columns) ||
                x.names.size() != static_cast<size_t>(x.columns))
                throw analysis_error("regressors: " + std::to_string(x.values.size()) +
                                     " values and " + std::to_string(x.names.size()) +
                                     " names for " + std::to_string(x.rows) + " rows and " +
                                     std::to_string(x.columns) + " columns");
            if (x.rows != nb)
                throw analysis_error("regressors have " + std::to_string(x.rows) +
                                     " rows; the series has " + std::to_string(nb) + " values");
            // Columns form the outer loop, so the fault reported is the earliest bad row of the
            // lowest bad column.
            for (int64_t j = 0; j < x.columns; ++j)
                for (int64_t t = 0; t < nb; ++t)
                    if (!std::isnan(y[t]) &&
                        !std::isfinite(x.values[static_cast<size_t>(j * nb + t)]))
                        throw analysis_error(
                            column_named(x, j) + ": row " + std::to_string(t + 1) +
                            " is not a finite number where the series is observed");
        }

        regression_design regression_design_of(const double* y, int64_t nb, const regressors& x,
                                               int32_t d, int32_t S, int32_t D)
        {
            check_regressors(x, y, nb);
            // L is the number of leading values that differencing uses up: d = 1, S = 12 and D = 1
            // give 13, so nb must be at least 14. S is ignored when D is 0, and the product is
            // formed in 64 bits.
            const int64_t L = d + (D > 0 ? int64_t{S} * D : 0);
            if (nb <= L)
                throw analysis_error("a series of " + std::to_string(nb) +
                                     " values cannot be differenced " + std::to_string(L) +
                                     " times for a regression");
            regression_design out;
            out.w = differenced_series(y, nb, d, S, D);
            out.n = static_cast<int64_t>(out.w.size());
            out.m = x.columns;
            out.names = x.names;
            out.x.reserve(static_cast<size_t>(out.n * out.m));
            for (int64_t j = 0; j < out.m; ++j)
            {
                const std::vector<double> c =
                    differenced_series(&x.values[static_cast<size_t>(j * nb)], nb, d, S, D);
                // A regressor at a gap of y is never used, so the filter sees the same gaps in
                // every column.
                for (size_t t = 0; t < c.size(); ++t)
                    out.x.push_back(std::isnan(out.w[t]) ? out.w[t] : c[t]);
            }
            // The rank on the observed rows: the filter's standardised innovations are these
            // times an invertible triangular matrix, so they keep it.
            std::vector<double> A, w;
            // w is packed in ascending t, and A below with the same test on out.w, so row i of
            // each column in A belongs to entry i of w.
            for (int64_t t = 0; t < out.n; ++t)
                if (!std::isnan(out.w[static_cast<size_t>(t)]))
                    w.push_back(out.w[static_cast<size_t>(t)]);
            const int64_t N = static_cast<int64_t>(w.size());
            // Equality is refused too: 3 regressors need at least 4 observed rows, which leaves a
            // degree of freedom for the errors.
            if (N <= out.m)
                throw analysis_error(std::to_string(N) + " observed values after differencing " +
                                     "cannot estimate " + std::to_string(out.m) + " regressors");
            for (int64_t j = 0; j < out.m; ++j)
                for (int64_t t = 0; t < out.n; ++t)
                    if (!std::isnan(out.w[static_cast<size_t>(t)]))
                        A.push_back(out.x[static_cast<size_t>(j * out.n + t)]);
            // Only deficient is read from this solution. It is negative when the columns are
            // independent, and otherwise the 0-based index of the column to name.
            const least_squares_solution s = least_squares(A, w, N, out.m);
            if (s.deficient >= 0)
                throw analysis_error(column_named(x, s.deficient) +
                                     " is, after differencing, a linear combination of the "
                                     "regressors before it");
            return out;
        }
    }
}
