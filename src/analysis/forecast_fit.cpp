#include "forecast_fit.h"

#include "differencing.h"
#include "forecast.h"
#include "model_spec.h"

namespace armafit
{
    namespace analysis
    {
        forecast_block forecast_fit(const fitted_model& fit, const double* w, int64_t nw,
                                    const double* e, const double* y, int64_t n, int32_t d,
                                    int64_t H, const std::vector<double>& levels)
        {
            const model_spec& m = fit.model;
            forecast_block out;
            const coefficients c = model_coefficients(m, fit.params.data());
            out.forecast = integrate(forecast(m.p, m.q, w, nw, c, e, H), y, n, d);
            const std::vector<double> phi(fit.params.begin(), fit.params.begin() + m.p);
            const std::vector<double> theta(fit.params.begin() + m.p,
                                            fit.params.begin() + m.p + m.q);
            out.psi = psi_weights(phi, theta, d, H);
            out.intervals = prediction_intervals(out.forecast, out.psi, fit.sigma, levels);
            return out;
        }

        forecast_block forecast_analysis(const analysis_result& r, const double* y, int64_t H,
                                         const std::vector<double>& levels)
        {
            const model_spec& m = r.fit.model;
            std::vector<double> differenced;
            const double* w = y;
            if (r.diff > 0)
            {
                differenced = difference(y, r.n, r.diff);
                w = differenced.data();
            }
            // The kept residuals start at observation 0; the M pre-sample ones before them
            // are zero by the model, as evaluate() left them.
            std::vector<double> e(static_cast<size_t>(residual_offset(m.p, m.q)), 0.0);
            e.insert(e.end(), r.residuals.begin(), r.residuals.end());
            return forecast_fit(r.fit, w, r.fitted_n, e.data(), y, r.n, r.diff, H, levels);
        }
    }
}
