#ifndef ARMAFIT_ANALYSIS_FITTED_MODEL_H
#define ARMAFIT_ANALYSIS_FITTED_MODEL_H

#include "fit_model.h"
#include "likelihood/estimation_method.h"
#include "model_spec.h"
#include "roots.h"

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // One fit on the scale of the series as given, with its full-sample criteria and
        // its roots.
        struct fitted_model
        {
            model_spec model;
            std::vector<double> params;     // k values, slot order
            double sigma = 0.0;
            double neg_log_likelihood = 0.0; // the objective on the original scale
            double aic = 0.0;               // 2 neg_log_likelihood + 2 (k + 1)
            double bic = 0.0;               // 2 neg_log_likelihood + (k + 1) ln n
            double aicc = 0.0;              // aic + 2 (k + 1)(k + 2) / (n - k - 2); +inf
                                            // when n <= k + 2
            // css: neg_log_likelihood is the conditional objective; ml, css-ml: it is the
            // exact one and n the observed values (gaps not counted).
            estimation_method method = estimation_method::css;
            int64_t observed = 0;           // the n of the criteria
            int refits = 0;
            int newton_steps = 0;
            bool searched = false;
            int starts = 1;
            start_kind start = start_kind::default_start;
            std::vector<double> start_values; // where the kept search began, slot order
            root_check roots;
        };

        // f, a fit of the n observations y * 2^-e, on the scale of y: mean, trend
        // coefficients and sigma multiplied by 2^e (exact), the objective shifted by
        // n e ln 2, AR and MA coefficients as they are. The criteria count the free
        // parameters of f.model and extra more (a regression's coefficients, which f's
        // objective concentrates out).
        //   requires: extra >= 0
        fitted_model on_original_scale(const fit_result& f, int64_t n, int e, int64_t extra = 0);

        // The parameters of fit on the scale of y * 2^-e, exactly as they were fitted.
        std::vector<double> fitted_scale_params(const fitted_model& fit, int e);
    }
}

#endif
