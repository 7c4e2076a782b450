/*
 * Puts doubtful points of a finished fit into words and appends them to the caller's list; the fit
 * and the result are read, not changed. One function looks at a single fit and where it started,
 * the other at what an automatic search settled on: differencing, model and drift. The latter
 * divides by standard errors, so these must be filled in first. Both share one number format and
 * take the model's name from the same helper.
 */
#include "fit_warnings.h"

#include <cmath>
#include <cstdio>

namespace armafit
{
    namespace analysis
    {
        std::string short_number(double v)
        {
            // The longest text for a finite double, such as -1.23457e-308, has 13 characters, so
            // 32 leaves room.
            char text[32];
            std::snprintf(text, sizeof text, "%.6g", v);
            return text;
        }

        void warn_about_choice(const analysis_result& out, std::vector<analysis_warning>& warnings)
        {
            const automatic_choice& c = out.choice;
            for (size_t i = 0; i < c.kpss.size(); ++i)
            {
                const kpss_test& t = c.kpss[i];
                // Closeness on either side of the level counts; a NaN p-value fails the comparison
                // and adds nothing.
                if (std::fabs(t.p_value - kpss_level) < kpss_margin)
                    warnings.push_back(
                        {warning_kind::kpss_near_level,
                         "the KPSS test of the series" +
                             std::string(i == 0 ? "" : i == 1 ? " differenced once" : " differenced twice") +
                             " is a near thing: p = " + short_number(t.p_value) +
                             ", within " + short_number(kpss_margin) + " of " +
                             short_number(kpss_level) + "; d = " + std::to_string(c.diff) +
                             " may be one off"});
            }
            const fitted_model& f = out.fit;
            const std::string name = model_name(f.model, out.diff);
            // One warning covers both sides, quoting the smaller modulus; fmin passes over a NaN
            // when the other value is a number.
            const double smallest = std::fmin(f.roots.ar_modulus, f.roots.ma_modulus);
            if (smallest < near_unit_root_modulus)
                warnings.push_back({warning_kind::near_unit_root,
                                    "the chosen " + name + " has a root of modulus " +
                                        short_number(smallest) + " (below " +
                                        short_number(near_unit_root_modulus) +
                                        "): close to a unit root"});
            if (out.diff == 1 && f.model.mean && out.se.available)
            {
                const size_t slot = static_cast<size_t>(first_term_slot(f.model));
                // Parameters and standard errors share the slot order. A drift of 0.3 with
                // standard error 0.2 gives t = 1.5 and is reported; -0.5 with 0.2 gives |t| = 2.5
                // and is not.
                const double t = f.params[slot] / out.se.values[slot];
                if (std::fabs(t) < 2.0)
                    warnings.push_back({warning_kind::weak_drift,
                                        "the drift of the chosen " + name +
                                            " is kept by the criterion with |t| = " +
                                            short_number(std::fabs(t)) + " (below 2)"});
            }
        }

        void warn_about_fit(const fitted_model& f, const std::vector<double>& start, int32_t d,
                            std::vector<analysis_warning>& warnings)
        {
            const std::string name = model_name(f.model, d);
            const std::vector<std::string> names = parameter_names(f.model);
            // A model without parameters is not searched either, but it has no start to complain
            // about.
            if (!f.searched && !names.empty())
            {
                // A selection starts each candidate from its default start, where only
                // the mean of a series beyond 1e102 (fitted unscaled) can be outside.
                std::string which = start.empty() ? "mean" : "";
                // The negated range test also catches NaN, as start_is_searched does. A start of
                // {0.5, NaN, 1e103} names the second and third parameters.
                for (size_t i = 0; i < start.size(); ++i)
                    if (!(start[i] >= -1e102 && start[i] <= 1e102))
                        which += (which.empty() ? "" : ", ") + names[i];
                warnings.push_back({warning_kind::start_not_searched,
                                    "the start of " + which +
                                        " is not a number or outside [-1e102, 1e102], so "
                                        "no search ran: the values shown are the start "
                                        "and the objective there"});
            }
            if (!f.roots.stationary)
                warnings.push_back({warning_kind::not_stationary,
                                    name + " is not stationary: an AR root has modulus " +
                                        short_number(f.roots.ar_modulus) + " (below 1.01)"});
            // Tested apart from the AR side, so one fit can get both warnings.
            if (!f.roots.invertible)
                warnings.push_back({warning_kind::not_invertible,
                                    name + " is not invertible: an MA root has modulus " +
                                        short_number(f.roots.ma_modulus) + " (below 1.01)"});
        }
    }
}
