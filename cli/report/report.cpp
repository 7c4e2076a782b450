/*
 * Renders an analysis_result as aligned text, as JSON, or as a CSV of observations and residuals.
 * result_table and result_json join sections that the helpers build as strings; none of them
 * changes the result. The JSON helpers return members without a trailing comma or newline, so the
 * caller puts the separator that fits what follows. Numbers that go through the checked functions
 * add their names to the shared non_finite list as they are printed, which makes the order of
 * statements the order of the warnings. In JSON a prefix on those names tells the fits apart.
 */
#include "report.h"

#include "checked_number.h"
#include "json_text.h"
#include "read/number_text.h"

#include "analysis/fitted_values.h"
#include "analysis/model_label.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace armafit_cli
{
    using namespace armafit::analysis;

    namespace
    {
        // Text already as wide as width comes back whole, neither cut nor followed by a blank.
        std::string padded(const std::string& text, size_t width)
        {
            return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
        }

        // Values start at column 20. A name of 20 characters or more would touch its value, so new
        // row names must be shorter.
        std::string row(const std::string& name, const std::string& value)
        {
            return padded(name, 20) + value + "\n";
        }

        std::string json_bool(bool b)
        {
            return b ? "true" : "false";
        }

        // The text is not escaped: a quote or a backslash in it would break the JSON. Text of free
        // wording, such as the failure of a season option, goes through json_string instead.
        std::string json_text(const std::string& text)
        {
            return "\"" + text + "\"";
        }

        // "80", "99.5": the level as it names a column or key.
        std::string level_name(double level)
        {
            return table_number(level);
        }

        // 1 gives "once", 2 "twice", 3 "3 times".
        std::string times(int32_t d)
        {
            return d == 1 ? "once" : (d == 2 ? "twice" : std::to_string(d) + " times");
        }

        // A root modulus: none without such terms; infinite (no root) needs no warning.
        std::string root_table(double modulus, int32_t order)
        {
            return order == 0 ? "none" : table_number(modulus);
        }

        std::string root_json(double modulus, int32_t order)
        {
            // json_number rather than checked_json: an infinite modulus prints as null and leaves
            // no name in non_finite.
            return order == 0 ? "null" : json_number(modulus);
        }

        // candidate_note cuts the first four characters off a negative answer to drop "no: ", so
        // each negative text must keep exactly that beginning.
        std::string admissibility(const root_check& roots)
        {
            if (roots.stationary && roots.invertible)
                return "yes";
            if (!roots.stationary && !roots.invertible)
                return "no: not stationary, not invertible";
            return roots.stationary ? "no: not invertible" : "no: not stationary";
        }

        // What an exact-likelihood fit adds after its criteria; nothing for the conditional
        // fit, whose table stays as it always was.
        std::string exact_rows(const analysis_result& r, non_finite_list& non_finite)
        {
            const fitted_model& f = r.fit;
            if (!is_exact(f.method))
                return std::string();
            std::string out = row("method", method_name(f.method));
            out += row("likelihood", "exact");
            // The fit stores the negative log-likelihood; the sign is turned here, so 120.5 in
            // neg_log_likelihood prints as a loglik of -120.5.
            out += row("loglik", checked_table(-f.neg_log_likelihood, "loglik", non_finite));
            out += row("aicc", checked_table(f.aicc, "aicc", non_finite));
            if (r.missing > 0)
                out += row("missing", std::to_string(r.missing));
            return out;
        }

        // The model of r without its seasonal steps, which have rows and members of their
        // own: model_label's name, so a regression is named as a batch row names it.
        std::string model_row_name(const analysis_result& r)
        {
            // Without regressors the model's own name with its order of differencing is enough.
            if (r.regression.empty())
                return model_name(r.fit.model, r.diff);
            return model_name_of(r);
        }

        bool has_coefficient(const analysis_result& r, const std::string& name)
        {
            // Names are compared whole and with case; a result without a regression has an empty
            // list and so answers false.
            for (const regression_coefficient& c : r.regression)
                if (c.name == name)
                    return true;
            return false;
        }

        // The coefficients of a regression's fit: the ARMA's, then the regressors'.
        std::vector<regression_coefficient> coefficients_of(const analysis_result& r)
        {
            const std::vector<std::string> names = parameter_names(r.fit.model);
            std::vector<regression_coefficient> all;
            // The ARMA parameters are matched by index, so params, and se.values when available,
            // must follow the order of parameter_names. Missing standard errors become NaN: the
            // table and the JSON then print them as not finite and their names reach the warning,
            // where a plain fit leaves the column or member out.
            for (size_t i = 0; i < names.size(); ++i)
                all.push_back({names[i], r.fit.params[i],
                               r.se.available ? r.se.values[i] : std::numeric_limits<double>::quiet_NaN()});
            all.insert(all.end(), r.regression.begin(), r.regression.end());
            return all;
        }

        // A regression's coefficients with their standard errors and t = estimate / std_error.
        std::string coefficient_table(const analysis_result& r, non_finite_list& non_finite)
        {
            std::vector<std::vector<std::string>> cells;
            // 18 characters and the 2 that aligned_table puts between columns make 20, so the
            // estimates start where the values of row do. A longer coefficient name moves the
            // whole column.
            cells.push_back({padded("", 18), "estimate", "std_error", "t"});
            // t is the plain quotient: a value of 1.2 with a standard error of 0.4 gives 3. A
            // standard error of NaN or 0 makes it not finite, and it is then reported under "NAME
            // t".
            for (const regression_coefficient& c : coefficients_of(r))
                cells.push_back({padded(c.name, 18), checked_table(c.value, c.name, non_finite),
                                 checked_table(c.se, c.name + " std_error", non_finite),
                                 checked_table(c.value / c.se, c.name + " t", non_finite)});
            return aligned_table(cells);
        }

        // '"NAME": value, ...' of each coefficient of a regression, by what of it.
        std::string coefficient_members(const analysis_result& r, const std::string& prefix,
                                        const char* what, non_finite_list& non_finite)
        {
            // what does two jobs: it selects the figure and is the suffix of the name in the
            // warning. It must be "", " std_error" or " t", with the leading blank; whatever is
            // neither of the first two selects t.
            const std::string which = what;
            std::string out;
            for (const regression_coefficient& c : coefficients_of(r))
            {
                const double value = which == "" ? c.value : which == " std_error" ? c.se : c.value / c.se;
                out += std::string(out.empty() ? "" : ", ") + json_text(c.name) + ": " +
                       checked_json(value, prefix + c.name + which, non_finite);
            }
            return "{" + out + "}";
        }

        // Builds the main block from top to bottom: the model and the steps taken before it, the
        // coefficients, the criteria, the record of the search, the roots and the residual test.
        // Rows that do not apply are left out or say "none" with the reason, so a row's absence
        // carries meaning.
        std::string fit_table(const analysis_result& r, non_finite_list& non_finite)
        {
            const fitted_model& f = r.fit;
            const model_spec& m = f.model;
            std::string out;
            out += row("model", model_row_name(r));
            const std::string season = transform_name(r.seasonal);
            if (!season.empty())
                out += row("season", season);
            if (r.diff > 0 || !season.empty())
            {
                // Says what the ARMA terms describe when it is not the series itself. With diff 2,
                // no season and fitted_n 98 the row reads "the series differenced twice (98
                // values)"; with a season S and diff 1 it reads "the series after S, then
                // differenced once (... values)".
                const std::string differenced = r.diff > 0 ? "differenced " + times(r.diff) : "";
                const std::string steps =
                    season.empty() ? differenced
                                   : "after " + season + (r.diff > 0 ? ", then " + differenced : "");
                out += row("terms_of", "the series " + steps + " (" +
                                           std::to_string(r.fitted_n) + " values)");
            }
            // exp keeps the order of values and so carries a median over to a median, but not a
            // mean to a mean: hence the word for forecasts made on the log scale and turned back.
            if (r.seasonal.log)
                out += row("forecasts_are", "medians: exp of the forecasts of log y");
            out += row("n", std::to_string(r.n));
            out += row("scale", "2^" + std::to_string(r.scale_exponent));
            const std::vector<std::string> names = parameter_names(m);
            // A regression lists its ARMA parameters and regressors together with t values, so it
            // replaces the plain table below. A fit with neither prints no table at all.
            if (!r.regression.empty())
                out += coefficient_table(r, non_finite);
            else if (!names.empty())
            {
                std::vector<std::vector<std::string>> cells;
                // Without standard errors the third column stays in place with empty cells, and
                // aligned_table strips the blanks it leaves at the line ends.
                cells.push_back({padded("", 18), "estimate", r.se.available ? "std_error" : ""});
                for (size_t i = 0; i < names.size(); ++i)
                    cells.push_back({padded(names[i], 18), checked_table(f.params[i], names[i], non_finite),
                                     r.se.available
                                         ? checked_table(r.se.values[i], names[i] + " std_error", non_finite)
                                         : ""});
                out += aligned_table(cells);
            }
            out += row("sigma", checked_table(f.sigma, "sigma", non_finite));
            out += row("neg_log_likelihood", checked_table(f.neg_log_likelihood, "neg_log_likelihood", non_finite));
            out += row("aic", checked_table(f.aic, "aic", non_finite));
            out += row("bic", checked_table(f.bic, "bic", non_finite));
            out += exact_rows(r, non_finite);
            out += row("refits", std::to_string(f.refits));
            out += row("newton_steps", std::to_string(f.newton_steps));
            // A model without parameters has nothing to search for, so that case is decided before
            // f.searched is read.
            out += row("searched", names.empty() ? "none (no parameters)" : f.searched ? "yes" : "no");
            out += row("starts", std::to_string(f.starts) + " (kept: " + start_kind_name(f.start) + ")");
            // The order decides between "none" and a number: with p = 0 there is no AR polynomial
            // whose root could have a modulus.
            out += row("ar_root_modulus", root_table(f.roots.ar_modulus, m.p));
            out += row("ma_root_modulus", root_table(f.roots.ma_modulus, m.q));
            out += row("admissible", admissibility(f.roots));
            const ljung_box_test& lb = r.ljung_box;
            if (lb.available)
            {
                out += row("ljung_box_lag", std::to_string(lb.lag));
                out += row("ljung_box_df", std::to_string(lb.df));
                out += row("ljung_box_q", checked_table(lb.statistic, "ljung_box_q", non_finite));
                // The statistic exists even when the fitted parameters use up all the lags, but a
                // chi-squared p-value needs at least one degree of freedom.
                out += row("ljung_box_p", lb.df >= 1 ? table_number(lb.p_value) : "none (no degrees of freedom left)");
            }
            else
                out += row("ljung_box_q", "none (too few residuals, or all equal)");
            return out;
        }

        std::string forecast_table(const analysis_result& r, non_finite_list& non_finite)
        {
            // No forecast asked for or made leaves the section out, heading included.
            if (r.forecast.empty())
                return std::string();
            std::string out = "\nforecast\n";
            std::vector<std::vector<std::string>> cells;
            std::vector<std::string> header{"h", "value"};
            // Two columns a band, in the order of r.intervals: levels 80 and 95 give lo80, hi80,
            // lo95, hi95. The loop over the rows below must go through the bands in the same
            // order.
            for (const interval_band& b : r.intervals)
            {
                header.push_back("lo" + level_name(b.level));
                header.push_back("hi" + level_name(b.level));
            }
            cells.push_back(header);
            // h is counted from 0 here and printed from 1. Each band is read at the same h, so
            // lower and upper need at least as many values as the forecast.
            for (size_t h = 0; h < r.forecast.size(); ++h)
            {
                const std::string name = "forecast " + std::to_string(h + 1);
                std::vector<std::string> line{std::to_string(h + 1),
                                              checked_table(r.forecast[h], name, non_finite)};
                for (const interval_band& b : r.intervals)
                {
                    line.push_back(checked_table(b.lower[h], name + " lo" + level_name(b.level), non_finite));
                    line.push_back(checked_table(b.upper[h], name + " hi" + level_name(b.level), non_finite));
                }
                cells.push_back(line);
            }
            return out + aligned_table(cells);
        }

        // The model's description, n, the scale and the parameters.
        std::string model_members(const fitted_model& f, const analysis_result& r, bool analysed,
                                  const std::string& indent, const std::string& prefix,
                                  non_finite_list& non_finite)
        {
            // diff, the seasonal steps, n and the scale come from r, as they are shared by the
            // fits of one result; the orders, the flags and the parameters come from f, which may
            // be a candidate that was not chosen.
            const model_spec& m = f.model;
            std::string out;
            // A regression's constant terms are among its coefficients, not the ARMA's.
            const bool regression = analysed && !r.regression.empty();
            out += indent + "\"model\": " + json_text(regression ? model_row_name(r) : model_name(m, r.diff)) + ",\n";
            out += indent + "\"ar\": " + std::to_string(m.p) + ",\n";
            out += indent + "\"ma\": " + std::to_string(m.q) + ",\n";
            out += indent + "\"diff\": " + std::to_string(r.diff) + ",\n";
            out += indent + "\"period\": " + std::to_string(r.seasonal.period) + ",\n";
            if (r.seasonal.deseason == deseason_method::mstl)
            {
                // Only here, so that every other fit's object stays as it was.
                const std::vector<int32_t> periods = season_periods(r.seasonal);
                out += indent + "\"periods\": [";
                for (size_t j = 0; j < periods.size(); ++j)
                    out += (j ? ", " : "") + std::to_string(periods[j]);
                out += "],\n";
            }
            out += indent + "\"seasonal_diff\": " + std::to_string(r.seasonal.seasonal_diff) + ",\n";
            out += indent + "\"deseason\": " + json_text(deseason_name(r.seasonal.deseason)) + ",\n";
            out += indent + "\"log\": " + json_bool(r.seasonal.log) + ",\n";
            // In a regression the constant is a coefficient named "mean" or "drift" and not a flag
            // of the ARMA, so either place makes the member true.
            out += indent + "\"mean\": " + json_bool(m.mean || (regression && has_coefficient(r, "mean"))) + ",\n";
            out += indent + "\"drift\": " + json_bool(m.drift || (regression && has_coefficient(r, "drift"))) + ",\n";
            out += indent + "\"quadratic\": " + json_bool(m.quadratic) + ",\n";
            out += indent + "\"n\": " + std::to_string(r.n) + ",\n";
            out += indent + "\"n_fitted\": " + std::to_string(r.fitted_n) + ",\n";
            out += indent + "\"scale_exponent\": " + std::to_string(r.scale_exponent) + ",\n";
            // Ends with the coefficients of both kinds instead of the ARMA parameters alone. Like
            // the other exit it leaves the separator to fit_members.
            if (regression)
                return out + indent + "\"parameters\": " +
                       coefficient_members(r, prefix, "", non_finite);
            const std::vector<std::string> names = parameter_names(m);
            out += indent + "\"parameters\": {";
            for (size_t i = 0; i < names.size(); ++i)
                out += std::string(i ? ", " : "") + json_text(names[i]) + ": " +
                       checked_json(f.params[i], prefix + names[i], non_finite);
            out += "}";
            return out;
        }

        std::string standard_error_member(const analysis_result& r, const std::string& indent,
                                          const std::string& prefix, non_finite_list& non_finite)
        {
            // Three shapes: a regression gives an object for the standard errors and a second one
            // for the t values; a plain fit gives one object; a plain fit without standard errors
            // gives null and adds no name to non_finite.
            std::string out = indent + "\"standard_errors\": ";
            if (!r.regression.empty())
                return out + coefficient_members(r, prefix, " std_error", non_finite) + ",\n" +
                       indent + "\"t_values\": " + coefficient_members(r, prefix, " t", non_finite);
            if (!r.se.available)
                return out + "null";
            const std::vector<std::string> names = parameter_names(r.fit.model);
            out += "{";
            for (size_t i = 0; i < names.size(); ++i)
                out += std::string(i ? ", " : "") + json_text(names[i]) + ": " +
                       checked_json(r.se.values[i], prefix + names[i] + " std_error", non_finite);
            return out + "}";
        }

        // The criteria, and after them for an exact-likelihood fit its method, the
        // log-likelihood, AICc and the gaps (of the series r analysed).
        std::string criteria_members(const analysis_result& r, const fitted_model& f,
                                     const std::string& indent, const std::string& prefix,
                                     non_finite_list& non_finite)
        {
            // The three criteria that each fit has come first, so an exact fit only appends to the
            // members of a conditional one and a reader of those finds them unchanged.
            std::string out = indent + "\"neg_log_likelihood\": ";
            out += checked_json(f.neg_log_likelihood, prefix + "neg_log_likelihood", non_finite);
            out += ",\n" + indent + "\"aic\": " + checked_json(f.aic, prefix + "aic", non_finite);
            out += ",\n" + indent + "\"bic\": " + checked_json(f.bic, prefix + "bic", non_finite);
            if (!is_exact(f.method))
                return out;
            out += ",\n" + indent + "\"method\": " + json_text(method_name(f.method));
            out += ",\n" + indent + "\"likelihood\": " + json_text("exact");
            out += ",\n" + indent + "\"loglik\": " +
                   checked_json(-f.neg_log_likelihood, prefix + "loglik", non_finite);
            out += ",\n" + indent + "\"aicc\": " + checked_json(f.aicc, prefix + "aicc", non_finite);
            // Printed even when 0, unlike the row of the text table, so that the objects of exact
            // fits all have the same members.
            out += ",\n" + indent + "\"missing\": " + std::to_string(r.missing);
            return out;
        }

        std::string search_members(const fitted_model& f, const std::string& indent,
                                   const std::string& prefix, non_finite_list& non_finite)
        {
            const model_spec& m = f.model;
            const std::vector<std::string> names = parameter_names(m);
            std::string start = "{";
            // Bounded by both sizes: a fit that has fewer start values than parameters, or none,
            // gives a shorter or empty object and no read past the end.
            for (size_t i = 0; i < names.size() && i < f.start_values.size(); ++i)
                start += std::string(i ? ", " : "") + json_text(names[i]) + ": " +
                         checked_json(f.start_values[i], prefix + names[i] + " start", non_finite);
            start += "}";
            return indent + "\"refits\": " + std::to_string(f.refits) + ",\n" + indent +
                   "\"newton_steps\": " + std::to_string(f.newton_steps) + ",\n" + indent +
                   "\"searched\": " + json_bool(f.searched) + ",\n" + indent +
                   "\"starts\": " + std::to_string(f.starts) + ",\n" + indent +
                   "\"start\": " + json_text(start_kind_name(f.start)) + ",\n" + indent +
                   "\"start_values\": " + start + ",\n" + indent +
                   "\"roots\": {\"ar_min_modulus\": " + root_json(f.roots.ar_modulus, m.p) +
                   ", \"ma_min_modulus\": " + root_json(f.roots.ma_modulus, m.q) +
                   ", \"stationary\": " + json_bool(f.roots.stationary) +
                   ", \"invertible\": " + json_bool(f.roots.invertible) + "}";
        }

        // Ljung-Box, forecasts and intervals of the analysed fit.
        std::string diagnostic_members(const analysis_result& r, const std::string& indent,
                                       const std::string& prefix, non_finite_list& non_finite)
        {
            // A test that was not available is null as a whole. One that was available without
            // degrees of freedom keeps its lag and statistic, and only its p_value is null.
            const ljung_box_test& lb = r.ljung_box;
            std::string out = indent + "\"ljung_box\": ";
            if (lb.available)
            {
                out += "{\"lag\": " + std::to_string(lb.lag) + ", \"df\": " + std::to_string(lb.df);
                out += ", \"statistic\": " + checked_json(lb.statistic, prefix + "ljung_box statistic", non_finite);
                out += ", \"p_value\": ";
                out += lb.df >= 1 ? checked_json(lb.p_value, prefix + "ljung_box p_value", non_finite)
                                  : std::string("null");
                out += "}";
            }
            else
                out += "null";
            // forecast and intervals appear together or not at all; fit_members repeats this
            // condition for the candidates that were not chosen, so both places must change
            // together.
            if (!r.forecast.empty())
            {
                out += ",\n" + indent + "\"forecast\": " + checked_json_array(r.forecast, prefix + "forecast", non_finite);
                out += ",\n" + indent + "\"intervals\": [";
                for (size_t i = 0; i < r.intervals.size(); ++i)
                {
                    const interval_band& b = r.intervals[i];
                    // The level is part of the recorded name, and checked_json_array adds the
                    // step: the third lower bound at 95 is reported as "interval 95 lower 3",
                    // after the prefix.
                    const std::string name = prefix + "interval " + level_name(b.level);
                    out += std::string(i ? ", " : "") + "{\"level\": " + json_number(b.level);
                    out += ", \"lower\": " + checked_json_array(b.lower, name + " lower", non_finite);
                    out += ", \"upper\": " + checked_json_array(b.upper, name + " upper", non_finite) + "}";
                }
                out += "]";
            }
            return out;
        }

        std::string candidate_name(const candidate& c, int32_t diff, bool with_terms = false)
        {
            const model_spec& m = c.fit.model;
            // The automatic search tries models that differ only in their constant, which orders
            // alone would give the same name; there the terms are included.
            if (with_terms)
                return model_name(m, diff);
            // p = 2, q = 1 gives "ARMA(2,1)", and with diff 1 "ARIMA(2,1,1)".
            return diff > 0 ? "ARIMA(" + std::to_string(m.p) + "," + std::to_string(diff) + "," +
                                  std::to_string(m.q) + ")"
                            : "ARMA(" + std::to_string(m.p) + "," + std::to_string(m.q) + ")";
        }

        std::string candidate_note(const candidate& c, bool best)
        {
            // The best candidate is marked even when its roots are not admissible, and then says
            // so, as in "<- best, not invertible". substr(4) removes "no: " and throws on the
            // three characters of "yes", so admissible must agree with the two flags that
            // admissibility reads.
            if (best)
                return admissible(c.fit.roots) ? "<- best"
                                               : "<- best, " + admissibility(c.fit.roots).substr(4);
            // Tested before the roots, so that a candidate that is not estimable gets this note
            // whatever its roots say.
            if (!c.estimable)
                return "not estimable";
            // A candidate may be ranked in spite of its roots: it then gets the bare reason, and
            // one left out of the ranking gets "not ranked: " before it.
            if (!admissible(c.fit.roots))
                return (c.ranked ? "" : std::string("not ranked: ")) + admissibility(c.fit.roots).substr(4);
            return "";
        }

        // The candidates ranked by the exact likelihood: each one's criteria on every
        // observed value, the conditional fit it started from left out.
        std::string exact_ranking_table(const analysis_result& r, non_finite_list& non_finite)
        {
            std::string out = "exact_*: each candidate's exact likelihood, maximised, on its " +
                              std::to_string(r.fit.observed) + " observed values" +
                              (r.diff > 0 ? " of the differenced series" : "") + "\n\n";
            std::vector<std::vector<std::string>> cells;
            // The last column has no title and holds the note. Each row below must have these ten
            // cells in this order.
            cells.push_back({"rank", "model", "k", "exact_sigma", "exact_nll", "exact_aic",
                             "exact_aicc", "exact_bic", "starts", ""});
            for (size_t i = 0; i < r.candidates.size(); ++i)
            {
                const candidate& c = r.candidates[i];
                const std::string name = candidate_name(c, r.diff, r.automatic);
                // A candidate without a rank shows "-" but still takes its line, so no fit that
                // was tried goes missing from the table.
                cells.push_back({c.ranked ? std::to_string(c.rank) : "-", name,
                                 std::to_string(free_parameters(c.fit.model)),
                                 checked_table(c.fit.sigma, name + " exact_sigma", non_finite),
                                 checked_table(c.fit.neg_log_likelihood, name + " exact_nll", non_finite),
                                 checked_table(c.fit.aic, name + " exact_aic", non_finite),
                                 checked_table(c.fit.aicc, name + " exact_aicc", non_finite),
                                 checked_table(c.fit.bic, name + " exact_bic", non_finite),
                                 std::to_string(c.fit.starts) + " " + start_kind_name(c.fit.start),
                                 candidate_note(c, i == 0)});
            }
            // "best" is the heading of the fit table that result_table puts right after this text.
            return out + aligned_table(cells) + "\nbest\n";
        }

        std::string selection_table(const analysis_result& r, non_finite_list& non_finite)
        {
            // With both orders set to 0 the name is "ARMA(0,0)" followed by the terms, and cutting
            // off that beginning leaves the terms all candidates share. This holds only as long as
            // model_name begins with exactly these nine characters when no differencing is given.
            model_spec terms = r.fit.model;
            terms.p = terms.q = 0;
            std::string terms_text = model_name(terms);
            terms_text = terms_text.substr(std::string("ARMA(0,0)").size());
            // In an automatic search the constant varies between candidates, so the terms of the
            // best fit would describe only that one; the text says what was tried instead.
            if (r.automatic)
                terms_text = !r.choice.constant_tried ? ""
                             : r.diff == 0            ? " with and without mean"
                                                      : " with and without drift (a mean of the differences)";
            const std::string family =
                r.diff > 0 ? "ARIMA(p," + std::to_string(r.diff) + ",q)" : "ARMA(p,q)";
            const bool exact = is_exact(r.fit.method);
            // The name given here is also the title of the column that holds the ranking figures,
            // such as common_bic or exact_aicc, so the reader can find it in the table below.
            const std::string ranking = std::string(exact ? "exact_" : "common_") + criterion_name(r.rank_by);
            std::string out = "order selection: " + family + terms_text + ", p <= " +
                              std::to_string(r.max_p) + ", q <= " + std::to_string(r.max_q) +
                              (r.automatic ? ", p + q <= " + std::to_string(r.choice.searched.max_total) : "") +
                              ", ranked by " + ranking + "\n";
            // Exact fits are compared on their full likelihood and have no common sample to
            // explain, so the rest of the function concerns conditional fits alone.
            if (exact)
                return out + exact_ranking_table(r, non_finite);
            // Taken from the first candidate as the common sample is the same for all; the list of
            // candidates must not be empty.
            const int64_t common = r.candidates.front().common.observations;
            // Positions count from 0: with max_p 3 and fitted_n 100 the line says "observations 3
            // .. 99". Starting at max_p leaves even the longest autoregression its lagged values
            // before the first residual compared.
            out += "common_*: on the common sample, observations " + std::to_string(r.max_p) +
                   " .. " + std::to_string(r.fitted_n - 1) +
                   (r.diff > 0 ? " of the differenced series" : "") + " (" +
                   std::to_string(common) + " one-step residuals)\n";
            out += "full_*: each fit's own objective on all " + std::to_string(r.fitted_n) +
                   " observations\n\n";

            std::vector<std::vector<std::string>> cells;
            // The sixth column follows the criterion: AICc when it ranks, BIC otherwise. AIC has a
            // column in either case, so the ranking figure is in the table for each of the three.
            // The choice is made again in the rows and has to match.
            cells.push_back({"rank", "model", "k", "common_sigma", "common_aic",
                             r.rank_by == criterion::aicc ? "common_aicc" : "common_bic",
                             "full_nll", "full_aic", "full_bic", "refits", "starts", ""});
            for (size_t i = 0; i < r.candidates.size(); ++i)
            {
                const candidate& c = r.candidates[i];
                const std::string name = candidate_name(c, r.diff, r.automatic);
                // The common_* figures compare candidates over the same residuals; the full_*
                // figures come from each candidate's own fit and need not fall in the order of the
                // ranks.
                cells.push_back({c.ranked ? std::to_string(c.rank) : "-", name,
                                 std::to_string(free_parameters(c.fit.model)),
                                 checked_table(c.common.sigma, name + " common_sigma", non_finite),
                                 checked_table(c.common.aic, name + " common_aic", non_finite),
                                 r.rank_by == criterion::aicc
                                     ? checked_table(c.common.aicc, name + " common_aicc", non_finite)
                                     : checked_table(c.common.bic, name + " common_bic", non_finite),
                                 checked_table(c.fit.neg_log_likelihood, name + " full_nll", non_finite),
                                 checked_table(c.fit.aic, name + " full_aic", non_finite),
                                 checked_table(c.fit.bic, name + " full_bic", non_finite),
                                 std::to_string(c.fit.refits),
                                 std::to_string(c.fit.starts) + " " + start_kind_name(c.fit.start),
                                 candidate_note(c, i == 0)});
            }
            return out + aligned_table(cells) + "\nbest\n";
        }

        std::string constant_name(const analysis_result& r, bool kept)
        {
            // A constant that was not tried cannot have been kept, so kept is not read in that
            // case.
            if (!r.choice.constant_tried)
                return "none";
            // The same term goes by two names: the mean of a series that was differenced is the
            // drift of the series before it.
            return kept ? (r.diff == 0 ? "mean" : "drift") : "none";
        }

        std::string limits_json(const order_limits& l)
        {
            // max_total bounds p + q, beside the separate bounds of p and q.
            return "{\"max_p\": " + std::to_string(l.max_p) + ", \"max_q\": " + std::to_string(l.max_q) +
                   ", \"max_total\": " + std::to_string(l.max_total) + "}";
        }

        // The fast search's screen of every candidate, one object each, in candidate order.
        std::string screen_json(const analysis_result& r)
        {
            std::string out = "[";
            const std::vector<screened_candidate>& screen = r.choice.screen;
            for (size_t i = 0; i < screen.size(); ++i)
            {
                const screened_candidate& s = screen[i];
                // model.mean stands for a mean of the series that was fitted, so after
                // differencing it is printed as drift. A score that is not finite becomes null
                // without a warning.
                out += std::string(i ? ", " : "") + "{\"ar\": " + std::to_string(s.model.p) +
                       ", \"ma\": " + std::to_string(s.model.q) + ", \"constant\": " +
                       json_text(s.model.mean ? (r.diff == 0 ? "mean" : "drift") : "none") +
                       ", \"screen_criterion\": " + json_number(s.score) +
                       ", \"screen_admissible\": " + json_bool(s.admissible) +
                       ", \"fitted\": " + json_bool(s.fitted) + "}";
            }
            return out + "]";
        }

        // Why the options scored are the ones they are, in a line of the season table.
        std::string log_line(const season_choice& c)
        {
            // Empty when the cycles were not measured; the cases below that print it speak of a
            // comparison of the two spreads.
            const std::string spreads =
                c.spread.measured ? "spread of the cycles' standard deviations " + table_number(c.spread.level_cv) +
                                        ", of their standard deviations over their means " +
                                        table_number(c.spread.log_cv)
                                  : "";
            // The cases that return were settled without scoring both forms; scored leaves the
            // switch to the text after it. log_decision::none gives an empty line, which callers
            // can append as it is.
            switch (c.log)
            {
            case log_decision::taken:
                return "log taken: " + spreads + " (" + table_number(log_spread_ratio) + " times or more lower)\n";
            case log_decision::left_out:
                return "log left out: " + spreads + " (" + table_number(log_spread_ratio) + " times or more higher)\n";
            case log_decision::impossible:
                return "log left out: a value <= 0\n";
            case log_decision::none:
                return "";
            case log_decision::scored:
                break;
            }
            // Scored for one of two reasons: the two spreads were too close to decide by, or there
            // were too few cycles to measure them.
            return c.spread.measured ? "log scored: " + spreads + " (within a factor " +
                                           table_number(log_spread_ratio) + ")\n"
                                     : "log scored: fewer than three whole cycles to compare\n";
        }

        // An option, or the choice, as the season table names it: its transforms, or its
        // Fourier terms (P:K) after any log.
        std::string option_text(const seasonal_treatment& s, const std::vector<fourier_term>& f)
        {
            // Fourier terms and transforms exclude each other in this text: with terms present
            // only the log of the treatment is named.
            if (f.empty())
                return transforms_text(s);
            std::string out = s.log ? "log, Fourier terms " : "Fourier terms ";
            // Each term reads PERIOD:PAIRS, so two pairs at one period and five at another give
            // two entries joined by ", ".
            for (size_t i = 0; i < f.size(); ++i)
                out += (i ? ", " : "") + period_text(f[i].period) + ":" + std::to_string(f[i].pairs);
            return out;
        }

        // Fourier terms as JSON: [{"period": P, "pairs": K}, ...], null for none.
        std::string fourier_json(const std::vector<fourier_term>& f)
        {
            if (f.empty())
                return "null";
            std::string out = "[";
            for (size_t i = 0; i < f.size(); ++i)
                out += std::string(i ? ", " : "") + "{\"period\": " + json_number(f[i].period) +
                       ", \"pairs\": " + std::to_string(f[i].pairs) + "}";
            return out + "]";
        }

        // The pair counts an option tried and their AICc, in the order tried.
        std::string trials_json(const std::vector<fourier_trial>& trials)
        {
            std::string out = "[";
            for (size_t i = 0; i < trials.size(); ++i)
            {
                // One trial has one pair count for each period, in the order of the option's
                // periods, and a single criterion for the combination.
                std::string pairs;
                for (size_t j = 0; j < trials[i].pairs.size(); ++j)
                    pairs += (j ? ", " : "") + std::to_string(trials[i].pairs[j]);
                out += std::string(i ? ", " : "") + "{\"pairs\": [" + pairs + "], \"aicc\": " +
                       json_number(trials[i].criterion) + "}";
            }
            return out + "]";
        }

        // How the automatic search chose the seasonal transforms; null where it did not.
        std::string season_member(const analysis_result& r, const std::string& indent,
                                  const std::string& prefix, non_finite_list& non_finite)
        {
            // Both a search without a season to choose and a fit with fixed steps end here.
            if (!r.season_chosen)
                return "null";
            const season_choice& c = r.season;
            const std::string in = indent + "  ";
            std::string out = "{\n" + in + "\"period\": " + std::to_string(c.chosen.period) + ",\n";
            // c.periods is filled for a choice among several periods. Its members are added only
            // then, here and further down, which keeps the object of a single-period choice as
            // short as it was.
            if (!c.periods.empty())
            {
                out += in + "\"periods\": [";
                for (size_t i = 0; i < c.periods.size(); ++i)
                {
                    const period_measures& m = c.periods[i];
                    // The F test counts as made when the period itself could be measured and the
                    // test had degrees of freedom; otherwise its figures are printed as null, not
                    // as zeros.
                    const bool tested = m.measured && m.phase_means.measured;
                    // cycle appears only where it differs from the whole number of steps used as
                    // the period. scored_on_phase_means marks a period that was kept for scoring
                    // although it was not judged seasonal.
                    out += std::string(i ? ", " : "") + "{\"period\": " + std::to_string(m.period) +
                           (m.cycle != m.period ? ", \"cycle\": " + json_number(m.cycle) : std::string()) +
                           ", \"strength\": " +
                           (m.measured ? checked_json(m.strength, prefix + "seasonal strength", non_finite)
                                       : std::string("null")) +
                           ", \"phase_means_p_value\": " +
                           (tested ? checked_json(m.phase_means.p_value, prefix + "phase means p-value", non_finite)
                                   : std::string("null")) +
                           ", \"seasonal\": " + json_bool(m.seasonal) +
                           (m.kept && !m.seasonal ? ", \"scored_on_phase_means\": true" : "") + "}";
                }
                out += "],\n";
            }
            out += in + "\"strength\": " +
                   (c.measured ? checked_json(c.strength, prefix + "seasonal strength", non_finite)
                               : std::string("null")) + ",\n";
            // The same rule for the top-level figures: trend_pieces needs only the measurement,
            // the degrees of freedom, F and the p-value need the test as well.
            const bool tested = c.measured && c.phase_means.measured;
            out += in + "\"phase_means_trend_pieces\": " +
                   (c.measured ? std::to_string(c.phase_means.trend_pieces) : std::string("null")) + ",\n";
            // Two numbers in one array, the degrees of freedom of the season and then of the
            // residuals, as F(a, b) is usually written.
            out += in + "\"phase_means_df\": " +
                   (tested ? "[" + std::to_string(c.phase_means.df_season) + ", " +
                                 std::to_string(c.phase_means.df_residual) + "]"
                           : std::string("null")) + ",\n";
            out += in + "\"phase_means_f\": " +
                   (tested ? checked_json(c.phase_means.statistic, prefix + "phase means F", non_finite)
                           : std::string("null")) + ",\n";
            out += in + "\"phase_means_p_value\": " +
                   (tested ? checked_json(c.phase_means.p_value, prefix + "phase means p-value", non_finite)
                           : std::string("null")) + ",\n";
            out += in + "\"seasonal\": " + json_bool(c.seasonal) + ",\n";
            out += in + "\"held_out\": " + json_bool(c.held_out) + ",\n";
            // Both spreads are measured together, so level_cv and log_cv are either both numbers
            // or both null.
            out += in + "\"level_cv\": " +
                   (c.spread.measured ? checked_json(c.spread.level_cv, prefix + "cycle spread", non_finite)
                                      : std::string("null")) + ",\n";
            out += in + "\"log_cv\": " +
                   (c.spread.measured ? checked_json(c.spread.log_cv, prefix + "cycle spread", non_finite)
                                      : std::string("null")) + ",\n";
            out += in + "\"log_decision\": " + json_text(log_decision_name(c.log)) + ",\n";
            out += in + "\"options\": [";
            for (size_t i = 0; i < c.options.size(); ++i)
            {
                const season_option& o = c.options[i];
                // holdout_mase and failure complement each other: a scored option has a MASE and a
                // null failure, one that could not be scored has the reverse. The failure is free
                // text, so it is escaped by json_string. The Fourier members depend on c.periods,
                // not on the option, so that the options of one choice have the same members.
                out += std::string(i ? ", " : "") + "{\"transforms\": " + json_text(option_text(o.treatment, o.fourier)) +
                       ", \"seasonal_diff\": " + std::to_string(o.treatment.seasonal_diff) +
                       ", \"deseason\": " + json_text(deseason_name(o.treatment.deseason)) +
                       ", \"log\": " + json_bool(o.treatment.log) + ", \"holdout_mase\": " +
                       (o.scored ? json_number(o.mase) : std::string("null")) + ", \"failure\": " +
                       (o.scored ? std::string("null") : json_string(o.failure)) +
                       (c.periods.empty() ? std::string()
                                          : ", \"fourier\": " + fourier_json(o.fourier) +
                                                ", \"fourier_trials\": " + trials_json(o.trials)) +
                       "}";
            }
            out += "],\n";
            if (!c.periods.empty())
                out += in + "\"fourier\": " + fourier_json(c.fourier) + ",\n";
            // The last member, hence no comma; the closing brace goes to the caller's indent, one
            // step outside the members.
            out += in + "\"chosen\": " + json_text(option_text(c.chosen, c.fourier)) + "\n" + indent + "}";
            return out;
        }

        // Why a seasonal choice scored nothing, and what it took instead: the seasonal
        // difference, or nothing where that would leave the search too few observations.
        std::string not_held_out_text(int64_t n, const season_choice& c)
        {
            // Needs a choice that was seasonal but not held out.
            const int64_t S = c.chosen.period;
            // Holding out one cycle leaves n - S values, and at least three cycles of them are
            // wanted. With S = 12, n = 47 leaves 35, fewer than 36, and is too short; n = 48
            // leaves 36, so the other reason is given.
            const std::string why = n - S < 3 * S ? "too short to hold out a cycle"
                                                  : "the seasonal naive forecast has no error on "
                                                    "the training part, no MASE to score by";
            // The fallback was a seasonal difference: it is named with its other transforms.
            // Below, not even that was taken, and the text gives the length it would have left
            // beside the minimum.
            if (c.chosen.seasonal_diff > 0)
                return "; " + why + ": " + transforms_text(c.chosen);
            return "; " + why + ", and a seasonal difference at lag " + std::to_string(S) +
                   " would leave " + std::to_string(n - S) + " observations (--auto needs " +
                   std::to_string(min_automatic_length) + "): no seasonal step";
        }

        // The F test of the phase means, as the season line gives it.
        std::string phase_means_text(const seasonal_means_f& f)
        {
            // Built before the test is looked at, because both answers end or begin with it: "a
            // trend of 1 line", "a trend of 3 linear pieces".
            const std::string trend = "beyond a trend of " + std::to_string(f.trend_pieces) +
                                      (f.trend_pieces == 1 ? " line" : " linear pieces");
            if (!f.measured)
                return "phase means: no degree of freedom left " + trend;
            // "below" is strict, so a p-value equal to the level reads "at least".
            return "phase means " + trend + ": F(" + std::to_string(f.df_season) + ", " +
                   std::to_string(f.df_residual) + ") " + table_number(f.statistic) + ", p-value " +
                   table_number(f.p_value) + " (" + (f.p_value < phase_means_level ? "below " : "at least ") +
                   table_number(phase_means_level) + ")";
        }

        // The season line of a choice among several periods: each period's tests, then
        // what was scored or taken.
        std::string several_seasons_text(const season_choice& c)
        {
            std::string out = "automatic season, periods ";
            for (size_t i = 0; i < c.periods.size(); ++i)
                out += (i ? ", " : "") + period_text(c.periods[i].cycle);
            // The loop leaves here the period of the last one kept, so c.periods has to be in
            // ascending order for it to be the longest. It stays 0 if none was kept.
            int64_t longest = 0;       // of the periods the options take
            bool against_none = false; // no season scored beside them
            for (size_t i = 0; i < c.periods.size(); ++i)
            {
                const period_measures& m = c.periods[i];
                // The first period follows a colon and the others a semicolon. A cycle that is not
                // the tested whole number is named first, with the tested length in brackets after
                // it.
                out += std::string(i ? "; " : ": ") + "period " + period_text(m.cycle) + " ";
                if (m.cycle != m.period)
                    out += "(tested at " + std::to_string(m.period) + ") ";
                out += !m.measured ? std::string("fewer than two cycles")
                                   : "seasonal strength " + table_number(m.strength) + " (" +
                                         (m.strength >= seasonal_strength_level ? "at least " : "below ") +
                                         table_number(seasonal_strength_level) + "), " +
                                         phase_means_text(m.phase_means);
                // Kept without passing the tests: the season goes into the comparison, and so does
                // doing without it, which may win.
                if (m.kept && !m.seasonal)
                    out += ", so scored with no season as one more option";
                if (m.kept)
                    longest = m.period;
                against_none = against_none || (m.kept && !m.seasonal);
            }
            // Nothing seasonal was chosen and nothing was scored against it, so the sentence ends
            // here. With against_none set, "no season" may be the outcome of a comparison, and the
            // text goes on to tell of it.
            if (c.chosen.deseason == deseason_method::none && c.fourier.empty() && !against_none)
                return out + ": no seasonal step\n\n";
            // A choice without a score still names what was taken. Fourier pairs were then
            // selected on the whole series, as no part was held back for them.
            if (!c.held_out)
                return out + "; fewer than three cycles of " + std::to_string(longest) +
                       " to fit before the last, or the seasonal naive forecast has no error on "
                       "them: " + option_text(c.chosen, c.fourier) +
                       (c.fourier.empty() ? "" : ", the pairs chosen by AICc on the whole series") + "\n\n";
            // The remark about pairs is printed only if at least one option has Fourier terms.
            bool fourier = false;
            for (const season_option& o : c.options)
                fourier = fourier || !o.fourier.empty();
            return out + "; each option fitted by --auto (orders up to 2,2,2) to all but the last " +
                   std::to_string(longest) + " observations, scored by the MASE of its forecasts of them" +
                   (fourier ? "; each Fourier option's pairs per period chosen there by the AICc of its "
                              "regression, the errors' order found once at one pair per period"
                            : "") +
                   "\n" + log_line(c);
        }

        // Tells the automatic choice of a season, then lists its options with their scores. The
        // ways of ending before any option was scored each return early with the reason and a
        // blank line; what reaches the table below was held out.
        std::string season_table(const analysis_result& r)
        {
            const season_choice& c = r.season;
            const std::string S = std::to_string(c.chosen.period);
            std::string out = "automatic season, period " + S + ": ";
            if (!c.periods.empty())
            {
                // Replaces the opening for a single period with one that covers them all. Without
                // a holdout that text is complete in itself.
                out = several_seasons_text(c);
                if (!c.held_out)
                    return out;
            }
            else if (!c.measured)
                return out + "fewer than two cycles, no seasonal strength: no seasonal step\n\n";
            else
            {
                out += "seasonal strength " + table_number(c.strength) + " (" +
                       (c.strength >= seasonal_strength_level ? "at least " : "below ") +
                       table_number(seasonal_strength_level) + "); " + phase_means_text(c.phase_means);
                // The strength and the phase means are printed before this exit, so the reader
                // sees the figures that decided against a season.
                if (!c.seasonal)
                    return out + ": no seasonal step\n\n";
                if (!c.held_out)
                    return out + not_held_out_text(r.n, c) + "\n\n";
                out += "; each option fitted by --auto (orders up to 2,2,2) to all but the last " + S +
                       " observations, scored by the MASE of its forecasts of them\n" + log_line(c);
            }
            std::vector<std::vector<std::string>> cells;
            cells.push_back({"option", "holdout_mase", ""});
            for (const season_option& o : c.options)
            {
                // An option is matched to the choice by its seasonal difference, its deseasoning,
                // its log and whether it has Fourier terms; the terms themselves are not compared.
                const bool chosen = o.treatment.seasonal_diff == c.chosen.seasonal_diff &&
                                    o.treatment.deseason == c.chosen.deseason && o.treatment.log == c.chosen.log &&
                                    o.fourier.empty() == c.fourier.empty();
                // An option that failed keeps its line, with the reason in place of the score.
                cells.push_back({option_text(o.treatment, o.fourier), o.scored ? table_number(o.mase) : "none: " + o.failure,
                                 chosen ? "<- chosen" : ""});
            }
            return out + aligned_table(cells) + "\n";
        }

        // How the automatic search chose the model; null without it.
        std::string choice_member(const analysis_result& r, const std::string& indent,
                                  const std::string& prefix, non_finite_list& non_finite)
        {
            // null and not absent, so that a fit with fixed orders has the member too.
            if (!r.automatic)
                return "null";
            const automatic_choice& c = r.choice;
            const std::string in = indent + "  ";
            std::string out = "{\n" + in + "\"criterion\": " + json_text(criterion_name(r.rank_by)) + ",\n";
            out += in + "\"max_diff\": " + std::to_string(c.max_diff) + ",\n";
            out += in + "\"kpss\": [";
            // The index is the number of differences taken before the test: entry 0 is the series
            // itself, entry 1 its first differences.
            for (size_t i = 0; i < c.kpss.size(); ++i)
            {
                const kpss_test& t = c.kpss[i];
                // A constant series has no statistic: printed null, with no warning.
                out += std::string(i ? ", " : "") + "{\"diff\": " + std::to_string(i) +
                       ", \"observations\": " + std::to_string(t.n) + ", \"lags\": " +
                       std::to_string(t.lags) + ", \"statistic\": " + json_number(t.statistic) +
                       ", \"p_value\": " + checked_json(t.p_value, prefix + "kpss p_value", non_finite) +
                       ", \"p_value_bound\": " +
                       (t.p_below_table ? json_text("below") : t.p_above_table ? json_text("above") : "null") +
                       ", \"stationary\": " + json_bool(t.stationary) + "}";
            }
            out += "],\n" + in + "\"diff\": " + std::to_string(r.diff) + ",\n";
            out += in + "\"constant_tried\": " + json_bool(c.constant_tried) + ",\n";
            out += in + "\"constant\": " + json_text(constant_name(r, c.constant_kept)) + ",\n";
            // What was asked for and what was searched are given apart, as the two limits can
            // differ.
            out += in + "\"max_order\": " + limits_json(c.wanted) + ",\n";
            out += in + "\"searched_order\": " + limits_json(c.searched) + ",\n";
            out += in + "\"candidates\": " + std::to_string(r.candidates.size()) + ",\n";
            out += in + "\"search\": " + json_text(search_kind_name(c.search)) + ",\n";
            out += in + "\"screened\": " + screen_json(r) + ",\n";
            // in becomes the indent of the nested object, so its own members stand two blanks
            // further in and its closing brace lines up with "season".
            out += in + "\"season\": " + season_member(r, in, prefix, non_finite) + "\n" + indent + "}";
            return out;
        }

        std::string choice_table(const analysis_result& r)
        {
            const automatic_choice& c = r.choice;
            const std::string season = transform_name(r.seasonal);
            // kpss_level is a fraction and is printed in per cent: 0.05 would read "5%". After a
            // seasonal step the tests concern the series that step left, and the line says so.
            std::string out = "automatic choice: d by KPSS tests of level stationarity at " +
                              table_number(100.0 * kpss_level) + "% (up to " +
                              std::to_string(c.max_diff) + " differences" +
                              (season.empty() ? "" : ", of the series after " + season) + ")\n";
            std::vector<std::vector<std::string>> cells;
            cells.push_back({"kpss_of", "n", "lags", "statistic", "p_value", "stationary"});
            for (size_t i = 0; i < c.kpss.size(); ++i)
            {
                const kpss_test& t = c.kpss[i];
                const std::string of = i == 0 ? "series" : i == 1 ? "diff once" : "diff twice";
                // A p-value outside the tabulated range is known only as a bound, hence the sign
                // before it; the JSON gives the same in p_value_bound.
                const std::string p = (t.p_below_table ? "< " : t.p_above_table ? "> " : "") +
                                      table_number(t.p_value);
                // A constant series has no statistic to print, which shows as NaN here and gets
                // words instead.
                cells.push_back({of, std::to_string(t.n), std::to_string(t.lags),
                                 std::isnan(t.statistic) ? "none (constant)" : table_number(t.statistic),
                                 p, t.stationary ? "yes" : "no"});
            }
            out += aligned_table(cells);
            out += "d = " + std::to_string(r.diff) + "; constant: ";
            // The prefix names the column of the selection table that decided about the constant:
            // exact_ for exact fits, common_ for conditional ones.
            if (c.constant_tried)
                out += std::string(r.diff == 0 ? "mean" : "drift") + " fitted with and without, " +
                       (c.constant_kept ? "kept" : "left out") + " by " +
                       (is_exact(r.fit.method) ? "exact_" : "common_") + criterion_name(r.rank_by) + "\n";
            else
                out += "none at d = 2\n";
            out += "orders searched: p <= " + std::to_string(c.searched.max_p) + ", q <= " +
                   std::to_string(c.searched.max_q) + ", p + q <= " + std::to_string(c.searched.max_total) +
                   ", " + std::to_string(r.candidates.size()) + " candidates";
            // The fast search fits only some of what it screened, so both counts are given;
            // otherwise the number of candidates says it all.
            if (c.search == search_kind::fast)
                out += " fitted of " + std::to_string(c.screen.size()) + " screened";
            return out + "\n\n";
        }

        // The members of fit f; analysed: f is r.fit, whose standard errors, Ljung-Box test
        // and forecasts r holds. Any other fit (a candidate not chosen) gets null for those,
        // so that every fit object has the same members.
        std::string fit_members(const analysis_result& r, const fitted_model& f, bool analysed,
                                const std::string& indent, const std::string& prefix,
                                non_finite_list& non_finite)
        {
            // One statement per member: the order of the warnings follows the output.
            std::string out = model_members(f, r, analysed, indent, prefix, non_finite) + ",\n";
            // The null members depend on r.regression just as standard_error_member does: t_values
            // is there for a regression's candidates and absent for the others.
            out += analysed ? standard_error_member(r, indent, prefix, non_finite)
                            : indent + "\"standard_errors\": null" +
                                  (r.regression.empty() ? "" : ",\n" + indent + "\"t_values\": null");
            out += ",\n" + indent + "\"sigma\": " + checked_json(f.sigma, prefix + "sigma", non_finite) + ",\n";
            out += criteria_members(r, f, indent, prefix, non_finite) + ",\n";
            out += search_members(f, indent, prefix, non_finite) + ",\n";
            out += indent + "\"choice\": " + (analysed ? choice_member(r, indent, prefix, non_finite) : "null") + ",\n";
            if (analysed)
                return out + diagnostic_members(r, indent, prefix, non_finite);
            // From here on only fits that were not analysed: null stands for each member that
            // diagnostic_members would have written.
            out += indent + "\"ljung_box\": null";
            if (!r.forecast.empty())
                out += ",\n" + indent + "\"forecast\": null,\n" + indent + "\"intervals\": null";
            return out;
        }

        // What a selection adds to the members of candidate i's fit: how it ranks, and its
        // criteria on the full sample (as at the top level) and on the common sample.
        std::string selection_members(const analysis_result& r, size_t i, const std::string& indent,
                                      const std::string& prefix, non_finite_list& non_finite)
        {
            const candidate& c = r.candidates[i];
            std::string out = indent + "\"rank\": " + (c.ranked ? std::to_string(c.rank) : std::string("null"));
            // Index 0 is the chosen candidate throughout: here, in the notes of the tables and in
            // candidate_members. The order of r.candidates must keep it first.
            out += ",\n" + indent + "\"best\": " + json_bool(i == 0);
            // A path inside the same object: "common_sample.bic" names the member bic of
            // common_sample below. Exact fits are ranked on the full sample, whose aicc is written
            // for them alone.
            out += ",\n" + indent + "\"ranked_by\": " +
                   json_text(std::string(is_exact(c.fit.method) ? "full_sample." : "common_sample.") +
                             criterion_name(r.rank_by));
            out += ",\n" + indent + "\"ranking_criterion\": " +
                   checked_json(c.score, prefix + "ranking_criterion", non_finite);
            out += ",\n" + indent + "\"estimable\": " + json_bool(c.estimable);
            out += ",\n" + indent + "\"admissible\": " + json_bool(admissible(c.fit.roots));
            // The full-sample figures are the top-level ones, already checked there.
            const fitted_model& f = c.fit;
            out += ",\n" + indent + "\"full_sample\": {\"observations\": " + std::to_string(r.fitted_n);
            out += ", \"neg_log_likelihood\": " + json_number(f.neg_log_likelihood);
            out += ", \"aic\": " + json_number(f.aic) + ", \"bic\": " + json_number(f.bic);
            // These two members exist only for exact fits; observed counts the values present,
            // while observations above also counts the gaps.
            if (is_exact(f.method))
                out += ", \"aicc\": " + json_number(f.aicc) + ", \"observed\": " + std::to_string(f.observed);
            out += "}";
            const common_sample& cs = c.common;
            // With gaps the conditional residuals behind these have none to give: null, as
            // documented, without a warning.
            const bool gaps = r.missing > 0;
            // Both ways print the same text; they differ in whether a null is also reported by
            // name.
            const auto common = [&](double v, const char* what) {
                return gaps ? json_number(v) : checked_json(v, prefix + "common " + what, non_finite);
            };
            out += ",\n" + indent + "\"common_sample\": {\"observations\": " + std::to_string(cs.observations);
            out += ", \"sum_of_squares\": " + common(cs.sum_of_squares, "sum_of_squares");
            out += ", \"sigma\": " + common(cs.sigma, "sigma");
            out += ", \"log_likelihood\": " + common(cs.log_likelihood, "log_likelihood");
            out += ", \"aic\": " + common(cs.aic, "aic");
            out += ", \"aicc\": " + common(cs.aicc, "aicc");
            out += ", \"bic\": " + common(cs.bic, "bic") + "}";
            return out;
        }

        std::string candidate_members(const analysis_result& r, size_t i, const std::string& indent,
                                      const std::string& prefix, non_finite_list& non_finite)
        {
            // Candidate 0 is treated as the analysed fit, so r's standard errors, test and
            // forecasts are printed with the parameters of r.candidates[0]: it must be the same
            // fit as r.fit.
            return fit_members(r, r.candidates[i].fit, i == 0, indent, prefix, non_finite) + ",\n" +
                   selection_members(r, i, indent, prefix, non_finite);
        }
    }

    std::string fit_json_members(const analysis_result& r, const std::string& indent,
                                 const std::string& prefix, non_finite_list& non_finite)
    {
        // After a selection only the best candidate is written, with its ranking members. The text
        // has no braces; the caller supplies them and may add members of its own.
        return r.selected ? candidate_members(r, 0, indent, prefix, non_finite)
                          : fit_members(r, r.fit, true, indent, prefix, non_finite);
    }

    std::string aligned_table(const std::vector<std::vector<std::string>>& cells)
    {
        // The first line fixes the number of columns: cells must not be empty, and a longer later
        // line would write past the end of width. Shorter lines are allowed.
        std::vector<size_t> width(cells.front().size(), 0);
        for (const auto& line : cells)
            for (size_t j = 0; j < line.size(); ++j)
                width[j] = std::max(width[j], line[j].size());
        std::string out;
        for (const auto& line : cells)
        {
            std::string text;
            // {"a", "bb"} over {"ccc", "d"} gives widths 3 and 2, so the first column takes 5
            // characters and both second cells start at column 5. The last cell is left unpadded.
            for (size_t j = 0; j < line.size(); ++j)
                text += j + 1 < line.size() ? padded(line[j], width[j] + 2) : line[j];
            // Empty cells at the end still get the padding of their columns; without this the
            // lines would end in blanks.
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
            out += text + "\n";
        }
        return out;
    }

    std::string transforms_text(const armafit::analysis::seasonal_treatment& s)
    {
        const std::string name = transform_name(s);
        // An empty name means no step at all, which a table cell has to say in a word.
        return name.empty() ? "none" : name;
    }

    std::string result_table(const analysis_result& r, non_finite_list& non_finite)
    {
        std::string out;
        // The sections follow the order of the decisions: season, differencing and constant,
        // orders, and then the fit they led to with its forecasts.
        if (r.season_chosen)
            out += season_table(r);
        if (r.automatic)
            out += choice_table(r);
        if (r.selected)
            out += selection_table(r, non_finite);
        out += fit_table(r, non_finite);
        out += forecast_table(r, non_finite);
        return out;
    }

    std::string result_json(const analysis_result& r, non_finite_list& non_finite)
    {
        // One fit gives a single object, a selection an array even when it holds one candidate, so
        // a reader can tell the two by the first character.
        if (!r.selected)
            return "{\n" + fit_json_members(r, "  ", "", non_finite) + "\n}\n";
        std::string out = "[\n";
        for (size_t i = 0; i < r.candidates.size(); ++i)
        {
            // Puts the candidate's name before each recorded value, such as "ARMA(1,0) aic", as
            // the same figures occur in each object of the array.
            const std::string prefix = candidate_name(r.candidates[i], r.diff, r.automatic) + " ";
            out += "  {\n" + candidate_members(r, i, "    ", prefix, non_finite);
            out += i + 1 < r.candidates.size() ? "\n  },\n" : "\n  }\n";
        }
        return out + "]\n";
    }

    // y is the series as it was read, with at least r.n values, gaps as NaN. The rows are
    // collected in a block and written a mebibyte or so at a time. A true result means that the
    // stream took the bytes; an error can still appear when it is flushed or closed.
    bool write_residuals_csv(std::FILE* out, const analysis_result& r, const std::vector<double>& y)
    {
        std::string block = "t,observation,fitted,residual\n";
        const int64_t first = first_fitted(r);
        const bool exact = is_exact(r.fit.method);
        bool ok = true;
        for (int64_t t = 0; t < r.n; ++t)
        {
            const double v = y[static_cast<size_t>(t)];
            // A gap has no observation, and so no fitted value or residual; nor has an
            // observation whose differences reach back to a gap (exact fits only: the
            // conditional fit takes no gaps).
            const bool gap = std::isnan(v);
            // The order matters: residual_of is asked only for rows from first on that are not
            // gaps.
            const bool none = gap || t < first || (exact && std::isnan(residual_of(r, t)));
            // Each row keeps its four fields. A gap at 5 gives "5,,,", and an observation of 1.5
            // at 0 without a fitted value gives "0,1.5,,".
            block += std::to_string(t) + "," + (gap ? std::string() : table_number(v));
            if (!none)
            {
                const double e = residual_of(r, t);
                block += "," + table_number(fitted_value(r, y.data(), t)) + "," +
                         table_number(e) + "\n";
            }
            else
                block += ",,\n";
            // The second condition writes what is left with the last row, which seldom falls on a
            // full block.
            if (block.size() >= (1u << 20) || t + 1 == r.n)
            {
                // After the first failed write nothing more is written, and ok stays false to the
                // end.
                ok = ok && std::fwrite(block.data(), 1, block.size(), out) == block.size();
                block.clear();
            }
        }
        return ok;
    }
}
