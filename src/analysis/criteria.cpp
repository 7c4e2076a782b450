/*
 * Turns a fit's likelihood or residuals into the criteria that rank competing models. aic and bic
 * start from a negative log-likelihood, while judge_on_common_sample recomputes variance and
 * likelihood from the residuals from P on, so models of different order are compared on the same
 * observations. criterion_value then picks the measure to rank by.
 */
#include "criteria.h"

#include "scaling.h"
#include "model/cr_log.h"

#include <cmath>
#include <limits>

namespace armafit
{
    namespace analysis
    {
        const char* criterion_name(criterion c)
        {
            return c == criterion::aic ? "aic" : (c == criterion::aicc ? "aicc" : "bic");
        }

        double criterion_value(const common_sample& c, criterion rank_by)
        {
            return rank_by == criterion::aic ? c.aic : (rank_by == criterion::aicc ? c.aicc : c.bic);
        }

        double aic(double neg_log_likelihood, int64_t k)
        {
            return 2.0 * neg_log_likelihood + 2.0 * static_cast<double>(k + 1);
        }

        double bic(double neg_log_likelihood, int64_t k, int64_t n)
        {
            return 2.0 * neg_log_likelihood +
                   static_cast<double>(k + 1) * cr_log(static_cast<double>(n));
        }

        common_sample judge_on_common_sample(const double* e, int64_t M, int64_t n, int64_t P,
                                             int64_t k, int e_scale)
        {
            common_sample c;
            c.observations = n > P ? n - P : 0;
            if (c.observations == 0)
            {
                // Returning here keeps m = 0 out of the divisions and logarithms below.
                const double nan = std::numeric_limits<double>::quiet_NaN();
                c.sum_of_squares = c.sigma = c.log_likelihood = c.aic = c.aicc = c.bic = nan;
                return c;
            }
            double S = 0.0;
            // The residual of observation s sits at e[s + M], so the sum skips the first P + M
            // entries.
            for (int64_t s = P; s < n; ++s)
                S = S + e[s + M] * e[s + M];
            const double m = static_cast<double>(c.observations);
            const double variance = S / m;
            const double parameters = static_cast<double>(k + 1);
            // Squares scale by twice the exponent: with e_scale = 3, S grows by 64 but sigma by 8.
            c.sum_of_squares = std::ldexp(S, 2 * e_scale);
            c.sigma = std::ldexp(std::sqrt(variance), e_scale);
            // The maximised Gaussian log-likelihood of m residuals with variance S'/m.
            c.log_likelihood = -0.5 * m * (log_two_pi + cr_log(variance) + 1.0) -
                               log_scale_shift(c.observations, e_scale);
            c.aic = -2.0 * c.log_likelihood + 2.0 * parameters;
            // The small-sample correction: a fit with no residual degrees of freedom left
            // beyond its parameters ranks last rather than not at all.
            const double spare = m - parameters - 1.0;
            // With m = 10 and k = 2, spare is 6 and the correction 2 * 3 * 4 / 6 = 4; with m = 4,
            // spare is 0 and the result infinite.
            c.aicc = spare > 0.0 ? c.aic + 2.0 * parameters * (parameters + 1.0) / spare
                                 : std::numeric_limits<double>::infinity();
            c.bic = -2.0 * c.log_likelihood + parameters * cr_log(m);
            return c;
        }
    }
}
