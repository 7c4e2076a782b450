/*
 * Fits a regression whose errors follow an ARMA model and forecasts from it, joining the request
 * checks, the fit and the report. A request passes check_regression_request first;
 * analyse_regression then adjusts the series, fits the orders given or searches for them, and
 * fills one analysis_result from the outcome. The fit may run on a series scaled by a power of
 * two, so the report helpers turn its numbers back to y's scale. Forecasting reads the filled
 * result rather than the fit's outcome, which is why coefficients, ARMA part and difference order
 * have to be stored before it runs.
 */
#include "regression_analysis.h"

#include "analysis_error.h"
#include "fit_warnings.h"
#include "fitted_model.h"
#include "forecast_fit.h"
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
            // What the regression is fitted to: y after the log, less its seasons where an
            // STL or MSTL adjustment takes them out; a seasonal difference is the design's.
            const double* regressed_series(const seasonal_treatment& s, const adjusted_series& a,
                                           const double* y)
            {
                return s.deseason == deseason_method::none ? logged_of(a, y) : adjusted_of(a, y);
            }

            // Tells absent future rows from unsuitable ones and throws at the first mismatch. The
            // shape is settled before the loop, since the loop indexes names and values by f's own
            // counts.
            void check_future(const regressors& xreg, const regressors& f, int64_t horizon)
            {
                // A half-filled block counts as given, so columns without rows or values without a
                // shape go through the checks below instead of being taken as absent.
                const bool given = f.rows > 0 || f.columns > 0 || !f.values.empty();
                if (xreg.columns == 0 && given)
                    throw analysis_error("future regressors are given, but no regressors");
                // Nothing is needed without regressors or without a horizon. With regressors and a
                // horizon of 12, absent rows go on to the next check and are refused there as 0
                // rows against 12.
                if (!given && (xreg.columns == 0 || horizon == 0))
                    return;
                if (f.rows != horizon)
                    throw analysis_error("future regressors have " + std::to_string(f.rows) +
                                         " rows; the forecast horizon is " +
                                         std::to_string(horizon));
                if (f.columns != xreg.columns || f.names.size() != static_cast<size_t>(f.columns) ||
                    f.values.size() != static_cast<size_t>(f.rows * f.columns))
                    throw analysis_error("future regressors: " + std::to_string(f.columns) +
                                         " columns (" + std::to_string(f.values.size()) +
                                         " values) for " + std::to_string(xreg.columns) +
                                         " regressors over " + std::to_string(f.rows) + " rows");
                for (int64_t j = 0; j < f.columns; ++j)
                {
                    const std::string& name = f.names[static_cast<size_t>(j)];
                    if (name != xreg.names[static_cast<size_t>(j)])
                        throw analysis_error("future regressor column " + std::to_string(j + 1) +
                                             " is '" + name + "'; the regressors' is '" +
                                             xreg.names[static_cast<size_t>(j)] + "'");
                    // Values lie column after column: with 12 rows, column j = 1 and row h = 3 are
                    // at index 15. The message counts both from 1.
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
                    // The design's w was multiplied by 2^-e and the regressors were not, so a
                    // coefficient and its error carry the whole factor: with e = 3, 0.5 is
                    // reported as 4. The order of the columns is kept, since constants_of and
                    // forecast_regression read the coefficients by position.
                    out.regression.push_back({o.design.names[i], std::ldexp(o.fit.beta[i], o.e),
                                              std::ldexp(o.fit.beta_se[i], o.e)});
                }
            }

            // The ARMA's standard errors from the likelihood with beta concentrated out, and
            // the residuals and Ljung-Box test of eta = w - X beta at the estimate.
            void report_errors(const regression_outcome& o, const analysis_request& r,
                               analysis_result& out)
            {
                const model_spec& m = o.fit.arma.model;
                const std::vector<double>& params = o.fit.arma.params;
                const std::vector<double> eta = design_errors(o.design, o.fit.beta);
                const int64_t nw = o.design.n;
                check_cancel();
                // Standard errors describe an estimate, so ARMA parameters that were not searched
                // get a reason instead. Without free parameters there is nothing to search, and
                // the computation goes ahead.
                if (free_parameters(m) > 0 && !o.fit.arma.searched)
                    out.se.reason = "the start is not an estimate";
                else
                {
                    out.se = regression_standard_errors(m, o.design, params);
                    out.se.reason += out.se.available ? "" : " at the fit";
                }
                if (!out.se.available)
                    out.warnings.push_back(
                        {warning_kind::no_standard_errors, "no standard errors: " + out.se.reason});
                std::vector<double> v(static_cast<size_t>(nw)), F(static_cast<size_t>(nw));
                exact_likelihood(m, params.data(), eta.data(), nw, v.data(), F.data());
                // Only p + q is passed as the number of fitted coefficients, without the
                // regression's columns. The test comes before the block below, which rescales v
                // and moves it away.
                out.ljung_box = standardized_ljung_box(v.data(), F.data(), nw, int64_t{m.p} + m.q);
                if (r.keep_residuals)
                {
                    for (double& e : v)
                        e = std::ldexp(e, o.e);
                    out.residuals = std::move(v);
                    out.first_residual = 0;
                }
            }

            // The constant columns of r, a fit with xreg's columns and fourier's: the
            // coefficients before theirs, "mean" and "drift" in that order.
            constant_columns constants_of(const analysis_result& r, const regressors& xreg,
                                          const std::vector<fourier_term>& fourier)
            {
                // Whatever xreg and the Fourier terms do not account for must be constants: 5
                // coefficients with 2 regressors and 2 Fourier columns leave 1. Counting first
                // also keeps a regressor that happens to be named mean from being taken for the
                // constant.
                const int64_t constants = static_cast<int64_t>(r.regression.size()) - xreg.columns -
                                          static_cast<int64_t>(fourier_names(fourier).size());
                if (constants < 0 || constants > 2)
                    throw analysis_error("the regressors are not those of the fit: " +
                                         std::to_string(r.regression.size()) +
                                         " coefficients for " + std::to_string(xreg.columns) +
                                         " regressors and " +
                                         std::to_string(fourier_names(fourier).size()) +
                                         " Fourier columns");
                constant_columns c;
                c.mean = constants > 0 && r.regression.front().name == "mean";
                // Two constants imply a drift after the mean; a single one is the drift unless it
                // is named mean.
                c.drift = constants == 2 || (constants == 1 && !c.mean);
                return c;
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
            // The quadratic term of a plain fit is one of the differenced series' time;
            // a regression's columns are in y's own time, so t^2 is given as a column.
            if (r.model.quadratic)
                throw analysis_error("a quadratic trend is not taken with regressors; give "
                                     "t^2 as a regressor column");
            if (r.select)
                throw analysis_error("the order selection is not taken with regressors; fit "
                                     "one model, or search by --auto");
            // Choosing a season is refused only where the request gives a period to choose among;
            // an automatic search without one goes on to pick d and the orders.
            if (r.automatic && r.choose_season &&
                (r.period > 0 || !r.periods.empty() || !r.cycle_periods.empty()))
                throw analysis_error("with regressors the seasonal transforms are given, not "
                                     "chosen: a cycle can be taken by Fourier terms among them");
            const std::string fourier = fourier_fault(r.fourier);
            if (!fourier.empty())
                throw analysis_error(fourier);
            // Any sign of regressors sends them to the full check, so rows or values without
            // columns are not passed over silently. check_future follows because it compares
            // against xreg's names by position.
            if (r.xreg.columns > 0 || r.xreg.rows > 0 || !r.xreg.values.empty())
                check_regressors(r.xreg, y, n);
            check_future(r.xreg, r.future, r.horizon);
        }

        analysis_request arma_part_of(const analysis_request& request)
        {
            // Works on a copy, for which has_regressors is false. The future rows go together with
            // xreg, because check_future refuses future rows that have no regressors behind them.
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
            analysis_result out = unfitted_result(y, n, request);
            const adjusted_series a = adjust(y, n, out.seasonal);
            const double* b = regressed_series(out.seasonal, a, y);
            const regressors extra = fourier_regressors(request.fourier, 0, n);
            regression_outcome o;
            if (request.automatic)
            {
                regression_search_result s =
                    search_regression(b, n, out.seasonal, extra, request, progress, run_each);
                out.automatic = out.selected = true;
                out.choice = std::move(s.choice);
                // The search settles the difference order, replacing what unfitted_result put
                // there; the warnings and the forecast read out.diff later.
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
            // The order matters: warn_about_fit reads the out.fit that report_fit stores, and the
            // forecast below needs the coefficients stored with it.
            report_fit(o, request, out);
            warn_about_fit(out.fit, out.fit.start_values, out.diff, out.warnings);
            report_errors(o, request, out);
            if (out.automatic)
                warn_about_choice(out, out.warnings);
            if (request.horizon > 0)
            {
                forecast_block f = forecast_regression(out, y, request.xreg, request.fourier,
                                                       request.future, request.horizon,
                                                       request.levels);
                out.forecast = std::move(f.forecast);
                out.intervals = std::move(f.intervals);
            }
            return out;
        }

        forecast_block forecast_regression(const analysis_result& r, const double* y,
                                           const regressors& xreg,
                                           const std::vector<fourier_term>& fourier,
                                           const regressors& future, int64_t H,
                                           const std::vector<double>& levels)
        {
            check_future(xreg, future, H);
            const int64_t n = r.n;
            // Recovers the constants from the coefficients' count and first name, so that past and
            // ahead get the same columns in the same order as beta.
            const constant_columns c = constants_of(r, xreg, fourier);
            const adjusted_series a = adjust(y, n, r.seasonal);
            const regressors past = regression_columns(c, xreg, fourier_regressors(fourier, 0, n), 0, n);
            // Continues the time index: after n = 100 observations, a drift column over H = 3 rows
            // holds 101, 102 and 103.
            const regressors ahead =
                regression_columns(c, future, fourier_regressors(fourier, n, H), n, H);
            std::vector<double> beta;
            for (const regression_coefficient& b : r.regression)
                beta.push_back(b.value);
            // Only p and q are copied; a mean or drift reaches the forecast as a column with its
            // beta and would be counted twice if set here too.
            model_spec arma;
            arma.p = r.fit.model.p;
            arma.q = r.fit.model.q;
            // Beta and sigma were brought back to y's scale when the fit was reported, so the
            // series goes in without the fit's 2^-e.
            const exact_forecast_block f =
                regression_forecast(arma, r.fit.params.data(), r.fit.sigma, beta,
                                    regressed_series(r.seasonal, a, y), n,
                                    past, ahead, r.diff, r.seasonal.period,
                                    r.seasonal.seasonal_diff);
            forecast_block out;
            out.forecast = f.mean;
            // The bounds are built around f.mean on the scale of the regressed series; restore
            // then takes forecast and bounds back together, so it has to come last.
            out.intervals = intervals_from_spread(f.mean, f.spread, levels);
            restore(r.seasonal, a, out.forecast, out.intervals);
            return out;
        }
    }
}
