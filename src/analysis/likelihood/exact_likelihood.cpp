/*
 * Evaluates the exact likelihood of one parameter vector. The coefficients become a state space,
 * its stationary covariance starts the Kalman filter, and the filter's sums give sigma and the
 * concentrated value. The sums and final state stay in the result, so that a forecast can continue
 * from them.
 */
#include "exact_likelihood.h"

#include "model/cr_log.h"
#include "model/evaluation.h"

#include <cmath>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        exact_evaluation exact_likelihood(const model_spec& m, const double* params,
                                          const double* w, int64_t n, double* innovations,
                                          double* variances)
        {
            exact_evaluation out;
            const coefficients c = model_coefficients(m, params);
            const arma_state_space s = arma_state_space_of(c.phi, m.p, c.theta, m.q);
            std::vector<double> P0;
            // Returns before the filter runs, so innovations and variances are left unwritten and
            // the filter output keeps its defaults.
            if (!stationary_covariance(s, P0))
            {
                out.stationary = false;
                out.value = HUGE_VAL;
                out.sigma = std::nan("");
                return out;
            }
            // The conditional fit's terms, with its time index t = s + M.
            trend_terms terms;
            terms.mu = c.mu;
            terms.delta = c.delta;
            terms.gamma = c.gamma;
            // exact_forecast adds the same offset to its time index; the two must agree for delta
            // and gamma to keep their meaning.
            terms.M = residual_offset(m.p, m.q);
            out.filter = kalman_filter(s, P0, w, n, terms, innovations, variances);
            const int64_t observed = out.filter.observed;
            out.observed = observed;
            const double nobs = static_cast<double>(observed);
            const double S = out.filter.sum_of_squares;
            out.sigma = std::sqrt(S / nobs);
            out.value = concentrated_neg_log_likelihood(S, observed, out.filter.sum_log_f);
            return out;
        }

        double concentrated_neg_log_likelihood(double sum_of_squares, int64_t observed,
                                               double sum_log_f)
        {
            const double nobs = static_cast<double>(observed);
            // With S = 8, N = 4 and a zero log sum: (4 ln 2 + 4 (1 + ln 2 pi)) / 2 = (2.7726 +
            // 11.3515) / 2 = 7.062.
            return 0.5 * (nobs * cr_log(sum_of_squares / nobs) + sum_log_f +
                          nobs * (1.0 + log_two_pi));
        }
    }
}
