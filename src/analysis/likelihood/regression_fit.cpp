/*
 * Searches over the ARMA coefficients alone: each trial solves for beta and sigma inside
 * regression_likelihood, so neither takes a slot in the search. The design is laid out by rows
 * once, every trial reads that same copy, and a last evaluation at the chosen parameters fills in
 * the results.
 */
#include "regression_fit.h"

#include "analysis/analysis_error.h"
#include "ml_fit.h"
#include "regression_likelihood.h"

#include <cmath>

namespace armafit
{
    namespace analysis
    {
        regression_fit fit_regression(const model_spec& m, const regression_design& x,
                                      const std::vector<double>& start)
        {
            if (m.mean || m.drift || m.quadratic)
                throw analysis_error("a regression with ARMA errors takes its mean and trends "
                                     "as regressors");
            regression_fit out;
            out.arma.model = m;
            out.arma.method = estimation_method::ml;
            out.arma.start_values = start;
            // With p = q = 0 there is no slot to search, and only the regression itself is
            // estimated.
            out.arma.searched = free_parameters(m) > 0;
            // No trend slots, so the unit of time is never used.
            const std::vector<double> rows = design_rows(x);
            out.arma.params = searched_parameters(m, 1.0, start, [&m, &x, &rows](const double* params) {
                try
                {
                    return regression_likelihood(m, params, x, rows).value;
                }
                catch (const analysis_error&)
                {
                    // A trial whose standardised design is singular is no optimum.
                    return HUGE_VAL;
                }
            });
            // Outside the catch above: a design still singular at the chosen parameters raises
            // analysis_error to the caller, naming the column.
            const regression_evaluation e =
                regression_likelihood(m, out.arma.params.data(), x, rows);
            out.arma.value = e.value;
            out.arma.sigma = e.sigma;
            out.arma.observed = e.observed;
            out.beta = e.beta;
            out.beta_se = e.beta_se;
            return out;
        }
    }
}
