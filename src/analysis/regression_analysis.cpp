#include "regression_analysis.h"

#include "analysis_error.h"
#include "fit_warnings.h"
#include "fitted_model.h"
#include "regression_columns.h"
#include "regression_model.h"
#include "regression_search.h"
#include "scaling.h"
#include "likelihood/exact_likelihood.h"
#include "likelihood/regression_fit.h"
#include "likelihood/regression_forecast.h"
#include "likelihood/regression_start.h"

#include <cmath>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            void check_future(const analysis_request& r)
            {
                const regressors& f = r.future;
                const bool given = f.rows > 0 || f.columns > 0 || !f.values.empty();
                if (r.xreg.columns == 0 && given)
                    throw analysis_error("future regressors are given, but no regressors");
                if (!given && (r.xreg.columns == 0 || r.horizon == 0))
                    return;
                if (f.rows != r.horizon)
                    throw analysis_error("future regressors have " + std::to_string(f.rows) +
                                         " rows; the forecast horizon is " +
                                         std::to_string(r.horizon));
                if (f.columns != r.xreg.columns || f.names.size() != static_cast<size_t>(f.columns) ||
                    f.values.size() != static_cast<size_t>(f.rows * f.columns))
                    throw analysis_error("future regressors: " + std::to_string(f.columns) +
                                         " columns (" + std::to_string(f.values.size()) +
                                         " values) for " + std::to_string(r.xreg.columns) +
                                         " regressors over " + std::to_string(f.rows) + " rows");
                for (int64_t j = 0; j < f.columns; ++j)
                {
                    const std::string& name = f.names[static_cast<size_t>(j)];
                    if (name != r.xreg.names[static_cast<size_t>(j)])
                        throw analysis_error("future regressor column " + std::to_string(j + 1) +
                                             " is '" + name + "'; the regressors' is '" +
                                             r.xreg.names[static_cast<size_t>(j)] + "'");
                    for (int64_t h = 0; h < f.rows; ++h)
                        if (!std::isfinite(f.values[static_cast<size_t>(j * f.rows + h)]))
                            throw analysis_error("future regressor '" + name + "' (column " +
                                                 std::to_string(j + 1) + "): row " +
                                                 std::to_string(h + 1) +
                                                 " is not a finite number");
                }
            }

            // The fit, its coefficients and their standard errors into out, on y's scale.
            void report_fit(const regression_outcome& o, const analysis_request& r,
                            analysis_result& out)
            {
                out.fit = fitted_of(o, r.method);
                out.scale_exponent = o.e;
                out.fitted_n = o.design.n;
                out.regression.clear();
                for (int64_t j = 0; j < o.design.m; ++j)
                {
                    const size_t i = static_cast<size_t>(j);
                    out.regression.push_back({o.design.names[i], std::ldexp(o.fit.beta[i], o.e),
                                              std::ldexp(o.fit.beta_se[i], o.e)});
                }
            }

            // The ARMA's standard errors, residuals and Ljung-Box test from eta = w - X beta,
            // beta held at its estimate: the Gaussian information of the ARMA coefficients
            // and beta is block-diagonal (the cross terms have expectation zero), so holding
            // beta costs the ARMA's errors nothing to first order.
            void report_errors(const regression_outcome& o, const analysis_request& r,
                               analysis_result& out)
            {
                const model_spec& m = o.fit.arma.model;
                const std::vector<double>& params = o.fit.arma.params;
                const std::vector<double> eta = design_errors(o.design, o.fit.beta);
                const int64_t nw = o.design.n;
                check_cancel();
                if (free_parameters(m) > 0 && !o.fit.arma.searched)
                    out.se.reason = "the start is not an estimate";
                else
                {
                    out.se = fit_standard_errors(m, eta.data(), nw, params, true);
                    out.se.reason += out.se.available ? "" : " at the fit";
                }
                if (!out.se.available)
                    out.warnings.push_back(
                        {warning_kind::no_standard_errors, "no standard errors: " + out.se.reason});
                std::vector<double> v(static_cast<size_t>(nw)), F(static_cast<size_t>(nw));
                exact_likelihood(m, params.data(), eta.data(), nw, v.data(), F.data());
                out.ljung_box = standardized_ljung_box(v.data(), F.data(), nw, int64_t{m.p} + m.q);
                if (r.keep_residuals)
                {
                    for (double& e : v)
                        e = std::ldexp(e, o.e);
                    out.residuals = std::move(v);
                    out.first_residual = 0;
                }
            }

            // The forecasts of y from the fit, with request.future's rows and extra's (the
            // Fourier terms' over the horizon), integrated back over every difference and the
            // log undone.
            void report_forecasts(const regression_outcome& o, const double* b, int64_t n,
                                  const adjusted_series& a, const regressors& extra,
                                  const analysis_request& r, analysis_result& out)
            {
                const regressors future =
                    regression_columns(o.constants, r.future, extra, n, r.horizon);
                std::vector<double> beta;
                for (double v : o.fit.beta)
                    beta.push_back(std::ldexp(v, o.e));
                const exact_forecast_block f = regression_forecast(
                    o.fit.arma.model, out.fit.params.data(), out.fit.sigma, beta, b, n, o.columns,
                    future, out.diff, out.seasonal.period, out.seasonal.seasonal_diff);
                out.forecast = f.mean;
                out.intervals = intervals_from_spread(f.mean, f.spread, r.levels);
                restore(out.seasonal, a, out.forecast, out.intervals);
            }
        }

        bool has_regressors(const analysis_request& request)
        {
            return request.xreg.columns > 0 || !request.fourier.empty();
        }

        void check_regression_request(const double* y, int64_t n, const analysis_request& r)
        {
            if (!is_exact(r.method))
                throw analysis_error("regressors are fitted by the exact likelihood: method ml "
                                     "or css-ml, not css");
            if (r.deseason == deseason_method::stl)
                throw analysis_error("the STL adjustment is not taken with regressors; the "
                                     "seasonal difference is");
            // The quadratic term of a plain fit is one of the differenced series' time;
            // a regression's columns are in y's own time, so t^2 is given as a column.
            if (r.model.quadratic)
                throw analysis_error("a quadratic trend is not taken with regressors; give "
                                     "t^2 as a regressor column");
            if (r.select)
                throw analysis_error("the order selection is not taken with regressors; fit "
                                     "one model, or search by --auto");
            if (r.automatic && r.choose_season && r.period > 0)
                throw analysis_error("with regressors the seasonal transforms are given, not "
                                     "chosen");
            const std::string fourier = fourier_fault(r.fourier);
            if (!fourier.empty())
                throw analysis_error(fourier);
            if (r.xreg.columns > 0 || r.xreg.rows > 0 || !r.xreg.values.empty())
                check_regressors(r.xreg, y, n);
            check_future(r);
        }

        analysis_request arma_part_of(const analysis_request& request)
        {
            analysis_request a = request;
            a.model.mean = a.model.drift = false;
            a.xreg = regressors();
            a.future = regressors();
            a.fourier.clear();
            return a;
        }

        analysis_result analyse_regression(const double* y, int64_t n,
                                           const analysis_request& request,
                                           const progress_callback& progress,
                                           const index_runner& run_each)
        {
            analysis_result out;
            out.n = n;
            for (int64_t i = 0; i < n; ++i)
                out.missing += std::isnan(y[i]) ? 1 : 0;
            out.diff = request.diff;
            out.seasonal = seasonal_of(request);
            const adjusted_series a = adjust(y, n, out.seasonal);
            // The design differences y itself, the season's lag included.
            const double* b = logged_of(a, y);
            const regressors extra = fourier_regressors(request.fourier, 0, n);
            regression_outcome o;
            if (request.automatic)
            {
                regression_search_result s =
                    search_regression(b, n, out.seasonal, extra, request, progress, run_each);
                out.automatic = out.selected = true;
                out.choice = std::move(s.choice);
                out.diff = out.choice.diff;
                out.rank_by = request.rank_by;
                out.max_p = s.max_p;
                out.max_q = s.max_q;
                out.candidates = std::move(s.candidates);
                o = std::move(s.best);
            }
            else
                o = fit_regression_model(b, n, request.model, out.diff, out.seasonal, extra,
                                         request);
            report_fit(o, request, out);
            warn_about_fit(out.fit, out.fit.start_values, out.diff, out.warnings);
            report_errors(o, request, out);
            if (out.automatic)
                warn_about_choice(out, out.warnings);
            if (request.horizon > 0)
                report_forecasts(o, b, n, a, fourier_regressors(request.fourier, n, request.horizon),
                                 request, out);
            return out;
        }
    }
}
