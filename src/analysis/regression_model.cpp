/*
 * Turns one model order into a fitted regression and its ARMA part into a reportable model.
 * fit_regression_model builds the columns, differences them with the series, scales the result,
 * picks a start and fits, keeping what it used in one regression_outcome. fitted_of then reads the
 * scale and the column count from that outcome, so both must belong to the same fit.
 */
#include "regression_model.h"

#include "analysis_error.h"
#include "scaling.h"
#include "likelihood/regression_start.h"

#include <cmath>

namespace armafit
{
    namespace analysis
    {
        regression_outcome fit_regression_model(const double* b, int64_t n, const model_spec& m,
                                                int32_t d, const seasonal_treatment& s,
                                                const regressors& extra,
                                                const analysis_request& r)
        {
            regression_outcome out;
            out.constants = constant_columns_of(m, d + s.seasonal_diff);
            out.columns = regression_columns(out.constants, r.xreg, extra, 0, n);
            out.design = regression_design_of(b, n, out.columns, d, s.period, s.seasonal_diff);
            // Mean and drift are left out of the ARMA, as they are columns of the design already.
            model_spec arma;
            arma.p = m.p;
            arma.q = m.q;
            int64_t observed = 0;
            for (double v : out.design.w)
                observed += std::isnan(v) ? 0 : 1;
            const int64_t k = free_parameters(arma) + out.design.m;
            // NaN values are gaps and do not count. There must be more values than coefficients
            // and sigma together: with k = 5, 6 observed values are refused and 7 pass.
            if (observed <= k + 1)
                throw analysis_error(std::to_string(observed) + " observed values after " +
                                     "differencing cannot estimate " + std::to_string(k) +
                                     " coefficients and sigma");
            // Only y is scaled, and only where that is exact: beta and sigma then scale
            // back by 2^e exactly and the regressors keep their own bits.
            std::vector<double>& w = out.design.w;
            const int64_t nw = out.design.n;
            out.e = r.scale ? scale_exponent(w.data(), nw) : 0;
            if (out.e != 0 && !scales_exactly(w.data(), nw, out.e))
                out.e = 0;
            scale_in_place(w.data(), nw, out.e);
            regression_start start;
            // The start holds ARMA parameters only, since beta is concentrated out of the
            // likelihood.
            if (!r.start.empty())
            {
                start.values = r.start;
                start.kind = start_kind::given;
            }
            else
                start = regression_start_of(arma, out.design, r.method, r.polish);
            out.start = reported_start(arma, start.kind);
            out.fit = fit_regression(arma, out.design, start.values);
            return out;
        }

        fitted_model fitted_of(const regression_outcome& o, estimation_method method)
        {
            fit_result f = o.fit.arma;
            f.method = method;
            f.start = o.start;
            return on_original_scale(f, f.observed, o.e, o.design.m);
        }
    }
}
