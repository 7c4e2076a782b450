/*
 * Fits a grid of ARMA orders and ranks the results by AIC or BIC. select_order passes each fit to
 * judge_on_common_sample, which evaluates the residuals again and sums their squares from
 * observation P on, so that models with different p are compared over the same n - P observations.
 * The candidates are sorted once the grid is complete. A counter on standard error follows the
 * loop and is wiped before the sort.
 */
#include "select_order.h"

#include "model/cr_log.h"
#include "model/evaluation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unistd.h>

namespace armafit_cli
{
    namespace
    {
        // "fits done / total" on a terminal, only once the work has taken a second.
        struct progress
        {
            bool terminal = isatty(STDERR_FILENO) != 0;
            // The clock starts when the object is built, so it must be created right before the
            // work it times.
            std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
            bool shown = false;
        };

        void show_progress(progress& bar, int64_t done, int64_t total)
        {
            if (!bar.terminal)
                return;
            // Once shown is set, the elapsed time no longer matters and each call redraws the
            // counter.
            if (!bar.shown && std::chrono::steady_clock::now() - bar.started < std::chrono::seconds(1))
                return;
            bar.shown = true;
            // The carriage return makes each count overwrite the one before; no newline is
            // written, hence the explicit flush.
            std::fprintf(stderr, "\rarmafit: fits done %lld / %lld", static_cast<long long>(done),
                         static_cast<long long>(total));
            std::fflush(stderr);
        }

        void clear_progress(const progress& bar)
        {
            // Sixty spaces blank the counter and the last carriage return puts the cursor back at
            // the left edge for whatever is printed next.
            if (bar.shown)
                std::fprintf(stderr, "\r%60s\r", "");
        }
    }

    candidate judge_on_common_sample(const fit_result& f, const std::vector<double>& y,
                                     int32_t P)
    {
        const int64_t n = static_cast<int64_t>(y.size());
        const int64_t p = f.model.p, q = f.model.q;
        std::vector<double> e(static_cast<size_t>(armafit::residual_count(p, q, n)));
        armafit::evaluate(p, q, y.data(), n, model_coefficients(f.model, f.params.data()),
                          e.data());
        const int64_t M = armafit::residual_offset(p, q);
        candidate c;
        c.fit = f;
        c.observations = n > P ? n - P : 0;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Leaving here avoids the division by m = 0 below; the NaN scores send the candidate to
        // the end of the ranking.
        if (c.observations == 0)
        {
            c.sum_of_squares = c.sigma = c.log_likelihood = c.aic = c.bic = nan;
            return c;
        }
        // The residual of observation s is at e[s + M]. With n = 100 and P = 3, s runs from 3 to
        // 99, which is 97 terms for every order.
        double S = 0.0;
        for (int64_t s = P; s < n; ++s)
            S = S + e[static_cast<size_t>(s + M)] * e[static_cast<size_t>(s + M)];
        const double m = static_cast<double>(c.observations);
        const double variance = S / m;
        // The one added to the free parameters counts the variance, which is estimated as well.
        const double parameters = static_cast<double>(free_parameters(f.model) + 1);
        c.sum_of_squares = S;
        c.sigma = std::sqrt(variance);
        // The maximised Gaussian log-likelihood of m residuals with variance S'/m.
        c.log_likelihood = -0.5 * m * (armafit::log_two_pi + armafit::cr_log(variance) + 1.0);
        // With 3 parameters and m = 97, AIC adds 6 and BIC about 13.7, so BIC leans to smaller
        // models.
        c.aic = -2.0 * c.log_likelihood + 2.0 * parameters;
        c.bic = -2.0 * c.log_likelihood + parameters * armafit::cr_log(m);
        return c;
    }

    std::vector<candidate> select_order(const model_spec& terms, int32_t P, int32_t Q,
                                        const std::vector<double>& y, bool polish,
                                        bool by_aic)
    {
        std::vector<candidate> all;
        progress bar;
        // P = 2 and Q = 3 give 3 * 4 = 12 fits.
        const int64_t total = (int64_t{P} + 1) * (int64_t{Q} + 1);
        for (int32_t p = 0; p <= P; ++p)
            for (int32_t q = 0; q <= Q; ++q)
            {
                model_spec m = terms;
                m.p = p;
                m.q = q;
                const fit_result f = fit_model(m, y, default_start(m, y), polish);
                all.push_back(judge_on_common_sample(f, y, P));
                show_progress(bar, static_cast<int64_t>(all.size()), total);
            }
        clear_progress(bar);
        auto score = [by_aic](const candidate& c) { return by_aic ? c.aic : c.bic; };
        std::stable_sort(all.begin(), all.end(), [&](const candidate& a, const candidate& b) {
            const double x = score(a), z = score(b);
            // A NaN compares false with everything, which would break the strict weak ordering the
            // sort relies on. Here a number goes before a NaN, and two NaNs count as equal.
            if (std::isnan(x) || std::isnan(z))
                return !std::isnan(x) && std::isnan(z);
            return x < z;
        });
        return all;
    }
}
