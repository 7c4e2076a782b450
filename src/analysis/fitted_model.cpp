/*
 * Carries a fit between the scaled series it was searched on and the scale of the series as given,
 * in both directions, working out criteria and roots on the way back.
 */
#include "fitted_model.h"

#include "criteria.h"
#include "scaling.h"

#include <cmath>

namespace armafit
{
    namespace analysis
    {
        fitted_model on_original_scale(const fit_result& f, int64_t n, int e, int64_t extra)
        {
            fitted_model out;
            out.model = f.model;
            out.params = f.params;
            scale_terms(f.model, out.params, e);
            out.sigma = std::ldexp(f.sigma, e);
            out.neg_log_likelihood = f.value + log_scale_shift(n, e);
            const int64_t k = free_parameters(f.model) + extra;
            out.aic = aic(out.neg_log_likelihood, k);
            out.bic = bic(out.neg_log_likelihood, k, n);
            // The correction divides by n - k - 2, so zero or less there gives infinity, which
            // cannot win a search for the smallest. With n = 10 and k = 2 it adds 2 * 3 * 4 / 6 =
            // 4.
            out.aicc = n > k + 2 ? out.aic + 2.0 * static_cast<double>((k + 1) * (k + 2)) /
                                                 static_cast<double>(n - k - 2)
                                 : HUGE_VAL;
            out.method = f.method;
            out.observed = n;
            out.refits = f.refits;
            out.newton_steps = f.newton_steps;
            out.searched = f.searched;
            out.starts = f.starts;
            out.start = f.start;
            out.start_values = f.start_values;
            scale_terms(f.model, out.start_values, e);
            // The scaled parameters serve as well here, since AR and MA coefficients are the same
            // on both scales.
            out.roots = check_roots(f.model, f.params);
            return out;
        }

        std::vector<double> fitted_scale_params(const fitted_model& fit, int e)
        {
            std::vector<double> params = fit.params;
            scale_terms(fit.model, params, -e);
            return params;
        }
    }
}
