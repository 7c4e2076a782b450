#ifndef ARMAFIT_ANALYSIS_LIKELIHOOD_REGRESSION_START_H
#define ARMAFIT_ANALYSIS_LIKELIHOOD_REGRESSION_START_H

#include "analysis/fit_model.h"
#include "analysis/model_spec.h"
#include "estimation_method.h"
#include "regression_terms.h"

#include <vector>

namespace armafit
{
    namespace analysis
    {
        // w - X beta of the design, the fitted part summed in column order; NaN at w's gaps.
        //   requires: beta holds x.m values
        std::vector<double> design_errors(const regression_design& x, const std::vector<double>& beta);

        // design_errors at the ordinary least-squares beta of the observed rows.
        //   requires: x from regression_design_of (so of full rank on those rows)
        std::vector<double> ordinary_residuals(const regression_design& x);

        struct regression_start
        {
            std::vector<double> values; // p + q, ar then ma
            start_kind kind = start_kind::default_start;
        };

        // Where fit_regression of m (no constant terms) to x starts without a given start:
        // the ARMA of the ordinary least-squares residuals, which estimate eta whatever its
        // correlation. With css-ml and no gap, the conditional fit of those residuals
        // (polished with polish) unless the default start (zeros) has the higher
        // regression likelihood; otherwise the default start.
        //   requires: x from regression_design_of
        //   throws:   std::bad_alloc; what check_cancel throws
        regression_start regression_start_of(const model_spec& m, const regression_design& x,
                                             estimation_method method, bool polish);
    }
}

#endif
