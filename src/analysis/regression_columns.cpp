/*
 * Builds and slices regressor tables whose values are stored column after column. The layout is
 * constants, then the given columns, then the extra ones, and it fixes the position of each
 * coefficient in beta. Fit and forecast therefore have to build their columns through the same
 * function.
 */
#include "regression_columns.h"

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            // Joins columns behind those already in out. The row count is left to the caller: a
            // block with another number of rows would shift the values of what follows it.
            void append(regressors& out, const regressors& columns)
            {
                out.values.insert(out.values.end(), columns.values.begin(), columns.values.end());
                out.names.insert(out.names.end(), columns.names.begin(), columns.names.end());
                out.columns += columns.columns;
            }
        }

        constant_columns constant_columns_of(const model_spec& m, int32_t differences)
        {
            constant_columns c;
            c.mean = m.mean && differences == 0;
            c.drift = m.drift && differences <= 1;
            return c;
        }

        regressors regression_columns(const constant_columns& c, const regressors& given,
                                      const regressors& extra, int64_t first, int64_t rows)
        {
            regressors out;
            out.rows = rows;
            if (c.mean)
            {
                out.values.insert(out.values.end(), static_cast<size_t>(rows), 1.0);
                out.names.push_back("mean");
                ++out.columns;
            }
            if (c.drift)
            {
                for (int64_t t = first; t < first + rows; ++t)
                    out.values.push_back(static_cast<double>(t + 1));
                out.names.push_back("drift");
                ++out.columns;
            }
            append(out, given);
            append(out, extra);
            return out;
        }
    
        regressors regressor_rows(const regressors& x, int64_t first, int64_t rows)
        {
            regressors out;
            out.rows = rows;
            out.columns = x.columns;
            out.names = x.names;
            for (int64_t j = 0; j < x.columns; ++j)
            {
                // Column j starts at j * x.rows: with 10 rows, first = 4 and rows = 3, column 1
                // gives the values at 14 to 16.
                const auto column = x.values.begin() + j * x.rows + first;
                out.values.insert(out.values.end(), column, column + rows);
            }
            return out;
        }
    }
}
