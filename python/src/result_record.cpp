/*
 * Carries analysis results from C++ to Python and back. result_record turns a result into a dict
 * and stores what later forecasts need as a separate analysis_result under "analysis".
 * forecast_record and forecast_regression_record take that object again and compute through
 * interruptible_call, away from the calling thread. Pickling runs through kept_state and
 * kept_from, which must agree on the position of every field in the tuple. register_analysis has
 * to run before the first result_record, since pybind11 can cast the kept object only once its
 * class is registered.
 */
#include "result_record.h"

#include "interruptible_call.h"

#include "analysis/criteria.h"
#include "analysis/fitted_values.h"
#include "analysis/forecast_fit.h"
#include "analysis/model_label.h"
#include "analysis/regression_analysis.h"
#include "analysis/model_spec.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace py = pybind11;
namespace an = armafit::analysis;

namespace armafit_python
{
    // Moves the vector to the heap and lets NumPy use its buffer in place, so no element is
    // copied. The caller's vector is given up.
    py::array_t<double> owned_array(std::vector<double>&& v)
    {
        auto* owned = new std::vector<double>(std::move(v));
        // The capsule becomes the array's base object and deletes the vector when the last
        // reference to it goes. Without a base pybind11 would copy the data and nothing would free
        // the vector.
        py::capsule release(owned, [](void* p) { delete static_cast<std::vector<double>*>(p); });
        return py::array_t<double>(static_cast<py::ssize_t>(owned->size()), owned->data(), release);
    }

    // Names, values and standard errors run in parallel: entry k of each belongs to the same
    // coefficient. Without a regression they all come from the fit. With one, the first p + q come
    // from the fit and the rest from r.regression, so p = 2, q = 1 and two regression coefficients
    // give five entries.
    coefficient_table coefficients_of(const an::analysis_result& r)
    {
        const double not_available = std::numeric_limits<double>::quiet_NaN();
        coefficient_table c;
        c.names = an::parameter_names(r.fit.model);
        const size_t slots = r.regression.empty() ? r.fit.params.size()
                                                  : static_cast<size_t>(r.fit.model.p + r.fit.model.q);
        // Drops the names beyond slots, so that the regression's own names follow directly on the
        // p + q kept ones.
        c.names.resize(slots);
        // Needs at least slots parameters in the fit, as the end of the range is computed without
        // a check.
        c.values.assign(r.fit.params.begin(), r.fit.params.begin() + slots);
        c.se.assign(slots, not_available);
        // The NaNs set above stay when there are no standard errors or fewer than slots of them;
        // the size test also keeps the copied range inside the vector.
        if (r.se.available && r.se.values.size() >= slots)
            c.se.assign(r.se.values.begin(), r.se.values.begin() + slots);
        for (const an::regression_coefficient& b : r.regression)
        {
            c.names.push_back(b.name);
            c.values.push_back(b.value);
            c.se.push_back(b.se);
        }
        return c;
    }

    // These strings are what Python sees in "warning_kinds", for single fits and batches alike, so
    // changing one changes the interface. The switch has no default label, which lets a compiler
    // report an enumerator that has no case.
    const char* warning_kind_name(an::warning_kind kind)
    {
        switch (kind)
        {
            case an::warning_kind::start_not_searched: return "start_not_searched";
            case an::warning_kind::too_short: return "too_short";
            case an::warning_kind::not_stationary: return "not_stationary";
            case an::warning_kind::not_invertible: return "not_invertible";
            case an::warning_kind::no_standard_errors: return "no_standard_errors";
            case an::warning_kind::none_admissible: return "none_admissible";
            case an::warning_kind::candidate_not_estimable: return "candidate_not_estimable";
            case an::warning_kind::kpss_near_level: return "kpss_near_level";
            case an::warning_kind::near_unit_root: return "near_unit_root";
            case an::warning_kind::weak_drift: return "weak_drift";
            case an::warning_kind::mase_undefined: return "mase_undefined";
            case an::warning_kind::period_dropped: return "period_dropped";
        }
        // Reached by a kind that has no case above, so a new kind still yields a valid string.
        return "other";
    }

    namespace
    {
        // Marks a number that was not computed in fields that otherwise hold a float; fields of
        // other types use None for this.
        const double not_available = std::numeric_limits<double>::quiet_NaN();

        py::dict roots_record(const an::root_check& roots)
        {
            py::dict d;
            d["ar"] = roots.ar_modulus;
            d["ma"] = roots.ma_modulus;
            return d;
        }

        // The fields that a selection candidate and the chosen fit share.
        void fit_fields(py::dict& d, const an::fitted_model& f, int32_t diff)
        {
            // For a fit with regressors, regression_fields later replaces "model", "names" and
            // "params" as written here.
            d["model"] = an::model_name(f.model, diff);
            d["order"] = py::make_tuple(f.model.p, diff, f.model.q);
            d["names"] = an::parameter_names(f.model);
            // owned_array takes over its argument, so it is given a copy: result_record still
            // needs r.fit.params for the count of parameters, the coefficients and the kept fit.
            d["params"] = owned_array(std::vector<double>(f.params));
            d["sigma"] = f.sigma;
            d["neg_log_likelihood"] = f.neg_log_likelihood;
            d["aic"] = f.aic;
            d["bic"] = f.bic;
            d["aicc"] = f.aicc;
            d["method"] = an::method_name(f.method);
            d["refits"] = f.refits;
            d["searched"] = f.searched;
            d["roots"] = roots_record(f.roots);
            d["stationary"] = f.roots.stationary;
            d["invertible"] = f.roots.invertible;
            d["admissible"] = an::admissible(f.roots);
        }

        // The candidate's own criteria, written by fit_fields, and those of c.common stand side by
        // side in one dict. The common_ prefix is what keeps the second set from overwriting the
        // first. diff is passed in because a candidate does not bring its own: the caller gives
        // all of them the result's.
        py::dict candidate_record(const an::candidate& c, int32_t diff)
        {
            py::dict d;
            fit_fields(d, c.fit, diff);
            d["p"] = c.fit.model.p;
            d["q"] = c.fit.model.q;
            d["rank"] = c.rank;
            d["ranked"] = c.ranked;
            d["estimable"] = c.estimable;
            d["score"] = c.score;
            d["common_observations"] = c.common.observations;
            d["common_sum_of_squares"] = c.common.sum_of_squares;
            d["common_sigma"] = c.common.sigma;
            d["common_log_likelihood"] = c.common.log_likelihood;
            d["common_aic"] = c.common.aic;
            d["common_aicc"] = c.common.aicc;
            d["common_bic"] = c.common.bic;
            d["mean"] = c.fit.model.mean;
            d["starts"] = c.fit.starts;
            d["start"] = an::start_kind_name(c.fit.start);
            return d;
        }

        // Describes one seasonal treatment, whether it is the one applied to the fit, an option of
        // the search or the search's choice, so all three have the same keys. "periods" is present
        // only for MSTL, and a reader has to test for it.
        py::dict seasonal_fields(const an::seasonal_treatment& s)
        {
            py::dict d;
            d["period"] = s.period;
            if (s.deseason == an::deseason_method::mstl)
                d["periods"] = an::season_periods(s);
            d["seasonal_diff"] = s.seasonal_diff;
            // Both branches are wrapped as py::object because the conditional operator needs one
            // common type for None and a string.
            d["deseason"] = s.deseason == an::deseason_method::none
                                ? py::object(py::none())
                                : py::object(py::str(an::deseason_name(s.deseason)));
            d["log"] = s.log;
            return d;
        }

        // Fourier terms as the tool's JSON gives them: [{"period": P, "pairs": K}], None for none.
        py::object fourier_record(const std::vector<an::fourier_term>& terms)
        {
            if (terms.empty())
                return py::none();
            py::list out;
            for (const an::fourier_term& t : terms)
            {
                py::dict term;
                term["period"] = t.period;
                term["pairs"] = t.pairs;
                out.append(term);
            }
            return out;
        }

        // How the automatic search chose the seasonal transforms.
        py::dict season_record(const an::season_choice& c)
        {
            py::dict d;
            d["period"] = c.chosen.period;
            // An empty c.periods leaves out "periods" here, and further down also "fourier" and
            // each option's "fourier" and "fourier_trials". The tests must stay alike, so that
            // these keys come and go together.
            if (!c.periods.empty())
            {
                py::list periods;
                for (const an::period_measures& m : c.periods)
                {
                    py::dict p;
                    p["period"] = m.period;
                    // A missing "cycle" means that it equals the period.
                    if (m.cycle != m.period)
                        p["cycle"] = m.cycle;
                    p["strength"] = m.measured ? m.strength : not_available;
                    // Two flags must hold for the p-value. A period that was measured but whose
                    // phase means were not has a strength and a NaN here.
                    p["phase_means_p_value"] = m.measured && m.phase_means.measured
                                                   ? m.phase_means.p_value
                                                   : not_available;
                    p["seasonal"] = m.seasonal;
                    // Written only when true, for a period that was kept although it was not found
                    // seasonal; the key is absent otherwise.
                    if (m.kept && !m.seasonal)
                        p["scored_on_phase_means"] = true;
                    periods.append(p);
                }
                d["periods"] = periods;
            }
            d["strength"] = c.measured ? c.strength : not_available;
            // The number of trend pieces below depends on c.measured alone, while the degrees of
            // freedom, the statistic and the p-value need the test itself. The first can therefore
            // be given while the others are NaN or None.
            const bool tested = c.measured && c.phase_means.measured;
            d["phase_means_trend_pieces"] = c.measured ? py::object(py::int_(c.phase_means.trend_pieces))
                                                       : py::object(py::none());
            d["phase_means_df"] = tested ? py::object(py::make_tuple(c.phase_means.df_season,
                                                                     c.phase_means.df_residual))
                                         : py::object(py::none());
            d["phase_means_f"] = tested ? c.phase_means.statistic : not_available;
            d["phase_means_p_value"] = tested ? c.phase_means.p_value : not_available;
            d["seasonal"] = c.seasonal;
            d["held_out"] = c.held_out;
            // Both measures of spread hang on one flag, so they are either both given or both NaN.
            d["level_cv"] = c.spread.measured ? c.spread.level_cv : not_available;
            d["log_cv"] = c.spread.measured ? c.spread.log_cv : not_available;
            d["log_decision"] = an::log_decision_name(c.log);
            py::list options;
            for (const an::season_option& o : c.options)
            {
                py::dict item = seasonal_fields(o.treatment);
                item["holdout_mase"] = o.scored ? o.mase : not_available;
                // Complements "holdout_mase": a scored option has its error and None here, an
                // option without a score has NaN there and the reason here.
                item["failure"] = o.scored ? py::object(py::none()) : py::object(py::str(o.failure));
                if (!c.periods.empty())
                {
                    item["fourier"] = fourier_record(o.fourier);
                    py::list trials;
                    for (const an::fourier_trial& t : o.trials)
                    {
                        py::dict trial;
                        trial["pairs"] = t.pairs;
                        // null in the tool's JSON where the fit failed.
                        trial["aicc"] = std::isfinite(t.criterion) ? py::object(py::float_(t.criterion))
                                                                   : py::object(py::none());
                        trials.append(trial);
                    }
                    item["fourier_trials"] = trials;
                }
                options.append(item);
            }
            d["options"] = options;
            if (!c.periods.empty())
                d["fourier"] = fourier_record(c.fourier);
            // The chosen treatment in full; "period" at the top of the dict repeats its period
            // alone.
            d["chosen"] = seasonal_fields(c.chosen);
            return d;
        }

        // How the automatic search chose d, the constant and the orders.
        py::dict choice_record(const an::analysis_result& r)
        {
            const an::automatic_choice& c = r.choice;
            py::list tests;
            // The position in c.kpss is the number of differences written as "diff", so three
            // tests are recorded as diff 0, 1 and 2.
            for (size_t i = 0; i < c.kpss.size(); ++i)
            {
                py::dict t;
                // The names of the tool's JSON.
                t["diff"] = static_cast<int>(i);
                t["observations"] = c.kpss[i].n;
                t["lags"] = c.kpss[i].lags;
                t["statistic"] = c.kpss[i].statistic;
                t["p_value"] = c.kpss[i].p_value;
                // KPSS p-values are read from a table of limited range. Past either end p_value is
                // only a bound, and this field tells on which side the true one lies; None means
                // that neither flag is set.
                t["p_value_bound"] = c.kpss[i].p_below_table ? py::object(py::str("below"))
                                    : c.kpss[i].p_above_table ? py::object(py::str("above"))
                                                              : py::object(py::none());
                t["stationary"] = c.kpss[i].stationary;
                tests.append(t);
            }
            py::dict d;
            d["criterion"] = an::criterion_name(r.rank_by);
            d["max_diff"] = c.max_diff;
            d["kpss"] = tests;
            d["diff"] = r.diff;
            d["constant_tried"] = c.constant_tried;
            // A constant in an undifferenced model is a level, and after differencing it becomes a
            // slope of the series. A kept constant is thus "mean" with diff 0 and "drift" with
            // diff 1 or more, and a constant that was tried but dropped gives "none".
            d["constant"] = !c.constant_kept ? "none" : r.diff == 0 ? "mean" : "drift";
            // The limits asked for and, next, those searched, both as (p, q, total), so the two
            // tuples can be compared element by element.
            d["max_order"] = py::make_tuple(c.wanted.max_p, c.wanted.max_q, c.wanted.max_total);
            d["searched_order"] = py::make_tuple(c.searched.max_p, c.searched.max_q, c.searched.max_total);
            d["candidates"] = r.candidates.size();
            d["search"] = an::search_kind_name(c.search);
            py::list screened;
            for (const an::screened_candidate& s : c.screen)
            {
                py::dict one;
                one["p"] = s.model.p;
                one["q"] = s.model.q;
                // Uses the same wording as "constant" above, but for this candidate's own model;
                // r.diff serves all of them because the screened models are recorded under the one
                // chosen diff.
                one["constant"] = !s.model.mean ? "none" : r.diff == 0 ? "mean" : "drift";
                one["screen_criterion"] = s.score;
                one["screen_admissible"] = s.admissible;
                one["fitted"] = s.fitted;
                screened.append(one);
            }
            d["screened"] = screened;
            if (r.season_chosen)
                d["season"] = season_record(r.season);
            return d;
        }

        // mean, bands (level, lower, upper) and psi.
        py::dict forecast_dict(std::vector<double>&& forecast,
                               std::vector<an::interval_band>&& intervals,
                               std::vector<double>&& psi)
        {
            // Shared by fits that forecast at once and by forecasts made later from a kept fit, so
            // both give the same layout. The three arguments are emptied by the moves.
            py::dict f;
            f["mean"] = owned_array(std::move(forecast));
            py::list bands;
            // The reference is not const, so that the bounds can be moved into their arrays.
            for (an::interval_band& b : intervals)
            {
                py::dict band;
                band["level"] = b.level;
                band["lower"] = owned_array(std::move(b.lower));
                band["upper"] = owned_array(std::move(b.upper));
                bands.append(band);
            }
            f["bands"] = bands;
            f["psi"] = owned_array(std::move(psi));
            return f;
        }

        // With regressors: the model as the tool's record names a regression (its seasonal
        // steps in fields of their own), and the coefficients.
        void regression_fields(py::dict& d, const an::analysis_result& r)
        {
            // Replaces entries that fit_fields has already written, so it must run after it. The
            // fit's own parameter list does not carry the regression's coefficients by name;
            // coefficients_of joins the two.
            d["model"] = an::model_name_of(r);
            coefficient_table c = coefficients_of(r);
            d["names"] = c.names;
            d["params"] = owned_array(std::move(c.values));
            d["bse"] = owned_array(std::move(c.se));
        }

        // "lag" and "df" are copied as they are even when the test is not available; only the
        // statistic and the p-value turn into NaN.
        py::dict ljung_box_record(const an::ljung_box_test& t)
        {
            py::dict d;
            d["available"] = t.available;
            d["lag"] = t.lag;
            d["df"] = t.df;
            d["statistic"] = t.available ? t.statistic : not_available;
            d["pvalue"] = t.available ? t.p_value : not_available;
            return d;
        }
    }

    // Uses up r: several vectors are moved out on the way, so the order of the steps matters and
    // the caller must not read r afterwards. y has to hold the r.n observations of the fit and is
    // read only during the call. The interpreter lock must be held, since Python objects are built
    // throughout.
    py::dict result_record(an::analysis_result&& r, const double* y)
    {
        py::dict d;
        fit_fields(d, r.fit, r.diff);
        d["seasonal"] = seasonal_fields(r.seasonal);
        d["n"] = r.n;
        d["missing"] = r.missing;
        d["n_fitted"] = r.fitted_n;
        d["scale_exponent"] = r.scale_exponent;
        // Sets the length of the NaN array that stands in for missing standard errors, so that
        // "bse" still lines up with "params".
        const size_t k = r.fit.params.size();
        if (!r.regression.empty())
            regression_fields(d, r);
        else
            d["bse"] = owned_array(r.se.available ? std::move(r.se.values)
                                                  : std::vector<double>(k, not_available));
        d["ljung_box"] = ljung_box_record(r.ljung_box);
        // Both lists grow in the same loop, so entry i of one belongs to entry i of the other.
        py::list warnings, kinds;
        for (const an::analysis_warning& w : r.warnings)
        {
            warnings.append(w.text);
            kinds.append(warning_kind_name(w.kind));
        }
        d["warnings"] = warnings;
        d["warning_kinds"] = kinds;

        // The residuals that the model computes, those of observations first_fitted .. n - 1
        // of y, and the fitted values of the same observations.
        const int64_t first = r.first_residual;
        // This has to come before r.residuals is moved into kept: the test for emptiness would
        // otherwise see an emptied vector, and fitted_value is handed the whole of r. A result
        // without residuals gives an empty array.
        std::vector<double> fitted;
        if (!r.residuals.empty())
            for (int64_t t = an::first_fitted(r); t < r.n; ++t)
                fitted.push_back(an::fitted_value(r, y, t));
        d["fitted"] = owned_array(std::move(fitted));

        // What a forecast of this fit needs later, without fitting again; the residuals
        // array is a view of the kept ones.
        auto kept = std::make_shared<an::analysis_result>();
        // kept starts out with default values and r does not survive the call, so a field that a
        // later forecast or kept_state comes to read must be copied here as well.
        kept->n = r.n;
        kept->diff = r.diff;
        kept->seasonal = r.seasonal;
        kept->fitted_n = r.fitted_n;
        kept->fit = r.fit;
        kept->regression = r.regression;
        // Fourier terms the search chose: their columns continue over any horizon.
        kept->season_chosen = r.season_chosen;
        kept->season.fourier = r.season.fourier;
        // Moved and not copied, so from here on the residuals live only in kept.
        kept->residuals = std::move(r.residuals);
        kept->first_residual = first;
        // The cast shares ownership with the shared_ptr, so the Python object refers to this same
        // analysis_result and not to a copy.
        py::object owner = py::cast(kept);
        // Leaves out the entries before first: 100 residuals with first = 2 give an array of 98
        // that starts at residuals[2]. The subtraction is unsigned, so first must not exceed the
        // number of residuals.
        const size_t computed = kept->residuals.size() - static_cast<size_t>(first);
        // With owner as its base the array keeps the analysis alive even after the dict is gone.
        // The kept residuals must not be resized while such an array exists, or it would point to
        // freed memory.
        d["resid"] = py::array_t<double>(static_cast<py::ssize_t>(computed),
                                         kept->residuals.data() + first, owner);
        d["analysis"] = owner;

        // Without a forecast the key is absent, not None; "candidates" and "choice" below follow
        // the same rule.
        if (!r.forecast.empty())
            d["forecast"] = forecast_dict(std::move(r.forecast), std::move(r.intervals),
                                          std::move(r.psi));
        // Independent of r.automatic below: a result with both flags gets the candidates and the
        // account of the automatic choice.
        if (r.selected)
        {
            py::list candidates;
            for (const an::candidate& c : r.candidates)
                candidates.append(candidate_record(c, r.diff));
            d["candidates"] = candidates;
            d["criterion"] = an::criterion_name(r.rank_by);
        }
        if (r.automatic)
            d["choice"] = choice_record(r);
        return d;
    }

    namespace
    {
        // The order name, value, standard error is the one in which kept_from reads each tuple
        // back.
        py::list regression_state(const std::vector<an::regression_coefficient>& regression)
        {
            py::list out;
            for (const an::regression_coefficient& c : regression)
                out.append(py::make_tuple(c.name, c.value, c.se));
            return out;
        }

        // What result_record keeps, as a tuple of plain values: a fit result pickles with it
        // and forecasts the same bits after unpickling, in this process or another.
        py::tuple kept_state(const an::analysis_result& r)
        {
            const an::fitted_model& f = r.fit;
            const an::seasonal_treatment& s = r.seasonal;
            // Position is the format: n is element 1, the season 16, the method 17 and the
            // regression 18, which makes 19 elements for version 4. A new field goes at the end
            // with a new version number, so that kept_from can still read shorter tuples. The
            // season tuple has five elements for MSTL and four otherwise, and its length tells
            // them apart.
            return py::make_tuple(
                4, r.n, r.diff, r.fitted_n,
                py::make_tuple(f.model.p, f.model.q, f.model.mean, f.model.drift, f.model.quadratic),
                f.params, f.sigma, f.neg_log_likelihood, f.aic, f.bic, f.refits, f.newton_steps,
                f.searched,
                py::make_tuple(f.roots.ar_modulus, f.roots.ma_modulus, f.roots.stationary,
                               f.roots.invertible),
                r.residuals, r.first_residual,
                s.deseason == an::deseason_method::mstl
                    ? py::make_tuple(s.period, s.seasonal_diff, "mstl", s.log, s.periods)
                    : py::make_tuple(s.period, s.seasonal_diff,
                                     s.deseason == an::deseason_method::stl, s.log),
                an::method_name(f.method), regression_state(r.regression));
        }

        // Rebuilds a kept analysis from a tuple written by kept_state, now or under an earlier
        // version number. Fields that an older state lacks keep the defaults of analysis_result. A
        // state whose parts contradict each other raises value_error, and an element of the wrong
        // type makes its cast throw.
        std::shared_ptr<an::analysis_result> kept_from(const py::tuple& t)
        {
            // Version 1 had no season; version 2 adds it, version 3 the estimation method,
            // version 4 the regression's coefficients.
            const int version = t.size() > 0 ? t[0].cast<int>() : 0;
            // Each version goes with one exact size, which is what makes the fixed indices below
            // valid. An empty tuple counts as version 0 and is refused here.
            if (!((version == 1 && t.size() == 16) || (version == 2 && t.size() == 17) ||
                  (version == 3 && t.size() == 18) || (version == 4 && t.size() == 19)))
                throw py::value_error("not the state of an armafit fit of this version");
            auto r = std::make_shared<an::analysis_result>();
            r->n = t[1].cast<int64_t>();
            r->diff = t[2].cast<int32_t>();
            r->fitted_n = t[3].cast<int64_t>();
            an::fitted_model& f = r->fit;
            const py::tuple model = t[4].cast<py::tuple>();
            f.model.p = model[0].cast<int32_t>();
            f.model.q = model[1].cast<int32_t>();
            f.model.mean = model[2].cast<bool>();
            f.model.drift = model[3].cast<bool>();
            f.model.quadratic = model[4].cast<bool>();
            f.params = t[5].cast<std::vector<double>>();
            f.sigma = t[6].cast<double>();
            f.neg_log_likelihood = t[7].cast<double>();
            f.aic = t[8].cast<double>();
            f.bic = t[9].cast<double>();
            f.refits = t[10].cast<int>();
            f.newton_steps = t[11].cast<int>();
            f.searched = t[12].cast<bool>();
            const py::tuple roots = t[13].cast<py::tuple>();
            f.roots.ar_modulus = roots[0].cast<double>();
            f.roots.ma_modulus = roots[1].cast<double>();
            f.roots.stationary = roots[2].cast<bool>();
            f.roots.invertible = roots[3].cast<bool>();
            r->residuals = t[14].cast<std::vector<double>>();
            r->first_residual = t[15].cast<int64_t>();
            // The version is tested first, because element 17 does not exist in older states.
            if (version >= 3 && !an::parse_method(t[17].cast<std::string>(), f.method))
                throw py::value_error("the state of an armafit fit does not hold together");
            if (version >= 2)
            {
                const py::tuple season = t[16].cast<py::tuple>();
                r->seasonal.period = season[0].cast<int32_t>();
                r->seasonal.seasonal_diff = season[1].cast<int32_t>();
                // An MSTL adjustment says so by name and adds its periods.
                if (season.size() == 5)
                {
                    // The flag in third place has become a name in the five-element form, and no
                    // other name is accepted.
                    if (season[2].cast<std::string>() != "mstl")
                        throw py::value_error("the state of an armafit fit does not hold together");
                    r->seasonal.deseason = an::deseason_method::mstl;
                    r->seasonal.periods = season[4].cast<std::vector<int32_t>>();
                }
                else
                    r->seasonal.deseason = season[2].cast<bool>() ? an::deseason_method::stl
                                                                  : an::deseason_method::none;
                // log is the fourth element in both forms, so it is read once after the branch.
                r->seasonal.log = season[3].cast<bool>();
                // seasonal_fault gives an empty text when it finds nothing wrong. It needs r->n,
                // which has been read above, and the complete seasonal treatment, so it comes last
                // in this block.
                if (!an::seasonal_fault(r->seasonal, r->n).empty())
                    throw py::value_error("the state of an armafit fit does not hold together");
            }
            if (version >= 4)
                for (py::handle c : t[18].cast<py::list>())
                {
                    const py::tuple one = c.cast<py::tuple>();
                    r->regression.push_back(an::regression_coefficient{
                        one[0].cast<std::string>(), one[1].cast<double>(), one[2].cast<double>()});
                }
            // The sizes must follow from one another. With n = 120, 12 observations lost to the
            // season and diff = 1, fitted_n has to be 107 and there must be 107 residuals; the
            // number of parameters must be what the model calls for.
            const int64_t k = an::free_parameters(f.model);
            if (static_cast<int64_t>(f.params.size()) != k ||
                r->fitted_n != r->n - an::seasonal_lost(r->seasonal) - r->diff ||
                static_cast<int64_t>(r->residuals.size()) != r->fitted_n)
                throw py::value_error("the state of an armafit fit does not hold together");
            return r;
        }
    }

    void register_analysis(py::module_& m)
    {
        // The shared_ptr holder matches the pointer that result_record casts and the ones the
        // forecast functions receive, so Python and C++ share one object. No constructor is
        // defined: Python gets an instance from a fit or by unpickling.
        py::class_<an::analysis_result, std::shared_ptr<an::analysis_result>>(
            m, "analysis", "A fit kept for its forecasts; only armafit reads it.")
            .def(py::pickle(&kept_state, &kept_from));
    }

    // y must hold the analysis->n observations that the fit was made on, since that many are
    // copied from it.
    py::dict forecast_record(const std::shared_ptr<an::analysis_result>& analysis,
                             const double* y, int64_t h, const std::vector<double>& levels)
    {
        // The worker's own copies: after Ctrl-C it may run on while y and the fit are freed.
        auto series = std::make_shared<const std::vector<double>>(y, y + analysis->n);
        // This shares the fit instead of copying it: the pointer keeps the analysis alive as long
        // as the worker needs it. It is const because Python may hold the same object, and several
        // forecasts may read it at once.
        std::shared_ptr<const an::analysis_result> kept = analysis;
        an::forecast_block f = interruptible_call([kept, series, h, levels](const an::cancel_check&) {
            return an::forecast_analysis(*kept, series->data(), h, levels);
        });
        // The dict is built here and not in the worker, which may touch no Python object.
        return forecast_dict(std::move(f.forecast), std::move(f.intervals), std::move(f.psi));
    }

    // The kept analysis has the regression's coefficients but not the regressor columns, so the
    // caller passes them again: xreg for the observed rows and future for the rows ahead.
    py::dict forecast_regression_record(const std::shared_ptr<an::analysis_result>& analysis,
                                        const double* y, an::regressors xreg,
                                        std::vector<an::fourier_term> fourier,
                                        an::regressors future, int64_t h,
                                        const std::vector<double>& levels)
    {
        // The worker's own copies, as forecast_record's.
        auto series = std::make_shared<const std::vector<double>>(y, y + analysis->n);
        std::shared_ptr<const an::analysis_result> kept = analysis;
        // Everything is captured by value. A reference to a parameter would dangle once a raised
        // KeyboardInterrupt ends this call while the worker is still running.
        an::forecast_block f = interruptible_call(
            [kept, series, xreg, fourier, future, h, levels](const an::cancel_check&) {
                return an::forecast_regression(*kept, series->data(), xreg, fourier, future, h,
                                               levels);
            });
        return forecast_dict(std::move(f.forecast), std::move(f.intervals), std::move(f.psi));
    }
}
