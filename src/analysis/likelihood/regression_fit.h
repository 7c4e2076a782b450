#ifndef ARMAFIT_ANALYSIS_LIKELIHOOD_REGRESSION_FIT_H
#define ARMAFIT_ANALYSIS_LIKELIHOOD_REGRESSION_FIT_H

#include "analysis/fit_model.h"
#include "analysis/model_spec.h"
#include "regression_terms.h"

#include <vector>

namespace armafit
{
    namespace analysis
    {
        // A regression with ARMA errors fitted by maximum likelihood.
        struct regression_fit
        {
            fit_result arma;             // the ARMA part: params (ar then ma), value, sigma,
                                         // observed, method ml
            std::vector<double> beta;    // at arma.params, m values
            std::vector<double> beta_se; // sigma sqrt(diag (X~'X~)^-1) at arma.params, the
                                         // uncertainty of the ARMA estimates left out
        };

        // Maximises regression_likelihood over the ARMA coefficients of m from start, by the
        // search of fit_exact (searched_parameters); beta follows from each trial.
        //   requires: start holds p + q finite values; x from regression_design_of
        //   ensures:  arma.value never above that at the admissible start
        //   throws:   analysis_error when m has a mean, drift or quadratic term; std::bad_alloc
        regression_fit fit_regression(const model_spec& m, const regression_design& x,
                                      const std::vector<double>& start);
    }
}

#endif
