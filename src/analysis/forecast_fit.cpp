/*
 * Turns a fitted model into forecasts of the original series with prediction intervals. A fit by
 * an exact method goes through the filter, which handles the differences itself; a conditional one
 * is forecast on the differenced series and then integrated back. Both paths end in restore, which
 * undoes the seasonal adjustment and the log. The entry for a finished analysis first rebuilds the
 * differenced series and the residuals, then joins the same path.
 */
#include "forecast_fit.h"

#include "analysis_error.h"
#include "differencing.h"
#include "forecast.h"
#include "likelihood/exact_forecast.h"
#include "model_spec.h"
#include "seasonal/seasonal_differencing.h"

namespace armafit
{
    namespace analysis
    {
        forecast_block forecast_fit(const fitted_model& fit, const double* w, int64_t nw,
                                    const double* e, const double* y, int64_t n, int32_t d,
                                    int64_t H, const std::vector<double>& levels)
        {
            return forecast_fit(fit, w, nw, e, y, n, d, seasonal_treatment(), adjusted_series(), H,
                                levels);
        }

        forecast_block forecast_fit(const fitted_model& fit, const double* w, int64_t nw,
                                    const double* e, const double* y, int64_t n, int32_t d,
                                    const seasonal_treatment& s, const adjusted_series& a, int64_t H,
                                    const std::vector<double>& levels)
        {
            const model_spec& m = fit.model;
            forecast_block out;
            // On this path w, nw and e are not read, and out.psi stays empty.
            if (is_exact(fit.method))
            {
                // From the filter: the series before every difference, and the exact
                // variances in place of the psi-weights.
                const double* b = s.seasonal_diff > 0 ? logged_of(a, y) : adjusted_of(a, y);
                // The length must match the series chosen above: all n values when the filter
                // takes the seasonal difference itself, otherwise what the adjustment leaves.
                const int64_t nb = s.seasonal_diff > 0 ? n : n - seasonal_lost(s);
                const exact_forecast_block f =
                    exact_forecast(m, fit.params.data(), fit.sigma, b, nb, d, s.period,
                                   s.seasonal_diff, H);
                out.forecast = f.mean;
                out.intervals = intervals_from_spread(f.mean, f.spread, levels);
                // Comes after the intervals, because the spreads belong to the scale before the
                // log and the adjustment are undone.
                restore(s, a, out.forecast, out.intervals);
                return out;
            }
            const coefficients c = model_coefficients(m, fit.params.data());
            // The length before the d ordinary differences: with n = 120, 12 values lost to the
            // seasonal step and d = 1, nu is 108 and w holds 107.
            const int64_t nu = n - seasonal_lost(s);
            // Differences are undone in the reverse of the order they were taken: the ordinary
            // ones here, the seasonal one next.
            const std::vector<double> u_forecast =
                integrate(forecast(m.p, m.q, w, nw, c, e, H), adjusted_of(a, y), nu, d);
            out.forecast =
                seasonal_integrate(u_forecast, logged_of(a, y), n, s.period, s.seasonal_diff);
            // AR coefficients fill the first p slots and MA the next q: with p = 2 and q = 1,
            // slots 0 and 1 go to phi and slot 2 to theta.
            const std::vector<double> phi(fit.params.begin(), fit.params.begin() + m.p);
            const std::vector<double> theta(fit.params.begin() + m.p,
                                            fit.params.begin() + m.p + m.q);
            out.psi = psi_weights(phi, theta, d, H, s.period, s.seasonal_diff);
            out.intervals = prediction_intervals(out.forecast, out.psi, fit.sigma, levels);
            restore(s, a, out.forecast, out.intervals);
            return out;
        }

        forecast_block forecast_analysis(const analysis_result& r, const double* y, int64_t H,
                                         const std::vector<double>& levels)
        {
            // Refused before any work, since nothing passed in here carries the future regressors.
            if (!r.regression.empty())
                throw analysis_error("a regression's forecasts need its future regressors "
                                     "(forecast_regression)");
            const model_spec& m = r.fit.model;
            const adjusted_series a = adjust(y, r.n, r.seasonal);
            const double* u = adjusted_of(a, y);
            std::vector<double> differenced;
            const double* w = u;
            if (r.diff > 0)
            {
                // The last argument is the number of observations lost at the front, so an
                // overflow error names the observation by its place in y.
                differenced = difference(u, r.n - seasonal_lost(r.seasonal), r.diff,
                                         seasonal_lost(r.seasonal));
                w = differenced.data();
            }
            // The kept residuals start at observation 0; the M pre-sample ones before them
            // are zero by the model, as evaluate() left them.
            std::vector<double> e(static_cast<size_t>(residual_offset(m.p, m.q)), 0.0);
            // Together with the zeros in front this makes fitted_n + M entries, the length from
            // which forecast finds the last q residuals.
            e.insert(e.end(), r.residuals.begin(), r.residuals.end());
            return forecast_fit(r.fit, w, r.fitted_n, e.data(), y, r.n, r.diff, r.seasonal, a, H,
                                levels);
        }
    }
}
