#ifndef ARMAFIT_TESTS_ANALYSIS_LIKELIHOOD_REGRESSION_DESIGN_H
#define ARMAFIT_TESTS_ANALYSIS_LIKELIHOOD_REGRESSION_DESIGN_H

// The regressions' fixtures: a time index and a wave as columns, the design that holds
// columns side by side, its rows over a stretch, and the response eta + X beta with gaps.
#include "analysis/likelihood/regression_terms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace likelihood_test
{
    // A gap in a series, as the exact likelihood takes it.
    const double gap = std::numeric_limits<double>::quiet_NaN();

    // ensures: from, from + 1, ..., from + n - 1
    inline std::vector<double> index_column(int64_t n, int64_t from)
    {
        std::vector<double> out;
        for (int64_t t = 0; t < n; ++t)
            out.push_back(static_cast<double>(t + from));
        return out;
    }

    // ensures: sin(0.7 t) + 0.3 cos(1.9 t) for t = 0 .. n - 1, a regressor that is neither a
    // constant nor a trend
    inline std::vector<double> wave_column(int64_t n)
    {
        std::vector<double> out;
        for (int64_t t = 0; t < n; ++t)
            out.push_back(std::sin(0.7 * static_cast<double>(t)) +
                          0.3 * std::cos(1.9 * static_cast<double>(t)));
        return out;
    }

    // requires: every column as long as the first
    // ensures: the columns side by side under names; no columns: no rows
    inline armafit::analysis::regressors design(const std::vector<std::vector<double>>& columns,
                                                const std::vector<std::string>& names)
    {
        armafit::analysis::regressors x;
        x.rows = columns.empty() ? 0 : static_cast<int64_t>(columns.front().size());
        x.columns = static_cast<int64_t>(columns.size());
        for (const std::vector<double>& c : columns)
            x.values.insert(x.values.end(), c.begin(), c.end());
        x.names = names;
        return x;
    }

    // requires: from + count <= x.rows
    // ensures: rows [from, from + count) of x, under its names
    inline armafit::analysis::regressors rows_of(const armafit::analysis::regressors& x,
                                                 int64_t from, int64_t count)
    {
        std::vector<std::vector<double>> part;
        for (int64_t j = 0; j < x.columns; ++j)
            part.emplace_back(x.values.begin() + j * x.rows + from,
                              x.values.begin() + j * x.rows + from + count);
        return design(part, x.names);
    }

    // requires: one beta a column of x; x at least as long as eta (it may run on over a
    //           forecast horizon)
    // ensures: eta_t + sum_j beta_j x_tj, summed in column order, then gap at each of gaps
    inline std::vector<double> response(std::vector<double> eta,
                                        const armafit::analysis::regressors& x,
                                        const std::vector<double>& beta,
                                        const std::vector<int64_t>& gaps)
    {
        EXPECT_LE(static_cast<int64_t>(eta.size()), x.rows) << "the design is shorter than eta";
        for (int64_t t = 0; t < static_cast<int64_t>(eta.size()); ++t)
            for (int64_t j = 0; j < x.columns; ++j)
                eta[t] += beta[j] * x.values[j * x.rows + t];
        for (int64_t t : gaps)
            eta[t] = gap;
        return eta;
    }
}

#endif
